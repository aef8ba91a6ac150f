/*
 * Stores drawn PDFs as files and uses their modification times as the order of last use: read()
 * sets the time to now, and trim() removes the oldest files first. write() does not look at the
 * total, so the folder can grow past the limit until trim() runs. The objects keep only the folder
 * and the limit, without a lock or an index in memory.
 */
#include "Diagrams/DiagramCache/DiagramDiskCache.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace Tarvel {

namespace {

QString defaultDirectory()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        base = QDir::tempPath();
    return base + QStringLiteral("/Diagrams");
}

} // namespace

DiagramDiskCache::DiagramDiskCache() : DiagramDiskCache(defaultDirectory(), defaultLimit) {}

DiagramDiskCache::DiagramDiskCache(QString directory, qint64 limit) : m_directory(std::move(directory)), m_limit(limit) {}

// The key \"abcdef\" becomes ab/abcdef.pdf under the directory.
QString DiagramDiskCache::filePath(const QString &key) const
{
    return m_directory + u'/' + key.left(2) + u'/' + key + QStringLiteral(".pdf");
}

std::optional<QSizeF> DiagramDiskCache::pdfFirstPageSize(const QByteArray &pdf)
{
    if (!pdf.startsWith("%PDF"))
        return std::nullopt;
    // Declared before the document that reads from it, so it is destroyed after it.
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return std::nullopt;
    const QSizeF size = document.pagePointSize(0);
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(size.width() > 0) || !(size.height() > 0))
        return std::nullopt;
    return size;
}

std::optional<DrawnDiagram> DiagramDiskCache::read(const QString &key) const
{
    const QString path = filePath(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const auto size = pdfFirstPageSize(bytes);
    // Removing the file spares later reads from parsing it again. It is closed first because some
    // systems refuse to remove an open file.
    if (!size) {
        file.close();
        QFile::remove(path);
        return std::nullopt;
    }
    file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
    return DrawnDiagram{bytes, *size};
}

void DiagramDiskCache::write(const QByteArray &pdf, const QString &key) const
{
    const QString path = filePath(key);
    // QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(pdf);
    file.commit();
}

void DiagramDiskCache::trim() const
{
    struct Item
    {
        QString path;
        QDateTime modified;
        qint64 size = 0;
    };
    // The files are listed in full before the first one is removed, so the folders do not change
    // under the iterator. Symbolic links are neither counted nor removed.
    QList<Item> items;
    QDirIterator walk(m_directory, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo info(walk.next());
        if (!info.isFile() || info.isSymLink())
            continue;
        items.append({info.filePath(), info.lastModified(), info.size()});
    }
    qint64 total = 0;
    for (const Item &item : items)
        total += item.size;
    // Files without a date are the oldest of all.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        // Two files without a date compare as equal, which keeps this a valid ordering for the
        // sort.
        if (!a.modified.isValid() || !b.modified.isValid())
            return !a.modified.isValid() && b.modified.isValid();
        return a.modified < b.modified;
    });
    for (const Item &item : items) {
        // With a limit of 100 and sizes 60, 30 and 40 from oldest to newest, the total is 130;
        // removing the first leaves 70 and the loop stops.
        if (total <= m_limit)
            break;
        QFile::remove(item.path);
        total -= item.size;
    }
}

} // namespace Tarvel
