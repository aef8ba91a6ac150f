/*
 * Derives the lists of headings and task checkboxes from the attribute runs of the page text, and
 * steps through the headings for a rotor. Positions are offsets into the text's string, so the
 * lists hold just as long as that text is unchanged. search relies on the text order in which
 * headings lists its items.
 */
#include "Preview/PageText/PageAccessibleItems.h"

#include "Preview/PageText/PageText.h"

#include <QUrl>

namespace Tarvel::PageAccessibleItems {

namespace A = PageAttribute;

QList<Heading> headings(const AttributedText &text)
{
    QList<Heading> items;
    text.enumerate(A::headingLevel, 0, text.length(), [&](const AttributeValue *value, qsizetype start, qsizetype length) {
        const qint64 *level = value ? std::get_if<qint64>(value) : nullptr;
        if (!level)
            return;
        const QString trimmed = text.string().mid(start, length).trimmed();
        if (trimmed.isEmpty())
            return;
        if (!items.isEmpty() && items.last().start + items.last().length == start && items.last().level == *level)
            return;
        items.append({start, length, *level, trimmed});
    });
    return items;
}

QList<Task> tasks(const AttributedText &text)
{
    QList<Task> items;
    text.enumerate(A::taskChecked, 0, text.length(), [&](const AttributeValue *value, qsizetype start, qsizetype length) {
        const bool *checked = value ? std::get_if<bool>(value) : nullptr;
        if (!checked || items.size() >= maxTasks)
            return;
        Task task{start, length, *checked, {}, std::nullopt};
        // The link is read at the checkbox character itself; without one, index stays empty.
        if (const QString *link = text.value<QString>(A::link, start))
            task.index = taskIndexFromURL(QUrl(*link));
        const qsizetype end = text.paragraphRange(start).second;
        // For "☐ Buy milk" at 0 with a run of length 1, the paragraph ends at 10 and the nine
        // characters after the box trim to "Buy milk". The lower bound of 0 matters because mid()
        // takes a negative length as the rest of the text.
        task.label = text.string().mid(start + length, std::max<qsizetype>(0, end - start - length)).trimmed();
        items.append(task);
    });
    return items;
}

std::optional<qsizetype> search(const QList<Heading> &items, const QString &filter, std::optional<qsizetype> current,
                                bool forward)
{
    const QString wanted = filter.trimmed();
    // Holds indices into items, not copies, so the result fits the caller's unfiltered list.
    QList<qsizetype> kept;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (wanted.isEmpty() || items[i].text.contains(wanted, Qt::CaseInsensitive))
            kept.append(i);
    }
    if (kept.isEmpty())
        return std::nullopt;
    if (!current)
        return forward ? kept.first() : kept.last();
    // The comparisons are strict, so a heading starting at current is passed over. With starts 0,
    // 40 and 90, forward from 40 gives the one at 90, and from 90 wraps to 0; a sole match is
    // returned again.
    if (forward) {
        for (qsizetype i : kept)
            if (items[i].start > *current)
                return i;
        return kept.first();
    }
    for (auto it = kept.crbegin(); it != kept.crend(); ++it)
        if (items[*it].start < *current)
            return *it;
    return kept.last();
}

} // namespace Tarvel::PageAccessibleItems
