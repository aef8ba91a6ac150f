#pragma once

#include "FileOps/PageOperation.h"
#include "FileOps/PageSnapshot.h"

#include <QSet>

#include <functional>
#include <optional>
#include <variant>

// Plans of page operations (rename, move, reorder, duplicate, add child page) as
// pure functions of byte snapshots and name sets: nothing here reads the disk.
namespace Tarvel::PagePlanner {

struct Page
{
    QString file;                  // the page's Markdown file; a section's section page
    std::optional<QString> folder; // the section's folder, for a section page
    friend bool operator==(const Page &, const Page &) = default;
};

enum class CollisionChoice { keepBoth, replace };

// What a plan tells the user before it runs.
struct Summary
{
    QStringList linkingPages;         // other pages whose links change, ascending
    qsizetype linksInOtherPages = 0;
    qsizetype linksInsidePage = 0;    // in the page and in every file the moves relocate
    QString newFile;                  // the page's Markdown file after the plan
    // Pages (before the plan, ascending) with links the plan breaks but cannot
    // rewrite (no destination to edit in place, or a target it cannot reach), and
    // how many such links there are: the user is told, not left with broken links.
    QStringList pagesWithLinksNotUpdated;
    qsizetype linksNotUpdated = 0;
    friend bool operator==(const Summary &, const Summary &) = default;
};

struct Planned
{
    PageOperation operation;
    Summary summary;
    friend bool operator==(const Planned &, const Planned &) = default;
};

// A move or duplicate meets an existing name; keepBoth is the free name offered.
struct Collision
{
    QString name;
    QString keepBoth;
    friend bool operator==(const Collision &, const Collision &) = default;
};

// A destination folder that is no documentation path (PageNames::isDocumentationPath):
// nothing is planned.
struct OutsideFolder
{
    QString destination;
    friend bool operator==(const OutsideFolder &, const OutsideFolder &) = default;
};

using Outcome = std::variant<Planned, Collision, OutsideFolder>;

// The folder a page would become already holds a section page.
struct Conflict
{
    QString existing;
    friend bool operator==(const Conflict &, const Conflict &) = default;
};

using Conversion = std::variant<Planned, Conflict>;

// What a rename needs to carry the page's attachments along.
struct Attachments
{
    QSet<QString> folders;                       // names directly inside "assets"
    std::function<bool(const QString &)> exists; // root-relative path exists on disk
    std::function<QString()> salt;               // a fresh six-character suffix
};

// A folder's ordering state as the tree and the disk show it.
struct FolderOrder
{
    QString folder;                   // "" for the root
    QStringList entries;              // entry names in sidebar order
    std::optional<QByteArray> pages;  // the ".pages" bytes; absent when none or unreadable
    friend bool operator==(const FolderOrder &, const FolderOrder &) = default;
};

// With the order of the folder that holds the page's item, a rename that moves the
// item also renames its entry in that folder's ".pages", in place.
Planned rename(const Page &page, const QString &newTitle, bool fileFollowsTitle, bool rewritesOtherPages,
               const PageSnapshot &snapshot, const QSet<QString> &folderNames,
               const std::optional<Attachments> &attachments, const std::optional<FolderOrder> &order = {});

Outcome move(const Page &page, const QString &destination, const QString &title, const PageSnapshot &snapshot,
             const QSet<QString> &destinationNames, std::optional<CollisionChoice> choice = {},
             std::optional<qsizetype> position = {}, const std::optional<FolderOrder> &sourceOrder = {},
             const std::optional<FolderOrder> &destinationOrder = {});

std::optional<PageOperation> reorder(const QString &entryName, const QString &title, const FolderOrder &order,
                                     qsizetype newIndex);

Outcome duplicate(const Page &page, const QString &title, const std::optional<QString> &destination,
                  const PageSnapshot &snapshot, const QSet<QString> &destinationNames,
                  std::optional<CollisionChoice> choice = {}, std::optional<qsizetype> position = {},
                  const std::optional<FolderOrder> &destinationOrder = {});

// folder is accepted for symmetry with the other plans and not used.
Conversion addChildPage(const QString &file, const std::optional<QString> &folder, const QString &title,
                        const PageSnapshot &snapshot, const std::optional<QSet<QString>> &futureFolderNames,
                        const std::optional<FolderOrder> &order = {});

// The link step: the moves (the page's own first) with one write per page whose
// links change.
Planned linkUpdates(const QString &pageFile, const QList<PageOperation::Move> &moves, const PageSnapshot &snapshot,
                    bool rewritesOtherPages, const QString &name);

// The page with its first heading made to read the title (a level-1 heading's text
// replaced, else a new level-1 heading inserted before the first content block).
QByteArray retitle(const QByteArray &bytes, const QString &title);

// The ".pages" write after removing and/or inserting an entry; absent when the
// bytes would not change.
std::optional<PageOperation::Write> orderWrite(const FolderOrder &order, const std::optional<QString> &remove,
                                               const std::optional<QString> &insert,
                                               std::optional<qsizetype> index);

QString orderFilePath(const QString &folder);

void PrintTo(const Summary &summary, std::ostream *out);
void PrintTo(const Planned &planned, std::ostream *out);

} // namespace Tarvel::PagePlanner
