/*
 * Compares tree nodes and counts their pages, in both cases by walking down through the children.
 */
#include "Workspace/TreeNode.h"

#include "Platform/UnicodeText.h"

namespace Tarvel {

bool operator==(const TreeNode::UnreadableReason &a, const TreeNode::UnreadableReason &b)
{
    if (a.kind != b.kind)
        return false;
    // The text matters for failed alone; two permissionDenied reasons are equal whatever their
    // messages hold.
    return a.kind == TreeNode::UnreadableReason::Kind::permissionDenied
        || UnicodeText::same(a.message, b.message);
}

int TreeNode::pageCount() const
{
    // A section adds one for itself when it has a section page.
    int count = fileURL ? 1 : 0;
    for (const TreeNode &child : children)
        count += child.pageCount();
    return count;
}

bool operator==(const TreeNode &a, const TreeNode &b)
{
    return a.kind == b.kind && a.fileURL == b.fileURL && a.status == b.status
        && UnicodeText::same(a.id, b.id) && UnicodeText::same(a.title, b.title)
        && a.children == b.children;
}

} // namespace Tarvel
