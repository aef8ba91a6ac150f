/*
 * Turns a deletion or a Return between two media into an edit of the Markdown source. Both methods
 * find the two attachments in the page text, map them to source offsets, let ImageRows work out
 * the edit and commit it, then refresh the views around the seam. They return false while the case
 * is not theirs, so that the caller can try its other rules, and true once the key is used up,
 * even if the commit failed with a beep. Positions taken before a commit belong to the old text
 * and have to be checked or looked up again after it.
 */
#include "Preview/View/PageInput.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Clipboard/AttachmentLookups.h"
#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/Editing/ImageRows.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PageInput_p.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"

// Image rows edited from the keyboard: the break between two media joined into one
// row, and Return between two media of a row splitting it.
namespace Tarvel {

using namespace PageInputSupport;

namespace {

using BlockTag = MarkdownBlock::Kind::Tag;

// Ranges are half open: an offset equal to a block's end belongs to the next block, and one
// between blocks gives null. The result points into the document, which must outlive it.
const MarkdownBlock *topLevelBlockAt(const MarkdownDocument &document, qsizetype offset)
{
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.range.start <= offset && offset < block.range.end)
            return &block;
    }
    return nullptr;
}

} // namespace

// The media around index now stand in a row or alone: their views learn it and their
// line is laid out again, which the incremental re-render of the page leaves as it was.
void PageInput::relayoutMediaAround(qsizetype index)
{
    const AttributedText &text = m_view->cycle().text();
    // Two characters on either side of the index, cut to the text: for index 5 these are the
    // characters 3 to 6.
    const qsizetype from = std::max<qsizetype>(0, index - 2);
    const qsizetype to = std::min<qsizetype>(text.length(), index + 2);
    for (qsizetype i = from; i < to; ++i) {
        const auto attachment = attachmentAt(i);
        if (auto *image = attachment ? qobject_cast<PageImageView *>(m_view->hostedView(attachment.get())) : nullptr)
            image->refresh(*attachment);
    }
    if (to > from)
        m_view->document()->markContentsDirty(int(from), int(to - from));
}

bool PageInput::joinMediaAcrossBreak(qsizetype caret, bool backward)
{
    PageEditCycle &cycle = m_view->cycle();
    const AttributedText &text = cycle.text();
    // Both directions name the same three characters. With the break at 5, Backspace comes with
    // the caret at 6 and Delete with the caret at 5, and both give first = 4 and second = 6.
    const qsizetype first = backward ? caret - 2 : caret - 1;
    const qsizetype second = backward ? caret : caret + 1;
    if (!cycle.host() || first < 0 || second >= text.length() || text.string().at(first + 1) != u'\n')
        return false;
    const auto before = attachmentAt(first);
    const auto after = attachmentAt(second);
    // An image joins an image and a file chip joins a file chip; mixed pairs and other attachments
    // are left to the caller.
    if (!before || !after || before->content.tag != after->content.tag
        || (before->content.tag != Tag::image && before->content.tag != Tag::fileChip))
        return false;
    const auto firstStart = PageLookups::mediaSourceOffset(text, first);
    const auto secondStart = PageLookups::mediaSourceOffset(text, second);
    const QByteArray bytes = cycle.host()->documentBytes();
    const auto firstSpan = firstStart ? ImageRows::imageSpan(bytes, *firstStart) : std::nullopt;
    if (!firstSpan || !secondStart || !ImageRows::imageSpan(bytes, *secondStart))
        return false;
    const MarkdownDocument document(bytes, true);
    const MarkdownBlock *firstBlock = topLevelBlockAt(document, *firstStart);
    const MarkdownBlock *secondBlock = topLevelBlockAt(document, *secondStart);
    const auto joinable = [](const MarkdownBlock *block) {
        return block && (block->kind.tag == BlockTag::paragraph || block->kind.tag == BlockTag::htmlBlock);
    };
    // Two media of one block have no block boundary between them to remove. The pointers can be
    // compared because both come from the same document.
    if (!joinable(firstBlock) || !joinable(secondBlock) || firstBlock == secondBlock)
        return false;
    // In an HTML block whose first line holds no image the row must stay img tags.
    const bool asHTML = firstBlock->kind.tag == BlockTag::htmlBlock
                     && firstBlock->range.start < bytes.lastIndexOf('\n', firstSpan->start - 1) + 1;
    const auto edit = ImageRows::mergeIntoRow(firstSpan->end, *secondStart, contentEnd(secondBlock->range, bytes),
                                              asHTML, bytes);
    if (!edit)
        return false;
    // Returning true after the beep keeps the caller from going on to select the medium for the
    // same key press.
    if (!commit(*edit)) {
        PageSound::beep();
        return true;
    }
    // The second medium has moved into the place of the break, so first + 1 is now the seam
    // between the two, and the caret goes there.
    relayoutMediaAround(first + 1);
    if (first + 1 <= cycle.text().length())
        select({first + 1, 0});
    return true;
}

bool PageInput::splitImageRow(qsizetype caret)
{
    PageEditCycle &cycle = m_view->cycle();
    const AttributedText &text = cycle.text();
    // A caret at the very start or end of the text has no medium on one of its sides.
    if (!cycle.host() || caret < 1 || caret >= text.length())
        return false;
    const auto before = attachmentAt(caret - 1);
    const auto after = attachmentAt(caret);
    if (!before || !after || !before->inRow || !after->inRow)
        return false;
    const auto firstStart = PageLookups::mediaSourceOffset(text, caret - 1);
    const auto secondStart = PageLookups::mediaSourceOffset(text, caret);
    const QByteArray bytes = cycle.host()->documentBytes();
    const auto firstSpan = firstStart ? ImageRows::imageSpan(bytes, *firstStart) : std::nullopt;
    // The gap between the two is what gets split, so the second must not start before the first
    // ends in the source.
    if (!firstSpan || !secondStart || *secondStart < firstSpan->end)
        return false;
    const MarkdownDocument document(bytes, true);
    const MarkdownBlock *row = topLevelBlockAt(document, *firstStart);
    // A row in another kind of block, such as an HTML block, gives no edit and ends in the beep
    // below.
    const auto edit = row && row->kind.tag == BlockTag::paragraph
                        ? ImageRows::splitRow(firstSpan->end, *secondStart, bytes, cycle.editStyle().lineEnding.toUtf8())
                        : std::nullopt;
    if (!edit || !commit(*edit)) {
        PageSound::beep();
        return true;
    }
    // The split moves characters, so the new index is looked up from the edit's source offset
    // instead of being counted from the old caret.
    if (const auto index = PageLookups::locationOfMediaOffset(cycle.text(), edit->caret)) {
        relayoutMediaAround(*index);
        select({*index, 0});
    }
    return true;
}

} // namespace Tarvel
