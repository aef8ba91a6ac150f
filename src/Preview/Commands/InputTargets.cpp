/*
 * Makes input decisions for a page without needing a view: whether a slash opens the insert menu,
 * where a file drop lands, and which words to mark as misspelt. For drops, dropBlocksOf reads the
 * blocks and the end of the front matter from the source; the caller fills in the measured heights
 * and gives both to dropTarget. The menu and spelling checks work on the attributed text instead,
 * in character positions and not bytes.
 */
#include "Preview/Commands/InputTargets.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageText.h"

namespace Tarvel {

namespace A = PageAttribute;
using Kind = TextContainer::Kind::Tag;

bool mayOpenInsertMenu(const AttributedText &text, PageEditing::CharacterRange selection, bool editable,
                       bool cellEditor, bool composing)
{
    if (!editable || cellEditor || composing || selection.length != 0)
        return false;
    const qsizetype at = selection.location;
    const BoxPointer box = PageEditing::containerBoxFor(text, at, 0);
    if (!box || (box->held().kind.tag != Kind::paragraph && box->held().kind.tag != Kind::nested))
        return false;
    const auto run = PageEditing::containerRange(box, text, at);
    if (!run)
        return false;
    // A caret at the start of its text needs no look at the character before it. This return also
    // makes the at - 1 below valid, as the caret is then past the start of the run.
    if (run->location >= at)
        return true;
    const QChar before = text.string().at(at - 1);
    return before == u'\t' || before == u'\n' || before == u' ' || before == QChar(0x00A0);
}

namespace {

qsizetype endWithoutLineBreaks(const ByteRange &range, const QByteArray &bytes)
{
    qsizetype end = std::min(range.end, bytes.size());
    // A block of "abc" with CR and LF, range 0 to 5, ends at 3. The lower bound keeps a block of
    // nothing but line breaks from running back into the one before.
    while (end > range.start && (bytes.at(end - 1) == '\n' || bytes.at(end - 1) == '\r'))
        --end;
    return end;
}

} // namespace

std::optional<DropTarget> dropTarget(const QList<DropBlock> &blocks, double y, bool refusesInside,
                                     const QByteArray &bytes, double emptyTop, qsizetype frontMatterEnd)
{
    if (blocks.isEmpty())
        return DropTarget{frontMatterEnd, emptyTop};
    // The last block is the default, for a drop below everything. Otherwise the first block whose
    // bottom lies below y is taken, so a drop in a gap belongs to the block after the gap.
    qsizetype index = blocks.size() - 1;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].bottom > y) {
            index = i;
            break;
        }
    }
    const DropBlock &block = blocks[index];
    // Only the block's own height refuses; a drop in the gap above a table still finds a target.
    if (refusesInside && block.refuses && y >= block.top && y < block.bottom)
        return std::nullopt;
    // The lower half means after this block, the upper half after the previous one. With blocks at
    // 10 to 30 and 40 to 60, y = 25 and y = 45 both give the end of the first block and a line at
    // 35, so the line does not jump within the gap.
    if (y >= (block.top + block.bottom) / 2) {
        const double line = index + 1 < blocks.size() ? (block.bottom + blocks[index + 1].top) / 2 : block.bottom + 4;
        return DropTarget{endWithoutLineBreaks(block.range, bytes), line};
    }
    if (index > 0) {
        const DropBlock &previous = blocks[index - 1];
        return DropTarget{endWithoutLineBreaks(previous.range, bytes), (previous.bottom + block.top) / 2};
    }
    // Front matter stays the first thing of the page: a drop above the first block
    // lands just after it.
    return DropTarget{frontMatterEnd, block.top - 4};
}

QList<DropBlock> dropBlocksOf(const QByteArray &bytes, qsizetype *frontMatterEnd)
{
    using Tag = MarkdownBlock::Kind::Tag;
    const MarkdownDocument document(bytes);
    QList<DropBlock> blocks;
    qsizetype matterEnd = 0;
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.kind.tag == Tag::frontMatter) {
            // Past the line break of its closing fence.
            qsizetype end = block.range.end;
            // The two-byte ending is tested first, as its leading CR would not match the single
            // line feed.
            if (bytes.mid(end, 2) == "\r\n")
                end += 2;
            else if (bytes.mid(end, 1) == "\n")
                end += 1;
            matterEnd = std::max(matterEnd, end);
            continue;
        }
        DropBlock drop;
        drop.range = block.range;
        drop.refuses = block.kind.tag == Tag::fencedCode || block.kind.tag == Tag::indentedCode
                    || block.kind.tag == Tag::table;
        blocks.append(drop);
    }
    // Stays 0 on a page without front matter, which lets a drop above the first block go to the
    // very start.
    if (frontMatterEnd)
        *frontMatterEnd = matterEnd;
    return blocks;
}

namespace {

// Characters whose words are never checked.
bool isCode(const AttributedText &text, qsizetype index)
{
    // Code is recorded in three ways: by the container's kind, by a code line attribute, and by a
    // bit in the inline style. Any one of them is enough.
    if (const auto box = text.object<TextContainerBox>(A::container, index); box && box->held().kind.tag == Kind::code)
        return true;
    if (text.attribute(A::codeLine, index))
        return true;
    const qint64 *style = text.value<qint64>(A::inlineStyle, index);
    return style && (*style & InlineRun::Style::code);
}

bool isSkipped(const AttributedText &text, qsizetype index)
{
    // A character without a container is skipped too, since it belongs to no text of the page.
    return isCode(text, index) || text.attribute(A::link, index) || text.attribute(A::attachment, index)
        || !text.attribute(A::container, index);
}

bool isWordCharacter(QChar c)
{
    // Both apostrophes count, so that a word like "don't" is checked as one and not as two pieces.
    return c.isLetterOrNumber() || c.isMark() || c == u'\'' || c == QChar(0x2019);
}

} // namespace

QList<PageEditing::CharacterRange> misspelledRanges(const AttributedText &text, qsizetype location,
                                                    qsizetype length, const SpellChecker &checker)
{
    QList<PageEditing::CharacterRange> ranges;
    const QString &string = text.string();
    const qsizetype end = std::min(location + length, string.size());
    qsizetype i = std::max<qsizetype>(0, location);
    while (i < end) {
        // A straight apostrophe cannot begin a word, which passes over an opening quotation mark.
        if (!isWordCharacter(string.at(i)) || string.at(i) == u'\'') {
            ++i;
            continue;
        }
        qsizetype wordEnd = i;
        bool skipped = false;
        // Runs to the end of the text and not of the range, so a word that crosses the range's end
        // is still checked whole. The start is not widened this way: a location inside a word sees
        // only the rest of it.
        while (wordEnd < string.size() && isWordCharacter(string.at(wordEnd))) {
            // One skipped character is enough to leave the whole word out, such as a word that is
            // partly a link.
            skipped = skipped || isSkipped(text, wordEnd);
            ++wordEnd;
        }
        qsizetype trimmed = wordEnd;
        // Closing quotation marks come off here: dogs' is checked and marked as dogs.
        while (trimmed > i && (string.at(trimmed - 1) == u'\'' || string.at(trimmed - 1) == QChar(0x2019)))
            --trimmed;
        const QStringView word = QStringView(string).mid(i, trimmed - i);
        bool hasLetter = false;
        for (QChar c : word)
            hasLetter = hasLetter || c.isLetter();
        // A run without letters, such as 2024, is not checked. The checker is asked last, so it
        // never sees skipped words.
        if (!skipped && hasLetter && !checker.isCorrect(word))
            ranges.append({i, trimmed - i});
        // Continues behind the untrimmed word, so the apostrophes cut off above are not looked at
        // again.
        i = wordEnd;
    }
    return ranges;
}

} // namespace Tarvel
