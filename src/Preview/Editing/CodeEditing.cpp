/*
 * Turns typing and commands around code blocks into edits of the page's Markdown bytes. The shown
 * text and its container boxes say where the caret is: codeBox and contentRun find the code's
 * characters, and CodeWalk translates them into source offsets, past the line prefixes that the
 * shown text leaves out. edit handles changes inside the code and returns a byte range with an
 * updated container. The block commands parse the bytes, rebuild whole blocks through replaced and
 * return the full new page. Each of them gives none when its conditions do not hold.
 */
#include "Preview/Editing/CodeEditing.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/PageBytes.h"
#include "Platform/Utf8Length.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Render/InlineMarkdown.h"

#include <algorithm>
#include <cstring>

namespace Tarvel::CodeEditing {

namespace A = PageAttribute;
using namespace PageBytes;
using Tag = TextContainer::Kind::Tag;
using BlockTag = MarkdownBlock::Kind::Tag;

namespace {

// The run of box at index without the line feed that ends it, widened over the
// neighbouring runs whose boxes hold the same bytes (an escape may stand apart).
std::optional<CharacterRange> contentRun(const BoxPointer &box, const AttributedText &text, qsizetype index)
{
    auto run = PageEditing::containerRange(box, text, index);
    if (!run)
        return run;
    const ByteRange bytes = box->byteRange();
    // Boxes are compared by byte range and kind, since neighbouring runs of one container may
    // carry different box objects. A position outside the text has no box, which ends both loops
    // below.
    const auto sameBytes = [&](qsizetype at) {
        const BoxPointer other = at >= 0 && at < text.length() ? PageEditing::boxAt(text, at) : nullptr;
        return other && other->byteRange() == bytes && other->held().kind == box->held().kind;
    };
    while (sameBytes(run->location - 1)) {
        --run->location;
        ++run->length;
    }
    while (sameBytes(run->end()))
        ++run->length;
    // One line feed at most is dropped. Code shown as "ab\n\n" keeps its first feed, so the empty
    // last line remains part of the run.
    if (run->length > 0 && text.string().at(run->end() - 1) == u'\n')
        --run->length;
    return run;
}

// A walk down a code run: the source offset where its current line's content starts,
// that line's first character in the run and the line feeds passed so far. Each line
// feed moves it to the next line's content, past the block's line prefix as far as
// the line has it. It moves only forwards, so an edit's start and end cost one pass.
struct CodeWalk
{
    qsizetype lineOffset = 0;
    qsizetype lineStart = 0;
    qsizetype lines = 0;

    // The source offset of character `to` of code (at or after lineStart).
    std::optional<qsizetype> offsetAt(QStringView code, qsizetype to, const QByteArray &bytes, const QByteArray &prefix)
    {
        const QStringView before = code.left(to);
        for (qsizetype feed = before.indexOf(u'\n', lineStart); feed >= 0; feed = before.indexOf(u'\n', feed + 1)) {
            lineOffset = nextLineContentStart(lineOffset, bytes, prefix);
            lineStart = feed + 1;
            ++lines;
        }
        const qsizetype offset = lineOffset + utf8Length(before.mid(lineStart));
        // An offset past the end means that the shown text and the bytes do not match, so there is
        // no answer.
        if (offset > bytes.size())
            return std::nullopt;
        return offset;
    }
};

QByteArray lineEnding(const PageEditing::Style &style)
{
    return style.lineEnding.toUtf8();
}

QByteArray fence3(const PageEditing::Style &style)
{
    return QByteArray(3, char(style.fence.unicode()));
}

// The end of range less the line breaks it ends with.
qsizetype endLessBreaks(const ByteRange &range, const QByteArray &bytes)
{
    // The result never falls below range.start, even for a range of nothing but line breaks.
    qsizetype end = std::min<qsizetype>(range.end, bytes.size());
    while (end > range.start && isLineBreakByte(bytes[end - 1]))
        --end;
    return end;
}

// The first top-level block holding offset (lower ≤ offset < upper, or offset = upper).
const MarkdownBlock *topLevelBlockAt(qsizetype offset, const MarkdownDocument &document)
{
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.range.start <= offset && offset <= block.range.end)
            return &block;
    }
    return nullptr;
}

// start and end are offsets in the old bytes, caret is one in the new bytes.
ListEditing::Edit replaced(const QByteArray &bytes, qsizetype start, qsizetype end, const QByteArray &with,
                           qsizetype caret, const QString &actionName)
{
    ListEditing::Edit edit;
    edit.bytes = bytes.left(start) + with + bytes.mid(end);
    edit.caret = caret;
    edit.actionName = actionName;
    return edit;
}

// A line without one leading tab, or else without up to four leading spaces.
QString outdentLine(QString line)
{
    if (line.startsWith(u'\t'))
        return line.mid(1);
    qsizetype spaces = 0;
    while (spaces < 4 && spaces < line.size() && line.at(spaces) == u' ')
        ++spaces;
    return line.mid(spaces);
}

// The fence line's info word of a fenced block: its range, empty right after the
// fence run when there is none.
struct InfoWord
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool isEmpty() const { return start == end; }
};

// For "``` cpp title" the word is [4, 7): it ends at the first blank and the rest of the line is
// ignored. None when the block does not begin with a fence character, as with indented code.
std::optional<InfoWord> infoWord(const MarkdownBlock &block, const QByteArray &bytes)
{
    qsizetype i = block.range.start;
    while (i < bytes.size() && bytes[i] == ' ')
        ++i;
    if (i >= bytes.size() || (bytes[i] != '`' && bytes[i] != '~'))
        return std::nullopt;
    const char fence = bytes[i];
    while (i < bytes.size() && bytes[i] == fence)
        ++i;
    const qsizetype afterFence = i;
    while (i < bytes.size() && isBlankByte(bytes[i]))
        ++i;
    const qsizetype start = i;
    while (i < bytes.size() && !isBlankByte(bytes[i]) && !isLineBreakByte(bytes[i]))
        ++i;
    // With no word the empty range sits at the fence run itself, before any blanks, so a word
    // written there directly follows the fence.
    if (i == start)
        return InfoWord{afterFence, afterFence};
    return InfoWord{start, i};
}

// A blank would end the info word early, and Markdown allows no backtick in the info string of a
// backtick fence.
QString cleanedLanguage(const QString &language)
{
    QString cleaned;
    for (QChar c : language) {
        if (!c.isSpace() && c != u'`')
            cleaned.append(c);
    }
    return cleaned;
}

// Every container box of the text with the range of its first run.
struct BoxRun
{
    BoxPointer box;
    CharacterRange run;
};

// Takes the spans that overlap [from, to), in text order. A container split over several spans is
// listed once, matched by pointer or by byte range and kind.
QList<BoxRun> boxRuns(const AttributedText &text, qsizetype from, qsizetype to)
{
    QList<BoxRun> found;
    for (const auto &span : text.spans(A::container)) {
        if (span.end <= from || span.start >= to)
            continue;
        const auto box = text.object<TextContainerBox>(A::container, span.start);
        if (!box)
            continue;
        const bool known = std::any_of(found.begin(), found.end(), [&](const BoxRun &r) {
            return r.box == box || (r.box->byteRange() == box->byteRange() && r.box->held().kind == box->held().kind);
        });
        if (!known)
            found.append({box, {span.start, span.end - span.start}});
    }
    return found;
}

} // namespace

// Works from the container alone, without the source bytes. Each line passed costs its UTF-8
// length, a line ending and the prefix of the line after it. With start 10, text "ab\ncd", count
// 4, a one-byte ending and a two-byte prefix the result is 10 + (2 + 1 + 2) + 1 = 16.
qint64 sourceByteCount(qsizetype count, const QString &runText, const TextContainer &container,
                       qint64 lineEndingLength)
{
    const QStringView prefix = QStringView(runText).left(std::clamp<qsizetype>(count, 0, runText.size()));
    const qsizetype lines = prefix.count(u'\n');
    const qsizetype lastLineFeed = prefix.lastIndexOf(u'\n');
    const qsizetype column = prefix.size() - (lastLineFeed + 1);
    const QList<QStringView> all = QStringView(runText).split(u'\n');
    const qint64 continuation = utf8Length(container.continuationPrefix);

    qint64 bytes = container.byteRange.start;
    const qsizetype whole = std::min(lines, all.size());
    for (qsizetype line = 0; line < whole; ++line) {
        // The prefix belongs to the line being entered, hence next. Lines without a recorded
        // prefix length count with the continuation prefix.
        const qsizetype next = line + 1;
        bytes += utf8Length(all[line]) + lineEndingLength
            + (next < container.codePrefixes().size() ? container.codePrefixes()[next] : continuation);
    }
    if (lines < all.size())
        bytes += utf8Length(all[lines].left(column));
    return bytes;
}

// The smallest code block range that holds offset wins, both ends included; of two equal ones the
// earlier is kept. The block is returned as a copy.
std::optional<MarkdownBlock> innermostCodeBlock(qsizetype offset, const MarkdownDocument &document)
{
    const MarkdownBlock *innermost = nullptr;
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (block->kind.tag != BlockTag::fencedCode && block->kind.tag != BlockTag::indentedCode)
            continue;
        if (block->range.start > offset || offset > block->range.end)
            continue;
        if (!innermost || block->range.size() < innermost->range.size())
            innermost = block;
    }
    if (!innermost)
        return std::nullopt;
    return *innermost;
}

std::optional<MarkdownBlock> innermostCodeBlock(const TextContainer &container, const MarkdownDocument &document)
{
    return innermostCodeBlock(container.byteRange.start, document);
}

// The prefix is skipped only as far as it matches. After the "> a" line of "> a\n>\n> b" the
// prefix "> " matches just the ">" of the empty quote line, so the result is 5, at its line feed.
// Without a further line the result is the end of bytes.
qsizetype nextLineContentStart(qsizetype offset, const QByteArray &bytes, const QByteArray &prefix)
{
    qsizetype i = std::clamp<qsizetype>(offset, 0, bytes.size());
    // The line's end by memchr rather than a byte loop: BM_CodeKeystroke (1 MB page,
    // caret on line 2,500 of a code block) 3 % fewer instructions per key.
    const char *from = bytes.constData() + i;
    const char *end = bytes.constData() + bytes.size();
    const char *stop = static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)));
    if (!stop)
        stop = end;
    // Searched only up to the line feed found above, so a page without carriage returns is not
    // scanned to its end for each line. A carriage return found here ends the line, whether or not
    // a line feed follows.
    if (const void *carriage = std::memchr(from, '\r', size_t(stop - from)))
        stop = static_cast<const char *>(carriage);
    i = stop - bytes.constData();
    if (i >= bytes.size())
        return bytes.size();
    // CR LF is one line break and is stepped over as a pair.
    i += bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n' ? 2 : 1;
    for (qsizetype matched = 0; matched < prefix.size() && i < bytes.size() && bytes[i] == prefix[matched]; ++matched)
        ++i;
    return i;
}

BoxPointer codeBox(const AttributedText &text, qsizetype location, qsizetype length)
{
    BoxPointer box = PageEditing::containerBoxFor(text, location, length);
    return box && box->held().kind.tag == Tag::code ? box : nullptr;
}

std::optional<QString> language(qsizetype offset, const QByteArray &bytes)
{
    const MarkdownDocument document(bytes);
    const auto block = innermostCodeBlock(offset, document);
    if (!block || block->kind.tag != BlockTag::fencedCode)
        return std::nullopt;
    const auto word = infoWord(*block, bytes);
    if (!word || word->isEmpty())
        return std::nullopt;
    return QString::fromUtf8(bytes.mid(word->start, word->end - word->start));
}

// The pair CR LF is replaced first; the lone CR rule would otherwise make two line feeds of it.
QString shownLineBreaks(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(u'\r', u'\n');
    shown.replace(QChar(0x2028), u'\n');
    shown.replace(QChar(0x2029), u'\n');
    return shown;
}

// Replaces characters of one code run. The replacement's line breaks become the page's line ending
// plus the container's continuation prefix, so new lines stay inside an enclosing quote or list.
// The returned container must match the bytes after the edit: its range, prefix lengths and
// opensLine flag are all brought up to date here.
std::optional<PageEditing::Edit> edit(const AttributedText &text, CharacterRange range, const QString &replacement,
                                      const QByteArray &bytes, const PageEditing::Style &style)
{
    const BoxPointer box = codeBox(text, range.location, range.length);
    const auto run = box ? contentRun(box, text, range.location) : std::nullopt;
    // A selection that leaves the code's content is refused, including one that takes in the line
    // feed ending the run.
    if (!run || range.location < run->location || range.end() > run->end())
        return std::nullopt;
    if (PageEditing::splitsCharacter(text.string(), range.location, range.length, replacement))
        return std::nullopt;
    const TextContainer container = box->container();
    const QByteArray ending = lineEnding(style);
    const QByteArray prefix = container.continuationPrefix.toUtf8();
    const QString shown = shownLineBreaks(replacement);
    const QList<QStringView> pieces = QStringView(shown).split(u'\n');
    QByteArray joined;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            joined += ending + prefix;
        joined += pieces[i].toUtf8();
    }

    PageEditing::Edit edit;
    edit.characters = range;
    edit.container = box;
    edit.updated = container;
    TextContainer &updated = edit.updated;
    const qsizetype lower = container.byteRange.start;
    QList<qint64> prefixes = container.codePrefixes();
    // The content has no source line of its own yet, so the edit inserts one at the container's
    // start, prefix and line ending included. The updated range covers only the code between those
    // two.
    if (container.opensLine) {
        if (lower > bytes.size())
            return std::nullopt;
        edit.byteRange = {lower, lower};
        edit.replacement = prefix + joined + ending;
        updated.byteRange = {lower + prefix.size(), lower + prefix.size() + joined.size()};
        updated.opensLine = false;
        prefixes = QList<qint64>(pieces.size(), prefix.size());
    } else {
        const QStringView code = QStringView(text.string()).mid(run->location, run->length);
        const qsizetype from = range.location - run->location;
        // One walk serves both edges, start first. walk.lines goes on counting between the calls,
        // so firstLine and lastLine are the code lines that hold the edges.
        CodeWalk walk{container.byteRange.start};
        const auto start = walk.offsetAt(code, from, bytes, prefix);
        const qsizetype firstLine = walk.lines;
        const auto end = start ? walk.offsetAt(code, from + range.length, bytes, prefix) : std::nullopt;
        const qsizetype lastLine = walk.lines;
        if (!start || !end || *end < *start)
            return std::nullopt;
        edit.byteRange = {*start, *end};
        edit.replacement = joined;
        updated.byteRange.end += joined.size() - (*end - *start);
        // The prefixes of the lines the edit replaced give way to those of its lines.
        if (!prefixes.isEmpty()) {
            if (lastLine < prefixes.size()) {
                prefixes.remove(firstLine + 1, lastLine - firstLine);
                prefixes.insert(firstLine + 1, pieces.size() - 1, prefix.size());
            } else {
                prefixes.clear();
            }
        }
    }
    // Set after the byte range has its final value, in either branch.
    updated.blockRange = updated.byteRange;
    updated.setCodePrefixes(prefixes);
    return edit;
}

// Applies only with the caret at the very end of the content. The bytes stay as they are; the edit
// carries the caret's source offset and the paragraphAfter flag.
std::optional<ListEditing::Edit> leaveCodeBlock(const AttributedText &text, qsizetype caret, const QByteArray &bytes)
{
    const BoxPointer box = codeBox(text, caret, 0);
    const auto run = box ? contentRun(box, text, caret) : std::nullopt;
    if (!run || box->held().opensLine || caret != run->end())
        return std::nullopt;
    const TextContainer container = box->container();
    const auto offset = CodeWalk{container.byteRange.start}.offsetAt(
        QStringView(text.string()).mid(run->location, run->length), run->length, bytes,
        container.continuationPrefix.toUtf8());
    if (!offset)
        return std::nullopt;
    ListEditing::Edit edit;
    edit.bytes = bytes;
    edit.caret = *offset;
    edit.paragraphAfter = true;
    edit.actionName = QStringLiteral("Typing");
    return edit;
}

// Rewrites a top-level indented block as a fenced one and opens an empty line at its end for the
// caret. Code nested in a list or quote is refused, because the lines are written back without an
// outer prefix.
std::optional<ListEditing::Edit> fenceIndentedCode(const AttributedText &text, qsizetype caret,
                                                   const QByteArray &bytes, const PageEditing::Style &style)
{
    const BoxPointer box = codeBox(text, caret, 0);
    const auto run = box ? contentRun(box, text, caret) : std::nullopt;
    if (!run || caret != run->end())
        return std::nullopt;
    const MarkdownDocument document(bytes);
    const MarkdownBlock *block = topLevelBlockAt(box->byteRange().start, document);
    if (!block || block->kind.tag != BlockTag::indentedCode)
        return std::nullopt;
    const qsizetype start = block->range.start;
    const qsizetype end = endLessBreaks(block->range, bytes);
    const QStringList source = QString::fromUtf8(bytes.mid(start, end - start)).split(u'\n');
    QList<QByteArray> lines;
    for (QString line : source) {
        // The source was split at line feeds, so a CR LF page leaves a carriage return on each
        // line. It goes here, as the lines are joined with the page's ending again.
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(outdentLine(line).toUtf8());
    }
    // The page's own line ending, and a fence no line of the code can close.
    const QByteArray ending = lineEnding(style);
    const QByteArray ticks = fence(lines, '`');
    // head ends at the start of the new empty line. For the single code line "a" it is "```\na\n",
    // so the caret lands 6 bytes after the block's start, followed by a line ending and the
    // closing fence.
    const QByteArray head = ticks + ending + lines.join(ending) + ending;
    return replaced(bytes, start, end, head + ending + ticks, start + head.size(), QStringLiteral("Typing"));
}

// Reads the shown paragraph, which must be nothing but a fence of three or more marks and an
// optional info word without blanks or backticks. "```cpp" becomes "```cpp\n```", with the caret
// right before the closing fence.
std::optional<ListEditing::Edit> fenceLineToCodeBlock(const AttributedText &text, qsizetype caret,
                                                      const QByteArray &bytes, const PageEditing::Style &style)
{
    const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0);
    if (!box || box->held().kind.tag != Tag::paragraph || box->held().pending)
        return std::nullopt;
    const auto run = contentRun(box, text, caret);
    // An empty run is refused before its first character is read below. A paragraph that begins
    // with an atom is no typed fence.
    if (!run || caret != run->end() || run->length == 0 || PageEditing::atomAt(text, run->location))
        return std::nullopt;
    const QString line = text.string().mid(run->location, run->length);
    const QChar mark = line.at(0);
    if (mark != u'`' && mark != u'~')
        return std::nullopt;
    qsizetype count = 0;
    while (count < line.size() && line.at(count) == mark)
        ++count;
    const QString info = line.mid(count);
    const bool plainInfo = std::none_of(info.begin(), info.end(), [](QChar c) { return c.isSpace() || c == u'`'; });
    if (count < 3 || !plainInfo)
        return std::nullopt;
    const ByteRange blockRange = box->blockRange();
    if (blockRange.end > bytes.size())
        return std::nullopt;
    // The closing fence repeats the typed run at its full length; a shorter one would not close
    // the block.
    const QByteArray run3 = line.left(count).toUtf8();
    const QByteArray head = run3 + info.toUtf8() + lineEnding(style);
    return replaced(bytes, blockRange.start, blockRange.end, head + run3, blockRange.start + head.size(),
                    QStringLiteral("Code Block"));
}

// Only for a top-level fenced block whose content is empty, with the caret in it.
std::optional<ListEditing::Edit> deleteEmptyCodeBlock(const AttributedText &text, qsizetype caret,
                                                      const QByteArray &bytes)
{
    const BoxPointer box = codeBox(text, caret, 0);
    const auto run = box ? contentRun(box, text, caret) : std::nullopt;
    if (!run || caret != run->location || run->length != 0)
        return std::nullopt;
    const MarkdownDocument document(bytes);
    const qsizetype at = box->byteRange().start;
    const QList<MarkdownBlock> &blocks = document.blocks();
    qsizetype index = -1;
    for (qsizetype i = 0; i < blocks.size() && index < 0; ++i) {
        if (blocks[i].range.start <= at && at <= blocks[i].range.end)
            index = i;
    }
    if (index < 0 || blocks[index].kind.tag != BlockTag::fencedCode)
        return std::nullopt;
    const MarkdownBlock &block = blocks[index];
    const qsizetype end = endLessBreaks(block.range, bytes);
    ListEditing::Edit edit;
    // Cuts from the end of the previous block, so the blank lines between the two go and those
    // after the code block stay. In "A\n\n```\n```\n\nB" the range [1, 10) goes, leaving "A\n\nB"
    // with the caret at 1.
    if (index > 0) {
        const qsizetype from = endLessBreaks(blocks[index - 1].range, bytes);
        edit = replaced(bytes, from, end, {}, from, QStringLiteral("Typing"));
    } else {
        // The first block has nothing before it to join, so the line breaks after it go instead
        // and the page does not begin with blank lines.
        qsizetype to = end;
        while (to < bytes.size() && isLineBreakByte(bytes[to]))
            ++to;
        edit = replaced(bytes, block.range.start, to, {}, block.range.start, QStringLiteral("Typing"));
    }
    edit.paragraphAfter = true;
    return edit;
}

// The shown characters that outdenting the caret's line removes, by the same rule as outdentLine.
// It looks at the text only; whether the line is code is for the caller to know. None when the
// line has no indentation.
std::optional<CharacterRange> outdentRange(const AttributedText &text, qsizetype caret)
{
    const QString &string = text.string();
    if (caret < 0 || caret > string.size())
        return std::nullopt;
    qsizetype lineStart = caret;
    while (lineStart > 0 && string.at(lineStart - 1) != u'\n')
        --lineStart;
    if (lineStart < string.size() && string.at(lineStart) == u'\t')
        return CharacterRange{lineStart, 1};
    qsizetype spaces = 0;
    while (spaces < 4 && lineStart + spaces < string.size() && string.at(lineStart + spaces) == u' ')
        ++spaces;
    if (spaces == 0)
        return std::nullopt;
    return CharacterRange{lineStart, spaces};
}

// A closing fence stands at the start of a line behind at most three spaces and is at least as
// long as the opening one. Only runs in that position are measured, and the result is one longer:
// a code line "  ````" calls for five marks, code without such runs for three.
QByteArray fence(const QList<QByteArray> &lines, char fence)
{
    qsizetype longest = 0;
    for (const QByteArray &line : lines) {
        qsizetype i = 0;
        while (i < 3 && i < line.size() && line[i] == ' ')
            ++i;
        qsizetype run = 0;
        while (i + run < line.size() && line[i + run] == fence)
            ++run;
        longest = std::max(longest, run);
    }
    return QByteArray(std::max<qsizetype>(3, longest + 1), fence);
}

// Turns whole paragraphs into one fenced block, even if the selection covers only part of them.
// Anything but paragraphs among the selected boxes or the blocks they span gives none.
std::optional<ListEditing::Edit> makeCodeBlock(const AttributedText &text, CharacterRange selection,
                                               const QByteArray &bytes, const PageEditing::Style &style)
{
    QList<BoxPointer> boxes;
    if (selection.isEmpty()) {
        if (BoxPointer box = PageEditing::containerBoxFor(text, selection.location, 0))
            boxes.append(box);
    } else {
        for (const BoxRun &found : boxRuns(text, selection.location, selection.end()))
            boxes.append(found.box);
    }
    if (boxes.isEmpty())
        return std::nullopt;
    for (const BoxPointer &box : boxes) {
        if (box->held().kind.tag != Tag::paragraph)
            return std::nullopt;
    }
    const QByteArray ending = lineEnding(style);
    const QByteArray ticks = fence3(style);
    // A lone pending box has no source text to convert, so an empty fenced block is inserted at
    // its offset, with the blank line after or before it depending on the side.
    if (boxes.size() == 1 && boxes.first()->held().pending) {
        const TextContainer container = boxes.first()->container();
        const qsizetype lower = container.byteRange.start;
        if (lower > bytes.size())
            return std::nullopt;
        if (*container.pending == TextContainer::Pending::before)
            return replaced(bytes, lower, lower, ticks + ending + ticks + ending + ending, lower + 3 + ending.size(),
                            QStringLiteral("Code Block"));
        // The caret passes two line endings, three fence marks and one more ending. With "\n" that
        // is 6 bytes after lower, in front of the closing fence.
        return replaced(bytes, lower, lower, ending + ending + ticks + ending + ticks,
                        lower + 2 * ending.size() + 3 + ending.size(), QStringLiteral("Code Block"));
    }

    qsizetype lower = -1;
    qsizetype upper = -1;
    for (const BoxPointer &box : boxes) {
        // Pending boxes have no bytes of their own in the page, so they must not widen the range.
        if (box->held().pending)
            continue;
        const ByteRange range = box->blockRange();
        lower = lower < 0 ? range.start : std::min(lower, range.start);
        upper = std::max(upper, range.end);
    }
    if (lower < 0)
        return std::nullopt;
    const MarkdownDocument document(bytes);
    const QList<MarkdownBlock> &blocks = document.blocks();
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // The end is excluded here, so a block that merely ends where the selection's first block
        // starts is not taken in.
        if (first < 0 && blocks[i].range.start <= lower && lower < blocks[i].range.end)
            first = i;
        if (blocks[i].range.start < upper)
            last = i;
    }
    if (first < 0 || last < first)
        return std::nullopt;
    for (qsizetype i = first; i <= last; ++i) {
        if (blocks[i].kind.tag != BlockTag::paragraph)
            return std::nullopt;
    }
    const qsizetype start = blocks[first].range.start;
    const qsizetype end = endLessBreaks(blocks[last].range, bytes);

    QStringList paragraphs;
    // Goes through the whole text rather than the selection, since the blocks found may hold more
    // than the selected boxes. What is collected is the text as shown, not its Markdown source.
    for (const BoxRun &found : boxRuns(text, 0, text.length())) {
        const TextContainer &held = found.box->held();
        const ByteRange range = found.box->blockRange();
        if (held.kind.tag != Tag::paragraph || held.pending || range.start < start || range.end > blocks[last].range.end)
            continue;
        const auto run = contentRun(found.box, text, found.run.location);
        if (!run)
            continue;
        QString shown = text.string().mid(run->location, run->length);
        // A line separator shows a line break within a paragraph and becomes a line of the code.
        shown.replace(QChar(0x2028), u'\n');
        paragraphs.append(shown);
    }
    QList<QByteArray> lines;
    // Paragraphs are set apart by an empty code line. "A\n\nB" gives "```\nA\n\nB\n```" with the
    // caret at 8, behind the B.
    for (const QString &line : paragraphs.join(QLatin1String("\n\n")).split(u'\n'))
        lines.append(line.toUtf8());
    const QByteArray codeFence = fence(lines, char(style.fence.unicode()));
    const QByteArray head = codeFence + ending + lines.join(ending);
    return replaced(bytes, start, end, head + ending + codeFence, start + head.size(), QStringLiteral("Code Block"));
}

// Writes the code's shown lines as one paragraph in place of a top-level code block, fenced or
// indented.
std::optional<ListEditing::Edit> makeParagraph(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                                               const PageEditing::Style &style)
{
    const BoxPointer box = codeBox(text, caret, 0);
    const auto run = box ? contentRun(box, text, caret) : std::nullopt;
    if (!run)
        return std::nullopt;
    const MarkdownDocument document(bytes);
    const auto block = innermostCodeBlock(box->byteRange().start, document);
    // The innermost block may lie inside a list or quote; it counts as top-level only when a block
    // of the document's own list has the same range.
    const bool topLevel = block && std::any_of(document.blocks().begin(), document.blocks().end(),
                                               [&](const MarkdownBlock &b) { return b.range == block->range; });
    if (!topLevel)
        return std::nullopt;
    QList<QByteArray> lines;
    for (const QString &line : text.string().mid(run->location, run->length).split(u'\n')) {
        qsizetype from = 0;
        qsizetype to = line.size();
        // Blanks at the edges mean something in Markdown: four leading spaces can begin indented
        // code and two trailing ones a hard line break.
        while (from < to && (line.at(from) == u' ' || line.at(from) == u'\t'))
            ++from;
        while (to > from && (line.at(to - 1) == u' ' || line.at(to - 1) == u'\t'))
            --to;
        // A blank line would split the paragraph in two.
        if (to == from)
            continue;
        InlineMarkdown::Piece piece;
        piece.text = line.mid(from, to - from);
        lines.append(InlineMarkdown::write({piece}, style.markers, false, false).toUtf8());
    }
    // With no text left to write, the block is removed instead, under deleteEmptyCodeBlock's own
    // conditions; only the action name differs.
    if (lines.isEmpty()) {
        auto edit = deleteEmptyCodeBlock(text, run->location, bytes);
        if (edit)
            edit->actionName = QStringLiteral("Paragraph");
        return edit;
    }
    const qsizetype start = block->range.start;
    const qsizetype end = endLessBreaks(block->range, bytes);
    const QByteArray paragraph = lines.join(lineEnding(style));
    return replaced(bytes, start, end, paragraph, start + paragraph.size(), QStringLiteral("Paragraph"));
}

// Puts an empty fenced block after the top-level block that holds the caret, so from within a list
// it lands behind the whole list. A pending paragraph is turned into the code block itself.
std::optional<ListEditing::Edit> insertCodeBlock(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                                                 const PageEditing::Style &style)
{
    const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0);
    if (!box)
        return std::nullopt;
    if (box->held().pending)
        return makeCodeBlock(text, {caret, 0}, bytes, style);
    const MarkdownDocument document(bytes);
    const MarkdownBlock *block = topLevelBlockAt(box->byteRange().start, document);
    if (!block)
        return std::nullopt;
    const qsizetype at = endLessBreaks(block->range, bytes);
    const QByteArray ending = lineEnding(style);
    const QByteArray head = ending + ending + fence3(style) + ending;
    return replaced(bytes, at, at, head + fence3(style), at + head.size(), QStringLiteral("Code Block"));
}

// Like insertCodeBlock, but with word as the info word and source as content, and the caret at the
// first byte of the new block rather than inside it.
std::optional<ListEditing::Edit> insertDiagram(const QString &word, const QString &source, const AttributedText &text,
                                               qsizetype caret, const QByteArray &bytes,
                                               const PageEditing::Style &style)
{
    const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0);
    if (!box)
        return std::nullopt;
    const QByteArray ending = lineEnding(style);
    const QByteArray separator = ending + ending;
    QList<QByteArray> lines;
    // Split and joined again so that the source's line feeds become the page's line ending.
    for (const QString &line : source.split(u'\n'))
        lines.append(line.toUtf8());
    const QByteArray block = fence3(style) + word.toUtf8() + ending + lines.join(ending) + ending + fence3(style);
    const QString name = QStringLiteral("Insert Diagram");
    const TextContainer container = box->container();
    if (container.pending) {
        const qsizetype lower = container.byteRange.start;
        if (lower > bytes.size())
            return std::nullopt;
        // The blank line goes on the side facing the existing text: after the block when it is
        // inserted before that text, else ahead of it, where the caret has to skip it.
        if (*container.pending == TextContainer::Pending::before)
            return replaced(bytes, lower, lower, block + separator, lower, name);
        return replaced(bytes, lower, lower, separator + block, lower + separator.size(), name);
    }
    const MarkdownDocument document(bytes);
    const MarkdownBlock *holding = topLevelBlockAt(container.byteRange.start, document);
    if (!holding)
        return std::nullopt;
    const qsizetype at = endLessBreaks(holding->range, bytes);
    return replaced(bytes, at, at, separator + block, at + separator.size(), name);
}

// Writes, replaces or removes the info word of a fenced block, and turns an indented block, which
// has no place for one, into a fenced block. caret is a source offset and is carried over to the
// new bytes. None when nothing would change.
std::optional<ListEditing::Edit> setLanguage(const std::optional<QString> &language, const TextContainer &container,
                                             qsizetype caret, const QByteArray &bytes,
                                             const PageEditing::Style &style)
{
    const QString cleaned = language ? cleanedLanguage(*language) : QString();
    const QByteArray word = cleaned.toUtf8();
    const MarkdownDocument document(bytes);
    const auto block = innermostCodeBlock(container.byteRange.start, document);
    if (!block)
        return std::nullopt;
    const QString name = QStringLiteral("Language");

    if (block->kind.tag == BlockTag::fencedCode) {
        const auto info = infoWord(*block, bytes);
        if (!info)
            return std::nullopt;
        const QByteArray old = bytes.mid(info->start, info->end - info->start);
        if (!word.isEmpty()) {
            if (old == word)
                return std::nullopt;
            // A caret at an empty info range or inside the old word goes behind the new word, and
            // one past it shifts by the change in length. In "```c\nx" with "cpp" for "c", a caret
            // at 5 moves to 5 + 3 - 1 = 7, still before the x. A caret before the word stays.
            qsizetype moved = caret;
            const qsizetype newEnd = info->start + word.size();
            if (info->isEmpty() && caret == info->start)
                moved = newEnd;
            else if (caret > info->start && caret < info->end)
                moved = newEnd;
            else if (caret >= info->end && !info->isEmpty())
                moved = caret + word.size() - old.size();
            else if (caret > info->start)
                moved = caret + word.size();
            return replaced(bytes, info->start, info->end, word, moved, name);
        }
        if (info->isEmpty())
            return std::nullopt;
        qsizetype lineEnd = info->end;
        while (lineEnd < bytes.size() && isBlankByte(bytes[lineEnd]))
            ++lineEnd;
        // With more text after the word, removing the word would make that text the language, so
        // nothing is done.
        if (lineEnd < bytes.size() && !isLineBreakByte(bytes[lineEnd]))
            return std::nullopt;
        // The blanks around the word go too: "``` cpp  " loses [3, 9) and only the fence remains.
        // A caret in that stretch goes to its start.
        qsizetype from = info->start;
        while (from > 0 && isBlankByte(bytes[from - 1]))
            --from;
        qsizetype moved = caret;
        if (caret > from && caret < lineEnd)
            moved = from;
        else if (caret >= lineEnd)
            moved = caret - (lineEnd - from);
        return replaced(bytes, from, lineEnd, {}, moved, name);
    }

    if (word.isEmpty())
        return std::nullopt;
    // The last four bytes of the continuation prefix are taken as the code's own indentation and
    // what precedes them as the prefix of the enclosing containers. A quote's two-byte "> "
    // followed by four spaces leaves "> " as outer.
    const QByteArray prefix = container.continuationPrefix.toUtf8();
    const QByteArray outer = prefix.size() >= 4 ? prefix.left(prefix.size() - 4) : QByteArray();
    struct Line
    {
        qsizetype start;
        qsizetype contentStart;
        qsizetype contentEnd;
    };
    QList<Line> lines;
    for (qsizetype at = lineStart(block->range.start, bytes); at < block->range.end && at < bytes.size();) {
        qsizetype content = at;
        // As in nextLineContentStart, a line may have only part of the prefix, as empty code lines
        // often do.
        for (qsizetype matched = 0; matched < prefix.size() && content < bytes.size() && bytes[content] == prefix[matched];
             ++matched)
            ++content;
        const qsizetype end = lineContentEnd(content, bytes);
        lines.append({at, content, end});
        const qsizetype next = end + lineBreakLength(end, bytes);
        // No line break means the last line of the page; going on would never advance.
        if (next == end)
            break;
        at = next;
    }
    // Empty lines at the end are not part of the code and stay behind the closing fence.
    while (!lines.isEmpty() && lines.last().contentStart == lines.last().contentEnd)
        lines.removeLast();
    if (lines.isEmpty())
        return std::nullopt;
    QList<QByteArray> contents;
    for (const Line &line : lines)
        contents.append(bytes.mid(line.contentStart, line.contentEnd - line.contentStart));
    const QByteArray ending = lineEnding(style);
    const QByteArray codeFence = fence(contents, char(style.fence.unicode()));
    QByteArray written = outer + codeFence + word;
    qsizetype moved = lines.first().start;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        written += ending + outer;
        const Line &line = lines[i];
        // At this point written ends exactly where this line's content begins, so its size gives
        // the line's new place; a caret in the old indentation goes to the content's start. For "
        // a\n    b" and the word "c", a caret at 11 becomes 7 + 1 = 8, behind the b.
        if (caret >= line.start && caret <= line.contentEnd)
            moved = lines.first().start + written.size() + std::max<qsizetype>(0, caret - line.contentStart);
        written += contents[i];
    }
    written += ending + outer + codeFence;
    return replaced(bytes, lines.first().start, lines.last().contentEnd, written, moved, name);
}

} // namespace Tarvel::CodeEditing
