#include "MarkdownCore/HeadingSlugs.h"

#include "MarkdownCore/BlockWalk.h"
#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/MarkdownTree.h"
#include "Platform/UnicodeText.h"
#include "Platform/Utf8.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <vector>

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

QString parsedHeadingText(const QString &blockText)
{
    const MarkdownTree tree = MarkdownTree::parse(blockText.toUtf8());
    for (MarkdownNode node = tree.root().firstChild(); node; node = node.next()) {
        if (node.type() == MarkdownNode::Type::Heading)
            return UnicodeText::trimmedHorizontal(inlinePlainText(node));
    }
    return {};
}

} // namespace

QString slug(const QString &text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        QString result;
        result.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == ' ')
                result += u'-';
            else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_')
                result += c;
            else if (u >= 'A' && u <= 'Z')
                result += QChar(u + ('a' - 'A'));
        }
        return result;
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
    return plain ? *plain : parsedHeadingText(Utf8::decodeRepairing(heading));
}

QList<Anchor> anchors(const MarkdownDocument &document)
{
    return anchors(document.source().bytes(), document.blocks());
}

QList<Anchor> anchors(const QByteArray &bytes, const QList<MarkdownBlock> &topLevel)
{
    std::vector<const MarkdownBlock *> headings;
    forEachBlock(topLevel, [&](const MarkdownBlock &block) {
        if (block.kind.is(MarkdownBlock::Kind::Tag::heading))
            headings.push_back(&block);
    });
    QList<Anchor> result;
    result.reserve(qsizetype(headings.size()));
    QHash<QString, int> counters;
    counters.reserve(qsizetype(headings.size()));
    for (const MarkdownBlock *block : headings) {
        const qsizetype start = std::clamp<qsizetype>(block->range.start, 0, bytes.size());
        const qsizetype end = std::clamp<qsizetype>(block->range.end, start, bytes.size());
        const QString text = headingText(QByteArrayView(bytes.constData() + start, end - start));
        const QString base = slug(text);
        QString unique = base;
        if (auto found = counters.find(base); found != counters.end()) {
            do {
                ++found.value();
                unique = base + u'-' + QString::number(found.value());
            } while (counters.contains(unique));
        }
        counters.insert(unique, 0);
        result.append({block->id, block->kind.level, text, unique});
    }
    return result;
}

} // namespace Tarvel::HeadingSlugs
