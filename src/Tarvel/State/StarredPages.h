#pragma once

#include <QMap>
#include <QObject>
#include <QStringList>

#include "Workspace/TreeNode.h"

#include <optional>

namespace Tarvel {

// The starred pages of each documentation folder, in starring order, kept in
// "starred.json". Main thread only; every change is saved at once.
class DocumentationTree;

class StarredPages : public QObject
{
    Q_OBJECT

public:
    using PagesByFolder = QMap<QString, QStringList>;

    // Loads the file; a missing, unreadable or malformed file gives an empty store
    // and stays untouched until the next change. Without a file nothing is read or
    // written.
    explicit StarredPages(std::optional<QString> file, QObject *parent = nullptr);

    const PagesByFolder &pagesByFolder() const { return m_pagesByFolder; }
    // Notifies only when the map differs; does not save.
    void setPagesByFolder(const PagesByFolder &pages);

    QStringList pages(const QString &folderPath) const;
    // Appends without checking for a duplicate.
    void star(const QString &folderPath, const QString &pageID);
    // Removes every occurrence; drops the folder's entry when its list empties.
    void unstar(const QString &folderPath, const QString &pageID);
    void save() const;

    // The starred pages of the tree's folder that are in the tree, in starring order;
    // ids that name no node are skipped and stay stored.
    QList<TreeNode> nodes(const DocumentationTree &tree) const;

    // The folder's absolute path with "." and ".." resolved, symbolic links resolved
    // and no trailing "/" (except for "/" itself).
    static QString folderKey(const QString &folderPath);

    // The file's bytes: pretty-printed {"folders": …, "version": 1}.
    static QByteArray jsonData(const PagesByFolder &pages);
    // Nothing for anything but an object with an integer "version" (any value) and
    // "folders" mapping texts to arrays of texts.
    static std::optional<PagesByFolder> fromJson(const QByteArray &bytes);

Q_SIGNALS:
    void pagesByFolderChanged();

private:
    std::optional<QString> m_file;
    PagesByFolder m_pagesByFolder;
};

} // namespace Tarvel
