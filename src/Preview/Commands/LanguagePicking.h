#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the code block header's language picker offers and how its keys move: rows
// computed from the filter each time, nothing kept.
namespace Tarvel::LanguagePicking {

struct Row
{
    QString title;
    std::optional<QString> word; // written into the fence; none for Plain Text

    friend bool operator==(const Row &, const Row &) = default;
};

// Plain Text when the filter allows it, the code languages, the diagram notations
// that can be written in a fence, and a row for any other word typed.
QList<Row> rows(const QString &filter);

// Whether the row stands for the block's present fence word.
bool isCurrent(const Row &row, const std::optional<QString> &current);

// The highlighted row after the Down (step 1) or Up (step -1) arrow.
qsizetype moved(qsizetype highlighted, qsizetype rowCount, int step);

// The row Return chooses; none when the highlight stands on no row.
std::optional<Row> chosen(const QList<Row> &rows, qsizetype highlighted);

} // namespace Tarvel::LanguagePicking
