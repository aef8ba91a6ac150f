// Opens a Markdown file in the source editor, for looking at it by hand:
//   SourceEditorViewer FILE [--screenshot OUT.png]
// Edits stay in memory; nothing is written back.
#include "SourceEditor/PathCompletion.h"
#include "SourceEditor/SourceEditorHost.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceTextView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>

namespace {

// Keeps the page in memory for the view. Each replacement raises the revision and returns the new
// one; undo and redo do nothing.
class MemoryHost : public Tarvel::SourceEditorHost
{
public:
    explicit MemoryHost(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    QByteArray documentBytes() const override { return m_bytes; }
    qint64 revision() const override { return m_revision; }
    qint64 replace(Tarvel::ByteRange range, const QByteArray &bytes) override
    {
        m_bytes.replace(range.start, range.size(), bytes);
        return ++m_revision;
    }
    void undo() override {}
    void redo() override {}

private:
    QByteArray m_bytes;
    qint64 m_revision = 1;
};

// The Markdown files beside the page, as link candidates.
class FolderCandidates : public Tarvel::CompletionSource
{
public:
    explicit FolderCandidates(const QString &page)
    {
        const QFileInfo info(page);
        // The absolute path makes this work for a bare file name too. Only the page's own folder
        // is listed, sorted by name, without subfolders.
        for (const QFileInfo &file : QDir(info.absolutePath()).entryInfoList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
            // The page is not offered as a link to itself. A candidate's title is its name without
            // the last suffix, so a.b.md shows as a.b.
            if (file.fileName() != info.fileName())
                m_completion.candidates.append({file.fileName(), file.completeBaseName()});
        }
    }
    Tarvel::PathCompletion completion() const override { return m_completion; }

private:
    Tarvel::PathCompletion m_completion;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: SourceEditorViewer FILE [--screenshot OUT.png]\n");
        return 2;
    }
    QFile file(arguments[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments[1]));
        return 1;
    }
    // The view is given pointers to the host and the candidates, so both are declared before it
    // and are destroyed after it.
    MemoryHost host(file.readAll());
    FolderCandidates candidates(arguments[1]);
    Tarvel::SourceEditorView view(&host, &candidates);
    view.resize(1300, 820);
    view.setWindowTitle(arguments[1]);
    view.show();
    view.showPage(arguments[1]);
    view.setFocus();
    // A missing option gives -1, and an option without a file name after it is ignored; in both
    // cases the viewer simply stays open.
    const qsizetype shot = arguments.indexOf(QStringLiteral("--screenshot"));
    if (shot > 0 && shot + 1 < arguments.size()) {
        const QString out = arguments[shot + 1];
        // The delay gives the window time to appear. The output name is captured by copy because
        // the timer fires after this block has ended, while the view lives until exec returns.
        QTimer::singleShot(800, &view, [&view, out] {
            // Open the completion list at the end of the page, as typing would.
            QTextCursor cursor = view.textView()->textCursor();
            cursor.movePosition(QTextCursor::End);
            view.textView()->setTextCursor(cursor);
            // One key event per character takes the text through the view's key handling, which
            // inserting it with the cursor would bypass.
            for (const QChar c : QStringLiteral("See [the guide](")) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(view.textView(), &press);
            }
            // The second wait lets the list appear before the picture is taken; quitting then ends
            // exec.
            QTimer::singleShot(100, &view, [&view, out] {
                view.grab().save(out);
                QApplication::quit();
            });
        });
    }
    return application.exec();
}
