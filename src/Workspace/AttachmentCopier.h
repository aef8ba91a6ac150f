#pragma once

#include "Platform/CancelToken.h"
#include "Platform/Clock.h"
#include "Platform/FileSystem.h"
#include "Platform/SerialExecutor.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <variant>

namespace Tarvel {

// Puts attachment files into a documentation folder safely. A copy goes through a
// hidden partial file ".<name>.tarvel-partial" beside the target (".<name>.<N>.
// tarvel-partial" while that name is taken, so that concurrent copies never share
// one), created exclusively, never written through, and is moved into place only
// when complete; the move refuses to replace an existing target
// unless replacing was chosen. Operations run one at a time on the copier's thread.
class AttachmentCopier
{
public:
    static constexpr qint64 chunkSize = 1024 * 1024;
    static constexpr qint64 progressInterval = 100; // milliseconds

    enum class Existing { none, identical, different };

    struct Failure
    {
        QString reason; // localised phrase completing a sentence about the file
        bool nameTaken = false; // the final move found a file of that name put there meanwhile
        friend bool operator==(const Failure &, const Failure &) = default;
    };

    struct Cancelled
    {
        friend bool operator==(const Cancelled &, const Cancelled &) = default;
    };

    struct Done
    {
        friend bool operator==(const Done &, const Done &) = default;
    };

    using CopyResult = std::variant<Done, Failure, Cancelled>;
    using WriteResult = std::variant<Done, Failure>;
    using Progress = std::function<void(qint64 written, qint64 total)>;
    using MoveToTrash = std::function<std::optional<FileError>(const QUrl &)>;

    // Image bytes -> PNG bytes, or the reason it failed. Decoding images needs the
    // GUI library, so the application installs the encoder at start.
    using PngEncoder = std::function<std::variant<QByteArray, Failure>(const QByteArray &)>;
    static void setPngEncoder(PngEncoder encoder);

    explicit AttachmentCopier(MoveToTrash moveToTrash, Clock &clock = Clock::system());

    QFuture<Existing> compareFile(const QUrl &target, const QUrl &source);
    QFuture<Existing> compareData(const QUrl &target, const QByteArray &bytes);
    // Image bytes as they would be written (PNG, or unchanged when they cannot be
    // converted) against the target.
    QFuture<Existing> compareImage(const QUrl &target, const QByteArray &bytes);
    // Only regular files are copied. Progress is called on the copier's thread with
    // (bytes written, total).
    QFuture<CopyResult> copyFile(const QUrl &source, const QUrl &target, Progress progress,
                                 bool replaceExisting = false, CancelToken cancel = {});
    QFuture<WriteResult> writeImage(const QByteArray &bytes, const QUrl &target, bool replaceExisting = false);
    QFuture<WriteResult> trash(const QUrl &item);

    // PNG bytes unchanged; anything else through the installed encoder.
    static std::variant<QByteArray, Failure> convertedImage(const QByteArray &bytes);

    // The same operations on the caller's thread.
    static Existing compareFileNow(const QUrl &target, const QUrl &source);
    static Existing compareDataNow(const QUrl &target, const QByteArray &bytes);
    static CopyResult copyFileNow(const QUrl &source, const QUrl &target, const Progress &progress,
                                  bool replaceExisting, const CancelToken &cancel, const Clock &clock);
    static WriteResult writeImageNow(const QByteArray &bytes, const QUrl &target, bool replaceExisting);

    static QString partialPath(const QString &targetPath);
    static std::optional<QByteArray> fileDigest(const QString &path); // SHA-256
    static QString failureReason(const FileError &error);

private:
    MoveToTrash m_moveToTrash;
    Clock &m_clock;
    SerialExecutor m_executor;
};

} // namespace Tarvel
