#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel {

class DocumentationTree;

// What the sidebar asks the page operation flows about a page; the window hands in
// the flows' implementation.
class SidebarPageRules
{
public:
    // Where a page lies, as the operations see it.
    struct Subject
    {
        QString parent;                // folder holding the page's file or section folder; empty at the top
        std::optional<QString> folder; // the section's folder when the page is a section page
        bool isHome = false;
    };

    virtual ~SidebarPageRules() = default;

    // None for a page the operations cannot take (not in the tree, untitled).
    virtual std::optional<Subject> subject(const QString &pageID, const DocumentationTree &tree) const = 0;
    virtual bool canHaveChildPages(const QString &pageID, const DocumentationTree &tree) const = 0;
    // A folder's entry names (last id components) in sidebar order; "" is the top level.
    virtual QStringList folderOrder(const QString &folder, const DocumentationTree &tree) const = 0;
    // Why no page operation can take the page; `sectionText` is the caller's sentence
    // for a section without a page of its own. None when one can.
    virtual std::optional<QString> pageUnavailableReason(const QString &pageID, const DocumentationTree &tree,
                                                         const QString &sectionText) const = 0;
    // Why the page can't be turned into a section or back; none when it can.
    virtual std::optional<QString> sectionPageToggleUnavailableReason(const QString &pageID,
                                                                      const DocumentationTree &tree) const = 0;
    // Why the page can't be moved; none when it can.
    virtual std::optional<QString> moveUnavailableReason(const QString &pageID,
                                                         const DocumentationTree &tree) const = 0;
};

} // namespace Tarvel
