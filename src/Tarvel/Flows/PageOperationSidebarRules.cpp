/*
 * Answers questions about a page by handing each one to the free functions of PageOperationFlow,
 * so menus and drops follow the same rules as the operations themselves. Nothing is kept between
 * calls: each method judges the tree it is given and returns a fresh result. The subject lookup
 * and the folder order cut down what comes back, while the other methods pass it on unchanged.
 */
#include "Tarvel/Flows/PageOperationSidebarRules.h"

#include "Tarvel/Flows/PageOperationSubject.h"

namespace Tarvel {

std::optional<SidebarPageRules::Subject> PageOperationSidebarRules::subject(const QString &pageID,
                                                                            const DocumentationTree &tree) const
{
    // The sidebar asks while building menus and drops: no folder listing is needed.
    const std::optional<PageOperationSubject> found =
        PageOperationFlow::subject(pageID, tree, [](const QString &) { return QSet<QString>(); });
    // An untitled page, or an ID to which the tree's file table links no file, has no subject.
    if (!found)
        return std::nullopt;
    // The folder is set for a page that stands for a whole section.
    return Subject{found->parent, found->page.folder, found->isHome};
}

bool PageOperationSidebarRules::canHaveChildPages(const QString &pageID, const DocumentationTree &tree) const
{
    return PageOperationFlow::canHaveChildPages(pageID, tree);
}

QStringList PageOperationSidebarRules::folderOrder(const QString &folder, const DocumentationTree &tree) const
{
    // The bytes of the order file, which come with the entries, are dropped.
    return PageOperationFlow::folderOrder(folder, tree).entries;
}

std::optional<QString> PageOperationSidebarRules::pageUnavailableReason(const QString &pageID,
                                                                        const DocumentationTree &tree,
                                                                        const QString &sectionText) const
{
    return PageOperationFlow::pageUnavailableReason(pageID, tree, sectionText);
}

std::optional<QString> PageOperationSidebarRules::sectionPageToggleUnavailableReason(const QString &pageID,
                                                                                     const DocumentationTree &tree) const
{
    return PageOperationFlow::sectionPageToggleUnavailableReason(pageID, tree);
}

std::optional<QString> PageOperationSidebarRules::moveUnavailableReason(const QString &pageID,
                                                                        const DocumentationTree &tree) const
{
    return PageOperationFlow::moveUnavailableReason(pageID, tree);
}

} // namespace Tarvel
