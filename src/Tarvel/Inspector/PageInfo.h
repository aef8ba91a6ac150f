#pragma once

#include "Preview/Render/MarkdownNote.h"
#include "Workspace/ResolvedLink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

class QThreadPool;

namespace Tarvel {

class DocumentationTree;

// The facts of one page that the inspector's Info tab shows: its place, file, dates,
// length and what of it only the Markdown mode can edit. A snapshot of the file on
// disk and of the tree when it was loaded; later edits show at the next load.
struct PageInfo
{
    Q_DECLARE_TR_FUNCTIONS(Tarvel::PageInfo)

public:
    struct Words
    {
        qint64 count = 0;
        friend bool operator==(const Words &, const Words &) = default;
    };
    // No page file (a section without a page of its own), or the file could not be
    // read: the pages with a file in the node's subtree, the node included.
    struct Pages
    {
        qint64 count = 0;
        friend bool operator==(const Pages &, const Pages &) = default;
    };
    using Size = std::variant<Words, Pages>;

    QString locationPath; // section titles and the page title, joined by " › "
    QString relativePath; // the file's path in the folder; the page id without a file
    QUrl url;             // the page file; without one, the page id's folder
    std::optional<QDateTime> updated;
    std::optional<QDateTime> created;
    Size size = Words{};
    std::optional<MarkdownNote> markdownNote; // none without a readable page file

    friend bool operator==(const PageInfo &, const PageInfo &) = default;

    // None when the page is not in the tree. The tree lookups run at once; reading
    // and parsing the file run on `pool` (the global pool when none is given).
    static QFuture<std::optional<PageInfo>> load(const QString &page, const DocumentationTree &tree,
                                                 QThreadPool *pool = nullptr);

    // "12 words", "3 pages".
    static QString sizeText(const Size &size);
    // Why a link is broken, in the user's words.
    static QString problemText(const ResolvedLink::Problem &problem);
    // A file size as the Info tab writes it; nothing is "Zero KB".
    static QString fileSizeText(qint64 bytes);
};

} // namespace Tarvel
