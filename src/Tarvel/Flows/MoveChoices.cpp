/*
 * Decides which destinations the move sheet offers, which one is chosen and what it says about the
 * move. Both the chosen row and the arrow keys go through the same filter and the same permission
 * test, so a row that is hidden or not allowed cannot be the result of a choice. The summary comes
 * from a trial run of the planner on the given files, and nothing is changed on disk.
 */
#include "Tarvel/Flows/MoveChoices.h"

#include "FileOps/PagePlanner.h"

#include <QCoreApplication>

#include <algorithm>

namespace Tarvel {

namespace MoveChoices {

// Refuses the folder the page is already in and, for a page with a folder of its own, that folder
// and whatever lies below it. The slash matters: with the folder "a/b", "a/b/c" is refused but
// "a/bc" is allowed.
bool canMoveInto(const PageOperationSubject &subject, const MoveDestination &destination)
{
    if (destination.id == subject.parent)
        return false;
    if (const std::optional<QString> &folder = subject.page.folder)
        return destination.id != *folder && !destination.id.startsWith(*folder + u'/');
    return true;
}

// Matches titles without regard to case and keeps the given order. Spaces at both ends of the
// filter are ignored, though a line feed there stays part of the query; a filter of spaces alone
// gives the full list.
QList<MoveDestination> filtered(const QList<MoveDestination> &destinations, const QString &filter)
{
    QString query = filter;
    while (!query.isEmpty() && query.front().isSpace() && query.front() != u'\n')
        query.remove(0, 1);
    while (!query.isEmpty() && query.back().isSpace() && query.back() != u'\n')
        query.chop(1);
    query = query.toLower();
    if (query.isEmpty())
        return destinations;
    QList<MoveDestination> kept;
    for (const MoveDestination &destination : destinations) {
        if (destination.title.toLower().contains(query))
            kept.append(destination);
    }
    return kept;
}

std::optional<MoveDestination> selectedDestination(const PageOperationSubject &subject,
                                                   const QList<MoveDestination> &destinations, const QString &filter,
                                                   const std::optional<QString> &selection)
{
    // A selection can outlive a change of the filter. It then counts as none until its row is
    // visible again.
    if (!selection)
        return std::nullopt;
    for (const MoveDestination &destination : filtered(destinations, filter)) {
        if (destination.id == *selection && canMoveInto(subject, destination))
            return destination;
    }
    return std::nullopt;
}

std::optional<QString> movedSelection(const PageOperationSubject &subject, const QList<MoveDestination> &destinations,
                                      const QString &filter, const std::optional<QString> &selection, int offset)
{
    QStringList candidates;
    for (const MoveDestination &destination : filtered(destinations, filter)) {
        if (canMoveInto(subject, destination))
            candidates.append(destination.id);
    }
    // With no row to go to, the old selection is kept, even if it is hidden or not allowed.
    if (candidates.isEmpty())
        return selection;
    const qsizetype at = selection ? candidates.indexOf(*selection) : -1;
    // With three candidates, +1 from index 2 gives 3, which is clamped back to 2. Without a usable
    // selection, a step up starts at the last row and a step down at the first.
    qsizetype target = at >= 0 ? at + offset : (offset < 0 ? candidates.size() - 1 : 0);
    target = std::clamp<qsizetype>(target, 0, candidates.size() - 1);
    return candidates.at(target);
}

QString summaryText(const PageOperationSubject &subject, const MoveDestination &destination, const PageSnapshot &files)
{
    // The set of taken names is left empty, so this trial run is not told of names in the
    // destination. If the planner gives no plan, the text uses the counts of a default summary.
    const PagePlanner::Outcome outcome = PagePlanner::move(subject.page, destination.id, subject.title, files, {});
    PagePlanner::Summary summary;
    if (const auto *planned = std::get_if<PagePlanner::Planned>(&outcome))
        summary = planned->summary;
    const QString place = destination.lastPage
                              ? QCoreApplication::translate("Tarvel::MoveChoices", "%1, after %2").arg(destination.title, *destination.lastPage)
                              : destination.title;
    const QString first = QCoreApplication::translate("Tarvel::MoveChoices", "%1 moves into %2.").arg(subject.title, place);
    const QString second =
        QCoreApplication::translate("Tarvel::MoveChoices", "%1 and %2 are updated.", "2 links in other pages and 1 link inside the page are updated.")
            .arg(summary.linksInOtherPages == 1
                     ? QCoreApplication::translate("Tarvel::MoveChoices", "%n link in other pages", nullptr, 1)
                     : QCoreApplication::translate("Tarvel::MoveChoices", "%n links in other pages", nullptr, int(summary.linksInOtherPages)),
                 summary.linksInsidePage == 1
                     ? QCoreApplication::translate("Tarvel::MoveChoices", "%n link inside the page", nullptr, 1)
                     : QCoreApplication::translate("Tarvel::MoveChoices", "%n links inside the page", nullptr, int(summary.linksInsidePage)));
    return first + u' ' + second + u' ' + QCoreApplication::translate("Tarvel::MoveChoices", "Its images stay in assets/.");
}

} // namespace MoveChoices

} // namespace Tarvel
