#pragma once

#include "Diagrams/DrawnDiagram.h"

#include <QString>

#include <optional>

namespace Tarvel {

// PDFs of drawn diagrams, one file per key: <directory>/<first two hex digits>/<key>.pdf.
// A file's modification time is its last use. Every operation is synchronous and
// touches only the disk; DiagramDrawing runs them one at a time off the main thread.
class DiagramDiskCache
{
public:
    static constexpr qint64 defaultLimit = 256ll * 1024 * 1024;

    // "Diagrams" in the user's cache folder (the temporary folder without one).
    DiagramDiskCache();
    DiagramDiskCache(QString directory, qint64 limit);

    const QString &directory() const { return m_directory; }
    qint64 limit() const { return m_limit; }
    QString filePath(const QString &key) const;

    // The drawing of the key, its file marked as used now. A file that is no PDF with a
    // first page of some size is removed and counts as a miss.
    std::optional<DrawnDiagram> read(const QString &key) const;
    // Atomically; failures are ignored.
    void write(const QByteArray &pdf, const QString &key) const;
    // Removes the least recently used regular files until the rest take at most the
    // limit. A file that cannot be removed still counts as gone.
    void trim() const;

    // The size of the first page in points, when the bytes are such a PDF.
    static std::optional<QSizeF> pdfFirstPageSize(const QByteArray &pdf);

private:
    QString m_directory;
    qint64 m_limit;
};

} // namespace Tarvel
