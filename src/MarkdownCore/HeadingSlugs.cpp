#include "MarkdownCore/HeadingSlugs.h"

#include "MarkdownCore/AutolinkRuns_p.h"
#include "MarkdownCore/BlockWalk.h"
#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/ReferenceDefinitions.h"
#include "Platform/MarkdownTree.h"
#include "Platform/TextTable.h"
#include "Platform/UnicodeText.h"
#include "Platform/Utf8.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

namespace Tarvel::HeadingSlugs {

namespace {

bool keepsCodePoint(char32_t codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Punctuation_Connector: return true;
    default: return false;
    }
}

bool keepsCharacter(QStringView character)
{
    const QList<uint> codePoints = character.toUcs4();
    return std::all_of(codePoints.begin(), codePoints.end(), [](uint c) { return keepsCodePoint(c); });
}

bool isPlainHeadingByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-'
        || c == ',' || c == '(' || c == ')' || c == '?' || c == '\'' || c == '"';
}

// The text of a one-line "#" heading of letters, digits, spaces and punctuation
// that no inline markup takes; none for any other, which the library reads.
std::optional<QString> plainHeadingText(QByteArrayView bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && i < 3 && bytes[i] == ' ')
        ++i;
    const qsizetype marks = i;
    while (i < bytes.size() && bytes[i] == '#')
        ++i;
    if (i == marks || i - marks > 6 || (i < bytes.size() && bytes[i] != ' '))
        return std::nullopt;
    for (qsizetype k = i; k < bytes.size(); ++k) {
        if (!isPlainHeadingByte(bytes[k]))
            return std::nullopt;
    }
    qsizetype end = bytes.size();
    while (i < end && bytes[i] == ' ')
        ++i;
    while (end > i && bytes[end - 1] == ' ')
        --end;
    return QString::fromLatin1(bytes.data() + i, end - i);
}

QString headingTextOf(const MarkdownNode &heading)
{
    return UnicodeText::trimmedHorizontal(inlinePlainText(heading));
}

QString parsedHeadingText(QByteArrayView utf8)
{
    const MarkdownTree tree = MarkdownTree::parse(utf8);
    for (MarkdownNode node = tree.root().firstChild(); node; node = node.next()) {
        if (node.type() == MarkdownNode::Type::Heading)
            return headingTextOf(node);
    }
    return {};
}

// Line breaks in text as the library counts them: LF, CR LF and a lone CR.
int lineBreaks(QByteArrayView text)
{
    int breaks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++breaks;
    }
    return breaks;
}

// Whether a heading's bytes parse among others as they do alone: a definition of
// their own would serve the others, and a parse skips a byte order mark only at its start.
bool parsesAmongOthers(QByteArrayView utf8)
{
    return !ReferenceDefinitions::mayHoldDefinition(utf8) && !utf8.startsWith("\xEF\xBB\xBF");
}

// The texts of headings that the library reads, as a parse of each alone gives them.
// The headings go into one parse, each followed by a blank line and a thematic break,
// which after a blank line at column 1 closes whatever the heading's bytes left open
// but what runs on over it (an unclosed fence or HTML block). Where a heading runs
// on over its break, it and the rest of that parse are parsed alone. A parse keeps
// the autolink extension while the work of its whole text stays in the budget; the
// work of the joined headings is the sum of theirs (each at most its length squared),
// so a joined parse keeps it exactly where each heading alone would.
QList<QString> parsedHeadingTexts(const QList<QByteArray> &headings)
{
    constexpr qsizetype joinedTarget = 64 * 1024;
    constexpr qint64 budget = MarkdownTree::autolinkWorkBudget;
    QList<QString> texts(headings.size());
    struct Placed
    {
        qsizetype index;
        int separatorLine;
    };
    QList<Placed> placed;
    QByteArray joined;
    qsizetype next = 0;
    while (next < headings.size()) {
        placed.clear();
        joined.clear();
        qint64 work = 0;
        int line = 1;
        for (; next < headings.size() && joined.size() < joinedTarget; ++next) {
            const QByteArray &utf8 = headings[next];
            const qint64 length = utf8.size();
            const qint64 own = length * length <= budget - work ? length * length : MarkdownTree::autolinkWork(utf8);
            if (!parsesAmongOthers(utf8) || own > budget) {
                texts[next] = parsedHeadingText(utf8);
                continue;
            }
            if (work + own > budget)
                break;
            work += own;
            const qsizetype from = joined.size();
            joined.append(utf8);
            joined.append("\n\n");
            const int separatorLine = line + lineBreaks(QByteArrayView(joined).sliced(from));
            joined.append("---\n\n");
            placed.append({next, separatorLine});
            line = separatorLine + 2;
        }
        if (placed.isEmpty())
            continue;
        const MarkdownTree tree = MarkdownTree::parse(joined);
        MarkdownNode node = tree.root().firstChild();
        qsizetype taken = 0;
        for (; taken < placed.size(); ++taken) {
            std::optional<QString> text;
            for (; node; node = node.next()) {
                const auto range = node.sourceRange();
                if (range && range->start.line >= placed[taken].separatorLine)
                    break;
                if (!text && node.type() == MarkdownNode::Type::Heading)
                    text = headingTextOf(node);
            }
            const auto range = node.sourceRange();
            if (node.type() != MarkdownNode::Type::ThematicBreak || !range
                || range->start.line != placed[taken].separatorLine)
                break;
            texts[placed[taken].index] = text.value_or(QString());
            node = node.next();
        }
        for (; taken < placed.size(); ++taken)
            texts[placed[taken].index] = parsedHeadingText(headings[placed[taken].index]);
    }
    return texts;
}

} // namespace

namespace {

// What the slug keeps of each ASCII character: the character lower-cased, "-" for a
// space, or 0 for nothing.
constexpr std::array<char16_t, 128> asciiSlugUnits = [] {
    std::array<char16_t, 128> units{};
    for (char16_t u = 0; u < 128; ++u) {
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
            units[u] = u;
        else if (u >= 'A' && u <= 'Z')
            units[u] = u + ('a' - 'A');
    }
    units[' '] = u'-';
    return units;
}();

} // namespace

QString slug(const QString &text)
{
    // Most headings are ASCII, slugged in one pass; the first unit beyond ASCII sends
    // the text down the general path below.
    {
        QString result(text.size(), Qt::Uninitialized);
        char16_t *const start = reinterpret_cast<char16_t *>(result.data());
        char16_t *out = start;
        const char16_t *at = reinterpret_cast<const char16_t *>(text.constData());
        const char16_t *const end = at + text.size();
        for (; at != end && *at < 0x80; ++at) {
            // Written whether kept or not: the next unit kept overwrites a dropped one.
            *out = asciiSlugUnits[*at];
            out += *out != 0;
        }
        if (at == end) {
            result.truncate(out - start);
            return result;
        }
    }
    const QString lower = text.toLower();
    QString result;
    result.reserve(lower.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lower);
    qsizetype start = 0;
    while (start < lower.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = lower.size();
        const QStringView character = QStringView(lower).mid(start, end - start);
        if (character == u" ")
            result += u'-';
        else if (character == u"-" || character == u"_" || keepsCharacter(character))
            result += character;
        start = end;
    }
    return result;
}

QString headingText(const MarkdownDocument &document, const MarkdownBlock &heading)
{
    return headingText(document.bytes(heading));
}

QString headingText(QByteArrayView heading)
{
    const std::optional<QString> plain = plainHeadingText(heading);
    return plain ? *plain : parsedHeadingText(Utf8::decodeRepairing(heading).toUtf8());
}

namespace {

// The text of a top-level heading from the page's kept parse, where that is the text
// a parse of the heading alone gives: a node on just the heading's lines, with no
// link (a reference link there is none alone) and no web address the autolink
// extension would read otherwise.
std::optional<QString> keptHeadingText(const PageParse &parse, qsizetype &next, const MarkdownBlock &heading)
{
    const QList<PageParse::TopLevel> &nodes = parse.topLevel;
    while (next < nodes.size() && nodes[next].lines.start < heading.range.start)
        ++next;
    if (next >= nodes.size() || nodes[next].lines != heading.range)
        return std::nullopt;
    const MarkdownNode node = nodes[next].node;
    if (node.type() != MarkdownNode::Type::Heading)
        return std::nullopt;
    for (MarkdownNode inner = node.firstChild(); inner; inner = inner.nextInPreOrder(node)) {
        if (inner.type() == MarkdownNode::Type::Link || inner.type() == MarkdownNode::Type::Image)
            return std::nullopt;
    }
    if (autolinksMayChangeInlines(node))
        return std::nullopt;
    return headingTextOf(node);
}

QList<Anchor> anchorsOf(const QByteArray &bytes, const QList<MarkdownBlock> &topLevel, const PageParse *kept)
{
    QVarLengthArray<const MarkdownBlock *, 32> headings;
    forEachBlock(topLevel, [&](const MarkdownBlock &block) {
        if (block.kind.is(MarkdownBlock::Kind::Tag::heading))
            headings.push_back(&block);
    });
    // A top-level block is one of topLevel's own elements; nested ones live in their
    // parents' lists.
    const auto isTopLevel = [&](const MarkdownBlock *block) {
        const std::less<const MarkdownBlock *> before;
        return !before(block, topLevel.constData()) && before(block, topLevel.constData() + topLevel.size());
    };
    qsizetype nextNode = 0;
    // The texts go into the anchors as they are found, those the library must read
    // once it has read them all.
    QList<Anchor> result;
    result.reserve(qsizetype(headings.size()));
    QList<QByteArray> parsed;
    QList<qsizetype> parsedAt;
    for (const MarkdownBlock *block : headings) {
        const qsizetype start = std::clamp<qsizetype>(block->range.start, 0, bytes.size());
        const qsizetype end = std::clamp<qsizetype>(block->range.end, start, bytes.size());
        const QByteArrayView heading(bytes.constData() + start, end - start);
        Anchor &anchor = result.emplace_back(Anchor{block->id, block->kind.level, {}, {}});
        if (std::optional<QString> plain = plainHeadingText(heading)) {
            anchor.text = std::move(*plain);
        } else if (std::optional<QString> keptText =
                       kept && isTopLevel(block) ? keptHeadingText(*kept, nextNode, *block) : std::nullopt) {
            anchor.text = std::move(*keptText);
        } else {
            parsedAt.append(result.size() - 1);
            parsed.append(Utf8::decodeRepairing(heading).toUtf8());
        }
    }
    if (!parsed.isEmpty()) {
        const QList<QString> parsedTexts = parsedHeadingTexts(parsed);
        for (qsizetype i = 0; i < parsedAt.size(); ++i)
            result[parsedAt[i]].text = parsedTexts[i];
    }
    TextTable<int> taken; // each slug taken so far, with its counter
    for (Anchor &anchor : result) {
        const QString base = slug(anchor.text);
        QString unique = base;
        if (int *counter = taken.find(base)) {
            do {
                ++*counter;
                unique = base + u'-' + QString::number(*counter);
            } while (taken.find(unique));
        }
        taken.insert(unique, 0);
        anchor.slug = std::move(unique);
    }
    return result;
}

} // namespace

QList<Anchor> anchors(const MarkdownDocument &document)
{
    // The kept parse read the page's bytes; a heading alone is read repaired.
    const MarkdownSource &source = document.source();
    const std::shared_ptr<const PageParse> kept = source.isUTF8() && !source.containsNUL() ? document.keptParse() : nullptr;
    return anchorsOf(document.source().bytes(), document.blocks(), kept.get());
}

QList<Anchor> anchors(const QByteArray &bytes, const QList<MarkdownBlock> &topLevel)
{
    return anchorsOf(bytes, topLevel, nullptr);
}

} // namespace Tarvel::HeadingSlugs
