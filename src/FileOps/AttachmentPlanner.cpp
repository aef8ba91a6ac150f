/*
 * Plans what happens to files under "assets" when pages change, without moving anything itself.
 * uses() maps each linked attachment to the pages that link it; owned() picks from that map what
 * belongs to the given pages alone, and movesForRename() turns this into moves to a new name. For
 * cleaning up, attachmentFiles() lists the disk, unusedFiles() keeps what no page links and
 * movesToUnused() plans where those go. Paths are mostly compared in lower case, while the results
 * keep their spelling.
 */
#include "FileOps/AttachmentPlanner.h"

#include "Workspace/AttachmentPaths.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Workspace/PageOrder.h"
#include "Platform/RelativePaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <set>

namespace Tarvel::AttachmentPlanner {

namespace {

const QString assetsPrefix = QStringLiteral("assets/");

// UTF-8 bytes sort by code point. QString's own order, by UTF-16 units, would put U+1F600 before
// U+FF01.
bool utf8Less(const QString &a, const QString &b)
{
    return a.toUtf8() < b.toUtf8();
}

// Gives the same order as utf8Less(). Only exact repeats are dropped; spellings that differ in
// case both stay.
QStringList sortedUnique(const QStringList &paths)
{
    std::set<QByteArray> unique;
    for (const QString &path : paths)
        unique.insert(path.toUtf8());
    QStringList result;
    for (const QByteArray &path : unique)
        result.append(QString::fromUtf8(path));
    return result;
}

QStringList components(const QString &path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

// The folder directly inside "assets" is named after the page, or after it with a
// generated suffix.
bool isNamedAfter(const QString &folderName, const QString &page)
{
    return folderName.toLower() == AttachmentPaths::baseName(page).toLower()
           || AttachmentPaths::ownedSuffix(folderName, page).has_value();
}

bool allIn(const QSet<QString> &pages, const QSet<QString> &set)
{
    return std::all_of(pages.cbegin(), pages.cend(), [&](const QString &page) { return set.contains(page); });
}

// The added slash keeps "assets/plan-2/a.png" from counting as inside "assets/plan".
bool liesIn(const QString &path, const QString &folder)
{
    return path.toLower().startsWith(folder.toLower() + u'/');
}

// Keeps the given suffix if that name is free, else draws new ones until one is, so salt has to
// vary. For base "intro" and suffix "a1b2c3" the result is "assets/intro-a1b2c3". taken holds
// lower-case names without "assets/", and the chosen one is added so that the next folder of the
// same plan cannot get it too.
QString newFolderPath(const std::optional<QString> &suffix, const QString &base, const std::function<QString()> &salt,
                      QSet<QString> &taken)
{
    QString candidate = base + u'-' + (suffix ? *suffix : salt());
    while (taken.contains(candidate.toLower()))
        candidate = base + u'-' + salt();
    taken.insert(candidate.toLower());
    return assetsPrefix + candidate;
}

} // namespace

// A quick test on the raw bytes that spares uses() from parsing pages without "assets/" in them. A
// hit proves nothing yet, as the word may stand in plain text.
bool mentionsAttachments(const QByteArray &bytes)
{
    // From each "/" back: "assets" with any letter in either case.
    static const char word[] = "assets";
    const char *data = bytes.constData();
    const char *end = data + bytes.size();
    // An earlier slash has no room for the six letters before it. In "assets/a.png" the slash at
    // index 6 matches at once.
    for (const char *slash = data + 6; slash < end;) {
        slash = static_cast<const char *>(std::memchr(slash, '/', size_t(end - slash)));
        if (!slash)
            return false;
        bool matches = true;
        for (int i = 0; i < 6 && matches; ++i) {
            const char c = slash[i - 6];
            matches = c == word[i] || c == word[i] - 'a' + 'A';
        }
        if (matches)
            return true;
        ++slash;
    }
    return false;
}

Uses uses(const PageSnapshot &pages)
{
    QStringList paths = pages.keys();
    // A snapshot's keys may come in any order; sorting makes it predictable which page's spelling
    // is kept below.
    std::sort(paths.begin(), paths.end(), utf8Less);
    Uses result;
    for (const QString &page : std::as_const(paths)) {
        const QByteArray &bytes = pages[page];
        if (!mentionsAttachments(bytes))
            continue;
        const MarkdownDocument document(bytes, false);
        for (const QString &linked : AttachmentPaths::linkedPaths(document, page)) {
            const QString key = linked.toLower();
            if (!key.startsWith(assetsPrefix))
                continue;
            auto entry = result.find(key);
            // The first spelling met stays. If "a.md" links "assets/plan/X.png" and "b.md" links
            // "assets/Plan/x.png", there is one entry with the path from "a.md" and both pages.
            if (entry == result.end())
                entry = result.insert(key, Use{linked, {}});
            entry->pages.insert(page);
        }
    }
    return result;
}

// Sorts the uses into those the given pages have a part in and those some other page has a part
// in; a file linked from both sides is in both lists. A folder is owned if it is named after one
// of the pages and holds no shared file. Files are owned one by one if only these pages link them,
// they exist and no owned folder already covers them.
Owned owned(const QSet<QString> &pages, const Uses &uses, const Exists &exists)
{
    QList<Use> used;
    QList<Use> shared;
    for (const Use &use : uses) {
        if (use.pages.intersects(pages))
            used.append(use);
        if (!allIn(use.pages, pages))
            shared.append(use);
    }

    // Each spelling is its own candidate: on a disk that tells case apart, two
    // folders may differ only in case.
    QStringList candidates;
    for (const Use &use : std::as_const(used)) {
        const QStringList parts = components(use.path);
        // "assets/a.png" has two parts and so no folder of its own to claim. What is already in
        // the unused folder is not claimed either.
        if (parts.size() < 3 || parts.at(1).toLower() == unusedFolderName)
            continue;
        const QString folder = parts.at(1);
        if (std::any_of(pages.cbegin(), pages.cend(), [&](const QString &page) { return isNamedAfter(folder, page); }))
            candidates.append(assetsPrefix + folder);
    }

    Owned result;
    for (const QString &folder : sortedUnique(candidates)) {
        // One file linked from another page is enough to keep the whole folder where it is.
        const bool isShared = std::any_of(shared.cbegin(), shared.cend(),
                                          [&](const Use &use) { return liesIn(use.path, folder); });
        if (!isShared)
            result.folders.append(folder);
    }
    QStringList files;
    for (const Use &use : std::as_const(used)) {
        if (!allIn(use.pages, pages))
            continue;
        // These travel with their folder; listing them as well would move them twice.
        if (std::any_of(result.folders.cbegin(), result.folders.cend(),
                        [&](const QString &folder) { return liesIn(use.path, folder); }))
            continue;
        if (exists(use.path))
            files.append(use.path);
    }
    result.files = sortedUnique(files);
    return result;
}

// Plans whole folders first, then single files out of folders that have to stay because other
// pages use them too. Renaming "plan.md" to "roadmap.md" turns an owned "assets/plan-a1b2c3" into
// "assets/roadmap-a1b2c3".
Moves movesForRename(const QString &oldPage, const QString &newPage, const Uses &uses,
                     const QSet<QString> &folderNames, const Exists &exists, const std::function<QString()> &salt)
{
    const QString oldBase = AttachmentPaths::baseName(oldPage);
    const QString newBase = AttachmentPaths::baseName(newPage);
    // The folders are named after the base name, so if that stays the same but for case there is
    // nothing to move.
    if (oldBase.toLower() == newBase.toLower())
        return {};

    const Owned owns = owned({oldPage}, uses, exists);

    // The owned folders as spelled on disk: the exact name, else the one name that
    // matches ignoring case; none when absent or when twins make it ambiguous.
    QStringList ownedFolders;
    for (const QString &folder : owns.folders) {
        const QString name = folder.mid(assetsPrefix.size());
        QString onDisk;
        if (folderNames.contains(name)) {
            onDisk = name;
        } else {
            QStringList matches;
            for (const QString &each : folderNames) {
                if (each.toLower() == name.toLower())
                    matches.append(each);
            }
            if (matches.size() == 1)
                onDisk = matches.first();
        }
        // Links may spell one folder in two ways, and both can lead to the same name on disk; it
        // must be moved only once.
        if (!onDisk.isEmpty() && !ownedFolders.contains(assetsPrefix + onDisk))
            ownedFolders.append(assetsPrefix + onDisk);
    }

    QSet<QString> taken;
    for (const QString &name : folderNames)
        taken.insert(name.toLower());
    // The names of folders about to move away become free, so they do not block a new name.
    for (const QString &folder : std::as_const(ownedFolders))
        taken.remove(folder.mid(assetsPrefix.size()).toLower());

    Moves result;
    std::optional<PageOperation::Move> firstFolderMove;
    for (const QString &folder : std::as_const(ownedFolders)) {
        const QString name = folder.mid(assetsPrefix.size());
        // A folder named after the page without a suffix has none to carry over and gets a new
        // one.
        const auto suffix = AttachmentPaths::ownedSuffix(name, oldPage);
        const PageOperation::Move move{folder, newFolderPath(suffix, newBase, salt, taken)};
        result.moves.append(move);
        if (!firstFolderMove)
            firstFolderMove = move;
    }

    // Single files join the first moved folder. Without one, a folder name is made only when the
    // first file needs it.
    std::optional<QString> fileFolder = firstFolderMove ? std::optional<QString>(firstFolderMove->to) : std::nullopt;
    QSet<QString> usedNames;
    QStringList notedFolders;
    const auto collides = [&](const QString &name) {
        if (usedNames.contains(name.toLower()))
            return true;
        // Nothing has moved yet, so what the target folder will contain is looked up in the place
        // it comes from.
        return firstFolderMove && exists(firstFolderMove->from + u'/' + name);
    };
    for (const QString &file : owns.files) {
        const QStringList parts = components(file);
        // A file elsewhere, such as "assets/logo.png" or one in a folder named after something
        // else, stays put even if only this page links it.
        if (parts.size() < 3 || !isNamedAfter(parts.at(1), oldPage))
            continue;
        if (!fileFolder)
            fileFolder = newFolderPath(std::nullopt, newBase, salt, taken);
        QString name = RelativePaths::lastComponent(file);
        if (collides(name)) {
            // Each rejected name joins the set, so that freeName() moves on to another one instead
            // of offering it again.
            QSet<QString> tried{name};
            do {
                name = AttachmentPaths::freeName(RelativePaths::lastComponent(file), tried);
                tried.insert(name);
            } while (collides(name));
        }
        // In lower case, because two names that differ only in case would be one file on some
        // disks.
        usedNames.insert(name.toLower());
        result.moves.append({file, *fileFolder + u'/' + name});
        // Notes the folders that single files leave; folders moved whole are not among them.
        notedFolders.append(RelativePaths::parentPath(file));
    }
    result.folders = sortedUnique(notedFolders);
    return result;
}

// Walks the tree with a list of pending folders. Symbolic links are skipped, so the walk can
// neither leave the tree nor go in circles, and hidden entries are not listed. Without an "assets"
// folder the result is empty.
QList<File> attachmentFiles(const QString &root)
{
    const QString assets = QDir::cleanPath(root + QStringLiteral("/assets"));
    QList<File> files;
    QStringList pending{assets};
    while (!pending.isEmpty()) {
        const QDir folder(pending.takeLast());
        const QFileInfoList entries =
            folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo &entry : entries) {
            // With "/w/assets", "/w/assets/plan/a.png" loses its first 10 characters and becomes
            // "assets/plan/a.png".
            const QString relative = assetsPrefix + entry.filePath().mid(assets.size() + 1);
            // Skipped before it is queued, so nothing below it is listed.
            if (relative.toLower() == AttachmentPaths::unusedFolderPath())
                continue;
            if (entry.isDir())
                pending.append(entry.filePath());
            else if (entry.isFile())
                files.append({relative, entry.size()});
        }
    }
    std::stable_sort(files.begin(), files.end(), [](const File &a, const File &b) {
        return PageOrder::compareTitles(a.path, b.path) < 0;
    });
    return files;
}

QList<File> unusedFiles(const QList<File> &files, const Uses &uses)
{
    QList<File> result;
    for (const File &file : files) {
        // The keys of uses are in lower case. Of two files that differ only in case, a link to
        // either keeps both.
        if (!uses.contains(file.path.toLower()))
            result.append(file);
    }
    return result;
}

// Each path must begin with "assets/", which is cut off by length. The rest is kept below the
// unused folder, so "assets/plan/a.png" lands in a "plan" folder there.
Moves movesToUnused(const QStringList &paths, const Exists &exists)
{
    Moves result;
    QSet<QString> chosen;
    QStringList notedFolders;
    for (const QString &path : paths) {
        const QString rest = path.mid(assetsPrefix.size());
        const QString targetFolder = RelativePaths::parentPath(AttachmentPaths::unusedFolderPath() + u'/' + rest);
        const auto collides = [&](const QString &name) {
            const QString target = targetFolder + u'/' + name;
            // Two paths of this plan can want the same target, which exists() cannot tell as
            // nothing has moved yet; chosen covers that case.
            return chosen.contains(target.toLower()) || exists(target);
        };
        QString name = RelativePaths::lastComponent(path);
        QSet<QString> tried;
        while (collides(name)) {
            name = AttachmentPaths::freeName(RelativePaths::lastComponent(path), tried);
            tried.insert(name);
        }
        const QString target = targetFolder + u'/' + name;
        chosen.insert(target.toLower());
        result.moves.append({path, target});
        notedFolders.append(RelativePaths::parentPath(path));
    }
    result.folders = sortedUnique(notedFolders);
    return result;
}

} // namespace Tarvel::AttachmentPlanner
