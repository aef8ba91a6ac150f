/*
 * Works out what a rename would do while the user is still editing it. Each preview takes the
 * subject, the edited state and the page contents, and those that need a file name or a list of
 * pages run the real planner and read its answer from the plan, so preview and operation follow
 * the same rules. Nothing is stored or written here.
 */
#include "Tarvel/Flows/RenameChoices.h"

#include "FileOps/PagePlanner.h"
#include "Workspace/PageNames.h"

namespace Tarvel {

namespace RenameChoices {

namespace {

QString trimmed(const State &state)
{
    return state.title.trimmed();
}

PagePlanner::Planned plan(const PageOperationSubject &subject, const QString &title, bool renameFile,
                          bool updateLinks, const PageSnapshot &files)
{
    return PagePlanner::rename(subject.page, title, renameFile, updateLinks, files, subject.namesInFolder,
                               std::nullopt);
}

} // namespace

bool suggestsRenamingFile(const PageOperationSubject &subject, const QString &trimmedTitle)
{
    if (subject.isHome)
        return false;
    // The extension is cut from files only, since a dot in a folder name belongs to the name:
    // "Guide.md" compares as "guide", a folder "v1.2" as "v1.2". A leading dot is kept. A title
    // that gives no stem suggests nothing.
    QString base = subject.name;
    if (!subject.page.folder) {
        const qsizetype dot = base.lastIndexOf(u'.');
        if (dot > 0)
            base.truncate(dot);
    }
    const std::optional<QString> stem = PageNames::fileStem(trimmedTitle);
    return stem && *stem != base.toLower();
}

bool renameFile(const PageOperationSubject &subject, const State &state)
{
    if (subject.isHome)
        return false;
    // The user's own setting wins; until there is one, the answer follows the title as it is
    // typed.
    if (state.renameFileChoice)
        return *state.renameFileChoice;
    return suggestsRenamingFile(subject, trimmed(state));
}

QString newFileName(const PageOperationSubject &subject, const State &state, const std::optional<PageSnapshot> &files)
{
    if (!files || trimmed(state).isEmpty())
        return subject.name;
    const PagePlanner::Planned planned =
        plan(subject, trimmed(state), renameFile(subject, state), state.updateLinks, *files);
    if (planned.operation.moves.isEmpty())
        return subject.name;
    return planned.operation.moves.first().to.section(u'/', -1);
}

QStringList linkingPages(const PageOperationSubject &subject, const State &state,
                         const std::optional<PageSnapshot> &files)
{
    if (subject.isHome || !files)
        return {};
    const QString title = trimmed(state).isEmpty() ? subject.title : trimmed(state);
    // Planned with both choices on, whatever the state says, so the list does not vanish when a
    // toggle is switched off.
    return plan(subject, title, true, true, *files).summary.linkingPages;
}

bool canConfirm(const State &state, const std::optional<PageSnapshot> &files)
{
    return files && !trimmed(state).isEmpty();
}

} // namespace RenameChoices

} // namespace Tarvel
