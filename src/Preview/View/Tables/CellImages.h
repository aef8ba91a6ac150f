#pragma once

#include "Preview/View/ImageCache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QThreadPool>
#include <QUrl>

#include <optional>

namespace Tarvel {

// Pictures shown in table cells: small thumbnails, decoded once per version of the
// file (its modification time and size) off the GUI thread, so that a replaced or
// outside-edited picture shows new without a restart. Answers at once with a ready
// thumbnail or nothing; `drawn` tells when a picture has become ready. A file that
// fails to decode is not read again until it changes. Diagram files show as cards
// (the drawing of their first page on white) drawn in the background by the diagram
// files; a card is drawn again when its file changed. Main thread, except decode.
class CellImages final : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxPixels = 400;
    static constexpr qint64 maxFileBytes = 64ll << 20;
    static constexpr int allocationLimitMB = 128;

    using Decoder = std::function<QImage(const QString &path)>;

    explicit CellImages(Decoder decoder = &CellImages::decode, QObject *parent = nullptr);
    ~CellImages() override; // waits for running decodings; their results are dropped

    static CellImages &shared();

    // The thumbnail of the file's current version; none while it is decoded (a
    // decoding starts) or when it cannot be.
    std::optional<QImage> image(const QUrl &url);
    // Whether the file's picture is being decoded or drawn (drawn follows).
    bool isDecoding(const QUrl &url) const;
    // Draws again the cards of diagram files that changed, and those that failed for
    // good once their file changed.
    void revalidate();
    // The size a picture is shown at in a cell of font size f: within 16 f wide and
    // 5 f high, never enlarged, in whole points.
    static QSizeF shownSize(QSizeF picture, double fontSize);

    // Any thread: the file's first picture upright, at most maxPixels on its longer side.
    static QImage decode(const QString &path);

Q_SIGNALS:
    // A picture shown in cells is ready (or failed for good): tables showing it measure again.
    void drawn(const QUrl &url);

private:
    struct Entry
    {
        ImageCache::FileVersion version;
        QImage image;
        bool failed = false;
        bool loading = false;
    };

    struct Card
    {
        QByteArray drawing; // the diagram files' PDF the card was made from
        QImage card;
    };

    void finished(const QUrl &url, const ImageCache::FileVersion &version, const QImage &image);
    std::optional<QImage> diagramCard(const QUrl &url);
    void loadDiagram(const QUrl &url);

    Decoder m_decoder;
    QThreadPool m_pool;
    QHash<QString, Entry> m_entries;
    QHash<QString, Card> m_cards;
    QSet<QString> m_cardPaths; // every diagram file a card was made for
    QHash<QString, ImageCache::FileVersion> m_failedDiagrams;
    QSet<QString> m_loadingDiagrams;
    bool m_observesChanges = false;
};

} // namespace Tarvel
