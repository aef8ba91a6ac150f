/*
 * Rewrites a text block as a heading or paragraph of a given level, and turns Markdown marks into
 * formatting as they are typed. Both entry points look up the box at the caret and its run without
 * the final line feed, and refuse unsound ranges before writing. For a level, the new source is
 * written first and the updated container is then computed from it, so that the two agree. For an
 * inline marker, the text between the marks is styled and the run is written again. The result is
 * a Change holding the bytes, characters, caret and containers concerned; the text passed in is
 * not altered here.
 */
#include "Preview/Editing/Headings.h"

#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/InlineStyles_p.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Platform/UnicodeText.h"

#include <QCoreApplication>

namespace Tarvel::PageEditing {

namespace {

namespace A = PageAttribute;
using Tag = TextContainer::Kind::Tag;
using S = InlineRun::Style;

constexpr qint64 maximumLevel = 6;

// A heading block's source for its inline Markdown.
struct HeadingBlock
{
    QByteArray bytes;
    bool isATX = false;
    ByteRange content; // relative to the block's start
};

// Underlined headings exist in Markdown for levels 1 and 2, so deeper levels take "#" marks
// whatever the style says.
bool writesSetext(qint64 level, const Style &style)
{
    return (level == 1 || level == 2) && style.setextHeadings;
}

// content is written for the form chosen: an empty text cannot be underlined (the
// underline alone would read as a divider or a paragraph), so it takes "#" marks.
HeadingBlock headingBlock(qint64 level, const QByteArray &content, bool setext, const Style &style)
{
    HeadingBlock block;
    if (level == 0) {
        block.bytes = content;
        block.content = {0, content.size()};
    } else if (setext) {
        // The underline is as wide as the text in visible characters, but at least three: "Hi"
        // gets "===", "Title" gets "=====".
        const qsizetype length = std::max<qsizetype>(3, UnicodeText::graphemeCount(QString::fromUtf8(content)));
        block.bytes = content + style.lineEnding.toUtf8() + QByteArray(length, level == 1 ? '=' : '-');
        block.content = {0, content.size()};
    } else {
        block.bytes = QByteArray(level, '#') + ' ' + content;
        block.isATX = true;
        // The marks and one space come before the content: level 2 with "Hi" is "## Hi", content
        // [3, 5).
        block.content = {level + 1, block.bytes.size()};
    }
    return block;
}

// The block for level with the inline Markdown of characters [start, start + length).
HeadingBlock writeHeading(qint64 level, const AttributedText &text, qsizetype start, qsizetype length,
                          const Style &style)
{
    bool setext = writesSetext(level, style);
    // Captures setext by reference: when an empty text drops the underlined form, the second call
    // writes the content anew for "#" marks.
    const auto write = [&] {
        return InlineMarkdown::fromAttributedText(text, start, length, level > 0 && !setext, style, level > 0, false)
            .toUtf8();
    };
    QByteArray content = write();
    if (setext && content.isEmpty()) {
        setext = false;
        content = write();
    }
    return headingBlock(level, content, setext, style);
}

QString headingActionName(qint64 level)
{
    if (level == 0)
        return QCoreApplication::translate("Preview", "Paragraph");
    return QCoreApplication::translate("Preview", "Heading %1").arg(level);
}

ContainerUpdate headingUpdate(const BoxPointer &box, qint64 level, const HeadingBlock &block)
{
    // The block keeps its start and takes its new length: "## Hi" at 100 gives the block [100,
    // 105) and the content [103, 105). Other fields are carried over from the old container.
    TextContainer updated = box->container();
    const qsizetype start = updated.blockRange.start;
    updated.kind = level == 0 ? TextContainer::Kind::of(Tag::paragraph) : TextContainer::Kind::heading(level);
    updated.isATX = block.isATX;
    updated.blockRange = {start, start + block.bytes.size()};
    updated.byteRange = {start + block.content.start, start + block.content.end};
    return {box, updated};
}

// The title counts as level 1 and a paragraph as level 0, so asking for the level a block already
// has is refused, as is any other kind of block.
bool takesLevel(const TextContainer &container, qint64 level)
{
    switch (container.kind.tag) {
    case Tag::title: return level != 1;
    case Tag::paragraph: return level != 0;
    case Tag::heading: return container.kind.level != level;
    default: return false;
    }
}

bool isLetterOrDigit(QChar c)
{
    return c.isLetterOrNumber();
}

std::optional<Change> headingShortcut(const BoxPointer &box, const AttributedText &text, qsizetype runStart,
                                      qsizetype runEnd, qsizetype caret, const Style &style)
{
    // Everything between the run's start and the caret must be marks and one space, so a "# "
    // typed further along the paragraph does nothing.
    const QStringView typed = QStringView(text.string()).mid(runStart, caret - runStart);
    if (box->held().kind.tag != Tag::paragraph || !typed.endsWith(u' '))
        return std::nullopt;
    // The final space is not a mark: "## " has size 3 and gives level 2.
    const qsizetype level = typed.size() - 1;
    if (level < 1 || level > 4)
        return std::nullopt;
    for (qsizetype i = 0; i < level; ++i) {
        if (typed[i] != u'#')
            return std::nullopt;
    }
    if (const auto atom = atomAt(text, runStart); atom && atom->location == runStart)
        return std::nullopt;

    // Just the text behind the caret becomes the heading's content; the marks are written again by
    // the block itself.
    const HeadingBlock block = writeHeading(level, text, caret, runEnd - caret, style);
    Change change;
    change.byteRange = box->blockRange();
    change.replacement = block.bytes;
    change.actionName = headingActionName(level);
    // The typed marks are what leaves the shown text: "## " at 20 gives {20, 3}, with the caret
    // back at 20.
    change.characters = {runStart, caret - runStart};
    change.caret = runStart;
    change.updates = {headingUpdate(box, level, block)};
    return change;
}

bool holdsCodeOrAtom(const AttributedText &text, qsizetype start, qsizetype end)
{
    // The range is half-open, and one position with code or an atom is enough.
    for (qsizetype i = start; i < end; ++i) {
        const qint64 *bits = text.value<qint64>(A::inlineStyle, i);
        if ((bits && (*bits & S::code)) || atomAt(text, i))
            return true;
    }
    return false;
}

// Works back from the marker that ends at the caret. In "a **bo**" with the run at 0 and the caret
// at 8, closing is 6, the opening is found at 2 and the content is [4, 6); the characters [2, 8)
// are then replaced by a strong "bo".
std::optional<Change> inlineShortcut(const InlineShortcut &entry, const BoxPointer &box, const AttributedText &text,
                                     qsizetype runStart, qsizetype runEnd, qsizetype caret, const Style &style)
{
    const QString &string = text.string();
    const QString &marker = entry.marker;
    const qsizetype x = marker.size();
    const qsizetype closing = caret - x;
    if (closing <= runStart || QStringView(string).mid(closing, x) != marker)
        return std::nullopt;
    const bool single = x == 1;
    // A doubled character belongs to a two-character marker, so the last star of "*a**" closes no
    // emphasis.
    if (single && string[closing - 1] == string[closing])
        return std::nullopt;

    std::optional<qsizetype> opening;
    // The nearest opening wins, and the search does not cross an atom. At least one character must
    // lie between the markers, which also makes front() and back() valid below.
    for (qsizetype e = closing - x; e >= runStart; --e) {
        if (atomAt(text, e + x - 1))
            break;
        if (QStringView(string).mid(e, x) == marker && e + x < closing) {
            opening = e;
            break;
        }
    }
    if (!opening)
        return std::nullopt;
    const qsizetype e = *opening;
    const qsizetype contentStart = e + x;
    const QStringView content = QStringView(string).mid(contentStart, closing - contentStart);
    // Markdown does not let emphasis open before or close after a space, so "* a*" stays as typed.
    if (content.front().isSpace() || content.back().isSpace())
        return std::nullopt;
    // Keeps a half-typed pair from turning italic: in "**a*" the opening is found at 1, and the
    // star at 0 before it rejects the match, so the next star can still make it bold.
    if (single && ((e > runStart && string[e - 1] == string[e]) || content.startsWith(marker)
                   || content.endsWith(marker)))
        return std::nullopt;
    // Underscores inside a word are plain text: in "snake_case_" the "e" before the opening one
    // rejects the match. The run's edges count as spaces.
    if (marker.startsWith(u'_')) {
        const QChar before = e == runStart ? QChar(u' ') : string[e - 1];
        const QChar after = caret == runEnd ? QChar(u' ') : string[caret];
        if (isLetterOrDigit(before) || isLetterOrDigit(after))
            return std::nullopt;
    }
    // Covers the markers too, since they are replaced along with the content.
    if (holdsCodeOrAtom(text, e, caret))
        return std::nullopt;

    // The styled piece leaves the markers out while the replaced range includes them, so they
    // vanish from the shown text.
    const AttributedText styled =
        Detail::restyled(text.substring(contentStart, closing - contentStart), entry.style, true);
    return Detail::rewriteRun(box, text, {runStart, runEnd - runStart}, {e, caret - e}, styled, entry.actionName,
                              style);
}

} // namespace

const QList<InlineShortcut> &inlineShortcuts()
{
    // Built on the first call, so the action names keep the translation in force at that time.
    static const QList<InlineShortcut> shortcuts = [] {
        const QString bold = QCoreApplication::translate("Preview", "Bold");
        const QString italic = QCoreApplication::translate("Preview", "Italic");
        return QList<InlineShortcut>{
            {QStringLiteral("**"), S{S::strong}, bold},
            {QStringLiteral("__"), S{S::strong}, bold},
            {QStringLiteral("~~"), S{S::strikethrough}, QCoreApplication::translate("Preview", "Strikethrough")},
            {QStringLiteral("*"), S{S::emphasis}, italic},
            {QStringLiteral("_"), S{S::emphasis}, italic},
            {QStringLiteral("`"), S{S::code}, QCoreApplication::translate("Preview", "Code")},
        };
    }();
    return shortcuts;
}

ChangeResult setHeadingLevel(qint64 level, const AttributedText &text, qsizetype caret, const Style &style)
{
    const BoxPointer box = containerBoxFor(text, caret, 0);
    // A missing box and a box without a usable run end in the same refusal.
    const auto run = box ? Detail::runWithoutFinalLineFeed(box, text, caret) : std::nullopt;
    if (!run)
        return Refusal::readOnly;
    const TextContainer &container = box->container();
    if (level < 0 || level > maximumLevel || container.pending || !takesLevel(container, level))
        return Refusal::structural;
    if (!Detail::soundRanges(container))
        return Refusal::readOnly;

    const HeadingBlock block = writeHeading(level, text, run->location, run->length, style);
    Change change;
    change.byteRange = container.blockRange;
    change.replacement = block.bytes;
    change.actionName = headingActionName(level);
    // No shown character is replaced and the caret stays; the change lies in the source and the
    // container.
    change.characters = {caret, 0};
    change.caret = caret;
    change.updates = {headingUpdate(box, level, block)};
    return change;
}

std::optional<Change> typedShortcut(const AttributedText &text, qsizetype caret, const Style &style)
{
    if (caret < 1 || caret > text.length())
        return std::nullopt;
    // Looks at the character just typed, because the caret itself may already stand at the start
    // of the next box.
    const BoxPointer box = boxAt(text, caret - 1);
    if (!box || box->held().pending || box->held().kind.tag == Tag::code
        || !Detail::soundRanges(box->container()))
        return std::nullopt;
    const auto run = Detail::runWithoutFinalLineFeed(box, text, caret - 1);
    // The caret must have a character of the run before it and may stand at the run's end.
    if (!run || caret <= run->location || caret > run->end())
        return std::nullopt;
    if (auto heading = headingShortcut(box, text, run->location, run->end(), caret, style))
        return heading;
    // The first match wins, so the list's order decides between markers that end alike.
    for (const InlineShortcut &entry : inlineShortcuts()) {
        if (auto change = inlineShortcut(entry, box, text, run->location, run->end(), caret, style))
            return change;
    }
    return std::nullopt;
}

} // namespace Tarvel::PageEditing
