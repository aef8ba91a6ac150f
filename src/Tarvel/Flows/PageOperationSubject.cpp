/*
 * Works out what a page operation has to know before it starts: which file or folder it acts on,
 * whether it is allowed, and where the page may go. Most answers start from a page ID looked up in
 * the tree, and the disk is read just for what the tree does not hold, such as order files, folder
 * listings and the Home page's heading. The subject lookup feeds the reordering check, and the
 * refusal reasons build on each other from general to specific. Nothing here writes to disk, and
 * pending pages are added to a copy of the tree.
 */
#include "Tarvel/Flows/PageOperationSubject.h"

#include "MarkdownCore/PageTitle.h"
#include "Platform/FileSystem.h"
#include "Platform/RelativePaths.h"
#include "Platform/UnicodeText.h"
#include "Workspace/DocumentationTree.h"
#include "Workspace/PageNames.h"
#include "Workspace/PageOrder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace Tarvel {

namespace {

QString rootPath(const DocumentationTree &tree)
{
    return tree.rootURL().toLocalFile();
}

// A tree without a Home page matches no ID.
bool isHomeID(const QString &pageID, const DocumentationTree &tree)
{
    return tree.home() && tree.home()->id == pageID;
}

// The empty path stands for the root, whose children the tree itself holds. A folder that the tree
// lacks gives an empty list, the same as a folder without entries.
QList<TreeNode> childrenOf(const QString &folder, const DocumentationTree &tree)
{
    if (folder.isEmpty())
        return tree.children();
    const std::optional<TreeNode> node = tree.node(folder);
    return node ? node->children : QList<TreeNode>();
}

// The title is given just for a folder that has an order file on disk, so each call checks the
// disk. An empty folder gives none even with such a file.
std::optional<QString> lastEntryTitle(const QList<TreeNode> &children, const QString &folder,
                                      const DocumentationTree &tree)
{
    const QString orderFile = RelativePaths::joined(rootPath(tree), RelativePaths::joined(folder, PageOrder::fileName));
    if (children.isEmpty() || !QFileInfo::exists(orderFile))
        return std::nullopt;
    return children.last().title;
}

// Adds a section before its own subsections, so the list reads like an indented outline. Plain
// pages end the recursion, as they can't hold other pages.
void appendDestinations(const TreeNode &node, int depth, const DocumentationTree &tree,
                        QList<MoveDestination> &out)
{
    if (node.kind != TreeNode::Kind::section)
        return;
    out.append({node.id, node.title, depth, node.hasSectionPage(), lastEntryTitle(node.children, node.id, tree)});
    for (const TreeNode &child : node.children)
        appendDestinations(child, depth + 1, tree, out);
}

// A tab is a control character in Unicode, not a space separator, so it has to be named. The
// category test adds spaces such as the no-break space.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

namespace PageOperationFlow {

QSet<QString> namesInFolder(const QString &path)
{
    // The System flag makes Qt list broken symbolic links too, whose names are just as taken as
    // those of other entries.
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot);
    return QSet<QString>(entries.begin(), entries.end());
}

bool fileExists(const QString &relativePath, const QString &root)
{
    const QFileInfo info(RelativePaths::joined(root, relativePath));
    // For a link, exists() asks about its target, so a link to a missing file would count as
    // absent without the second test.
    return info.exists() || info.isSymLink();
}

// Finds the page's file from its ID, then decides whether the operation acts on that file or on a
// whole folder. The lister is passed in so that callers who don't need the names on disk can skip
// the listing.
std::optional<PageOperationSubject> subject(const QString &pageID, const DocumentationTree &tree,
                                            const FolderLister &lister)
{
    if (isUntitled(pageID))
        return std::nullopt;
    const DocumentationTree::FileTable table = tree.fileTable();
    std::optional<QString> file;
    // The table leads from file to page ID, so the way back is a search through it. The first file
    // with this ID is taken.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value() == pageID) {
            file = it.key();
            break;
        }
    }
    if (!file)
        return std::nullopt;

    PageOperationSubject result;
    result.id = pageID;
    result.isHome = isHomeID(pageID, tree);
    const std::optional<TreeNode> node = tree.node(pageID);
    result.page.file = *file;
    QString base = *file;
    // A section page is handled as its folder. With ID "guide" and file "guide/README.md", the
    // folder and the name are "guide" and the parent is the root; a plain "guide/setup.md" has the
    // parent "guide" and the name "setup.md".
    if (node && node->hasSectionPage()) {
        result.page.folder = pageID;
        base = pageID;
    }
    result.parent = RelativePaths::parentPath(base);
    result.name = RelativePaths::lastComponent(base);
    if (result.isHome) {
        // Home takes its title from the file's first line. A failed read counts as empty bytes,
        // which give no title, so the documentation's name is used then too.
        const FileResult<QByteArray> bytes = FileSystem::readAll(RelativePaths::joined(rootPath(tree), *file));
        const QByteArray *read = std::get_if<QByteArray>(&bytes);
        result.title = pageTitleFromFirstLine(read ? *read : QByteArray()).value_or(tree.displayName());
    } else {
        result.title = node ? node->title : *file;
    }
    result.namesInFolder = lister(RelativePaths::joined(rootPath(tree), result.parent));
    return result;
}

std::optional<QString> pageUnavailableReason(const std::optional<QString> &pageID, const DocumentationTree &tree,
                                             const QString &sectionText)
{
    if (!pageID)
        return QCoreApplication::translate("Tarvel::PageOperationFlow", "Open a page first");
    // This comes before the tree lookup, so that an untitled page gets its own advice and not the
    // text meant for sections.
    if (isUntitled(*pageID))
        return QCoreApplication::translate("Tarvel::PageOperationFlow", "Type a title first; the page gets its file then");
    const std::optional<TreeNode> node = tree.node(*pageID);
    // An ID that the tree doesn't know gets the section text as well.
    if (!node || !node->fileURL)
        return sectionText;
    return std::nullopt;
}

std::optional<QString> moveUnavailableReason(const std::optional<QString> &pageID, const DocumentationTree &tree)
{
    if (auto reason = pageUnavailableReason(pageID, tree, QCoreApplication::translate("Tarvel::PageOperationFlow", "Only pages can be moved; this section has no page")))
        return reason;
    // The ID has a value here, because the check above gives a reason for a missing one.
    if (isHomeID(*pageID, tree))
        return QCoreApplication::translate("Tarvel::PageOperationFlow", "Home stays at the top of the documentation");
    return std::nullopt;
}

std::optional<QString> duplicateUnavailableReason(const std::optional<QString> &pageID,
                                                  const DocumentationTree &tree)
{
    // Home is tested first to get wording about duplicating; the shared check below would answer
    // with the one about moving.
    if (pageID && isHomeID(*pageID, tree))
        return QCoreApplication::translate("Tarvel::PageOperationFlow", "Home can't be duplicated");
    return moveUnavailableReason(pageID, tree);
}

std::optional<QString> trashUnavailableReason(const std::optional<QString> &pageID, const DocumentationTree &tree)
{
    if (pageID && isHomeID(*pageID, tree))
        return QCoreApplication::translate("Tarvel::PageOperationFlow", "Home can't be moved to the Trash");
    return moveUnavailableReason(pageID, tree);
}

std::optional<QString> sectionPageToggleUnavailableReason(const std::optional<QString> &pageID,
                                                          const DocumentationTree &tree)
{
    if (!pageID)
        return QCoreApplication::translate("Tarvel::PageOperationFlow", "Open a page first");
    if (isUntitled(*pageID))
        return QCoreApplication::translate("Tarvel::PageOperationFlow", "Type a title first; the page gets its file then");
    if (isHomeID(*pageID, tree))
        return QCoreApplication::translate("Tarvel::PageOperationFlow", "Home stays the documentation's page");
    const std::optional<TreeNode> node = tree.node(*pageID);
    // Just a plain page is refused here. A section passes with or without a page of its own, and
    // so does an ID that the tree lacks.
    if (node && node->kind == TreeNode::Kind::page)
        return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” has no child pages; it is a page already").arg(node->title);
    return std::nullopt;
}

// Compares the heading and the file name after both went through the same stem rules, so
// differences that those rules level out don't count. Whatever leaves one side without a stem to
// compare, such as a missing heading, answers false.
bool titleDiffersFromFileName(const QString &pageID, const QByteArray &bytes, const DocumentationTree &tree)
{
    if (isHomeID(pageID, tree) || isUntitled(pageID))
        return false;
    const std::optional<TreeNode> node = tree.node(pageID);
    if (!node || !node->fileURL)
        return false;
    const std::optional<QString> title = PageTitle::fromData(bytes.left(65536));
    if (!title)
        return false;
    const std::optional<QString> titleStem = PageNames::fileStem(*title);
    if (!titleStem)
        return false;
    QString component = RelativePaths::lastComponent(pageID);
    // A section page is named by its folder, where a dot is part of the name, so "v1.2" stays
    // whole. For a plain page the last extension goes, and "v1.2.md" becomes "v1.2". A name whose
    // only dot comes first is kept as it is.
    if (!node->hasSectionPage()) {
        const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            component = component.left(dot);
    }
    const QString nameStem = PageNames::fileStem(component).value_or(component.toLower());
    return *titleStem != nameStem;
}

QList<MoveDestination> moveDestinations(const DocumentationTree &tree)
{
    QList<MoveDestination> result;
    // The top level comes first with an empty ID and depth 0, so its direct sections start at
    // depth 1.
    result.append({QString(), tree.displayName(), 0, false, lastEntryTitle(tree.children(), QString(), tree)});
    for (const TreeNode &child : tree.children())
        appendDestinations(child, 1, tree, result);
    return result;
}

bool canHaveChildPages(const QString &pageID, const DocumentationTree &tree)
{
    if (isHomeID(pageID, tree))
        return false;
    const std::optional<TreeNode> node = tree.node(pageID);
    // True for a plain page with a file. Sections give false, with or without a page of their own.
    return node && node->kind == TreeNode::Kind::page && node->fileURL.has_value();
}

PagePlanner::FolderOrder folderOrder(const QString &folder, const DocumentationTree &tree)
{
    PagePlanner::FolderOrder order;
    order.folder = folder;
    // Entries are bare names, so "guide/setup.md" is listed as "setup.md". movedIndex relies on
    // this when it looks up a subject's name.
    for (const TreeNode &child : childrenOf(folder, tree))
        order.entries.append(RelativePaths::lastComponent(child.id));
    const FileResult<QByteArray> bytes = FileSystem::readAll(RelativePaths::joined(rootPath(tree), RelativePaths::joined(folder, PageOrder::fileName)));
    if (const QByteArray *read = std::get_if<QByteArray>(&bytes))
        order.pages = *read;
    return order;
}

std::optional<qsizetype> movedIndex(const QString &pageID, int offset, const DocumentationTree &tree)
{
    const std::optional<PageOperationSubject> found = subject(pageID, tree, [](const QString &) { return QSet<QString>(); });
    if (!found || found->isHome)
        return std::nullopt;
    const QStringList entries = folderOrder(found->parent, tree).entries;
    const qsizetype index = entries.indexOf(found->name);
    if (index < 0)
        return std::nullopt;
    // The index counts pages and sections alike. With three entries, moving the last one (index 2)
    // by 1 gives 3, which is past the end, so there is no result.
    const qsizetype moved = index + offset;
    if (moved < 0 || moved >= entries.size())
        return std::nullopt;
    return moved;
}

// The parent is read from the ID itself: "guide/setup.md" has the parent "guide", and an ID with
// one component has none. Call it with the tree from before the removal, since the page's
// neighbours are found by its own place among them.
std::optional<QString> pageAfterRemoval(const QString &pageID, const DocumentationTree &tree)
{
    const QStringList components = pageID.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::optional<QString> parent;
    if (components.size() > 1)
        parent = components.mid(0, components.size() - 1).join(QLatin1Char('/'));
    QList<TreeNode> siblings = tree.children();
    if (parent) {
        if (const std::optional<TreeNode> node = tree.node(*parent))
            siblings = node->children;
    }
    for (qsizetype i = 0; i < siblings.size(); ++i) {
        if (siblings.at(i).id != pageID)
            continue;
        if (i + 1 < siblings.size())
            return siblings.at(i + 1).id;
        if (i > 0)
            return siblings.at(i - 1).id;
        // The page has no siblings, so its section is next. At the top level this is empty and no
        // page is left to show.
        return parent;
    }
    return parent;
}

std::optional<QString> newPageSection(const std::optional<QString> &pageID, const DocumentationTree &tree)
{
    if (!pageID || isHomeID(*pageID, tree))
        return std::nullopt;
    const std::optional<TreeNode> node = tree.node(*pageID);
    if (!node)
        return std::nullopt;
    // A section without a page takes the new page into itself. For a page or a section page, the
    // new one becomes a sibling in the folder around it, and at the top level there is no section
    // to name.
    if (node->kind == TreeNode::Kind::section && !node->hasSectionPage())
        return node->id;
    const QString parent = RelativePaths::parentPath(*pageID);
    return parent.isEmpty() ? std::nullopt : std::optional(parent);
}

QString folderTitle(const QString &folder, const DocumentationTree &tree)
{
    if (folder.isEmpty())
        return tree.displayName();
    const std::optional<TreeNode> node = tree.node(folder);
    return node ? node->title : folder;
}

std::optional<QString> pageTitleFromFirstLine(const QByteArray &bytes)
{
    // A leading byte order mark stays a character, so such a line gives no title.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    // The cut at 4096 bytes can split a character. The decoder keeps such an incomplete tail back,
    // so it doesn't end up in the text as a replacement character.
    const QString text = decode(bytes.left(4096));
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const QString line = UnicodeText::trimmedBy(lineEnd < 0 ? text : text.left(lineEnd), isHorizontalSpace);
    // Deeper headings are refused, while a space after the "#" is not required.
    if (!line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("##")))
        return std::nullopt;
    // Closing marks and the carriage return of a Windows line ending go too, so "# Setup ##" gives
    // "Setup". A line of just "#" leaves nothing and gives no title.
    const QString title = UnicodeText::trimmedBy(line.mid(1), [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('#') || c == QLatin1Char('\r');
    });
    return title.isEmpty() ? std::nullopt : std::optional(title);
}

// Empty bytes count as blank.
bool isBlankPageText(const QByteArray &bytes)
{
    for (const char byte : bytes) {
        if (byte != '\t' && byte != '\n' && byte != '\r' && byte != ' ' && byte != '#')
            return false;
    }
    return true;
}

bool hasContentBeyondTitle(const QByteArray &bytes)
{
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // The first line is dropped just when it gives a title. A lone "#" gives none, so it stays and
    // counts as content.
    if (!lines.isEmpty() && pageTitleFromFirstLine(lines.first().toUtf8()))
        lines.removeFirst();
    for (const QString &line : std::as_const(lines)) {
        for (const QChar c : line) {
            if (!c.isSpace())
                return true;
        }
    }
    return false;
}

namespace {

// Searches depth first and changes the list in place. It stops at the first match, so the node is
// added once; false means that no node has the parent's ID and nothing changed.
bool insertNode(const TreeNode &node, const QString &parentID, QList<TreeNode> &nodes)
{
    for (TreeNode &candidate : nodes) {
        if (candidate.id == parentID) {
            candidate.children.append(node);
            return true;
        }
        if (insertNode(node, parentID, candidate.children))
            return true;
    }
    return false;
}

} // namespace

DocumentationTree insertPendingPages(const DocumentationTree &tree, const QList<PendingPage> &pages)
{
    QList<TreeNode> children = tree.children();
    bool changed = false;
    for (const PendingPage &page : pages) {
        if (tree.node(page.id))
            continue;
        TreeNode node;
        node.id = page.id;
        node.kind = TreeNode::Kind::page;
        node.title = page.title;
        node.fileURL = page.fileURL;
        // Cuts the root and the slash after it from the path: with the root "/docs",
        // "/docs/guide/new.md" becomes "guide/new.md" and its folder "guide". This needs a file
        // below the root.
        const QString folder = RelativePaths::parentPath(page.fileURL.toLocalFile().mid(rootPath(tree).size() + 1));
        if (folder.isEmpty() || !insertNode(node, folder, children))
            children.append(node);
        changed = true;
    }
    if (!changed)
        return tree;
    DocumentationTree result = tree;
    result.setChildren(children);
    return result;
}

} // namespace PageOperationFlow

// GoogleTest finds this function by its name and namespace and uses it to print a subject in
// failed assertions. The names in the folder are left out, so two subjects can print alike and
// still differ.
void PrintTo(const PageOperationSubject &subject, std::ostream *out)
{
    *out << "{id " << subject.id.toStdString() << ", file " << subject.page.file.toStdString() << ", folder "
         << subject.page.folder.value_or(QStringLiteral("-")).toStdString() << ", title "
         << subject.title.toStdString() << ", name " << subject.name.toStdString() << ", parent \""
         << subject.parent.toStdString() << "\", home " << subject.isHome << "}";
}

} // namespace Tarvel
