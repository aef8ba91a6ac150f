#pragma once

#include "FileOps/PageSnapshot.h"
#include "Tarvel/Flows/PageOperationSubject.h"

#include <optional>

namespace Tarvel {

// Which folders a page can move into and how the move sheet's list and keys behave:
// pure functions of the subject, the destinations and the sheet's state.
namespace MoveChoices {

bool canMoveInto(const PageOperationSubject &subject, const MoveDestination &destination);
QList<MoveDestination> filtered(const QList<MoveDestination> &destinations, const QString &filter);
std::optional<MoveDestination> selectedDestination(const PageOperationSubject &subject,
                                                   const QList<MoveDestination> &destinations, const QString &filter,
                                                   const std::optional<QString> &selection);
// The selection after an arrow key (+1 down, -1 up): allowed rows only, no wrap-around.
std::optional<QString> movedSelection(const PageOperationSubject &subject, const QList<MoveDestination> &destinations,
                                      const QString &filter, const std::optional<QString> &selection, int offset);
QString summaryText(const PageOperationSubject &subject, const MoveDestination &destination, const PageSnapshot &files);

} // namespace MoveChoices

} // namespace Tarvel
