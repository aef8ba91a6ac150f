#pragma once

#include "Tarvel/Documents/PageWriting.h"

namespace Tarvel {

// The page writer. A write, in this order: refuses a locked file (immutable flag or
// owner write permission off); unless forced, reports a missing file and, given an
// expected hash, a conflict when the SHA-256 of the file on disk differs from it;
// refuses a file this process may not write; then replaces the file atomically
// (see FileSystem::writeAtomically). Nothing is written unless the result is saved.
// Stateless: concurrent calls for different pages are independent.
class CoordinatedPageWriter final : public PageWriting
{
public:
    QFuture<FileResult<QByteArray>> readPageBytes(const QUrl &url) override;
    QFuture<WriteResult> writePage(const QByteArray &bytes, const QUrl &url,
                                   const std::optional<QByteArray> &expectedHash, bool force) override;

    // The same steps, run on the calling thread.
    // The largest page file read; a bigger one fails with EFBIG, and anything that is
    // not a regular file (a FIFO, a device) with EINVAL, without being waited on.
    static constexpr qint64 maximumPageSize = qint64(64) << 20;
    static FileResult<QByteArray> readPageBytesNow(const QString &path);
    static WriteResult writePageNow(const QByteArray &bytes, const QString &path,
                                    const std::optional<QByteArray> &expectedHash, bool force);

    // The failure the user is told for a file error: permission for EPERM and EACCES,
    // diskFull for ENOSPC and EDQUOT, locked for EROFS, otherwise other with the
    // error's own description.
    static SaveFailure failureFor(const FileError &error);

    // The base hash of a page: SHA-256 of its bytes, 32 bytes.
    static QByteArray hash(const QByteArray &bytes);
};

} // namespace Tarvel
