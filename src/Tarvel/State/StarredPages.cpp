/*
 * Keeps a list of starred pages for each documentation folder in memory and mirrors it to a JSON
 * file when one is given. The constructor loads the map; star and unstar change it, emit the
 * signal and then save, so directly connected listeners run before the file is written. Lookups
 * and changes by folder path go through folderKey, so that different spellings of one path meet in
 * one entry. nodes turns the stored page IDs into nodes of a given tree.
 */
#include "Tarvel/State/StarredPages.h"

#include "Workspace/DocumentationTree.h"

#include "Platform/FileSystem.h"
#include "Tarvel/State/AppStateLocation.h"
#include "Tarvel/State/JsonRead_p.h"
#include "Tarvel/State/JsonWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace Tarvel {

namespace {
const QString foldersKey = QStringLiteral("folders");
const QString versionKey = QStringLiteral("version");

// Resolves the symbolic links of the longest existing leading part of an absolute,
// clean path and keeps the rest as it is.
QString resolvingSymbolicLinks(const QString &path)
{
    QString existing = path;
    QString rest;
    // Each round moves the last name from existing to rest until a part resolves. With /a/link
    // pointing to /b and x missing, /a/link/x/y leaves y in rest, then x/y, and gives /b/x/y.
    while (true) {
        const QString canonical = QFileInfo(existing).canonicalFilePath();
        if (!canonical.isEmpty())
            return rest.isEmpty() ? canonical : QDir(canonical).filePath(rest);
        const QString parent = QFileInfo(existing).path();
        // The root is its own parent, which ends the loop.
        if (parent == existing)
            return path;
        const QString name = QFileInfo(existing).fileName();
        rest = rest.isEmpty() ? name : name + u'/' + rest;
        existing = parent;
    }
}
} // namespace

StarredPages::StarredPages(std::optional<QString> file, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
{
    if (!m_file)
        return;
    const std::optional<QByteArray> bytes = readStateFile(*m_file);
    if (!bytes)
        return;
    if (auto pages = fromJson(*bytes))
        m_pagesByFolder = std::move(*pages);
}

void StarredPages::setPagesByFolder(const PagesByFolder &pages)
{
    // Replaces the map in memory only and does not save; its keys are taken as given, without
    // folderKey.
    if (pages == m_pagesByFolder)
        return;
    m_pagesByFolder = pages;
    Q_EMIT pagesByFolderChanged();
}

QStringList StarredPages::pages(const QString &folderPath) const
{
    return m_pagesByFolder.value(folderKey(folderPath));
}

void StarredPages::star(const QString &folderPath, const QString &pageID)
{
    m_pagesByFolder[folderKey(folderPath)].append(pageID);
    Q_EMIT pagesByFolderChanged();
    save();
}

void StarredPages::unstar(const QString &folderPath, const QString &pageID)
{
    const QString key = folderKey(folderPath);
    auto it = m_pagesByFolder.find(key);
    if (it != m_pagesByFolder.end()) {
        it->removeAll(pageID);
        // A folder without pages loses its entry, so unstarring the last page leaves no empty list
        // in the file.
        if (it->isEmpty())
            m_pagesByFolder.erase(it);
    }
    Q_EMIT pagesByFolderChanged();
    save();
}

void StarredPages::save() const
{
    if (m_file)
        writeStateFile(*m_file, jsonData(m_pagesByFolder));
}

QString StarredPages::folderKey(const QString &folderPath)
{
    const QString clean = QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
    QString key = resolvingSymbolicLinks(clean);
    // The length test keeps the root folder's key as "/" instead of cutting it to nothing.
    if (key.size() > 1 && key.endsWith(u'/'))
        key.chop(1);
    return key;
}

QByteArray StarredPages::jsonData(const PagesByFolder &pages)
{
    QJsonObject folders;
    for (auto it = pages.begin(); it != pages.end(); ++it)
        folders.insert(it.key(), QJsonArray::fromStringList(it.value()));
    // Only texts and an integer: encoding cannot fail.
    return JsonWriter::write(QJsonObject{{foldersKey, folders}, {versionKey, 1}}, JsonWriter::Layout::pretty)
        .value_or(QByteArray());
}

std::optional<StarredPages::PagesByFolder> StarredPages::fromJson(const QByteArray &bytes)
{
    const auto json = JsonRead::parse(bytes);
    if (!json || !json->isObject())
        return std::nullopt;
    const QJsonObject root = json->toObject();
    // The version has to be an integer, but its value is not compared.
    if (!JsonRead::integer(root.value(versionKey)) || !root.value(foldersKey).isObject())
        return std::nullopt;
    const QJsonObject folders = root.value(foldersKey).toObject();
    PagesByFolder pages;
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        auto list = JsonRead::stringList(it.value());
        // One malformed list discards the whole map, not just its folder.
        if (!list)
            return std::nullopt;
        pages.insert(it.key(), *list);
    }
    return pages;
}

QList<TreeNode> StarredPages::nodes(const DocumentationTree &tree) const
{
    QList<TreeNode> result;
    const std::optional<TreeNode> &home = tree.home();
    // IDs the tree does not know are passed over but stay stored; the result keeps the order of
    // the stored list.
    for (const QString &id : pages(tree.rootURL().toLocalFile())) {
        if (home && home->id == id)
            result.append(*home);
        else if (std::optional<TreeNode> node = tree.node(id))
            result.append(*node);
    }
    return result;
}

} // namespace Tarvel
