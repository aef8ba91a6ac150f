/*
 * Declares a set of page rules without data of its own, so an answer holds for the tree passed in
 * and has to be asked for again once that tree or the files change.
 */
#pragma once

#include "Tarvel/Sidebar/SidebarPageRules.h"

namespace Tarvel {

// The sidebar's questions answered by the page operation flows' own rules, from the
// tree and the disk.
class PageOperationSidebarRules final : public SidebarPageRules
{
public:
    std::optional<Subject> subject(const QString &pageID, const DocumentationTree &tree) const override;
    bool canHaveChildPages(const QString &pageID, const DocumentationTree &tree) const override;
    QStringList folderOrder(const QString &folder, const DocumentationTree &tree) const override;
    // An empty result means that nothing stands in the way; otherwise it is the text to show,
    // which is sectionText when the node has no file.
    std::optional<QString> pageUnavailableReason(const QString &pageID, const DocumentationTree &tree,
                                                 const QString &sectionText) const override;
    std::optional<QString> sectionPageToggleUnavailableReason(const QString &pageID,
                                                              const DocumentationTree &tree) const override;
    std::optional<QString> moveUnavailableReason(const QString &pageID, const DocumentationTree &tree) const override;
};

} // namespace Tarvel
