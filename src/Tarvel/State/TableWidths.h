#pragma once

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace Tarvel {

// The tables widened to the page area, per documentation folder, kept in
// "table-widths.json". Main thread only; every change is saved at once.
class TableWidths
{
public:
    // folder key → table keys (page id + "#" + the table's identity text)
    using TablesByFolder = QMap<QString, QSet<QString>>;

    // Loads the file; a missing, unreadable or malformed file gives an empty store
    // and stays untouched until the next change.
    explicit TableWidths(std::optional<QString> file);

    const TablesByFolder &tablesByFolder() const { return m_tablesByFolder; }

    bool isPageWidth(const QString &table, const QString &pageID, const QString &folderPath) const;
    // Drops the folder's entry when its set empties; then saves.
    void setPageWidth(const QString &table, const QString &pageID, bool widened, const QString &folderPath);
    void save() const;

    // The absolute path with "." and ".." resolved and no trailing "/"; symbolic
    // links are kept as they are.
    static QString folderKey(const QString &folderPath);

    // Compact JSON object of folder key → array of table keys (sorted, so equal
    // stores give equal bytes).
    static QByteArray jsonData(const TablesByFolder &tables);
    static std::optional<TablesByFolder> fromJson(const QByteArray &bytes);

private:
    std::optional<QString> m_file;
    TablesByFolder m_tablesByFolder;
};

} // namespace Tarvel
