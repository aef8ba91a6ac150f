// A window showing one Markdown file in a page text view, for looking at the view by
// hand: PageViewer [file.md] [--grab picture.png]. Edits stay in memory.

#include "Preview/Render/LinkResolver.h"
#include "Preview/Session/PageHost.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QTimer>

using namespace Tarvel;

namespace {

class FileHost : public PageHost
{
public:
    // Takes the bytes over as the only copy of the document; the path serves just for the folder,
    // the page name and the link resolver.
    FileHost(const QString &path, QByteArray bytes) : m_bytes(std::move(bytes))
    {
        const QFileInfo info(path);
        const QString folder = info.absolutePath();
        // The slash marks the folder as a directory. By URL rules a relative a.md resolves against
        // /docs/ to /docs/a.md, but against /docs to /a.md.
        m_settings.root = QUrl::fromLocalFile(folder + u'/');
        m_settings.pageFile = info.fileName();
        m_settings.fileExists = [](const QString &local) { return QFileInfo::exists(local); };
        m_settings.resolve = resolverOnDisk(folder, info.fileName());
    }

    QByteArray documentBytes() const override { return m_bytes; }
    qint64 revision() const override { return m_revision; }
    qint64 edit(const ByteRange &range, const QByteArray &bytes, const QString &, bool) override
    {
        // An empty range inserts and empty bytes delete. The count goes up after each edit, so a
        // render made later carries a higher revision than one made before it.
        m_bytes.replace(range.start, range.size(), bytes);
        return ++m_revision;
    }
    std::shared_ptr<const PageSnapshot> renderNow(const QByteArray &bytes) override
    {
        return PageSnapshot::render(bytes, m_revision, m_settings);
    }
    std::shared_ptr<const PageSnapshot> renderFrom(const QByteArray &bytes,
                                                   const std::shared_ptr<const PageSnapshot> &previous) override
    {
        return PageSnapshot::render(bytes, m_revision, m_settings, previous);
    }

private:
    QByteArray m_bytes;
    qint64 m_revision = 0;
    PageRenderSettings m_settings;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    QString grab;
    // The option counts only when a value follows it. Both are removed together, so the page path
    // may stand before or after them.
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--grab")); at >= 0 && at + 1 < arguments.size()) {
        grab = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    // TARVEL_SAMPLE has to be a string literal, since it is joined to the file name at compile
    // time.
    const QString path = arguments.isEmpty() ? QStringLiteral(TARVEL_SAMPLE "/README.md") : arguments.first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // Reads at most 16 MiB; a longer file is shown cut off there. The host is declared before the
    // window, so it is destroyed after the window and its child view, which hold a pointer to it.
    FileHost host(path, file.read(16 * 1024 * 1024));

    QMainWindow window;
    auto *view = new PageTextView(&window);
    view->setHost(&host);
    const auto snapshot = host.renderNow(host.documentBytes());
    view->cycle().setEditStyle(snapshot->editStyle);
    view->show(snapshot, PageStyle{}, false);
    window.setCentralWidget(view);
    window.setWindowTitle(QFileInfo(path).fileName());
    window.resize(1000, 800);
    window.show();
    if (!grab.isEmpty()) {
        // The delay lets the event loop lay out and paint the window before the picture is taken.
        // Capturing by reference works because main stays in exec() until quit().
        QTimer::singleShot(300, &window, [&] {
            window.grab().save(grab);
            application.quit();
        });
    }
    return application.exec();
}
