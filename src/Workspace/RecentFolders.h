#pragma once

#include "Platform/FileSystem.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace Tarvel {

// One remembered documentation folder.
struct RecentFolder
{
    QUuid id;            // fixed when the entry is created
    QByteArray bookmark; // opaque FolderBookmark bytes
    QString path;        // absolute, standardised, symbolic links resolved
    QString name;        // display name as the caller gave it
    QDateTime lastOpened;

    // `path` with the user's home folder written as "~".
    QString displayPath() const;
    static QString abbreviatedPath(const QString &path, const QString &homePath);

    friend bool operator==(const RecentFolder &, const RecentFolder &) = default;
};

// The recently opened folders, most recent first, at most `limit`; one entry per path.
// A plain value; the owner saves it after every change.
struct RecentFolders
{
    static constexpr int limit = 10;
    // A bigger file reads as no list.
    static constexpr qint64 maxFileBytes = 1 << 20;

    struct Resolution
    {
        enum class Kind { available, missing };
        Kind kind = Kind::missing;
        QUrl url;           // only when available
        bool isStale = false; // the bookmark should be made anew

        static Resolution missing() { return {}; }
        static Resolution available(const QUrl &url, bool isStale) { return {Kind::available, url, isStale}; }
        friend bool operator==(const Resolution &, const Resolution &) = default;
    };

    QList<RecentFolder> entries;

    // Moves the folder's entry (matched by resolved path) to the front, or adds one;
    // fails with the bookmark's error and leaves the list unchanged.
    FileResult<RecentFolder> record(const QUrl &folder, const QString &name, const QDateTime &date);
    std::optional<RecentFolder> entry(const QUuid &id) const;
    Resolution resolve(const QUuid &id) const;
    void refreshBookmark(const QUuid &id, const QUrl &folder);
    void remove(const QUuid &id);
    void keepOnly(const QSet<QUuid> &ids);

    // Empty when the file is missing, not JSON, or lacks an integer "version" or an
    // "entries" array. Entries that do not decode are left out one by one, so a
    // single damaged entry does not cost the others.
    static RecentFolders load(const QString &filePath);
    // Creates the parent folder and replaces the file atomically.
    static std::optional<FileError> save(const QString &filePath, const RecentFolders &folders);
    // The file's exact bytes: version 1, sorted keys, pretty-printed, "/" escaped.
    static QByteArray encoded(const RecentFolders &folders);

    friend bool operator==(const RecentFolders &, const RecentFolders &) = default;
};

} // namespace Tarvel
