/*
 * Keeps the widened tables in memory as sets of keys per folder and mirrors them to an optional
 * state file. The constructor fills the map through fromJson, and setPageWidth changes it and
 * passes it through jsonData back to the file. Lookups and changes both go through folderKey and
 * tableKey, so different spellings of one folder path meet in the same entry. Without a file the
 * store works in memory alone.
 */
#include "Tarvel/State/TableWidths.h"

#include "Platform/FileSystem.h"
#include "Tarvel/State/AppStateLocation.h"
#include "Tarvel/State/JsonRead_p.h"
#include "Tarvel/State/JsonWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>

namespace Tarvel {

namespace {
QString tableKey(const QString &pageID, const QString &table)
{
    return pageID + u'#' + table;
}
} // namespace

TableWidths::TableWidths(std::optional<QString> file)
    : m_file(std::move(file))
{
    if (!m_file)
        return;
    const std::optional<QByteArray> bytes = readStateFile(*m_file);
    if (!bytes)
        return;
    if (auto tables = fromJson(*bytes))
        m_tablesByFolder = std::move(*tables);
}

bool TableWidths::isPageWidth(const QString &table, const QString &pageID, const QString &folderPath) const
{
    // constFind keeps a mere question from adding an empty set for the folder, which operator[]
    // would do.
    const auto it = m_tablesByFolder.constFind(folderKey(folderPath));
    return it != m_tablesByFolder.constEnd() && it->contains(tableKey(pageID, table));
}

void TableWidths::setPageWidth(const QString &table, const QString &pageID, bool widened, const QString &folderPath)
{
    const QString key = folderKey(folderPath);
    if (widened) {
        // operator[] creates the folder's set when this is its first widened table.
        m_tablesByFolder[key].insert(tableKey(pageID, table));
    } else if (auto it = m_tablesByFolder.find(key); it != m_tablesByFolder.end()) {
        it->remove(tableKey(pageID, table));
        if (it->isEmpty())
            m_tablesByFolder.erase(it);
    }
    save();
}

void TableWidths::save() const
{
    if (m_file)
        writeStateFile(*m_file, jsonData(m_tablesByFolder));
}

QString TableWidths::folderKey(const QString &folderPath)
{
    return QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath());
}

QByteArray TableWidths::jsonData(const TablesByFolder &tables)
{
    QJsonObject object;
    for (auto it = tables.begin(); it != tables.end(); ++it) {
        QList<QByteArray> keys;
        for (const QString &key : it.value())
            keys.append(key.toUtf8());
        // QSet iterates in no fixed order, so the keys are sorted; doing so as UTF-8 bytes gives
        // code point order.
        std::sort(keys.begin(), keys.end());
        QJsonArray array;
        for (const QByteArray &key : keys)
            array.append(QString::fromUtf8(key));
        object.insert(it.key(), array);
    }
    return JsonWriter::write(object, JsonWriter::Layout::compact).value_or(QByteArray());
}

std::optional<TableWidths::TablesByFolder> TableWidths::fromJson(const QByteArray &bytes)
{
    const auto json = JsonRead::parse(bytes);
    if (!json || !json->isObject())
        return std::nullopt;
    const QJsonObject root = json->toObject();
    TablesByFolder tables;
    for (auto it = root.begin(); it != root.end(); ++it) {
        // One value that is not a list of texts rejects the whole file, so no half-read store is
        // kept; repeated keys merge in the set.
        const auto list = JsonRead::stringList(it.value());
        if (!list)
            return std::nullopt;
        tables.insert(it.key(), QSet<QString>(list->begin(), list->end()));
    }
    return tables;
}

} // namespace Tarvel
