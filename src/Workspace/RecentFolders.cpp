/*
 * Keeps the list of recently opened folders and its JSON file. record puts an entry at the front,
 * and resolve turns a stored bookmark back into a URL; when the result is stale, refreshBookmark
 * can renew the entry. Newly recorded and refreshed paths go through resolvedPath, so two
 * spellings of one folder, or a link to it, share an entry. encoded writes the form that load and
 * decodeEntry accept, so key names, id form and date form must change on both sides together. The
 * other methods work in memory; nothing reaches the disk until save is called.
 */
#include "Workspace/RecentFolders.h"

#include "Workspace/FolderBookmark.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

namespace Tarvel {

namespace {

// Asks the user database first and falls back to Qt's answer, which follows the HOME variable,
// when there is no usable entry. The lookup runs once, on the first call.
QString homeFolder()
{
    static const QString home = [] {
        if (const passwd *user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir)
            return QFile::decodeName(user->pw_dir);
        return QDir::homePath();
    }();
    return home;
}

QString resolvedPath(const QUrl &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder.toLocalFile()).absoluteFilePath());
    // canonicalFilePath gives an empty string for a folder that does not exist; the cleaned
    // absolute path stands in for it then.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '/': out += QLatin1String("\\/"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString isoDate(const QDateTime &date)
{
    // Milliseconds are dropped, so an entry read back can differ from the one in memory by less
    // than a second.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseIsoDate(const QString &text)
{
    // Internet date and time, whole seconds: 2025-03-01T09:30:00Z or with an offset.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    // The pattern checks the shape alone: a month 13 gets this far and is turned down by isValid.
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

std::optional<RecentFolder> decodeEntry(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue bookmark = object.value(QLatin1String("bookmark"));
    const QJsonValue path = object.value(QLatin1String("path"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue lastOpened = object.value(QLatin1String("lastOpened"));
    if (!id.isString() || !bookmark.isString() || !path.isString() || !name.isString()
        || !lastOpened.isString())
        return std::nullopt;

    const QString idText = id.toString();
    const QUuid uuid = QUuid::fromString(idText);
    // fromString also reads other spellings, such as one in braces, so the length pins the text to
    // the 36-character form. It returns the null UUID both for unreadable text and for a real
    // all-zero id; the comparison tells the two apart.
    if (idText.size() != 36 || (uuid.isNull() && idText != QUuid().toString(QUuid::WithoutBraces)))
        return std::nullopt;
    // toLatin1 replaces characters outside Latin-1 with '?', which is not Base64, so such text is
    // refused here too.
    const auto bytes = QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    const std::optional<QDateTime> date = parseIsoDate(lastOpened.toString());
    if (!date)
        return std::nullopt;
    return RecentFolder{uuid, *bytes, path.toString(), name.toString(), *date};
}

} // namespace

QString RecentFolder::displayPath() const
{
    return abbreviatedPath(path, homeFolder());
}

QString RecentFolder::abbreviatedPath(const QString &path, const QString &homePath)
{
    if (path == homePath)
        return QStringLiteral("~");
    // The added slash keeps siblings out: with the home folder /home/u, /home/u/docs becomes
    // ~/docs while /home/user2 stays as it is.
    if (path.startsWith(homePath + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(homePath.size());
    return path;
}

FileResult<RecentFolder> RecentFolders::record(const QUrl &folder, const QString &name,
                                               const QDateTime &date)
{
    const QString path = resolvedPath(folder);
    // Must stay ahead of the erase below: an error return after it would lose the folder's
    // existing entry.
    FileResult<QByteArray> bookmark = FolderBookmark::make(folder.toLocalFile());
    if (const auto *error = std::get_if<FileError>(&bookmark))
        return *error;

    RecentFolder entry;
    const auto existing = std::find_if(entries.begin(), entries.end(),
                                       [&](const RecentFolder &e) { return e.path == path; });
    if (existing != entries.end()) {
        // Copied first, because erase invalidates the iterator. The entry keeps its id, so an id
        // held elsewhere still finds the folder.
        entry = *existing;
        entries.erase(existing);
    } else {
        entry.id = QUuid::createUuid();
        entry.path = path;
    }
    entry.bookmark = std::get<QByteArray>(bookmark);
    entry.name = name;
    entry.lastOpened = date;
    entries.prepend(entry);
    // A full list of 10 grows to 11 here and loses its last entry. The loop also trims a list that
    // was already over the limit, which is possible because entries is public.
    while (entries.size() > limit)
        entries.removeLast();
    return entry;
}

std::optional<RecentFolder> RecentFolders::entry(const QUuid &id) const
{
    for (const RecentFolder &e : entries) {
        if (e.id == id)
            return e;
    }
    return std::nullopt;
}

RecentFolders::Resolution RecentFolders::resolve(const QUuid &id) const
{
    const std::optional<RecentFolder> found = entry(id);
    if (!found)
        return Resolution::missing();
    // The URL comes from the bookmark, not from the stored path. An unknown id and a bookmark that
    // does not resolve look the same to the caller.
    const std::optional<FolderBookmark::Resolved> resolved = FolderBookmark::resolve(found->bookmark);
    if (!resolved)
        return Resolution::missing();
    return Resolution::available(QUrl::fromLocalFile(resolved->path), resolved->isStale);
}

// Renews bookmark and path in place; id, name, date and position stay. An unknown id or a failed
// bookmark changes nothing, and the caller is not told.
void RecentFolders::refreshBookmark(const QUuid &id, const QUrl &folder)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const RecentFolder &e) { return e.id == id; });
    if (found == entries.end())
        return;
    FileResult<QByteArray> bookmark = FolderBookmark::make(folder.toLocalFile());
    if (std::holds_alternative<FileError>(bookmark))
        return;
    found->bookmark = std::get<QByteArray>(bookmark);
    found->path = resolvedPath(folder);
}

void RecentFolders::remove(const QUuid &id)
{
    entries.removeIf([&](const RecentFolder &e) { return e.id == id; });
}

// An empty set clears the whole list.
void RecentFolders::keepOnly(const QSet<QUuid> &ids)
{
    entries.removeIf([&](const RecentFolder &e) { return !ids.contains(e.id); });
}

RecentFolders RecentFolders::load(const QString &filePath)
{
    // Never blocks on a FIFO and never takes in a huge file: either reads as no list.
    const RegularFileRead read = FileSystem::readRegularFile(filePath, maxFileBytes);
    if (!read.isOk())
        return {};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject archive = document.object();
    const QJsonValue version = archive.value(QLatin1String("version"));
    const QJsonValue entries = archive.value(QLatin1String("entries"));
    // JSON numbers are read as doubles, so the round trip through qint64 tests for a whole number:
    // 1 passes, while 1.5 becomes 1 and is refused. The version is not compared with a particular
    // number.
    if (!version.isDouble() || version.toDouble() != double(qint64(version.toDouble()))
        || !entries.isArray())
        return {};

    RecentFolders folders;
    for (const QJsonValue &value : entries.toArray()) {
        // Counts decoded entries, so damaged ones do not use up the 10 places. File order is taken
        // as the order of recency; lastOpened is not used to sort.
        if (folders.entries.size() == limit)
            break;
        if (std::optional<RecentFolder> entry = decodeEntry(value))
            folders.entries.append(*entry);
    }
    return folders;
}

QByteArray RecentFolders::encoded(const RecentFolders &folders)
{
    // Nothing sorts the keys, so they have to be written in alphabetical order here. QJsonDocument
    // would neither put a space before the colon nor escape "/".
    QString text = QStringLiteral("{\n  \"entries\" : [");
    for (qsizetype i = 0; i < folders.entries.size(); ++i) {
        const RecentFolder &e = folders.entries.at(i);
        text += i == 0 ? QStringLiteral("\n") : QStringLiteral(",\n");
        text += QLatin1String("    {\n");
        text += QLatin1String("      \"bookmark\" : ")
            + jsonString(QString::fromLatin1(e.bookmark.toBase64())) + QLatin1String(",\n");
        text += QLatin1String("      \"id\" : ")
            + jsonString(e.id.toString(QUuid::WithoutBraces).toUpper()) + QLatin1String(",\n");
        text += QLatin1String("      \"lastOpened\" : ") + jsonString(isoDate(e.lastOpened))
            + QLatin1String(",\n");
        text += QLatin1String("      \"name\" : ") + jsonString(e.name) + QLatin1String(",\n");
        text += QLatin1String("      \"path\" : ") + jsonString(e.path) + QLatin1String("\n");
        text += QLatin1String("    }");
    }
    // An empty list still gets a blank line between its brackets, and the text ends without a line
    // feed.
    text += folders.entries.isEmpty() ? QStringLiteral("\n\n  ],\n") : QStringLiteral("\n  ],\n");
    text += QLatin1String("  \"version\" : 1\n}");
    return text.toUtf8();
}

std::optional<FileError> RecentFolders::save(const QString &filePath, const RecentFolders &folders)
{
    // The parent folder has to exist before the file can be written into it; if it cannot be made,
    // no write is tried.
    if (auto error = FileSystem::makeFolders(QFileInfo(filePath).absolutePath()))
        return error;
    return FileSystem::writeAtomically(filePath, encoded(folders));
}

} // namespace Tarvel
