#pragma once

#include "Platform/AttributedText.h"

#include <QList>
#include <QString>

#include <optional>

namespace Tarvel::PageAccessibleItems {

// A heading of the page text as a screen reader lists it.
struct Heading
{
    qsizetype start = 0;
    qsizetype length = 0;
    qint64 level = 0;
    QString text; // trimmed
    friend bool operator==(const Heading &, const Heading &) = default;
};

// A task checkbox of the page text.
struct Task
{
    qsizetype start = 0; // the checkbox character
    qsizetype length = 0;
    bool checked = false;
    QString label;                  // the rest of its line, trimmed
    std::optional<qint64> index;    // into PageText::tasks; none without a task link
    friend bool operator==(const Task &, const Task &) = default;
};

constexpr qsizetype maxTasks = 400;

// The headings in text order: runs of the heading level with text; a run directly
// continuing the previous heading at the same level belongs to it.
QList<Heading> headings(const AttributedText &text);
// The task checkboxes in text order, at most maxTasks.
QList<Task> tasks(const AttributedText &text);

// The heading a rotor moves to from the character at current (none: from the
// start or the end), keeping only headings whose text holds the filter, in any
// letter case; wraps around. The index into items, or none when none is left.
std::optional<qsizetype> search(const QList<Heading> &items, const QString &filter,
                                std::optional<qsizetype> current, bool forward);

} // namespace Tarvel::PageAccessibleItems
