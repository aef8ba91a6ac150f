#pragma once

#include <QCache>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QThreadPool>

#include <functional>
#include <optional>

namespace Tarvel {

// Pictures of local files ready for the screen. Decodes off the GUI thread into a
// bitmap whose longest side is at most maxPixels, keeps decoded pictures within a
// cost budget, decodes a file again once its modification time or size changed,
// and shares one decoding among all who ask for a file meanwhile. A file that is
// no picture, too large or hostile yields no picture, never an unbounded
// allocation. Requests and answers on the GUI thread.
class ImageCache final : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxPixels = 1600;              // longest side of a decoded bitmap
    static constexpr qint64 maxFileBytes = 64ll << 20;  // files larger are not read
    static constexpr qint64 maxSourcePixels = 50'000'000; // width × height a file may declare
    static constexpr qint64 budget = 256ll << 20;        // bytes of decoded pictures kept

    struct FileVersion
    {
        std::optional<QDateTime> modified;
        std::optional<qint64> size;
        static FileVersion read(const QString &path);
        friend bool operator==(const FileVersion &, const FileVersion &) = default;
    };

    struct Decoded
    {
        QImage image;
        QSizeF pointSize; // the file's own size, not the bitmap's
    };

    // The result handed to a request: a null image when the file gave none.
    struct Result
    {
        QImage image;
        QSizeF pointSize;
        bool failed() const { return image.isNull(); }
    };

    using Decoder = std::function<std::optional<Decoded>(const QString &path)>;
    using Done = std::function<void(const Result &result)>;

    explicit ImageCache(Decoder decoder = &ImageCache::decode, QObject *parent = nullptr);
    ~ImageCache() override; // waits for running decodings; their results are dropped

    static ImageCache &shared();

    // The picture in memory when its file is unchanged; a changed file's picture goes.
    std::optional<Result> cached(const QString &path);
    // Answers at once from memory, else on a later turn of the event loop once decoded.
    // Nothing is called once context is gone: a late picture for a view that left is dropped.
    void request(const QString &path, QObject *context, Done done);
    // The point size of a picture decoded before, for reserving its space.
    std::optional<QSizeF> knownSize(const QString &path) const;
    bool isLoading(const QString &path) const { return m_loading.contains(key(path)); }

    // Any thread.
    static std::optional<Decoded> decode(const QString &path);
    static QString key(const QString &path);

private:
    struct Waiter
    {
        QPointer<QObject> context;
        Done done;
    };
    struct Entry
    {
        QImage image;
        QSizeF pointSize;
    };

    void finished(const QString &path, const std::optional<Decoded> &decoded, const FileVersion &version);

    Decoder m_decoder;
    QThreadPool m_pool;
    QCache<QString, Entry> m_images;
    QHash<QString, FileVersion> m_versions;
    QHash<QString, QList<Waiter>> m_loading;
    mutable QMutex m_sizesLock;
    QHash<QString, QSizeF> m_knownSizes;
};

} // namespace Tarvel
