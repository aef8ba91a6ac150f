#include "Workspace/TreeNode.h"

#include "Workspace/WorkspaceText.h"

namespace Tarvel {

bool operator==(const TreeNode::UnreadableReason &a, const TreeNode::UnreadableReason &b)
{
    if (a.kind != b.kind)
        return false;
    return a.kind == TreeNode::UnreadableReason::Kind::permissionDenied
        || WorkspaceText::same(a.message, b.message);
}

int TreeNode::pageCount() const
{
    int count = fileURL ? 1 : 0;
    for (const TreeNode &child : children)
        count += child.pageCount();
    return count;
}

bool operator==(const TreeNode &a, const TreeNode &b)
{
    return a.kind == b.kind && a.fileURL == b.fileURL && a.status == b.status
        && WorkspaceText::same(a.id, b.id) && WorkspaceText::same(a.title, b.title)
        && a.children == b.children;
}

} // namespace Tarvel
