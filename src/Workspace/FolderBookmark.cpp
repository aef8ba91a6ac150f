/*
 * Packs a folder's resolved path and the identity of what lies there into bytes, and reads such
 * bytes back. make writes a 21-byte header and then the path; resolve checks the header, looks at
 * the path again and compares device and inode.
 */
#include "Workspace/FolderBookmark.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace Tarvel::FolderBookmark {

namespace {
// Layout: magic, device (8 bytes LE), inode (8 bytes LE), UTF-8 path.
constexpr char magic[] = "TVBM1";
constexpr qsizetype magicSize = sizeof magic - 1;
constexpr qsizetype headerSize = magicSize + 16;
} // namespace

FileResult<QByteArray> make(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(QFile::encodeName(path).constData(), resolved))
        return FileError::fromErrno(errno);
    struct stat info;
    if (::stat(resolved, &info) != 0)
        return FileError::fromErrno(errno);
    QByteArray bytes(magic, magicSize);
    // The 16 new bytes stay unset until the two writes below fill them.
    bytes.resize(headerSize);
    qToLittleEndian<quint64>(quint64(info.st_dev), bytes.data() + magicSize);
    qToLittleEndian<quint64>(quint64(info.st_ino), bytes.data() + magicSize + 8);
    bytes.append(resolved);
    return bytes;
}

std::optional<Resolved> resolve(const QByteArray &bookmark)
{
    // Exactly 21 bytes would mean an empty path.
    if (bookmark.size() <= headerSize || !bookmark.startsWith(QByteArrayView(magic, magicSize)))
        return std::nullopt;
    const auto device = qFromLittleEndian<quint64>(bookmark.constData() + magicSize);
    const auto inode = qFromLittleEndian<quint64>(bookmark.constData() + magicSize + 8);
    const QByteArray path = bookmark.mid(headerSize);
    // stat stops at the first NUL and would check a shorter path than the one returned.
    if (path.contains('\0'))
        return std::nullopt;
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return std::nullopt;
    return Resolved{QFile::decodeName(path),
                    quint64(info.st_dev) != device || quint64(info.st_ino) != inode};
}

} // namespace Tarvel::FolderBookmark
