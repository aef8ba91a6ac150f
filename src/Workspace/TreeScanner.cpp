/*
 * Turns a documentation folder on disk into a tree of sections and pages, in three passes that
 * must run in order. collectPages lists the folders and gathers the Markdown files, readTitles
 * fetches their titles in parallel batches, and buildFolder assembles the nodes from the bottom
 * up. The passes share two tables keyed by path relative to the root: the listings and the title
 * outcomes. An unreadable subfolder or page becomes a node with an unreadable status, while an
 * unreadable root fails the scan. Each pass checks the cancel token, and a cancelled run gives no
 * partial tree.
 */
#include "Workspace/TreeScanner.h"

#include "MarkdownCore/PageTitle.h"
#include "Platform/ParallelFor.h"
#include "Platform/Utf8.h"
#include "Workspace/PageOrder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tarvel {

namespace {

// The sizes are in bytes, the batch in pages. readTitle starts with firstReadSize bytes and goes
// on when they do not settle the title; a smaller titleBatchSize would let readTitles notice a
// cancel sooner.
constexpr qsizetype firstReadSize = 8192;
constexpr qint64 maximumOrderFileSize = 1 << 20;
constexpr std::size_t titleBatchSize = 256;

// One folder entry, classified once while listing: the flags come with the listing
// (d_type), so only symbolic links and unknown types cost a stat.
struct Entry
{
    // A link to a file counts as file and can be a page. linkToFolder is kept apart so that both
    // passes can leave it out.
    enum class Type { file, folder, linkToFolder };

    QByteArray rawName;
    QString name;          // decoded; invalid bytes written as "\xHH"
    bool validName = true; // the raw name is valid UTF-8
    Type type = Type::file;

    bool isHidden() const { return rawName.startsWith('.'); }
};

using Listing = std::variant<std::vector<Entry>, FileError>;

// One unit of work for readTitles. relativePath is the key of the outcome in the title table and
// later the node's id.
struct PageFile
{
    QUrl url;
    QString relativePath;
};

// Keeps the valid UTF-8 sequences and writes each other byte as hex, so the bytes 61 FF 62 become
// a\xFFb. The result is for display and ids; it cannot be used to open the file.
QString escapedName(const QByteArray &raw)
{
    QString name;
    const auto *bytes = reinterpret_cast<const unsigned char *>(raw.constData());
    qsizetype i = 0;
    while (i < raw.size()) {
        const int length = Utf8::sequenceLength(bytes[i]);
        // Cut at the end of the name, so a sequence that breaks off there fails the size test
        // below instead of reading past the end.
        const QByteArrayView sequence(raw.constData() + i, std::min<qsizetype>(length, raw.size() - i));
        if (sequence.size() == length && Utf8::isValid(sequence)) {
            name += QString::fromUtf8(sequence);
            i += length;
        } else {
            name += QLatin1String("\\x")
                + QString::number(bytes[i], 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return name;
}

bool isMarkdownName(const QByteArray &raw)
{
    // Setting bit 0x20 folds ASCII case, so "a.MD" passes: its dot is at 1, and 4 - 1 is 3. A file
    // named just ".md" has its dot at 0 and is no page.
    const qsizetype dot = raw.lastIndexOf('.');
    return dot > 0 && raw.size() - dot == 3 && (raw.at(dot + 1) | 0x20) == 'm'
        && (raw.at(dot + 2) | 0x20) == 'd';
}

QString withoutLastExtension(const QString &name)
{
    // A leading dot is not an extension: "a.b.md" gives "a.b", while ".md" stays whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

QString childPath(const QString &folder, const QString &name)
{
    // The root's relative path is empty, which keeps a leading "/" out of the ids.
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}

Entry::Type classify(int folderFd, const char *name, unsigned char type)
{
    struct stat info;
    // Some file systems do not report a type. The stat here must not follow links, or a link to a
    // folder would pass for a real folder; a link found this way goes on to the check for links
    // below.
    if (type == DT_UNKNOWN) {
        if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return Entry::Type::file; // flags unreadable: a file
        if (S_ISDIR(info.st_mode))
            return Entry::Type::folder;
        if (!S_ISLNK(info.st_mode))
            return Entry::Type::file;
        type = DT_LNK;
    }
    if (type == DT_DIR)
        return Entry::Type::folder;
    if (type == DT_LNK) {
        // A link to a folder is never followed (no loops); a link whose target cannot
        // be read, or is no folder, is a file by its own flags.
        if (::fstatat(folderFd, name, &info, 0) == 0 && S_ISDIR(info.st_mode))
            return Entry::Type::linkToFolder;
    }
    return Entry::Type::file;
}

// Returns the folder's entries, or the error when it cannot be opened or read to the end. Hidden
// entries are listed even when classifyHidden is false, since buildFolder looks for ".pages" among
// them; they then keep the default type file and cost no stat.
Listing listFolder(const QByteArray &path, bool classifyHidden)
{
    DIR *folder = ::opendir(path.constData());
    if (!folder)
        return FileError::fromErrno(errno);
    const int folderFd = ::dirfd(folder);
    std::vector<Entry> entries;
    for (;;) {
        // readdir returns null both at the end and on an error, and leaves errno alone at the end,
        // so clearing it first is what tells the two apart.
        errno = 0;
        const dirent *item = ::readdir(folder);
        if (!item) {
            if (errno != 0) {
                // Saved first because closedir may change errno.
                const int code = errno;
                ::closedir(folder);
                return FileError::fromErrno(code);
            }
            break;
        }
        // A deep copy, as the next readdir may overwrite the dirent.
        const QByteArray raw(item->d_name);
        if (raw == "." || raw == "..")
            continue;
        Entry entry;
        entry.rawName = raw;
        entry.validName = Utf8::isValid(raw);
        entry.name = entry.validName ? QString::fromUtf8(raw) : escapedName(raw);
        if (!entry.isHidden() || classifyHidden)
            entry.type = classify(folderFd, item->d_name, item->d_type);
        entries.push_back(std::move(entry));
    }
    ::closedir(folder);
    // Listing order is the file system's; a fixed order makes every choice that
    // depends on it (two section page candidates differing in case) repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.rawName < b.rawName; });
    return entries;
}

// Repeats short reads until count bytes are in, and returns how many arrived, which is fewer at
// the end of the file. A read interrupted by a signal is tried again.
std::variant<qsizetype, FileError> readUpTo(int fd, char *buffer, qsizetype count)
{
    qsizetype got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, buffer + got, size_t(count - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                break; // a FIFO with nothing in it
            return FileError::fromErrno(errno);
        }
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

QString invalidNameMessage()
{
    return QCoreApplication::translate("Workspace", "The file name is not valid UTF-8.");
}

// One run of TreeScanner::scan with its three tables.
class Scan
{
public:
    // The arguments are kept by reference, so they must outlive the run; scan keeps its Scan in a
    // local variable for that reason.
    Scan(const TreeScanner::Options &options, const TreeScanner::TitleProvider &titleProvider,
         const TreeScanner::Progress &progress, const CancelToken &cancel, const QString &rootPath)
        : m_options(options)
        , m_titleProvider(titleProvider)
        , m_progress(progress)
        , m_cancel(cancel)
        , m_rootPath(rootPath)
    {
        // Lower-cased for matching without regard to case. The order is kept, because buildFolder
        // takes it as the order of preference.
        for (const QString &name : options.sectionPageFiles)
            m_sectionPageNames.append(name.toLower());
    }

    bool collectPages(const QString &relativePath, bool isRoot);
    bool readTitles();
    std::optional<TreeScanner::FolderResult> buildFolder(const QString &relativePath, bool isRoot);

private:
    QString absolutePath(const QString &relativePath) const
    {
        if (relativePath.isEmpty())
            return m_rootPath;
        // With "/" as the root, adding another slash would give "//name".
        return m_rootPath == QLatin1String("/") ? m_rootPath + relativePath
                                                 : m_rootPath + QLatin1Char('/') + relativePath;
    }
    bool isSkippedFolder(const Entry &entry, bool isRoot) const
    {
        // The attachments folder is left out directly below the root; a deeper folder of the same
        // name is scanned. Both passes ask this, so they agree on which folders have a listing.
        return isRoot && entry.name == m_options.attachmentsFolderName;
    }
    TreeScanner::PageInfo pageInfo(const QString &relativePath, const QString &name) const;
    QList<TreeNode> orderedNodes(const QList<std::pair<QString, TreeNode>> &nodes,
                                 const QStringList &orderList) const;

    const TreeScanner::Options &m_options;
    const TreeScanner::TitleProvider &m_titleProvider;
    const TreeScanner::Progress &m_progress;
    const CancelToken &m_cancel;
    const QString m_rootPath;
    QStringList m_sectionPageNames; // lower-cased

    // Filled by collectPages, failed listings included, and only read by buildFolder.
    QHash<QString, Listing> m_listings;
    std::vector<PageFile> m_pages;
    QHash<QString, TreeScanner::TitleOutcome> m_titles;
};

// Walks the folders depth first, storing each listing and queueing the pages. False means
// cancelled and nothing else: a folder that cannot be read is stored with its error for
// buildFolder, and the walk goes on.
bool Scan::collectPages(const QString &relativePath, bool isRoot)
{
    if (m_cancel.isCancelled())
        return false;
    Listing listing = listFolder(QFile::encodeName(absolutePath(relativePath)), m_options.showHidden);
    // The loop below runs over the local listing, not the stored one, because the recursive calls
    // insert into the hash and may move its contents.
    m_listings.insert(relativePath, listing);
    const auto *entries = std::get_if<std::vector<Entry>>(&listing);
    if (!entries)
        return true;
    for (const Entry &entry : *entries) {
        if (entry.isHidden() && !m_options.showHidden)
            continue;
        if (!entry.validName)
            continue; // shown as unreadable, never opened
        const QString path = childPath(relativePath, entry.name);
        if (entry.type == Entry::Type::folder) {
            if (!isSkippedFolder(entry, isRoot) && !collectPages(path, false))
                return false;
        } else if (entry.type == Entry::Type::file && isMarkdownName(entry.rawName)) {
            m_pages.push_back({QUrl::fromLocalFile(absolutePath(path)), path});
        }
    }
    return true;
}

// Asks the title provider for each page, one batch at a time, and stores the outcomes. With 600
// pages the batches hold 256, 256 and 88. The provider may be called from several threads at once,
// so it has to cope with that.
bool Scan::readTitles()
{
    int recorded = 0;
    std::vector<TreeScanner::TitleOutcome> outcomes;
    for (std::size_t start = 0; start < m_pages.size(); start += titleBatchSize) {
        if (m_cancel.isCancelled())
            return false;
        const std::size_t count = std::min(titleBatchSize, m_pages.size() - start);
        // Gives each task a slot of its own and clears what the last batch left, including values
        // moved out of the vector.
        outcomes.assign(count, std::optional<QString>());
        parallelFor(count, [&](std::size_t i) {
            const PageFile &page = m_pages[start + i];
            outcomes[i] = m_titleProvider(page.url, page.relativePath);
        });
        for (std::size_t i = 0; i < count; ++i) {
            // The table is filled after the parallel part, since QHash does not allow concurrent
            // writes. Progress is therefore reported from this thread too, as a running count of
            // pages done.
            m_titles.insert(m_pages[start + i].relativePath, std::move(outcomes[i]));
            if (m_progress)
                m_progress(++recorded);
        }
    }
    return true;
}

TreeScanner::PageInfo Scan::pageInfo(const QString &relativePath, const QString &name) const
{
    TreeScanner::PageInfo info;
    info.id = relativePath;
    info.url = QUrl::fromLocalFile(absolutePath(relativePath));
    // Joins the page with its outcome from readTitles. An error makes the status unreadable and
    // leaves headingTitle empty, so the title falls back to the file name, as it does for a page
    // without a heading.
    const auto outcome = m_titles.constFind(relativePath);
    if (outcome != m_titles.cend()) {
        if (const auto *title = std::get_if<std::optional<QString>>(&*outcome))
            info.headingTitle = *title;
        else
            info.status = TreeNode::Status::unreadableBecause(
                TreeScanner::unreadableReason(std::get<FileError>(*outcome)));
    }
    info.title = info.headingTitle.value_or(withoutLastExtension(name));
    return info;
}

QList<TreeNode> Scan::orderedNodes(const QList<std::pair<QString, TreeNode>> &nodes,
                                   const QStringList &orderList) const
{
    // Each pair carries the entry name beside the node because the sort takes two keys: the name
    // on disk and the title shown.
    const QList<std::pair<QString, TreeNode>> ordered = PageOrder::sorted(
        nodes, orderList, [](const auto &entry) { return entry.first; },
        [](const auto &entry) { return entry.second.title; });
    QList<TreeNode> children;
    children.reserve(ordered.size());
    for (const auto &entry : ordered)
        children.append(entry.second);
    return children;
}

TreeNode pageNode(const TreeScanner::PageInfo &info)
{
    return TreeNode{info.id, TreeNode::Kind::page, info.title, info.url, {}, info.status};
}

// Builds the content of one folder, subfolders first, from the stored listings and titles. No
// value means cancelled, and each caller passes that up at once; a folder that could not be listed
// comes back as a result with its error set and nothing else filled in.
std::optional<TreeScanner::FolderResult> Scan::buildFolder(const QString &relativePath, bool isRoot)
{
    if (m_cancel.isCancelled())
        return std::nullopt;
    TreeScanner::FolderResult result;
    const auto found = m_listings.constFind(relativePath);
    if (found != m_listings.cend()) {
        if (const auto *error = std::get_if<FileError>(&*found)) {
            result.error = *error;
            return result;
        }
    }
    static const std::vector<Entry> noEntries;
    // A reference into the table is enough here, as this pass does not change m_listings and the
    // recursion cannot move it.
    const std::vector<Entry> &entries =
        found != m_listings.cend() ? std::get<std::vector<Entry>>(*found) : noEntries;

    QStringList orderList;
    struct Candidate
    {
        QString key; // lower-cased name
        QString name;
        TreeScanner::PageInfo info;
    };
    // Possible section pages wait here, because the choice depends on the preference order and can
    // be made only when all entries have been seen.
    QList<Candidate> candidates;
    QList<std::pair<QString, TreeNode>> nodes;                    // entry name, node

    for (const Entry &entry : entries) {
        if (m_cancel.isCancelled())
            return std::nullopt;
        const QString path = childPath(relativePath, entry.name);
        // Has to come before the hidden check, which would skip the file when hidden entries are
        // not shown.
        if (entry.rawName == ".pages") {
            // Read whatever showHidden says; unreadable or not UTF-8 orders as none.
            // A FIFO, a device or a huge file orders as none, without being waited on.
            const RegularFileRead read = FileSystem::readRegularFile(absolutePath(path), maximumOrderFileSize);
            orderList = read.isOk() && Utf8::isValid(read.bytes) ? PageOrder::parse(QString::fromUtf8(read.bytes))
                                                                 : QStringList();
        }
        if (entry.isHidden() && !m_options.showHidden)
            continue;
        if (entry.type == Entry::Type::linkToFolder)
            continue;

        // A name that is not valid UTF-8 is shown but gets no URL, and such a folder is not
        // entered. Other files with such a name count as visible files without getting a node.
        if (!entry.validName) {
            const TreeNode::Status status = TreeNode::Status::unreadableBecause(
                TreeNode::UnreadableReason::failed(invalidNameMessage()));
            if (entry.type == Entry::Type::folder) {
                nodes.append({entry.name, TreeNode{path, TreeNode::Kind::section,
                                                   TreeScanner::titleFromName(entry.name),
                                                   std::nullopt, {}, status}});
                continue;
            }
            if (!entry.isHidden())
                result.containsVisibleFiles = true;
            if (isMarkdownName(entry.rawName)) {
                result.containsMarkdown = true;
                nodes.append({entry.name, TreeNode{path, TreeNode::Kind::page,
                                                   withoutLastExtension(entry.name), std::nullopt,
                                                   {}, status}});
            }
            continue;
        }

        if (entry.type == Entry::Type::file) {
            if (!entry.isHidden())
                result.containsVisibleFiles = true;
            if (!isMarkdownName(entry.rawName))
                continue;
            result.containsMarkdown = true;
            TreeScanner::PageInfo info = pageInfo(path, entry.name);
            // Given Index.md and index.md, both have the key "index.md". "I" sorts before "i" in
            // bytes, so Index.md becomes the candidate and index.md an ordinary page.
            const QString lowered = entry.name.toLower();
            const bool isCandidateName = m_sectionPageNames.contains(lowered);
            const bool taken = std::any_of(candidates.cbegin(), candidates.cend(),
                                           [&](const Candidate &c) { return c.key == lowered; });
            // Two candidates that differ only in case: the first in byte order stays the
            // candidate, the other is shown as an ordinary page rather than lost.
            if (isCandidateName && !taken)
                candidates.append({lowered, entry.name, info});
            else
                nodes.append({entry.name, pageNode(info)});
            continue;
        }

        if (isSkippedFolder(entry, isRoot))
            continue;
        std::optional<TreeScanner::FolderResult> sub = buildFolder(path, false);
        if (!sub)
            return std::nullopt;
        // Files inside a hidden folder do not count as visible for its parent, but Markdown found
        // there does count below.
        if (!entry.isHidden() && sub->containsVisibleFiles)
            result.containsVisibleFiles = true;
        if (sub->containsMarkdown)
            result.containsMarkdown = true;
        // A folder holding just a.png has visible files and no Markdown, so it is dropped. An
        // empty folder has neither and stays as an empty section; so does an unreadable one, which
        // lets its error be shown.
        if (!sub->containsMarkdown && sub->containsVisibleFiles)
            continue; // only attachments below: not a section
        TreeNode section;
        section.id = path;
        section.kind = TreeNode::Kind::section;
        // Uses headingTitle and not the page's title, which would fall back to the file name and
        // call the section "index" or "README". Without a heading the folder's own name is used.
        section.title = sub->sectionPage && sub->sectionPage->headingTitle
            ? *sub->sectionPage->headingTitle
            : TreeScanner::titleFromName(entry.name);
        if (sub->sectionPage)
            section.fileURL = sub->sectionPage->url;
        section.children = sub->children;
        // An error and a section page do not occur together, as buildFolder returns before looking
        // at entries when the listing failed.
        if (sub->error)
            section.status = TreeNode::Status::unreadableBecause(TreeScanner::unreadableReason(*sub->error));
        else if (sub->sectionPage)
            section.status = sub->sectionPage->status;
        nodes.append({entry.name, section});
    }

    // The outer loop runs over the names in order of preference, so the earliest configured name
    // wins, whatever the order on disk. With index.md listed before README.md and both present,
    // index.md is chosen.
    for (const QString &name : std::as_const(m_sectionPageNames)) {
        const auto chosen = std::find_if(candidates.cbegin(), candidates.cend(),
                                         [&](const Candidate &c) { return c.key == name; });
        if (chosen != candidates.cend()) {
            result.sectionPage = chosen->info;
            break;
        }
    }
    // Candidates that were not chosen return as ordinary pages. The chosen one is left out of the
    // children, since the section node or the home page stands for it.
    for (const Candidate &candidate : std::as_const(candidates)) {
        if (!result.sectionPage || candidate.info.id != result.sectionPage->id)
            nodes.append({candidate.name, pageNode(candidate.info)});
    }
    result.children = orderedNodes(nodes, orderList);
    return result;
}

QString rootFolderPath(const QUrl &rootURL)
{
    // cleanPath removes a trailing slash, which would otherwise leave QFileInfo::fileName empty
    // when scan derives the display name.
    const QString path = QDir::cleanPath(rootURL.toLocalFile());
    return path.isEmpty() ? QStringLiteral("/") : path;
}

} // namespace

TreeScanner::TreeScanner() = default;

TreeScanner::Options TreeScanner::Options::fromSettings(const Settings &settings)
{
    Options options;
    options.showHidden = settings.showHiddenFiles;
    // Any other setting keeps the default sectionPageFiles of Options. The order of this list is
    // the preference that buildFolder applies.
    if (settings.sectionPageOrder == SectionPageOrder::indexFirst)
        options.sectionPageFiles = {QStringLiteral("index.md"), QStringLiteral("README.md")};
    return options;
}

// Runs the three passes and packs the result. Cancelling in any of them gives Cancelled; an error
// from the root folder is returned in place of a tree.
TreeScanner::ScanResult TreeScanner::scan(const QUrl &rootURL, const TitleProvider &titleProvider,
                                          const Progress &progress, const CancelToken &cancel) const
{
    const QString rootPath = rootFolderPath(rootURL);
    Scan run(m_options, titleProvider, progress, cancel, rootPath);
    if (!run.collectPages(QString(), true) || !run.readTitles())
        return Cancelled{};
    std::optional<FolderResult> root = run.buildFolder(QString(), true);
    if (!root)
        return Cancelled{};
    if (root->error)
        return *root->error;

    // The root's section page becomes a separate home node with a fixed title, and its heading
    // serves as the name of the whole documentation. Without a heading, the root folder's name is
    // used.
    std::optional<TreeNode> home;
    if (root->sectionPage) {
        home = TreeNode{root->sectionPage->id, TreeNode::Kind::page,
                        QCoreApplication::translate("Workspace", "Home"), root->sectionPage->url,
                        {}, root->sectionPage->status};
    }
    const QString displayName = root->sectionPage && root->sectionPage->headingTitle
        ? *root->sectionPage->headingTitle
        : titleFromName(QFileInfo(rootPath).fileName());
    return DocumentationTree(rootURL, displayName, home, root->children);
}

TreeScanner::ScanResult TreeScanner::scan(const QUrl &rootURL, const CancelToken &cancel) const
{
    const int limit = m_options.titleReadLimit;
    // The empty progress function is skipped by readTitles. The limit is captured by value, so the
    // provider does not reach back into the options.
    return scan(
        rootURL, [limit](const QUrl &url, const QString &) { return readTitle(url, limit); }, {},
        cancel);
}

// Looks for the title within the first limit bytes of the file. The result is the title, no title
// when none is found, or the error that kept the file from being read.
TreeScanner::TitleOutcome TreeScanner::readTitle(const QUrl &fileURL, int limit)
{
    // O_NONBLOCK: a FIFO named like a page must not hang the scan.
    const int fd = ::open(QFile::encodeName(fileURL.toLocalFile()).constData(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return FileError::fromErrno(errno);
    // Closes the descriptor on each of the return paths below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Only a regular file is a page: a link to a device would read endlessly.
    struct stat info;
    // Asks about the open descriptor and not the path, so the answer is about the very file that
    // is read next.
    if (::fstat(fd, &info) != 0)
        return FileError::fromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return FileError::fromErrno(EINVAL);

    // A negative limit counts as 0; nothing is read then, and the title is sought in empty data.
    const qsizetype total = std::max(0, limit);
    QByteArray bytes(std::min(total, firstReadSize), Qt::Uninitialized);
    const auto first = readUpTo(fd, bytes.data(), bytes.size());
    if (const auto *error = std::get_if<FileError>(&first))
        return *error;
    bytes.truncate(std::get<qsizetype>(first));

    // The first chunk is all there is when the limit does not reach beyond it or the file ended
    // early. Otherwise exactly 8192 bytes are in, and more may follow.
    if (total <= firstReadSize || bytes.size() < firstReadSize)
        return PageTitle::fromData(bytes);

    // The chunk may end in the middle of a heading or a character, so the early try uses the text
    // before its last line feed; otherwise half a heading could pass for the title.
    const qsizetype lastLineFeed = bytes.lastIndexOf('\n');
    if (lastLineFeed >= 0) {
        const QByteArrayView completeLines(bytes.constData(), lastLineFeed);
        // If front matter opens the file and its closing line is not in the chunk yet, an early
        // answer could be taken from inside that block, so the larger read decides.
        const bool unclosedFrontMatter = completeLines.startsWith("---")
            && !completeLines.sliced(3).contains(QByteArrayView("\n---"));
        if (!unclosedFrontMatter) {
            if (std::optional<QString> title = PageTitle::fromData(completeLines))
                return title;
        }
    }
    // The descriptor stands just behind the first chunk, so the rest is added after it. With a
    // limit of 65536, up to 57344 more bytes are read and the buffer is then cut to what arrived.
    bytes.resize(total);
    const auto rest = readUpTo(fd, bytes.data() + firstReadSize, total - firstReadSize);
    if (const auto *error = std::get_if<FileError>(&rest))
        return *error;
    bytes.truncate(firstReadSize + std::get<qsizetype>(rest));
    return PageTitle::fromData(bytes);
}

// Makes a title from a file or folder name: "getting-started__guide" becomes "Getting Started
// Guide". Runs of separators count as one, the rest of each word keeps its case, and a name made
// of separators alone gives an empty title.
QString TreeScanner::titleFromName(const QString &name)
{
    const QLocale locale;
    QStringList words;
    for (const QString &word : name.split(QRegularExpression(QStringLiteral("[-_ ]")), Qt::SkipEmptyParts)) {
        // A first character outside the basic plane takes two UTF-16 units, which must go to
        // toUpper together. Skipping empty parts is what makes at(0) valid.
        const qsizetype firstLength = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        words.append(locale.toUpper(word.left(firstLength)) + word.mid(firstLength));
    }
    return words.join(QLatin1Char(' '));
}

TreeNode::UnreadableReason TreeScanner::unreadableReason(const FileError &error)
{
    // Permission errors get a kind of their own and lose their message; other errors keep their
    // text for display.
    if (error.isPermissionDenied())
        return TreeNode::UnreadableReason::permissionDenied();
    return TreeNode::UnreadableReason::failed(error.message);
}

} // namespace Tarvel
