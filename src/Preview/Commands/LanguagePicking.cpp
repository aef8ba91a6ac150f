/*
 * Builds the picker's rows in a fixed order and answers questions about them. rows() trims the
 * filter once and puts the same query to each source, while isCurrent() compares one row with the
 * block's fence word. moved() and chosen() share a plain index into the list: the first keeps it
 * from running off either end, the second checks it again before reading.
 */
#include "Preview/Commands/LanguagePicking.h"

#include "Platform/DiagramNotation.h"
#include "Preview/Highlighting/CodeLanguage.h"

#include <QCoreApplication>

#include <algorithm>

namespace Tarvel::LanguagePicking {

namespace {

QString trimmedBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text.at(from) == u' ' || text.at(from) == u'\t'))
        ++from;
    while (to > from && (text.at(to - 1) == u' ' || text.at(to - 1) == u'\t'))
        --to;
    return text.mid(from, to - from);
}

} // namespace

QList<Row> rows(const QString &filter)
{
    const QString query = trimmedBlanks(filter);
    const QString lower = query.toLower();
    QList<Row> result;
    const QString plain = QCoreApplication::translate("Tarvel::LanguagePicker", "Plain Text");
    // The English name is accepted beside the translated title, and only as a prefix: “pl” brings
    // the row in any interface language.
    if (query.isEmpty() || QStringLiteral("plain text").startsWith(lower) || plain.toLower().startsWith(lower))
        result.append({plain, std::nullopt});
    for (const CodeLanguage &language : CodeLanguage::matching(query))
        result.append({language.name, language.word});
    for (const DiagramNotation notation : DiagramNotation::search(query)) {
        if (notation.fenceWords().isEmpty())
            continue;
        const QString title = notation.value() == DiagramNotation::Case::math
                                ? QCoreApplication::translate("Tarvel::LanguagePicker", "Formula")
                                : notation.title();
        result.append({title, notation.fenceWords().first()});
    }
    const QString word = CodeLanguage::sanitizedWord(query);
    // The typed word gets its own row only when neither lookup knows it.
    if (!word.isEmpty() && !CodeLanguage::named(word) && !DiagramNotation::forInfoString(word))
        result.append({QCoreApplication::translate("Tarvel::LanguagePicker", "Use “%1”").arg(word), word});
    return result;
}

bool isCurrent(const Row &row, const std::optional<QString> &current)
{
    if (!row.word)
        return !current || current->isEmpty();
    if (const auto language = CodeLanguage::named(current); language && language->word == *row.word)
        return true;
    return current && *current == *row.word;
}

qsizetype moved(qsizetype highlighted, qsizetype rowCount, int step)
{
    // With no rows, rowCount - 1 is -1 and the outer max makes it 0, an index chosen() rejects;
    // with five rows, Down from 4 stays at 4.
    if (step > 0)
        return std::max<qsizetype>(0, std::min(rowCount - 1, highlighted + 1));
    return std::max<qsizetype>(0, highlighted - 1);
}

std::optional<Row> chosen(const QList<Row> &rows, qsizetype highlighted)
{
    if (highlighted < 0 || highlighted >= rows.size())
        return std::nullopt;
    return rows.at(highlighted);
}

} // namespace Tarvel::LanguagePicking
