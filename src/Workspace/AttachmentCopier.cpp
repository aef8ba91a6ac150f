/*
 * Fills a partial file beside the target, syncs it and renames it into place, so an unfinished
 * write does not appear under the target's name. The static functions ending in Now do the work on
 * the calling thread; the ones returning a QFuture queue it on the copier's executor, and trash
 * calls the function given at construction. Comparisons look at sizes before contents. Errors
 * travel as FileError and become a phrase for the user through failureReason. The image encoder is
 * shared by all copiers behind a mutex, and must be installed before bytes that are not PNG can be
 * converted.
 */
#include "Workspace/AttachmentCopier.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvel {

namespace {

// Held while the encoder is installed or copied out, not while it runs.
std::mutex encoderMutex;
// Built on the first call, so it is valid whatever order static initialisers run in. Hold
// encoderMutex while using the returned reference.
AttachmentCopier::PngEncoder &installedEncoder()
{
    static AttachmentCopier::PngEncoder encoder;
    return encoder;
}

// The lookup goes by context and source text, so callers mark the same literal with
// QT_TRANSLATE_NOOP under "Workspace". A phrase without a translation comes back in English.
QString text(const char *english)
{
    return QCoreApplication::translate("Workspace", english);
}

// Follows links. Any failure gives -1, not only a missing file.
qint64 sizeOf(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_size);
}

// Does not follow links, so a link whose destination is gone still counts: its name is taken.
bool exists(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// One write may accept only part of the data, so the loop advances by what was taken: if 4096 of
// 10000 bytes go out, 5904 remain.
std::optional<FileError> writeFully(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            // Interrupted before any byte was taken, so data and size still hold for another try.
            if (errno == EINTR)
                continue;
            return FileError::fromErrno(errno);
        }
        data += written;
        size -= written;
    }
    return std::nullopt;
}

// A fresh partial file beside the target, created exclusively so that nothing at
// its name (another copy's partial file, a planted link) is opened or written
// through: ".<name>.tarvel-partial", else ".<name>.<N>.tarvel-partial".
std::variant<std::pair<int, QString>, FileError> createPartial(const QString &targetPath)
{
    const QString first = AttachmentCopier::partialPath(targetPath);
    // For "plan.pdf" the stem ends in ".plan.pdf", and the second attempt tries
    // ".plan.pdf.1.tarvel-partial".
    const QString stem = first.chopped(int(qstrlen(".tarvel-partial")));
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString partial = attempt == 0 ? first : stem + u'.' + QString::number(attempt) + QLatin1String(".tarvel-partial");
        const int fd = ::open(QFile::encodeName(partial).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
            return std::pair{fd, partial};
        // Only a taken name is worth another attempt; an error such as a missing permission would
        // meet the next name too.
        if (errno != EEXIST)
            return FileError::fromErrno(errno);
    }
    return FileError::fromErrno(EEXIST);
}

// Both names lie in one folder, which keeps the rename within a file system. A plain rename swaps
// out an existing target in one step; without replaceExisting a taken name is an error.
std::optional<FileError> moveIntoPlace(const QString &partial, const QString &target, bool replaceExisting)
{
    if (!replaceExisting)
        return FileSystem::renameNoReplace(partial, target);
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0)
        return FileError::fromErrno(errno);
    return std::nullopt;
}

void removePartial(const QString &partial)
{
    // Empty means that no partial file was created yet, as when writeImageNow fails early.
    if (partial.isEmpty())
        return;
    ::unlink(QFile::encodeName(partial).constData());
}

// Checks the eight signature bytes only, so a truncated image still passes.
bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8));
}

} // namespace

// Takes effect for every copier. A conversion already under way keeps the encoder it copied; an
// empty function leaves only PNG bytes convertible.
void AttachmentCopier::setPngEncoder(PngEncoder encoder)
{
    std::lock_guard lock(encoderMutex);
    installedEncoder() = std::move(encoder);
}

// The clock is kept by reference and must outlive the copier. The executor is the last member and
// so is destroyed first, while the members its jobs reach through `this` still exist.
AttachmentCopier::AttachmentCopier(MoveToTrash moveToTrash, Clock &clock)
    : m_moveToTrash(std::move(moveToTrash))
    , m_clock(clock)
    , m_executor(QStringLiteral("AttachmentCopier"))
{
}

QString AttachmentCopier::partialPath(const QString &targetPath)
{
    const QFileInfo info(targetPath);
    return info.absolutePath() + QLatin1String("/.") + info.fileName() + QLatin1String(".tarvel-partial");
}

// Hashes in pieces of chunkSize, so a large file is never held in memory whole. None means the
// file could not be opened.
std::optional<QByteArray> AttachmentCopier::fileDigest(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(chunkSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break; // a failing read ends the digest with the bytes read so far
        // Only the first `got` bytes belong to this read; the rest of the buffer is left over from
        // earlier ones.
        hash.addData(QByteArrayView(chunk.constData(), got));
    }
    ::close(fd);
    return hash.result();
}

// Three kinds of error have a phrase of their own; the rest show the message the error carries.
QString AttachmentCopier::failureReason(const FileError &error)
{
    if (error.isDiskFull())
        return text(QT_TRANSLATE_NOOP("Workspace", "the disk is full"));
    if (error.isPermissionDenied())
        return text(QT_TRANSLATE_NOOP("Workspace", "Tarvel isn\u2019t allowed to write there"));
    if (error.isNotFound())
        return text(QT_TRANSLATE_NOOP("Workspace", "the original file can\u2019t be found"));
    return error.message;
}

// Goes from the cheapest test to the dearest: presence, size, then digests. A file that cannot be
// opened gives `different`, so `identical` needs two digests that match.
AttachmentCopier::Existing AttachmentCopier::compareFileNow(const QUrl &target, const QUrl &source)
{
    const QString targetPath = target.toLocalFile();
    const QString sourcePath = source.toLocalFile();
    if (!exists(targetPath))
        return Existing::none;
    if (sizeOf(sourcePath) != sizeOf(targetPath))
        return Existing::different; // decided without reading either file
    const std::optional<QByteArray> sourceDigest = fileDigest(sourcePath);
    // The target is not read at all when the source could not be opened.
    const std::optional<QByteArray> targetDigest = sourceDigest ? fileDigest(targetPath) : std::nullopt;
    if (!sourceDigest || !targetDigest)
        return Existing::different;
    return *sourceDigest == *targetDigest ? Existing::identical : Existing::different;
}

// The size test follows links, so a link whose destination is gone counts as `none` here, while
// compareFileNow counts it as present.
AttachmentCopier::Existing AttachmentCopier::compareDataNow(const QUrl &target, const QByteArray &bytes)
{
    const QString path = target.toLocalFile();
    const qint64 size = sizeOf(path);
    if (size < 0)
        return Existing::none;
    // A target of another size is different without reading it whole.
    if (size != bytes.size())
        return Existing::different;
    const FileResult<QByteArray> existing = FileSystem::readAll(path);
    if (const auto *content = std::get_if<QByteArray>(&existing))
        return *content == bytes ? Existing::identical : Existing::different;
    return Existing::none;
}

// Works in a fixed order: folders, source, partial file, copy, sync, close, move. Once the partial
// file exists, each early return goes through `fail`, which removes it.
AttachmentCopier::CopyResult AttachmentCopier::copyFileNow(const QUrl &source, const QUrl &target,
                                                           const Progress &progress, bool replaceExisting,
                                                           const CancelToken &cancel, const Clock &clock)
{
    const QString sourcePath = source.toLocalFile();
    const QString targetPath = target.toLocalFile();

    if (std::optional<FileError> error = FileSystem::makeFolders(QFileInfo(targetPath).absolutePath()))
        return Failure{failureReason(*error)};
    // An unreadable size becomes 0 here; opening the source then reports the problem. The total is
    // only a forecast, since the source can change during the copy.
    const qint64 total = std::max<qint64>(0, sizeOf(sourcePath));
    // Non-blocking, so that a named pipe cannot hold the copier; checked after opening.
    const int input = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (input < 0)
        return Failure{text(QT_TRANSLATE_NOOP("Workspace", "the original file can\u2019t be read"))};
    // Asks about the open descriptor rather than the path, so the file checked is the file copied
    // even if the name is given to another one meanwhile.
    struct stat sourceInfo;
    if (::fstat(input, &sourceInfo) != 0 || !S_ISREG(sourceInfo.st_mode)) {
        const bool folder = S_ISDIR(sourceInfo.st_mode);
        ::close(input);
        return Failure{folder ? text(QT_TRANSLATE_NOOP("Workspace", "folders can\u2019t be added"))
                              : text(QT_TRANSLATE_NOOP("Workspace", "only ordinary files can be added"))};
    }
    ::fcntl(input, F_SETFL, ::fcntl(input, F_GETFL) & ~O_NONBLOCK);
    auto created = createPartial(targetPath);
    if (const auto *error = std::get_if<FileError>(&created)) {
        ::close(input);
        return Failure{failureReason(*error)};
    }
    int output = std::get<0>(created).first;
    const QString partial = std::get<0>(created).second;

    // Releases both descriptors and the partial file, then turns the cause into a result. It
    // captures `output` by reference to see the -1 set after closing.
    const auto fail = [&](std::variant<FileError, Cancelled> why) -> CopyResult {
        ::close(input);
        if (output >= 0)
            ::close(output);
        removePartial(partial);
        if (std::holds_alternative<Cancelled>(why))
            return Cancelled{};
        return Failure{failureReason(std::get<FileError>(why))};
    };

    std::optional<qint64> lastReport;
    qint64 written = 0;
    QByteArray chunk;
    // The kernel copies each piece where it can (no round trip through this process);
    // file systems that refuse it get read and write.
    bool kernelCopy = true;
    for (;;) {
        if (cancel.isCancelled())
            return fail(Cancelled{});
        ssize_t got = -1;
        if (kernelCopy) {
            // With null offsets both files' own positions advance, so each pass continues where
            // the last one ended.
            got = ::copy_file_range(input, nullptr, output, nullptr, size_t(chunkSize), 0);
            // These codes can mean that the call does not work for this pair of files. Falling
            // back is allowed only while nothing is written: both positions are then still at the
            // start, so read and write miss nothing.
            if (got < 0 && written == 0
                && (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == EPERM)) {
                kernelCopy = false;
                continue;
            }
        } else {
            // The buffer is allocated only once the fallback is in use.
            if (chunk.isEmpty())
                chunk = QByteArray(chunkSize, Qt::Uninitialized);
            got = ::read(input, chunk.data(), size_t(chunk.size()));
            if (got > 0) {
                if (std::optional<FileError> error = writeFully(output, chunk.constData(), got))
                    return fail(*error);
            }
        }
        // Serves both ways of copying; errno still belongs to the call that set `got`, as nothing
        // is written after a failed read.
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return fail(FileError::fromErrno(errno));
        }
        if (got == 0)
            break;
        written += got;
        const qint64 now = clock.monotonicMilliseconds();
        // The first piece reports at once, later ones only after more than 100 ms, and the piece
        // reaching the total regardless. Three 1 MiB pieces copied within 20 ms report after the
        // first and the third.
        if (!lastReport || now - *lastReport > progressInterval || written == total) {
            lastReport = now;
            if (progress)
                progress(written, total);
        }
    }
    // Synced before the move, or a power loss could leave the final name on incomplete data. Each
    // errno is saved at once because the next call may overwrite it.
    const bool synced = ::fsync(output) == 0;
    const int syncError = errno;
    // Closing can still report a delayed write error, for example on a network file system.
    const bool closed = ::close(output) == 0;
    const int closeError = errno;
    // Keeps `fail` from closing the number again, which another thread may have been given by
    // then.
    output = -1;
    if (!synced)
        return fail(FileError::fromErrno(syncError));
    if (!closed)
        return fail(FileError::fromErrno(closeError));
    // The last point where cancelling counts; after the move the copy is done.
    if (cancel.isCancelled())
        return fail(Cancelled{});
    if (std::optional<FileError> error = moveIntoPlace(partial, targetPath, replaceExisting)) {
        CopyResult failed = fail(*error);
        // Lets the caller tell a name taken during the copy from other failures. A FileError
        // always makes `fail` return a Failure, so the get cannot throw.
        std::get<Failure>(failed).nameTaken = error->isAlreadyExists();
        return failed;
    }
    // The closing report comes once the file is in place. If the source grew from 100 to 120 bytes
    // it says 120 of 120; for an empty file, 0 of 0 is the only report.
    if (progress)
        progress(written, std::max(total, written));
    ::close(input);
    return Done{};
}

std::variant<QByteArray, AttachmentCopier::Failure> AttachmentCopier::convertedImage(const QByteArray &bytes)
{
    if (isPng(bytes))
        return bytes;
    // Copied under the lock and called outside it, so a slow conversion holds up neither
    // setPngEncoder nor other conversions.
    PngEncoder encoder;
    {
        std::lock_guard lock(encoderMutex);
        encoder = installedEncoder();
    }
    // Calling an empty std::function would throw.
    if (!encoder)
        return Failure{text(QT_TRANSLATE_NOOP("Workspace", "the image can\u2019t be read"))};
    return encoder(bytes);
}

// Converts in memory before creating the partial file, so an unreadable image leaves none behind,
// though folders made for it stay.
AttachmentCopier::WriteResult AttachmentCopier::writeImageNow(const QByteArray &bytes, const QUrl &target,
                                                              bool replaceExisting)
{
    const QString targetPath = target.toLocalFile();
    QString partial;
    const auto failed = [&](const FileError &error) -> WriteResult {
        removePartial(partial);
        return Failure{failureReason(error)};
    };
    if (std::optional<FileError> error = FileSystem::makeFolders(QFileInfo(targetPath).absolutePath()))
        return failed(*error);
    std::variant<QByteArray, Failure> png = convertedImage(bytes);
    if (const auto *failure = std::get_if<Failure>(&png))
        return *failure;
    auto created = createPartial(targetPath);
    if (const auto *error = std::get_if<FileError>(&created))
        return failed(*error);
    const int output = std::get<0>(created).first;
    partial = std::get<0>(created).second;
    const QByteArray &data = std::get<QByteArray>(png);
    // The first error wins: a failed write skips the sync, while the descriptor is closed in every
    // case and its error counts only if none came before.
    std::optional<FileError> error = writeFully(output, data.constData(), data.size());
    if (!error && ::fsync(output) != 0)
        error = FileError::fromErrno(errno);
    if (::close(output) != 0 && !error)
        error = FileError::fromErrno(errno);
    // Incomplete data never reaches the target, since the move runs only when writing, syncing and
    // closing all succeeded.
    if (!error)
        error = moveIntoPlace(partial, targetPath, replaceExisting);
    if (error) {
        WriteResult result = failed(*error);
        std::get<Failure>(result).nameTaken = error->isAlreadyExists();
        return result;
    }
    return Done{};
}

// The job captures copies, since it may run after the caller's arguments are gone.
QFuture<AttachmentCopier::Existing> AttachmentCopier::compareFile(const QUrl &target, const QUrl &source)
{
    return m_executor.run([target, source] { return compareFileNow(target, source); });
}

QFuture<AttachmentCopier::Existing> AttachmentCopier::compareData(const QUrl &target, const QByteArray &bytes)
{
    return m_executor.run([target, bytes] { return compareDataNow(target, bytes); });
}

// The conversion happens inside the job, so the calling thread does not wait for it.
QFuture<AttachmentCopier::Existing> AttachmentCopier::compareImage(const QUrl &target, const QByteArray &bytes)
{
    return m_executor.run([target, bytes] {
        const std::variant<QByteArray, Failure> png = convertedImage(bytes);
        const auto *converted = std::get_if<QByteArray>(&png);
        return compareDataNow(target, converted ? *converted : bytes);
    });
}

// The job reads m_clock through `this`, so the copier must still exist when it runs.
QFuture<AttachmentCopier::CopyResult> AttachmentCopier::copyFile(const QUrl &source, const QUrl &target,
                                                                 Progress progress, bool replaceExisting,
                                                                 CancelToken cancel)
{
    return m_executor.run([source, target, progress = std::move(progress), replaceExisting, cancel, this] {
        return copyFileNow(source, target, progress, replaceExisting, cancel, m_clock);
    });
}

QFuture<AttachmentCopier::WriteResult> AttachmentCopier::writeImage(const QByteArray &bytes, const QUrl &target,
                                                                    bool replaceExisting)
{
    return m_executor.run([bytes, target, replaceExisting] { return writeImageNow(bytes, target, replaceExisting); });
}

// Calls m_moveToTrash on the executor's thread, so the function supplied must work from there.
QFuture<AttachmentCopier::WriteResult> AttachmentCopier::trash(const QUrl &item)
{
    return m_executor.run([item, this]() -> WriteResult {
        if (std::optional<FileError> error = m_moveToTrash(item))
            return Failure{failureReason(*error)};
        return Done{};
    });
}

} // namespace Tarvel
