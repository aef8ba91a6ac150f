#pragma once

#include <QString>

#include <optional>

class QMimeData;
class QUrl;
class QWidget;

namespace Tarvel {

class DiagramAttachmentView;
class PageAttachment;
class PageTextView;

// What the user does with a diagram block besides looking at it: its header's and
// context menu's actions. Main thread only.
namespace DiagramActions {

bool isEditable(const PageTextView &page);
// The drawn view hosted for the attachment, or null.
DiagramAttachmentView *viewOf(const PageTextView &page, const PageAttachment *attachment);
// Asks the page's host to show the source of the block (an editable page, a block
// that is no preview); false when nothing was asked.
bool revealSource(PageTextView &page, const PageAttachment *attachment);
void copySource(const QString &source);
// PDF first, then a PNG at twice the size; null without a drawing.
QMimeData *imageData(const DiagramAttachmentView &view);
// Puts imageData on the clipboard; beeps without a drawing.
bool copyImage(const DiagramAttachmentView *view);
// The drawing written to "Diagrams/Open/<name>.pdf" in the user's cache folder,
// replacing the file of that name; none without a drawing or on a failed write.
std::optional<QString> fileForOpening(const DiagramAttachmentView &view);
// Shows that file in the page's preview window; beeps when there is none.
bool openDiagram(PageTextView &page, const DiagramAttachmentView *view);
// Shows a picture file in owner's preview window: a diagram file as the PDF of its
// drawn first page (a beep while it is not drawn), any other as itself.
bool openPictureFile(QWidget &owner, const QUrl &file);
// The preview window of owner (made on first use) showing file; beeps when it can't.
bool showInPreviewWindow(QWidget &owner, const QUrl &file);
// The source offset of the open diagram source holding the caret (a caret at the
// end is taken at the last character), or none.
std::optional<qint64> openDiagramAtCaret(const PageTextView &page);
// Selects the drawn diagram block (not a preview) whose source starts at offset;
// false when the page shows none.
bool selectDiagram(PageTextView &page, qint64 offset);

} // namespace DiagramActions

} // namespace Tarvel
