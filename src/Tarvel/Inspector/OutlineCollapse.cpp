/*
 * Keeps collapsed outline headings in a map from folder to page to slugs, and mirrors that map to
 * a JSON state file when one is given. The file is read once, at construction; lookups are then
 * answered from memory, while a change updates the map, notifies listeners and writes the whole
 * map out. Lookups and changes both pass the folder path through folderKey, so they meet on the
 * same key. Working out a click is separate: toggled only computes a set, which takes effect once
 * it is given to setCollapsed.
 */
#include "Tarvel/Inspector/OutlineCollapse.h"

#include "Tarvel/State/AppStateLocation.h"
#include "Tarvel/State/JsonRead_p.h"
#include "Tarvel/State/JsonWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace Tarvel {

OutlineCollapse::OutlineCollapse(std::optional<QString> file, QObject *parent)
    : QObject(parent)
    , m_file(std::move(file))
{
    if (!m_file)
        return;
    if (const std::optional<QByteArray> bytes = readStateFile(*m_file)) {
        // Parsing is all or nothing, so one malformed entry leaves the map empty, not half filled,
        // and the next setCollapsed replaces the file's content.
        if (std::optional<PagesByFolder> pages = fromJson(*bytes))
            m_pagesByFolder = std::move(*pages);
    }
}

QSet<QString> OutlineCollapse::collapsed(const QString &folderPath, const QString &page) const
{
    const auto folder = m_pagesByFolder.constFind(folderKey(folderPath));
    if (folder == m_pagesByFolder.constEnd())
        return {};
    return folder->value(page);
}

void OutlineCollapse::setCollapsed(const QSet<QString> &slugs, const QString &folderPath, const QString &page)
{
    const QString key = folderKey(folderPath);
    QMap<QString, QSet<QString>> pages = m_pagesByFolder.value(key);
    if (slugs.isEmpty())
        pages.remove(page);
    else
        pages.insert(page, slugs);
    if (pages.isEmpty())
        m_pagesByFolder.remove(key);
    else
        m_pagesByFolder.insert(key, pages);
    // The map is already updated here, so directly connected slots read the new state. The write
    // below reads the map after they have run.
    Q_EMIT pagesByFolderChanged();
    if (m_file)
        writeStateFile(*m_file, jsonData(m_pagesByFolder));
}

QSet<QString> OutlineCollapse::toggled(qsizetype index, bool allAtLevel, const PageOutline &outline,
                                       QSet<QString> collapsed)
{
    const QList<PageOutline::Entry> &entries = outline.entries;
    if (index < 0 || index >= entries.size())
        return collapsed;
    // Read before the loop changes the set, so all targets go the same way. With A collapsed and B
    // expanded on one level, both with sub-headings, a click on A expands both and a click on B
    // collapses both.
    const bool wasCollapsed = collapsed.contains(entries[index].slug);
    QList<qsizetype> targets;
    if (allAtLevel) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (entries[i].level == entries[index].level && outline.hasChildren(i))
                targets.append(i);
        }
    } else {
        targets.append(index);
    }
    for (qsizetype target : targets) {
        if (wasCollapsed)
            collapsed.remove(entries[target].slug);
        else
            collapsed.insert(entries[target].slug);
    }
    return collapsed;
}

QString OutlineCollapse::folderKey(const QString &folderPath)
{
    // Symbolic links are not resolved, so a folder reached by two different paths has two separate
    // entries.
    return QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
}

QByteArray OutlineCollapse::jsonData(const PagesByFolder &pages)
{
    QJsonObject root;
    for (auto folder = pages.begin(); folder != pages.end(); ++folder) {
        QJsonObject pageObject;
        for (auto page = folder->begin(); page != folder->end(); ++page) {
            QList<QByteArray> slugs;
            for (const QString &slug : page.value())
                slugs.append(slug.toUtf8());
            // QSet iterates in no fixed order, so the slugs are sorted here, by their UTF-8 bytes.
            std::sort(slugs.begin(), slugs.end());
            QJsonArray array;
            for (const QByteArray &slug : slugs)
                array.append(QString::fromUtf8(slug));
            pageObject.insert(page.key(), array);
        }
        root.insert(folder.key(), pageObject);
    }
    return JsonWriter::write(root, JsonWriter::Layout::compact).value_or(QByteArrayLiteral("{}"));
}

std::optional<OutlineCollapse::PagesByFolder> OutlineCollapse::fromJson(const QByteArray &bytes)
{
    const std::optional<QJsonValue> json = JsonRead::parse(bytes);
    if (!json || !json->isObject())
        return std::nullopt;
    const QJsonObject root = json->toObject();
    PagesByFolder pages;
    for (auto folder = root.begin(); folder != root.end(); ++folder) {
        if (!folder.value().isObject())
            return std::nullopt;
        const QJsonObject pageObject = folder.value().toObject();
        QMap<QString, QSet<QString>> folderPages;
        for (auto page = pageObject.begin(); page != pageObject.end(); ++page) {
            const std::optional<QStringList> slugs = JsonRead::stringList(page.value());
            if (!slugs)
                return std::nullopt;
            if (!slugs->isEmpty())
                folderPages.insert(page.key(), QSet<QString>(slugs->begin(), slugs->end()));
        }
        if (!folderPages.isEmpty())
            pages.insert(folder.key(), folderPages);
    }
    return pages;
}

} // namespace Tarvel
