#pragma once

#include "Platform/CancelToken.h"
#include "Platform/FileSystem.h"
#include "Workspace/DocumentationTree.h"
#include "Workspace/TreeNode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace Tarvel {

// Turns a documentation folder on disk into a DocumentationTree: which files are
// pages, which folders are sections, the section pages and Home, titles, ".pages"
// order and unreadable nodes. Keeps nothing between scans.
//
// Entry names that are not valid UTF-8 cannot be spelled as a path by the rest of
// the system; they are shown, not dropped: a page or section with the invalid bytes
// written as "\xHH" in its id and title, no children, status `unreadable`, and no
// title read from it.
class TreeScanner
{
public:
    enum class SectionPageOrder { readmeFirst, indexFirst };

    // The user's settings that shape a scan, as the application passes them in.
    struct Settings
    {
        bool showHiddenFiles = false;
        SectionPageOrder sectionPageOrder = SectionPageOrder::readmeFirst;
    };

    struct Options
    {
        bool showHidden = false;
        QString attachmentsFolderName = QStringLiteral("assets");
        int titleReadLimit = 65536; // bytes
        // Section page file names in order of preference; letter case is ignored.
        QStringList sectionPageFiles{QStringLiteral("README.md"), QStringLiteral("index.md")};

        static Options fromSettings(const Settings &settings);
        friend bool operator==(const Options &, const Options &) = default;
    };

    struct Cancelled
    {
        friend bool operator==(const Cancelled &, const Cancelled &) = default;
    };

    // A title, no title, or the error that reading gave.
    using TitleOutcome = std::variant<std::optional<QString>, FileError>;
    // Called from several threads at once with a page's file URL and relative path.
    using TitleProvider = std::function<TitleOutcome(const QUrl &fileURL, const QString &relativePath)>;
    // Pages whose titles have been recorded so far; called on the scanning thread.
    using Progress = std::function<void(int recorded)>;
    // The tree, the error of listing the root, or the cancellation.
    using ScanResult = std::variant<DocumentationTree, FileError, Cancelled>;

    struct PageInfo
    {
        QString id;
        QUrl url;
        std::optional<QString> headingTitle;
        QString title; // headingTitle, else the file name without its last extension
        TreeNode::Status status;
    };

    struct FolderResult
    {
        std::optional<PageInfo> sectionPage;
        QList<TreeNode> children;
        bool containsMarkdown = false;
        bool containsVisibleFiles = false;
        std::optional<FileError> error; // listing failed; every other field is empty
    };

    TreeScanner();
    explicit TreeScanner(const Options &options) : m_options(options) {}

    const Options &options() const { return m_options; }
    void setOptions(const Options &options) { m_options = options; }

    // Runs on the caller's thread; only the title provider fans out. Cancellation is
    // checked before listing each folder, before each batch of titles, and at the
    // start of each folder and each entry while building.
    ScanResult scan(const QUrl &rootURL, const TitleProvider &titleProvider,
                    const Progress &progress = {}, const CancelToken &cancel = {}) const;
    // Reads titles with readTitle and titleReadLimit.
    ScanResult scan(const QUrl &rootURL, const CancelToken &cancel = {}) const;

    // Reads at most 8192 bytes unless the title needs more, never more than limit.
    static TitleOutcome readTitle(const QUrl &fileURL, int limit);
    // "my_api--notes" -> "My Api Notes": words split at "-", "_" and " ", each
    // word's first character capitalised by the user's locale.
    static QString titleFromName(const QString &name);
    static TreeNode::UnreadableReason unreadableReason(const FileError &error);

private:
    Options m_options;
};

} // namespace Tarvel
