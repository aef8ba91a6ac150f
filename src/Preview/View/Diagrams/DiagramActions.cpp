/*
 * Backs the commands on a diagram block: copying or opening its picture, revealing its source, and
 * finding or selecting it in the page. Picture commands start from what the attachment view has
 * already drawn and never start a drawing themselves. copyImage goes through imageData,
 * openDiagram through fileForOpening, and both openers end in showInPreviewWindow. Commands on the
 * page walk the attachment spans of the edit cycle's text to turn an attachment or a source offset
 * into a character position. Failures come back as false, null or none.
 */
#include "Preview/View/Diagrams/DiagramActions.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/Diagrams/DiagramAttachmentView.h"
#include "Preview/View/Diagrams/DiagramBlockTexts.h"
#include "Preview/View/Diagrams/DiagramFiles.h"
#include "Preview/View/Diagrams/DiagramPicture.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/QuickLookWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace Tarvel {

namespace A = PageAttribute;

namespace DiagramActions {

namespace {

// Compares by pointer, so two blocks with equal source stay apart. None means that the attachment
// no longer stands in the text.
std::optional<qsizetype> characterOf(const PageTextView &page, const PageAttachment *attachment)
{
    const AttributedText &text = page.cycle().text();
    for (const auto &span : text.spans(A::attachment)) {
        if (text.object<PageAttachment>(A::attachment, span.start).get() == attachment)
            return span.start;
    }
    return std::nullopt;
}

} // namespace

bool isEditable(const PageTextView &page)
{
    return page.cycle().editable() && !page.isReadOnly();
}

DiagramAttachmentView *viewOf(const PageTextView &page, const PageAttachment *attachment)
{
    return attachment ? qobject_cast<DiagramAttachmentView *>(page.hostedView(attachment)) : nullptr;
}

bool revealSource(PageTextView &page, const PageAttachment *attachment)
{
    // The tag is tested before content.diagram is read, and the hook must be set before it can be
    // called below.
    if (!attachment || !isEditable(page) || attachment->content.tag != PageAttachment::Content::Tag::diagram
        || attachment->content.diagram->isPreview || !page.hooks().onDiagramSource)
        return false;
    const std::optional<qsizetype> index = characterOf(page, attachment);
    const std::optional<qint64> offset = index ? sourceOffsetAtCharacter(*index, page.cycle().text()) : std::nullopt;
    if (!offset)
        return false;
    page.hooks().onDiagramSource(qsizetype(*offset), true);
    return true;
}

void copySource(const QString &source)
{
    // The clipboard takes ownership of the data, so nothing here deletes it.
    auto *data = new QMimeData;
    data->setText(source);
    QApplication::clipboard()->setMimeData(data);
}

// The caller owns the result. If the PNG can't be rendered, the PDF goes out alone.
QMimeData *imageData(const DiagramAttachmentView &view)
{
    const std::optional<DrawnDiagram> &drawn = view.drawn();
    if (!drawn)
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QStringLiteral("application/pdf"), drawn->pdf);
    if (const std::optional<QByteArray> png = DiagramPicture::png(drawn->pdf, drawn->size, 2))
        data->setData(QStringLiteral("image/png"), *png);
    return data;
}

bool copyImage(const DiagramAttachmentView *view)
{
    QMimeData *data = view ? imageData(*view) : nullptr;
    if (!data) {
        PageSound::beep();
        return false;
    }
    QApplication::clipboard()->setMimeData(data);
    return true;
}

std::optional<QString> fileForOpening(const DiagramAttachmentView &view)
{
    const std::optional<DrawnDiagram> &drawn = view.drawn();
    if (!drawn)
        return std::nullopt;
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // An empty location would make the path below relative to the working directory.
    if (caches.isEmpty())
        return std::nullopt;
    const QString folder = QDir(caches).filePath(QStringLiteral("Diagrams/Open"));
    if (!QDir().mkpath(folder))
        return std::nullopt;
    // The name depends on the notation alone, so opening a second diagram of the same notation
    // replaces the file of the first.
    const QString path = QDir(folder).filePath(diagramDescription(view.notation()) + QStringLiteral(".pdf"));
    QSaveFile file(path);
    // QSaveFile puts the new file in place only on commit, so a failed or short write leaves an
    // earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(drawn->pdf) != drawn->pdf.size() || !file.commit())
        return std::nullopt;
    return path;
}

bool showInPreviewWindow(QWidget &owner, const QUrl &file)
{
    // The window is found again by its object name among the direct children, so each owner reuses
    // one window. Changing the name in one place only would make a new window on every call.
    auto *window = owner.findChild<QuickLookWindow *>(QStringLiteral("diagramPreview"), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new QuickLookWindow(&owner);
        window->setObjectName(QStringLiteral("diagramPreview"));
    }
    if (!window->preview(file)) {
        PageSound::beep();
        return false;
    }
    window->show();
    window->raise();
    return true;
}

bool openDiagram(PageTextView &page, const DiagramAttachmentView *view)
{
    const std::optional<QString> path = view ? fileForOpening(*view) : std::nullopt;
    if (!path) {
        PageSound::beep();
        return false;
    }
    return showInPreviewWindow(page, QUrl::fromLocalFile(*path));
}

bool openPictureFile(QWidget &owner, const QUrl &file)
{
    const std::optional<QUrl> target = DiagramFiles::shared().pictureFileForOpening(file, 0);
    if (!target) {
        PageSound::beep();
        return false;
    }
    return showInPreviewWindow(owner, *target);
}

std::optional<qint64> openDiagramAtCaret(const PageTextView &page)
{
    const PageEditCycle &cycle = page.cycle();
    const qsizetype length = cycle.text().length();
    if (cycle.style().openDiagrams.isEmpty() || length == 0)
        return std::nullopt;
    // A caret behind the last character is pulled back onto it: with length 10, position 10
    // becomes 9. The test for length 0 above keeps this from giving -1. With a selection, its
    // start counts.
    const std::optional<qint64> here =
        sourceOffsetAtCharacter(std::min(page.textCursor().selectionStart(), int(length - 1)), cycle.text());
    if (here && cycle.style().openDiagrams.contains(*here))
        return here;
    return std::nullopt;
}

bool selectDiagram(PageTextView &page, qint64 offset)
{
    const AttributedText &text = page.cycle().text();
    for (const auto &span : text.spans(A::attachment)) {
        const auto attachment = text.object<PageAttachment>(A::attachment, span.start);
        // A span without a source offset compares unequal to any offset, so it is skipped too.
        if (!attachment || attachment->content.tag != PageAttachment::Content::Tag::diagram
            || attachment->content.diagram->isPreview || sourceOffsetAtCharacter(span.start, text) != offset)
            continue;
        // The block is one character in the text: a span starting at 12 is selected from 12 to 13.
        // The cursor is a copy, so the page changes only with setTextCursor.
        QTextCursor cursor = page.textCursor();
        cursor.setPosition(int(span.start));
        cursor.setPosition(int(span.start + 1), QTextCursor::KeepAnchor);
        page.setTextCursor(cursor);
        return true;
    }
    return false;
}

} // namespace DiagramActions

} // namespace Tarvel
