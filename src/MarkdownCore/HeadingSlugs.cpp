#include "MarkdownCore/HeadingSlugs.h"

#include "MarkdownCore/InlinePlainText.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Platform/MarkdownTree.h"
#include "Platform/UnicodeText.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>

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

QString headingText(const QString &blockText)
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

QList<Anchor> anchors(const MarkdownDocument &document)
{
    QList<Anchor> result;
    QHash<QString, int> counters;
    for (const MarkdownBlock *block : document.allBlocks()) {
        if (!block->kind.is(MarkdownBlock::Kind::Tag::heading))
            continue;
        const QString text = headingText(document.text(*block));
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
