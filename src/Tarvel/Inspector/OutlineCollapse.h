#pragma once

#include "MarkdownCore/PageOutline.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace Tarvel {

// The outline headings the user has collapsed, per documentation folder and page,
// kept in "outline-collapse.json". One store for the whole program; every window
// reads it and redraws when it changes. Headings are named by their slugs. No page
// maps to an empty set and no folder to an empty map. Main thread only.
class OutlineCollapse final : public QObject
{
    Q_OBJECT

public:
    // folder key → page id → collapsed slugs
    using PagesByFolder = QMap<QString, QMap<QString, QSet<QString>>>;

    // Loads the file at once; no file, or a missing, unreadable or malformed one,
    // gives an empty store. Without a file the store lives in memory only.
    explicit OutlineCollapse(std::optional<QString> file, QObject *parent = nullptr);

    const PagesByFolder &pagesByFolder() const { return m_pagesByFolder; }
    const std::optional<QString> &file() const { return m_file; }

    QSet<QString> collapsed(const QString &folderPath, const QString &page) const;
    // Replaces the page's set, notifies (even when nothing changed) and rewrites
    // the whole file; a failed write is not reported and is tried again next time.
    void setCollapsed(const QSet<QString> &slugs, const QString &folderPath, const QString &page);

    // The set after a disclosure click on entry `index`: that heading alone, or
    // with `allAtLevel` every heading of its level that has sub-headings. The
    // clicked heading's state decides whether they all collapse or all expand.
    static QSet<QString> toggled(qsizetype index, bool allAtLevel, const PageOutline &outline,
                                 QSet<QString> collapsed);

    // The folder's absolute path without ".", "..", empty segments or a trailing "/".
    static QString folderKey(const QString &folderPath);
    // Compact JSON: an object of folders, each an object of pages, each an array of
    // slugs (sorted, so equal stores give equal bytes).
    static QByteArray jsonData(const PagesByFolder &pages);
    // None for anything but that shape; duplicate slugs count once, empty entries go.
    static std::optional<PagesByFolder> fromJson(const QByteArray &bytes);

Q_SIGNALS:
    void pagesByFolderChanged();

private:
    std::optional<QString> m_file;
    PagesByFolder m_pagesByFolder;
};

} // namespace Tarvel
