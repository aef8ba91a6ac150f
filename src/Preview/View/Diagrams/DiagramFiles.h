#pragma once

#include "Diagrams/DiagramFileInfo.h"
#include "Diagrams/DrawnDiagram.h"
#include "Platform/DiagramNotation.h"
#include "Preview/View/ImageCache.h"

#include <QCache>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QUrl>

class QWidget;

#include <functional>
#include <mutex>
#include <optional>
#include <variant>

namespace Tarvel {

class DiagramDrawing;

// Diagram files (drawio and BPMN documents) turned into drawings of one of their
// pages: read off the main thread, drawn light by the drawing service, kept in
// memory (64 MiB of PDF) while the file's change stamp stays the same. Loads of the
// same file page under way are merged into one. Main thread only, except the
// shared tables, which any thread reads under lock().
class DiagramFiles : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype memoryLimit = 64 * 1024 * 1024;
    static constexpr qint64 fileLimit = 50'000'000;

    struct Loaded
    {
        DiagramNotation notation = DiagramNotation::Case::drawio;
        DrawnDiagram drawing;
        DiagramFileInfo info;
        int page = 0; // the page drawn, after clamping
    };
    struct Failure
    {
        QString message;
        DiagramNotation notation = DiagramNotation::Case::drawio;
        std::optional<DiagramFileInfo> info; // absent when the file was unreadable
        int page = 0;
        bool lasting = false; // the unchanged file would fail the same way again
    };
    struct PlainPicture
    {
    };
    using Outcome = std::variant<Loaded, Failure, PlainPicture>;
    using Callback = std::function<void(const Outcome &)>;

    explicit DiagramFiles(QObject *parent = nullptr);
    ~DiagramFiles() override;
    static DiagramFiles &shared();

    // done is called once from the event loop, unless context has gone by then.
    void load(const QUrl &url, int page, QObject *context, Callback done);
    // The drawing while the file is unchanged since it was read.
    std::optional<Loaded> cached(const QUrl &url, int page) const;
    // An entry exists and the file changed since.
    bool isStale(const QUrl &url, int page) const;

    // What opens for a picture file: the file itself, or for a diagram file the
    // cached drawing of page written to "Diagrams/Open" in the user's cache folder,
    // named after the file (and the page of a file of several); none while it is not
    // drawn or on a failed write.
    std::optional<QUrl> pictureFileForOpening(const QUrl &url, int page) const;

    // Opens a copy of a drawio file's document in the outside web editor; beeps when
    // there is nothing to open, and says so in a message over parent's window when
    // the address would be longer than browsers take.
    static constexpr qsizetype editorAddressLimit = 128 * 1024;
    static void openInWebEditor(const QUrl &url, QWidget *parent);
    // The web editor's address as the user reads it.
    static QString webEditorName() { return QStringLiteral("app.diagrams.net"); }

    // The path, "#" and the number of the picture among the page's pictures of it.
    static QString slotName(const QUrl &url, qint64 n);

    // The shared tables, each read and written under lock().
    static std::mutex &lock();
    static std::optional<QSizeF> lastSize(const QUrl &url, int page);
    static bool isPlainPicture(const QUrl &url);
    static std::optional<int> pageChoice(const QString &slot);
    static void setPageChoice(const QString &slot, int page);

    // For tests: the service draws with this one. Not owned.
    void setDrawing(DiagramDrawing *drawing) { m_drawing = drawing; }
    int reads() const { return m_reads; }

private:
    struct Key
    {
        QString path;
        int page = 0;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, key.path, key.page); }
    };
    struct Entry
    {
        Loaded loaded;
        ImageCache::FileVersion version;
    };
    struct Waiter
    {
        QPointer<QObject> context;
        Callback done;
    };
    struct Read
    {
        bool ok = false;
        QString text;
        DiagramFileInfo info;
    };

    enum class Opening { opened, unreadable, noDocument, tooLong };
    static Opening openInEditor(const QUrl &url);
    static QString pdfCopyName(const QString &fileName, const Loaded &loaded);
    std::optional<QString> pdfCopy(const QUrl &url, int page) const;
    static QString keyText(const Key &key);
    static QString standardPath(const QUrl &url);
    DiagramDrawing &drawing() const;
    void readAndDraw(const Key &key, DiagramNotation notation, ImageCache::FileVersion version);
    void finish(const Key &key, const Outcome &outcome);

    QCache<QString, Entry> m_drawn;
    QHash<Key, QList<Waiter>> m_loading;
    DiagramDrawing *m_drawing = nullptr;
    int m_reads = 0;
};

} // namespace Tarvel
