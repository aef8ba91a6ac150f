/*
 * Decides what deleting, typing and Quick Look do when the caret or the selection meets an
 * attachment in the page. A medium or table counts as selected when the selection is exactly its
 * one character, and most rules start from that test. Changes are worked out as edits on the
 * host's source bytes and handed to m_run; the cycle's text and selection are read again
 * afterwards, since the page may have been rendered anew. The key methods return true when the
 * input is used up, even by a mere selection change or a beep, and false to leave it to the
 * caller's ordinary editing.
 */
#include "Preview/View/PageInput.h"

#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageReturn.h"
#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/Editing/ImageRows.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Images/ImageMarkdown.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/PageInput_p.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/QuickLookWindow.h"
#include "Preview/View/Diagrams/DiagramActions.h"
#include "Preview/View/Diagrams/DiagramFiles.h"

#include <QPalette>
#include <QTextCursor>

namespace Tarvel {

namespace A = PageAttribute;
using PageEditing::CharacterRange;
using namespace PageInputSupport;

PageInput::PageInput(PageTextView *view, Run run) : m_view(view), m_run(std::move(run)) {}

PageInput::~PageInput()
{
    // Deleting null does nothing, so this also holds when no preview window was made.
    delete m_quickLook.data();
}

std::shared_ptr<PageAttachment> PageInput::attachmentAt(qsizetype index) const
{
    const AttributedText &text = m_view->cycle().text();
    // Callers pass neighbours such as caret - 1 without a check, so an index outside the text has
    // to give null here.
    if (index < 0 || index >= text.length())
        return nullptr;
    return text.object<PageAttachment>(A::attachment, index);
}

std::shared_ptr<PageAttachment> PageInput::selectedMedia() const
{
    const CharacterRange selection = m_view->cycle().selection();
    // A bare caret beside an image, or a longer selection that includes one, is not a selected
    // medium.
    auto attachment = selection.length == 1 ? attachmentAt(selection.location) : nullptr;
    return attachment && isMedia(*attachment) ? attachment : nullptr;
}

std::shared_ptr<PageAttachment> PageInput::selectedTable() const
{
    const CharacterRange selection = m_view->cycle().selection();
    auto attachment = selection.length == 1 ? attachmentAt(selection.location) : nullptr;
    return attachment && attachment->content.tag == Tag::table ? attachment : nullptr;
}

void PageInput::select(CharacterRange range)
{
    QTextCursor cursor(m_view->document());
    // The document counts its closing paragraph separator as a character: "abc" has 4, and the
    // last caret position is 3.
    const int last = m_view->document()->characterCount() - 1;
    cursor.setPosition(std::clamp(int(range.location), 0, last));
    cursor.setPosition(std::clamp(int(range.end()), 0, last), QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
}

bool PageInput::commit(const ListEditing::Edit &edit)
{
    return m_run(EditOutcome::makeStructural(edit));
}

// Deletions and typing on attachments.

bool PageInput::deleteKey(bool backward)
{
    PageEditCycle &cycle = m_view->cycle();
    // False here means that the key was not handled, and the caller decides what a page that
    // cannot be edited does with it.
    if (!cycle.editable())
        return false;
    const CharacterRange selection = cycle.selection();
    if (selection.length == 1) {
        if (selectedMedia()) {
            removeAttachment(selection.location, false);
            return true;
        }
        if (selectedTable()) {
            const auto offset = sourceOffsetAtCharacter(selection.location, cycle.text());
            const auto edit = offset && cycle.host()
                                ? AttachmentInsertion::removeBlock(*offset, cycle.host()->documentBytes(),
                                                                   QStringLiteral("Delete Table"))
                                : std::nullopt;
            if (edit)
                commit(*edit);
            else
                PageSound::beep();
            // True even after the beep; otherwise the caller would delete the table's character
            // like plain text.
            return true;
        }
    }
    if (selection.length > 0)
        return false;
    const AttributedText &text = cycle.text();
    const QString &string = text.string();
    const qsizetype caret = selection.location;
    const qsizetype length = string.size();
    // With the caret at 5, Backspace takes character 4 and Delete takes character 5. At the start
    // or end of the text there is nothing to take.
    const qsizetype deleted = backward ? caret - 1 : caret;
    if (deleted < 0 || deleted >= length)
        return false;
    // This has to come before the rules below. They would select the medium beyond the break, and
    // two media on neighbouring lines could not be joined.
    if (joinMediaAcrossBreak(caret, backward))
        return true;
    // A medium, table or divider is selected first; the next deletion removes it.
    if (auto attachment = attachmentAt(deleted);
        attachment && (isMedia(*attachment) || attachment->content.tag == Tag::table
                       || attachment->content.tag == Tag::divider)) {
        select({deleted, 1});
        return true;
    }
    // An index at or past the end counts as not pending, so callers need no bounds check of their
    // own.
    const auto pendingAt = [&](qsizetype index) {
        const BoxPointer box = index < length ? PageEditing::boxAt(text, index) : nullptr;
        return box && box->held().pending.has_value();
    };
    const auto mediaAt = [&](qsizetype index) {
        auto attachment = attachmentAt(index);
        return attachment && isMedia(*attachment);
    };
    // Backspace at the start of the line after a medium selects that medium instead of pulling the
    // line up to it. With a medium at 0 and its break at 1, the caret at 2 selects {0, 1}.
    if (backward && caret >= 2 && string.at(caret - 1) == u'\n' && !pendingAt(caret) && mediaAt(caret - 2)) {
        select({caret - 2, 1});
        return true;
    }
    // The mirror case for Delete: the caret stands on the break and the medium starts the next
    // line.
    if (!backward && caret + 1 < length && string.at(caret) == u'\n' && !pendingAt(caret) && mediaAt(caret + 1)) {
        select({caret + 1, 1});
        return true;
    }
    // The caret steps back over the break and deletes nothing, so the medium keeps its own line.
    // With a break at 1 and a medium at 2, the caret goes from 2 to 1.
    if (backward && caret < length && mediaAt(caret) && string.at(caret - 1) == u'\n') {
        select({caret - 1, 0});
        return true;
    }
    return false;
}

bool PageInput::typeOverSelection(const QString &text)
{
    PageEditCycle &cycle = m_view->cycle();
    const CharacterRange selection = cycle.selection();
    if (selection.length == 0) {
        // Return at a caret is tried as a row split and nothing else; other text may open a
        // paragraph beside an attachment.
        if (text == QLatin1String("\n") || text == QLatin1String("\r"))
            return cycle.editable() && splitImageRow(selection.location);
        return typeBesideAttachment(text);
    }
    if (selection.length != 1)
        return false;
    // Space previews the medium, Return puts the caret behind it, and other text beeps, so typing
    // does not replace a selected medium.
    if (selectedMedia()) {
        if (text == QLatin1String(" "))
            toggleQuickLook();
        else if (text == QLatin1String("\n") || text == QLatin1String("\r"))
            select({selection.end(), 0});
        else
            PageSound::beep();
        return true;
    }
    auto attachment = attachmentAt(selection.location);
    if (attachment && (attachment->content.tag == Tag::divider || attachment->content.tag == Tag::table)) {
        PageSound::beep();
        return true;
    }
    return false;
}

// Typing where no container is, next to an image, table or other block attachment:
// a paragraph opens there first and takes the text.
bool PageInput::typeBesideAttachment(const QString &text)
{
    PageEditCycle &cycle = m_view->cycle();
    const qsizetype caret = cycle.selection().location;
    if (!cycle.editable() || !cycle.host() || text.isEmpty() || PageEditing::holdsLineBreak(text)
        || PageEditing::containerBoxFor(cycle.text(), caret, 0))
        return false;
    // A code header is an attachment too, but it does not count as a block to type beside.
    const auto blockAttachment = [&](qsizetype index) {
        auto attachment = attachmentAt(index);
        return attachment && attachment->content.tag != Tag::codeHeader;
    };
    if (!blockAttachment(caret) && !blockAttachment(caret - 1))
        return false;
    const auto change = PageEditing::openParagraph(caret, cycle.text(), cycle.host()->documentBytes(),
                                                   cycle.bodyTypingAttributes());
    // The paragraph has to be in place first, because the text's rule below is worked out from the
    // cycle's state after this run.
    if (!change || !m_run(EditOutcome::makeChange(*change)))
        return false;
    // The page has already changed here, so the input counts as used even though the text found no
    // container.
    if (!PageEditing::containerBoxFor(cycle.text(), cycle.selection().location, 0)) {
        PageSound::beep();
        return true;
    }
    m_run(cycle.ruleForText(text));
    return true;
}

namespace {

// The image's place among the images of its paragraph, read from the source: the
// spans from the start of its top-level block, apart by blanks, line breaks and quote
// markers.
std::optional<ImageRows::Place> rowPlace(const QByteArray &bytes, const ByteRange &range)
{
    const MarkdownDocument document(bytes, false);
    std::optional<qsizetype> blockStart;
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.range.start <= range.start && range.start < block.range.end) {
            blockStart = block.range.start;
            break;
        }
    }
    if (!blockStart)
        return std::nullopt;
    QList<ByteRange> spans;
    qsizetype at = *blockStart;
    while (at < bytes.size()) {
        while (at < bytes.size() && QByteArrayView(" \t\r\n>").contains(bytes.at(at)))
            ++at;
        // A span that does not move past the current position would repeat the loop forever. Plain
        // text after an image also ends the list here.
        const std::optional<ByteRange> span = ImageRows::imageSpan(bytes, at);
        if (!span || span->end <= at)
            break;
        spans.append(*span);
        at = span->end;
        // A blank line ends the paragraph.
        qsizetype breaks = 0;
        // A "\r\n" counts once, at its "\n", and a lone "\r" counts as a break. So "\r\n\r\n"
        // gives 2 and ends the row.
        for (qsizetype i = at; i < bytes.size() && QByteArrayView(" \t\r\n").contains(bytes.at(i)); ++i) {
            if (bytes.at(i) == '\n' || (bytes.at(i) == '\r' && (i + 1 >= bytes.size() || bytes.at(i + 1) != '\n')))
                ++breaks;
        }
        if (breaks >= 2)
            break;
    }
    // The range is matched exactly. For "![a](1.png) ![b](2.png)" at offset 0 the spans are 0 to
    // 11 and 12 to 23, so the second image gets previousEnd 11 and no nextStart.
    const qsizetype index = spans.indexOf(range);
    if (index < 0)
        return std::nullopt;
    ImageRows::Place place{range, std::nullopt, std::nullopt, false, *blockStart};
    if (index > 0)
        place.previousEnd = spans[index - 1].end;
    if (index + 1 < spans.size())
        place.nextStart = spans[index + 1].start;
    return place;
}

} // namespace

// Removes the attachment from the source, then places the caret: at index for an image of a row or
// when caretAtIndex is set, else one character before it.
void PageInput::removeAttachment(qsizetype index, bool caretAtIndex)
{
    PageEditCycle &cycle = m_view->cycle();
    auto attachment = attachmentAt(index);
    const auto offset = attachment ? sourceOffsetAtCharacter(index, cycle.text()) : std::nullopt;
    if (!attachment || !offset || !cycle.host() || !cycle.editable()) {
        PageSound::beep();
        return;
    }
    const QString actionName = attachment->content.tag == Tag::diagram ? QStringLiteral("Delete Diagram")
                             : attachment->content.tag == Tag::image   ? QStringLiteral("Delete Image")
                                                                       : QStringLiteral("Delete File");
    const QByteArray bytes = cycle.host()->documentBytes();
    std::optional<ListEditing::Edit> edit;
    if (attachment->inRow) {
        // Only this image leaves the row, with the gap that separated it.
        const RenderBlock::Image &image = attachment->content.image;
        // The image's own offset counts from the source offset of its character: 100 and 12 are
        // parsed at 112. A row member that is no image, or has no offset, leaves the edit empty
        // and beeps.
        const auto found = attachment->content.tag == Tag::image && image.offset
                             ? ImageMarkdown::parse(bytes, *offset + *image.offset)
                             : std::nullopt;
        if (found) {
            // If the row cannot be read from the source, the image is removed as one without
            // neighbours.
            const ImageRows::Place alone{found->range, std::nullopt, std::nullopt, false, 0};
            edit = ImageRows::removeImage(rowPlace(bytes, found->range).value_or(alone), bytes, actionName);
        }
    } else {
        edit = AttachmentInsertion::removeBlock(*offset, bytes, actionName);
    }
    if (!edit || !commit(*edit)) {
        PageSound::beep();
        return;
    }
    // Read after the commit, as the text is shorter now. The shared pointer keeps the old
    // attachment alive for the inRow test below.
    const qsizetype length = cycle.text().length();
    if (attachment->inRow || caretAtIndex) {
        if (index <= length)
            select({index, 0});
    } else if (index > 0) {
        // One character back is the end of the line above: for a medium at 2 after a break at 1,
        // the caret lands at 1. At index 0 the selection stays as the commit left it.
        select({std::min(index - 1, length), 0});
    }
}

// Quick Look.

std::optional<QUrl> PageInput::quickLookURL() const
{
    auto media = selectedMedia();
    if (!media)
        return std::nullopt;
    // A drawn diagram block or diagram file shows as the PDF of its drawing.
    if (media->content.tag == Tag::diagram) {
        const DiagramAttachmentView *view = DiagramActions::viewOf(*m_view, media.get());
        const std::optional<QString> path = view ? DiagramActions::fileForOpening(*view) : std::nullopt;
        // A diagram without a view or a file of its drawing has nothing to show, and
        // toggleQuickLook beeps.
        return path ? std::optional<QUrl>(QUrl::fromLocalFile(*path)) : std::nullopt;
    }
    const std::optional<QUrl> file = mediaFile(*media);
    if (!file || media->content.tag != Tag::image)
        return file;
    // Without a diagram slot or a chosen page the first argument tried is page 0.
    const int page = media->diagramSlot ? DiagramFiles::pageChoice(*media->diagramSlot).value_or(0) : 0;
    return DiagramFiles::shared().pictureFileForOpening(*file, page);
}

void PageInput::toggleQuickLook()
{
    // The selection is resolved before the window is looked at, so without a medium to show an
    // open preview stays open and the call beeps.
    const auto url = quickLookURL();
    if (!url) {
        PageSound::beep();
        return;
    }
    if (m_quickLook && m_quickLook->isVisible()) {
        m_quickLook->hide();
        return;
    }
    if (!m_quickLook)
        m_quickLook = new QuickLookWindow(m_view);
    // The content is loaded before the window is shown, so a failed preview does not bring up a
    // window.
    if (!m_quickLook->preview(*url)) {
        PageSound::beep();
        return;
    }
    m_quickLook->show();
    m_quickLook->raise();
}

void PageInput::updateMediaSelection()
{
    const bool hides = selectedMedia() || selectedTable();
    // The saved brushes also serve as the flag for a hidden highlight. Hiding twice in a row would
    // save the empty brush over the real one, so nothing is done unless the state changes.
    if (hides == m_savedHighlight.has_value())
        return;
    static constexpr QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};
    QPalette palette = m_view->palette();
    if (hides) {
        std::array<QBrush, 3> saved;
        // The palette holds a separate brush for each colour group, so the three are saved and
        // cleared one by one, in the order of groups.
        for (int i = 0; i < 3; ++i) {
            saved[i] = palette.brush(groups[i], QPalette::Highlight);
            palette.setBrush(groups[i], QPalette::Highlight, QBrush(Qt::NoBrush));
        }
        m_savedHighlight = saved;
    } else {
        // Just the highlight goes back into the view's current palette, so other colours changed
        // in the meantime are kept.
        for (int i = 0; i < 3; ++i)
            palette.setBrush(groups[i], QPalette::Highlight, (*m_savedHighlight)[i]);
        m_savedHighlight.reset();
    }
    m_view->setPalette(palette);
}

QuickLookWindow *PageInput::quickLookWindow() const
{
    // Null until Quick Look has first been opened.
    return m_quickLook;
}

} // namespace Tarvel
