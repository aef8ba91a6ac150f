#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace Tarvel {

// One page or section of a documentation folder. `id` is the node's path relative to
// the documentation root, components joined by "/" (no leading "/"). Texts compare
// as Unicode text: canonically equivalent spellings are equal, case matters.
struct TreeNode
{
    enum class Kind { page, section };

    struct UnreadableReason
    {
        enum class Kind { permissionDenied, failed };
        Kind kind = Kind::failed;
        QString message; // the error's text; only for `failed`

        static UnreadableReason permissionDenied() { return {Kind::permissionDenied, {}}; }
        static UnreadableReason failed(const QString &message) { return {Kind::failed, message}; }
        friend bool operator==(const UnreadableReason &, const UnreadableReason &);
    };

    // `ok`, or `unreadable` with its reason.
    struct Status
    {
        std::optional<UnreadableReason> unreadable;

        static Status ok() { return {}; }
        static Status unreadableBecause(const UnreadableReason &reason) { return {reason}; }
        bool isOk() const { return !unreadable.has_value(); }
        friend bool operator==(const Status &, const Status &) = default;
    };

    QString id;
    Kind kind = Kind::page;
    QString title;
    std::optional<QUrl> fileURL; // a page's file; a section's section page, when it has one
    QList<TreeNode> children;    // display order
    Status status;

    bool hasSectionPage() const { return kind == Kind::section && fileURL.has_value(); }
    // Nodes with a file in this subtree, this node included.
    int pageCount() const;

    friend bool operator==(const TreeNode &, const TreeNode &);
};

} // namespace Tarvel
