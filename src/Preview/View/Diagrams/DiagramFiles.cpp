/*
 * Loads diagram files, has them drawn as PDF and hands the result to all who wait for the same
 * page. load answers from m_drawn when the file is unchanged, joins a running load in m_loading,
 * or starts readAndDraw, which reads on a pool thread and then asks the drawing service; finish
 * ends each started load. The static tables remember sizes, plain pictures and page choices behind
 * one mutex, while m_drawn and m_loading have no lock and belong to the object's own thread. The
 * other methods make PDF copies of cached drawings and open a file in the web editor.
 */
#include "Preview/View/Diagrams/DiagramFiles.h"

#include "Diagrams/DiagramCache/DiagramDrawing.h"
#include "Platform/FileSystem.h"
#include "Platform/FutureJob.h"
#include "Preview/View/Diagrams/DiagramBlockTexts.h"
#include "Preview/View/Diagrams/DiagramFileFooter.h"
#include "Preview/View/PageSound.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QMessageBox>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace Tarvel {

namespace {

// The shared tables of diagram files, guarded together by DiagramFiles::lock().
struct Tables
{
    // Kept apart from the cache of drawings, so a size is still known after its drawing has been
    // evicted.
    QHash<QString, QSizeF> sizes; // "path#page"
    QSet<QString> plainPictures;  // paths
    QHash<QString, int> pageChoices; // slot keys
};

// Hold DiagramFiles::lock() for as long as the reference, or an iterator taken from it, is in use.
Tables &tables()
{
    static Tables shared;
    return shared;
}

// Page 2 of /a/flow.drawio gives “/a/flow.drawio#2”. Pages count from 0.
QString sizeKey(const QString &path, int page)
{
    return path + QLatin1Char('#') + QString::number(page);
}

QString cantDraw(DiagramNotation notation)
{
    return QCoreApplication::translate("Preview", "Can’t draw this %1 diagram.").arg(notation.title());
}

} // namespace

DiagramFiles::DiagramFiles(QObject *parent) : QObject(parent), m_drawn(memoryLimit) {}

DiagramFiles::~DiagramFiles() = default;

DiagramFiles &DiagramFiles::shared()
{
    // Never deleted, so no destructor runs at exit while other statics are being torn down.
    static DiagramFiles *files = new DiagramFiles();
    return *files;
}

DiagramDrawing &DiagramFiles::drawing() const
{
    return m_drawing ? *m_drawing : DiagramDrawing::shared();
}

std::mutex &DiagramFiles::lock()
{
    static std::mutex mutex;
    return mutex;
}

// Tidies “.” and “..” so that two spellings of a path share their entries. Symbolic links are not
// resolved, so a link and its target are kept apart.
QString DiagramFiles::standardPath(const QUrl &url)
{
    return QDir::cleanPath(url.toLocalFile());
}

QString DiagramFiles::keyText(const Key &key)
{
    return sizeKey(key.path, key.page);
}

QString DiagramFiles::slotName(const QUrl &url, qint64 n)
{
    return standardPath(url) + QLatin1Char('#') + QString::number(n);
}

// The size from the last successful drawing, even if the file has changed since: good for
// reserving room, not as proof of the present size.
std::optional<QSizeF> DiagramFiles::lastSize(const QUrl &url, int page)
{
    const std::lock_guard guard(lock());
    const auto found = tables().sizes.constFind(sizeKey(standardPath(url), page));
    return found == tables().sizes.constEnd() ? std::nullopt : std::optional<QSizeF>(*found);
}

bool DiagramFiles::isPlainPicture(const QUrl &url)
{
    const std::lock_guard guard(lock());
    return tables().plainPictures.contains(standardPath(url));
}

std::optional<int> DiagramFiles::pageChoice(const QString &slot)
{
    const std::lock_guard guard(lock());
    const auto found = tables().pageChoices.constFind(slot);
    return found == tables().pageChoices.constEnd() ? std::nullopt : std::optional<int>(*found);
}

void DiagramFiles::setPageChoice(const QString &slot, int page)
{
    const std::lock_guard guard(lock());
    tables().pageChoices.insert(slot, page);
}

// Reads the file's stamp on every call, so a changed file counts as a miss. The old entry stays in
// place until a new drawing replaces it or the cache drops it, which lets isStale tell “changed”
// from “never drawn”.
std::optional<DiagramFiles::Loaded> DiagramFiles::cached(const QUrl &url, int page) const
{
    const Key key{standardPath(url), page};
    const Entry *entry = m_drawn.object(keyText(key));
    if (!entry || !(ImageCache::FileVersion::read(key.path) == entry->version))
        return std::nullopt;
    return entry->loaded;
}

bool DiagramFiles::isStale(const QUrl &url, int page) const
{
    const Key key{standardPath(url), page};
    const Entry *entry = m_drawn.object(keyText(key));
    return entry && !(ImageCache::FileVersion::read(key.path) == entry->version);
}

// Page 1 of flow.drawio, named “In/Out” among several pages, gives “flow — In-Out.pdf”. A file
// with a single page gets no page name.
QString DiagramFiles::pdfCopyName(const QString &fileName, const Loaded &loaded)
{
    QString name = fileName;
    // A dot at position 0 is part of a hidden file's name and does not start an extension.
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    if (loaded.info.pages.size() > 1) {
        const QStringList names = DiagramFileFooter::displayNames(loaded.info.pages);
        if (loaded.page >= 0 && loaded.page < names.size())
            name += QStringLiteral(" — ") + names.at(loaded.page);
    }
    // A page name may hold a slash, which would otherwise be taken as a folder in the path.
    name.replace(u'/', u'-');
    return name + QStringLiteral(".pdf");
}

// Works only from a current cached drawing and never starts one; call load first. No value also
// stands for a folder or file that could not be written.
std::optional<QString> DiagramFiles::pdfCopy(const QUrl &url, int page) const
{
    const std::optional<Loaded> loaded = cached(url, page);
    if (!loaded)
        return std::nullopt;
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (caches.isEmpty())
        return std::nullopt;
    const QString folder = QDir(caches).filePath(QStringLiteral("Diagrams/Open"));
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QString path = QDir(folder).filePath(pdfCopyName(QFileInfo(standardPath(url)).fileName(), *loaded));
    QSaveFile file(path);
    const QByteArray &pdf = loaded->drawing.pdf;
    // Until commit succeeds, QSaveFile writes to a temporary file, so a failed write leaves an
    // earlier copy as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() || !file.commit())
        return std::nullopt;
    return path;
}

// Files that are not diagrams, and those found to be plain pictures, open as themselves. Before
// its first load a plain picture with a diagram's name is not yet known as one, and gives no
// value.
std::optional<QUrl> DiagramFiles::pictureFileForOpening(const QUrl &url, int page) const
{
    if (!DiagramNotation::forFileName(url.fileName()) || isPlainPicture(url))
        return url;
    const std::optional<QString> copy = pdfCopy(url, page);
    return copy ? std::optional<QUrl>(QUrl::fromLocalFile(*copy)) : std::nullopt;
}

DiagramFiles::Opening DiagramFiles::openInEditor(const QUrl &url)
{
    const QString path = standardPath(url);
    const RegularFileRead file = FileSystem::readRegularFile(path, fileLimit);
    if (!file.isOk())
        return Opening::unreadable;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(file.bytes);
    const DiagramFileInfo info = DiagramFileInfo::read(DiagramNotation::Case::drawio, text);
    QString title = QFileInfo(path).fileName();
    // “flow.drawio.svg” is titled “flow.drawio”.
    if (title.toLower().endsWith(QLatin1String(".svg")))
        title.chop(4);
    const std::optional<QUrl> address = info.mxfile ? DiagramFileInfo::editorURL(*info.mxfile, title) : std::nullopt;
    if (!address)
        return Opening::noDocument;
    // Browsers drop a longer address given on their command line without a word.
    if (address->toEncoded().size() > editorAddressLimit)
        return Opening::tooLong;
    // A browser that could not be started is reported like an unreadable file, and openInWebEditor
    // beeps for both.
    return QDesktopServices::openUrl(*address) ? Opening::opened : Opening::unreadable;
}

void DiagramFiles::openInWebEditor(const QUrl &url, QWidget *parent)
{
    switch (openInEditor(url)) {
    case Opening::opened: return;
    case Opening::tooLong: {
        auto *box = new QMessageBox(parent ? parent->window() : nullptr);
        box->setIcon(QMessageBox::Information);
        box->setText(
            QCoreApplication::translate("Tarvel::PageImageView", "This diagram is too large to open in the web editor."));
        box->setInformativeText(QCoreApplication::translate(
            "Tarvel::PageImageView", "Its address would be longer than web browsers accept. Open the file in a "
                                     "diagram editor installed on this computer instead."));
        box->setStandardButtons(QMessageBox::Ok);
        // open() returns at once, so the box must delete itself when closed.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
        return;
    }
    case Opening::unreadable:
    case Opening::noDocument: PageSound::beep(); return;
    }
}

// The context guards the callback: once it is destroyed its answer is dropped, but the load goes
// on for the other waiters and the cache.
void DiagramFiles::load(const QUrl &url, int page, QObject *context, Callback done)
{
    const Key key{standardPath(url), page};
    Waiter waiter{context, std::move(done)};
    if (std::optional<Loaded> hit = cached(url, page)) {
        // Posted to the event loop, so that a cached answer does not call back while the caller is
        // still inside load.
        QTimer::singleShot(0, this, [waiter, outcome = Outcome(*hit)] {
            if (waiter.context)
                waiter.done(outcome);
        });
        return;
    }
    auto running = m_loading.find(key);
    if (running != m_loading.end()) {
        // Its answer comes with the one already under way; the file is not read twice for the same
        // key.
        running->append(std::move(waiter));
        return;
    }
    // Entered before any work starts, because finish finds the waiters only here.
    m_loading.insert(key, {std::move(waiter)});
    const auto notation = DiagramNotation::forFileName(QFileInfo(key.path).fileName());
    if (!notation) {
        QTimer::singleShot(0, this, [this, key] { finish(key, PlainPicture{}); });
        return;
    }
    // The stamp before the read: a change during it leaves the entry older than the file.
    readAndDraw(key, *notation, ImageCache::FileVersion::read(key.path));
}

void DiagramFiles::readAndDraw(const Key &key, DiagramNotation notation, ImageCache::FileVersion version)
{
    ++m_reads;
    // Reading, decoding and parsing happen off the main thread; the task captures only copies, not
    // this object.
    QFuture<Read> read = runOnPool(*QThreadPool::globalInstance(), [path = key.path, notation] {
        Read result;
        const RegularFileRead file = FileSystem::readRegularFile(path, fileLimit);
        if (!file.isOk())
            return result;
        QStringDecoder decoder(QStringDecoder::Utf8);
        result.text = decoder.decode(file.bytes);
        result.info = DiagramFileInfo::read(notation, result.text);
        result.ok = true;
        return result;
    });
    whenReady(std::move(read), this, [this, key, notation, version](const Read &result) {
        const QString name = QFileInfo(key.path).fileName();
        if (!result.ok) {
            finish(key, Failure{QCoreApplication::translate("Preview", "Can’t read %1.").arg(name), notation,
                                std::nullopt, 0, true});
            return;
        }
        // An SVG without an embedded diagram is an ordinary picture. Its path is remembered so
        // that isPlainPicture can answer without reading the file.
        if (name.toLower().endsWith(QLatin1String(".svg")) && !result.info.mxfile) {
            {
                // The inner block releases the mutex before finish runs the callbacks; one that
                // called lastSize or pageChoice would otherwise deadlock, as std::mutex is not
                // recursive.
                const std::lock_guard guard(lock());
                tables().plainPictures.insert(key.path);
            }
            finish(key, PlainPicture{});
            return;
        }
        const int last = int(std::max<qsizetype>(result.info.pages.size(), 1)) - 1;
        // Asking for page 5 of three draws page 2, while the key keeps the 5 that was asked for;
        // Loaded::page holds the page really drawn. A file that lists no pages draws page 0.
        const int page = std::clamp(key.page, 0, last);
        drawing().draw(notation, result.text, DiagramAppearance::light, page, DiagramHost::Priority::visible, this,
                       [this, key, notation, version, info = result.info, page](const DiagramResult &drawn) {
                           if (const auto *failure = std::get_if<DiagramFailure>(&drawn)) {
                               using Kind = DiagramFailure::Kind;
                               // Host trouble and cancellation do not come from the file itself,
                               // so they are not marked as lasting.
                               const bool lasting = failure->kind == Kind::engine || failure->kind == Kind::tooLarge
                                                 || failure->kind == Kind::tooSlow;
                               // A cancelled drawing has no text of its own, yet the waiters need
                               // an answer, so they get the general sentence.
                               finish(key, Failure{diagramFailureText(*failure, notation).value_or(cantDraw(notation)),
                                                   notation, info, page, lasting});
                               return;
                           }
                           const DrawnDiagram &picture = std::get<DrawnDiagram>(drawn);
                           if (picture.pdf.isEmpty()) {
                               finish(key, Failure{cantDraw(notation), notation, info, page, true});
                               return;
                           }
                           Loaded loaded{notation, picture, info, page};
                           // The cache owns the entry and counts its PDF bytes as cost, at least
                           // 1. It deletes an entry costing more than its limit at once, so finish
                           // below uses the local copy.
                           m_drawn.insert(keyText(key), new Entry{loaded, version},
                                          std::max<qsizetype>(1, picture.pdf.size()));
                           {
                               const std::lock_guard guard(lock());
                               tables().sizes.insert(keyText(key), picture.size);
                           }
                           finish(key, loaded);
                       });
    });
}

void DiagramFiles::finish(const Key &key, const Outcome &outcome)
{
    // Taken out before the callbacks run, so one that calls load for the same key starts afresh
    // and does not join a finished load or alter the list being walked.
    const QList<Waiter> waiters = m_loading.take(key);
    for (const Waiter &waiter : waiters) {
        if (waiter.context)
            waiter.done(outcome);
    }
}

} // namespace Tarvel
