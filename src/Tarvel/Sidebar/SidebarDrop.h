#pragma once

#include <QString>

#include <optional>

namespace Tarvel {

class DocumentationTree;
class SidebarPageRules;
struct SidebarItem;

// A drop the sidebar accepted; the page operation flows carry it out.
struct SidebarDrop
{
    QString page;   // the dragged page or section
    QString folder; // destination folder; empty at the top level
    // Position among the destination's entries in sidebar order, counted without the
    // page itself within its own folder; none for a drop onto a row.
    std::optional<int> index;
    bool copy = false;
    std::optional<QString> converting; // a plain page that becomes the destination section

    friend bool operator==(const SidebarDrop &, const SidebarDrop &) = default;
};

namespace SidebarDragging {

// MIME type of a dragged sidebar row; the value is its page id as UTF-8.
inline constexpr const char *mimeType = "application/x-tarvel-page";

// The drop of `page` on `target` at `childIndex` (-1: onto the row itself) in the
// rows built from `tree`, or none when the drop is refused.
std::optional<SidebarDrop> computeDrop(const QString &page, const SidebarItem *target, int childIndex, bool copy,
                                       const DocumentationTree &tree, const SidebarPageRules &rules);

} // namespace SidebarDragging

} // namespace Tarvel
