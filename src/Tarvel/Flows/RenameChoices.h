#pragma once

#include "FileOps/PageSnapshot.h"
#include "Tarvel/Flows/PageOperationSubject.h"

#include <optional>

namespace Tarvel {

// The choices of a rename as the user sets them, and the previews they give: pure
// functions of the subject, the page contents and the edited state.
namespace RenameChoices {

struct State
{
    QString title;
    std::optional<bool> renameFileChoice; // the user's own setting of the file toggle
    bool updateLinks = true;
};

// Whether a title gives another file name than the page's current one.
bool suggestsRenamingFile(const PageOperationSubject &subject, const QString &trimmedTitle);
bool renameFile(const PageOperationSubject &subject, const State &state);
// The file (or folder) name after the rename; the current name when nothing moves.
QString newFileName(const PageOperationSubject &subject, const State &state, const std::optional<PageSnapshot> &files);
// The other pages whose links a file rename would update, ascending.
QStringList linkingPages(const PageOperationSubject &subject, const State &state,
                         const std::optional<PageSnapshot> &files);
bool canConfirm(const State &state, const std::optional<PageSnapshot> &files);

} // namespace RenameChoices

} // namespace Tarvel
