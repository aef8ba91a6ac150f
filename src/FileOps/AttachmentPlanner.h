#pragma once

#include "FileOps/PageOperation.h"
#include "FileOps/PageSnapshot.h"

#include <QHash>
#include <QSet>

#include <functional>

// What page operations ask about attachments (files under "assets"): which exist,
// which pages use them, what a set of pages owns and where owned or unused
// attachments go. Apart from listing "assets" nothing here touches the disk.
namespace Tarvel::AttachmentPlanner {

struct File
{
    QString path;    // root-relative, beginning "assets/"
    qint64 size = 0; // bytes; 0 when unreadable
    friend bool operator==(const File &, const File &) = default;
};

struct Use
{
    QString path;        // as the first link met spells it
    QSet<QString> pages; // the pages that link to it
    friend bool operator==(const Use &, const Use &) = default;
};

// Both lists ascending in code-point order.
struct Owned
{
    QStringList folders; // attachment folders that move or go as a whole
    QStringList files;   // single files outside those folders
    friend bool operator==(const Owned &, const Owned &) = default;
};

// Attachment uses by lower-cased path.
using Uses = QHash<QString, Use>;

using Exists = std::function<bool(const QString &)>;

struct Moves
{
    QList<PageOperation::Move> moves;
    QStringList folders; // to remove when left empty, ascending
    friend bool operator==(const Moves &, const Moves &) = default;
};

inline const QString unusedFolderName = QStringLiteral("_unused");

// The bytes hold "assets/" in any letter case.
bool mentionsAttachments(const QByteArray &bytes);

Uses uses(const PageSnapshot &pages);

Owned owned(const QSet<QString> &pages, const Uses &uses, const Exists &exists);

// The moves that carry a page's owned attachments to its new name. folderNames are
// the names directly inside "assets" as they are on disk: an owned folder moves
// only under its own spelling there, so a twin differing in letter case stays.
Moves movesForRename(const QString &oldPage, const QString &newPage, const Uses &uses,
                     const QSet<QString> &folderNames, const Exists &exists, const std::function<QString()> &salt);

// Every regular, non-hidden file under root/assets outside "assets/_unused", in the
// file browser's order.
QList<File> attachmentFiles(const QString &root);

QList<File> unusedFiles(const QList<File> &files, const Uses &uses);

Moves movesToUnused(const QStringList &paths, const Exists &exists);

} // namespace Tarvel::AttachmentPlanner
