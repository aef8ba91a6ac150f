/*
 * Turns a requested page change into a PageOperation of moves and writes, plus a summary of its
 * effects. Rename, move and child-page planning work out the new path first, let linkUpdates
 * produce the link writes, and then amend that plan with a heading or ".pages" write. Duplicate
 * plans no move and edits the links in the copy's own bytes, while reorder is a single ".pages"
 * write. A write names its path as it is after the moves, together with the bytes expected there
 * and the new bytes, so a further change to a page is merged into its existing write.
 */
#include "FileOps/PagePlanner.h"

#include "FileOps/AttachmentPlanner.h"
#include "FileOps/LinkRewrites_p.h"
#include "Workspace/PageNames.h"
#include "Workspace/PageOrder.h"
#include "Platform/UnicodeText.h"
#include "Platform/Utf8.h"
#include "Platform/RelativePaths.h"

#include <QCoreApplication>

#include <algorithm>

namespace Tarvel::PagePlanner {

namespace {

// The format is looked up in the "FileOps" context, so callers must mark their literals with
// QT_TRANSLATE_NOOP in that same context or the lookup falls back to the source text.
QString operationName(const char *format, const QString &title)
{
    return QCoreApplication::translate("FileOps", format).arg(title);
}

// The root folder is the empty string and must not add a leading slash: "" with "a.md" gives
// "a.md", "guide" with "a.md" gives "guide/a.md".
QString inFolder(const QString &folder, const QString &name)
{
    return folder.isEmpty() ? name : folder + u'/' + name;
}

// Only the last dot counts, and one at position 0 starts no extension: "v1.2.md" gives "v1.2",
// while ".pages" stays whole.
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// QSet iterates in no fixed order; sorting by UTF-8 bytes makes whatever is picked from the list
// the same on every run.
QStringList nameList(const QSet<QString> &names)
{
    QStringList list(names.cbegin(), names.cend());
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return list;
}

// Names that differ only in case count as the same, so "Setup.md" clashes with "setup.md".
bool containsIgnoringCase(const QSet<QString> &names, const QString &name)
{
    const QString lower = name.toLower();
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &each) { return each.toLower() == lower; });
}

// A section is moved as its whole folder, which takes the section page inside along with it.
QString currentItem(const Page &page)
{
    return page.folder ? *page.folder : page.file;
}

// The page's stem for number suffixes: a plain page's name without extension, a
// section's folder name.
QString currentStem(const Page &page)
{
    const QString name = RelativePaths::lastComponent(currentItem(page));
    return page.folder ? name : withoutExtension(name);
}

QString freeNameFor(const Page &page, const QSet<QString> &names)
{
    const QString name = RelativePaths::lastComponent(currentItem(page));
    // A folder name is passed whole and without an extension, so a dot in it, as in "v1.2", is not
    // taken for the start of one.
    if (page.folder)
        return PageNames::freeFileName(name, std::nullopt, nameList(names));
    return PageNames::freeFileName(withoutExtension(name), QStringLiteral("md"), nameList(names));
}

void appendWrite(PageOperation &operation, const std::optional<PageOperation::Write> &write)
{
    if (write)
        operation.writes.append(*write);
}

// The folder's ".pages" with the renamed entry edited on its own line. When the
// new name is already listed elsewhere, the file is rebuilt with the new name at the
// old one's place instead.
std::optional<PageOperation::Write> renamedEntryWrite(const FolderOrder &order, const QString &oldName,
                                                      const QString &newName)
{
    // order.pages is dereferenced unchecked, so callers must make sure it is present.
    if (const auto bytes = PageOrder::renamed(*order.pages, oldName, newName))
        return PageOperation::Write{orderFilePath(order.folder), order.pages, *bytes};
    const QString oldKey = UnicodeText::canonical(oldName);
    const QStringList listed = PageOrder::parse(Utf8::decodeRepairing(*order.pages));
    const bool isListed = std::any_of(listed.cbegin(), listed.cend(),
                                      [&](const QString &each) { return UnicodeText::canonical(each) == oldKey; });
    // An entry that was never listed stays unlisted; a rename does not add a line for it.
    if (!isListed)
        return std::nullopt;
    // The list is searched for the exact name although the check above compares canonical forms,
    // so the entry may not be found; then no index is passed on.
    const qsizetype index = order.entries.indexOf(oldName);
    return orderWrite(order, oldName, newName, index >= 0 ? std::optional<qsizetype>(index) : std::nullopt);
}

} // namespace

// The steps build on each other: the item's move, the attachments' moves, link updates over all of
// them, the heading, then the ".pages" entry. If the file does not follow the title, or the title
// yields no file stem, there are no moves and the new title shows only in the heading.
Planned rename(const Page &page, const QString &newTitle, bool fileFollowsTitle, bool rewritesOtherPages,
               const PageSnapshot &snapshot, const QSet<QString> &folderNames,
               const std::optional<Attachments> &attachments, const std::optional<FolderOrder> &order)
{
    const QString item = currentItem(page);
    const QString name = RelativePaths::lastComponent(item);
    QList<PageOperation::Move> moves;
    if (fileFollowsTitle) {
        if (const auto stem = PageNames::fileStem(newTitle)) {
            QSet<QString> taken;
            for (const QString &each : folderNames) {
                // The item's own name, in any case, is not counted as taken. Otherwise changing
                // "setup.md" to "Setup.md" would find the name occupied by the very file being
                // renamed.
                if (each.toLower() != name.toLower())
                    taken.insert(each);
            }
            const std::optional<QString> extension = page.folder ? std::nullopt
                                                                 : std::optional<QString>(QStringLiteral("md"));
            const QString newPath = inFolder(RelativePaths::parentPath(item), PageNames::freeFileName(*stem, extension, nameList(taken)));
            // An unchanged path plans no move, which also skips the attachment and ".pages" steps
            // below.
            if (newPath != item)
                moves.append({item, newPath});
        }
    }

    QStringList removeIfEmpty;
    if (attachments && !moves.isEmpty()) {
        // For a section the move names the folder, not the page file, so the file's new path has
        // to be derived from the moves.
        const QString newFile = LinkRewrites::movedPath(page.file, moves);
        const auto carried = AttachmentPlanner::movesForRename(page.file, newFile, AttachmentPlanner::uses(snapshot),
                                                               attachments->folders, attachments->exists,
                                                               attachments->salt);
        // Attachment moves go after the page's own, because linkUpdates expects that one first and
        // the ".pages" step below reads moves.first().
        moves.append(carried.moves);
        removeIfEmpty = carried.folders;
    }

    Planned planned = linkUpdates(page.file, moves, snapshot, rewritesOtherPages,
                                  operationName(QT_TRANSLATE_NOOP("FileOps", "Rename “%1”"), newTitle));
    PageOperation &operation = planned.operation;
    const QString &newFile = planned.summary.newFile;
    const QByteArray before = snapshot.value(page.file);
    const auto linkWrite = std::find_if(operation.writes.cbegin(), operation.writes.cend(),
                                        [&](const PageOperation::Write &write) { return write.path == newFile; });
    // The heading edit starts from the link-edited bytes if there are any, so neither change
    // overwrites the other. This is a copy, and stays valid when removeIf below invalidates
    // linkWrite.
    const QByteArray current = linkWrite != operation.writes.cend() && linkWrite->bytes ? *linkWrite->bytes : before;
    const QByteArray retitled = retitle(current, newTitle);
    if (retitled != current) {
        operation.writes.removeIf([&](const PageOperation::Write &write) { return write.path == newFile; });
        // One write replaces the link write and still expects the snapshot bytes, since those are
        // what the file holds when the write runs. A second write to the same path would expect
        // bytes the first had already replaced.
        operation.writes.append({newFile, before, retitled});
    }
    operation.removeIfEmpty = removeIfEmpty;
    // The entry is edited only in the ".pages" of the folder that holds the item; the same name in
    // another folder's order is a different entry.
    if (order && order->pages && !moves.isEmpty() && moves.first().from == item
        && order->folder == RelativePaths::parentPath(item))
        appendWrite(operation, renamedEntryWrite(*order, name, RelativePaths::lastComponent(moves.first().to)));
    return planned;
}

Outcome move(const Page &page, const QString &destination, const QString &title, const PageSnapshot &snapshot,
             const QSet<QString> &destinationNames, std::optional<CollisionChoice> choice,
             std::optional<qsizetype> position, const std::optional<FolderOrder> &sourceOrder,
             const std::optional<FolderOrder> &destinationOrder)
{
    if (!PageNames::isDocumentationPath(destination))
        return OutsideFolder{destination};
    const QString item = currentItem(page);
    const QString name = RelativePaths::lastComponent(item);
    QString newName = name;
    if (containsIgnoringCase(destinationNames, name)) {
        const QString free = freeNameFor(page, destinationNames);
        // Without a choice, planning stops here and offers the free name; the caller plans again
        // with the user's answer.
        if (!choice)
            return Collision{name, free};
        if (*choice == CollisionChoice::keepBoth)
            newName = free;
    }

    Planned planned = linkUpdates(page.file, {{item, inFolder(destination, newName)}}, snapshot, true,
                                  operationName(QT_TRANSLATE_NOOP("FileOps", "Move “%1”"), title));
    PageOperation &operation = planned.operation;
    const QString &newFile = planned.summary.newFile;

    if (newName != name && snapshot.contains(page.file)) {
        // When the free name added a number to the stem, the heading gets the same number, so the
        // two pages can be told apart by title as well.
        if (const auto number = PageNames::numberSuffix(newName, currentStem(page))) {
            const QString newTitle = PageNames::numberedTitle(title, number);
            auto write = std::find_if(operation.writes.begin(), operation.writes.end(),
                                      [&](const PageOperation::Write &each) { return each.path == newFile; });
            if (write != operation.writes.end() && write->bytes) {
                // Retitling the result of the link edits keeps them, and the bytes expected
                // beforehand stay as they were.
                write->bytes = retitle(*write->bytes, newTitle);
            } else {
                const QByteArray before = snapshot.value(page.file);
                operation.writes.append({newFile, before, retitle(before, newTitle)});
            }
        }
    }

    if (sourceOrder && sourceOrder->pages)
        appendWrite(operation, orderWrite(*sourceOrder, name, std::nullopt, std::nullopt));
    // A destination without ".pages" is given an order write only when a position was asked for;
    // an existing file gets the new name even without one.
    if (destinationOrder && (position || destinationOrder->pages))
        appendWrite(operation, orderWrite(*destinationOrder, std::nullopt, newName, position));
    return planned;
}

std::optional<PageOperation> reorder(const QString &entryName, const QString &title, const FolderOrder &order,
                                     qsizetype newIndex)
{
    // Removing and inserting the same name in one call moves the entry. No write means the order
    // would not change, so there is no operation to run.
    const auto write = orderWrite(order, entryName, entryName, newIndex);
    if (!write)
        return std::nullopt;
    PageOperation operation;
    operation.name = operationName(QT_TRANSLATE_NOOP("FileOps", "Move “%1”"), title);
    operation.writes.append(*write);
    return operation;
}

// Copies only the page's Markdown file, even for a section: the other contents of its folder are
// not duplicated.
Outcome duplicate(const Page &page, const QString &title, const std::optional<QString> &destination,
                  const PageSnapshot &snapshot, const QSet<QString> &destinationNames,
                  std::optional<CollisionChoice> choice, std::optional<qsizetype> position,
                  const std::optional<FolderOrder> &destinationOrder)
{
    if (destination && !PageNames::isDocumentationPath(*destination))
        return OutsideFolder{*destination};
    const QString item = currentItem(page);
    const QString currentName = RelativePaths::lastComponent(item);
    const QString target = destination.value_or(RelativePaths::parentPath(item));
    const bool sameFolder = target == RelativePaths::parentPath(item);
    // A section's copy is a plain page named after the folder, so "guide" becomes "guide.md"
    // rather than another "README.md".
    const QString baseName = page.folder ? currentName + QStringLiteral(".md") : currentName;

    QString newName = baseName;
    QString copyTitle = title;
    // Within the same folder the copy gets a free "copy" name straight away, so no Collision is
    // returned and choice is not consulted.
    if (sameFolder) {
        const QString copied = QCoreApplication::translate("FileOps", "%1 copy").arg(title);
        const QString stem = PageNames::fileStem(copied).value_or(QStringLiteral("untitled"));
        newName = PageNames::freeFileName(stem, QStringLiteral("md"), nameList(destinationNames));
        // The number comes from the chosen file name, so a further copy carries the same number in
        // its heading as in its name.
        copyTitle = PageNames::numberedTitle(copied, PageNames::numberSuffix(newName, stem));
    } else if (containsIgnoringCase(destinationNames, baseName)) {
        const QString baseStem = withoutExtension(baseName);
        const QString free = PageNames::freeFileName(baseStem, QStringLiteral("md"), nameList(destinationNames));
        if (!choice)
            return Collision{baseName, free};
        if (*choice == CollisionChoice::keepBoth) {
            newName = free;
            copyTitle = PageNames::numberedTitle(title, PageNames::numberSuffix(free, baseStem));
        }
    }

    const QString newPath = inFolder(target, newName);
    QByteArray bytes = snapshot.value(page.file);
    // The copy is treated as the page moved to newPath, which adjusts its relative links to the
    // new place. The snapshot passed in holds only this page, so other pages keep linking to the
    // original.
    const LinkRewrites::Plan links = LinkRewrites::plan({{page.file, newPath}}, {{page.file, bytes}});
    qsizetype linkEdits = 0;
    const QList<LinkRewrites::Edit> edits = links.edits.value(newPath);
    // The edits were planned against the unchanged bytes and so must be applied before retitle
    // alters them. If they cannot be applied, the bytes stay as they are and the count stays 0.
    if (const auto edited = LinkRewrites::applyEdits(edits, bytes); edited && !edits.isEmpty()) {
        bytes = *edited;
        linkEdits = edits.size();
    }
    if (copyTitle != title)
        bytes = retitle(bytes, copyTitle);

    Planned planned;
    PageOperation &operation = planned.operation;
    operation.name = operationName(QT_TRANSLATE_NOOP("FileOps", "Duplicate “%1”"), title);
    operation.writes.append({newPath, std::nullopt, bytes});

    if (destinationOrder) {
        if (sameFolder) {
            // The copy goes right after the original, so an original at index 2 puts it at 3, and
            // position is ignored. The search uses currentName because a section is listed by its
            // folder name, without ".md".
            const qsizetype index = destinationOrder->entries.indexOf(currentName);
            if (index >= 0)
                appendWrite(operation, orderWrite(*destinationOrder, std::nullopt, newName, index + 1));
            else if (destinationOrder->pages)
                appendWrite(operation, orderWrite(*destinationOrder, std::nullopt, newName, std::nullopt));
        } else if (position || destinationOrder->pages) {
            appendWrite(operation, orderWrite(*destinationOrder, std::nullopt, newName, position));
        }
    }
    planned.summary.linksInsidePage = linkEdits;
    planned.summary.newFile = newPath;
    return planned;
}

// Turns a plain page into a section that can hold children: "guide/setup.md" moves to
// "guide/setup/README.md". The child page itself is not part of this plan.
Conversion addChildPage(const QString &file, const std::optional<QString> &, const QString &title,
                        const PageSnapshot &snapshot, const std::optional<QSet<QString>> &futureFolderNames,
                        const std::optional<FolderOrder> &order)
{
    const QString name = RelativePaths::lastComponent(file);
    const QString stem = inFolder(RelativePaths::parentPath(file), withoutExtension(name));
    if (futureFolderNames) {
        // An "index.md" blocks the conversion as well as a "README.md", in any case. With both
        // present the byte order decides which is reported: "README.md" comes before "index.md".
        for (const QString &existing : nameList(*futureFolderNames)) {
            const QString lower = existing.toLower();
            if (lower == QLatin1String("readme.md") || lower == QLatin1String("index.md"))
                return Conflict{stem + u'/' + existing};
        }
    }

    Planned planned = linkUpdates(file, {{file, stem + QStringLiteral("/README.md")}}, snapshot, true,
                                  operationName(QT_TRANSLATE_NOOP("FileOps", "Add Child Page “%1”"), title));
    if (order && order->pages) {
        const qsizetype index = order->entries.indexOf(name);
        // The entry changes from the file name to the folder name at the same index, for example
        // "setup.md" to "setup", so the page keeps its place in the sidebar.
        if (index >= 0)
            appendWrite(planned.operation, orderWrite(*order, name, RelativePaths::lastComponent(stem), index));
    }
    return planned;
}

} // namespace Tarvel::PagePlanner
