#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tarvel {

// The state folder of this computer: the user's application data folder followed by
// "Tarvel". It does not exist before the first write; every writer creates it.
struct AppStateLocation
{
    QString directory;

    static inline const QString sessionFileName = QStringLiteral("session.json");
    static inline const QString recentFoldersFileName = QStringLiteral("recent-folders.json");
    static inline const QString starredFileName = QStringLiteral("starred.json");
    static inline const QString tableWidthsFileName = QStringLiteral("table-widths.json");
    static inline const QString outlineCollapseFileName = QStringLiteral("outline-collapse.json");

    QString filePath(const QString &fileName) const;

    // ~/.local/share/Tarvel (the generic data location, so the folder bears the
    // product's name whatever the application and organisation names are).
    static AppStateLocation standard();

    friend bool operator==(const AppStateLocation &, const AppStateLocation &) = default;
};

enum class StateWriteResult { written, notEncodable, folderNotCreated, notWritten };

// Creates the file's folder with its missing parents, then replaces the file
// atomically. A folder that cannot be created is not fatal by itself: the write is
// still tried (it may exist after all) and reports its own failure.
StateWriteResult writeStateFile(const QString &path, const QByteArray &bytes);

// The largest state file read; a bigger one reads as absent.
inline constexpr qint64 maxStateFileBytes = 16 << 20;

// The bytes of a state file, or nothing when it is missing, unreadable, not a
// regular file (a FIFO there never blocks the read) or larger than maxStateFileBytes.
std::optional<QByteArray> readStateFile(const QString &path);

} // namespace Tarvel
