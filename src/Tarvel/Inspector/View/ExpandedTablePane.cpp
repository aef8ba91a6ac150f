/*
 * Renders a page in the background to show one of its tables, and feeds the table's edits back
 * into the page document. A change of the document or the settings runs through scheduleRender()
 * and a single-shot timer to startRender(), whose result returns to apply() on the main thread. A
 * generation number, raised at each schedule and start, lets apply() drop results that have been
 * overtaken. The table is tracked by ordinal and header identity, so it is found again after other
 * tables are added or removed above it.
 */
#include "Tarvel/Inspector/View/ExpandedTablePane.h"

#include "Platform/FutureJob.h"
#include "Platform/MemoryPressure.h"
#include "Platform/Utf8.h"
#include "Preview/View/Tables/ExpandedTable.h"
#include "Tarvel/Documents/PageDocument.h"

#include <QFutureWatcher>
#include <QLineEdit>
#include <QThreadPool>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

QThreadPool &renderPool()
{
    // One pool shared by all panes: at most two renders run at a time, and they do not take
    // threads from the global pool.
    static QThreadPool pool;
    pool.setMaxThreadCount(2);
    return pool;
}

bool readable(const QByteArray &bytes)
{
    // A page with a NUL byte or invalid UTF-8 is not rendered; the null snapshot that results
    // makes the pane show no table and allow no edits.
    return !bytes.contains('\0') && Utf8::isValid(bytes);
}

// The part of an identity that names the table's header, without its ordinal.
QStringView headerHash(const QString &identity)
{
    // Only the first dash separates: "2-ab" gives "ab", and an identity without a dash is compared
    // whole.
    const qsizetype dash = identity.indexOf(u'-');
    return dash < 0 ? QStringView(identity) : QStringView(identity).mid(dash + 1);
}

// The table with the ordinal; when an identity is known and the table there has
// another header, the first table of the page whose header matches it.
std::optional<std::pair<RenderBlock::Table, PageAttachment::TableInfo>>
lookUp(const AttributedText &text, qint64 ordinal, const QString &identity)
{
    auto found = findTableAttachment(ordinal, text);
    // The table at the known ordinal is tried first, so among tables with equal headers the pane
    // stays with its own as long as that position still matches.
    if (identity.isEmpty() || (found && headerHash(found->second.identity) == headerHash(identity)))
        return found;
    for (qint64 other = 0;; ++other) {
        auto candidate = findTableAttachment(other, text);
        // No header matches, as after an edit of the header itself: the table at the old ordinal
        // is taken, or none if there is none.
        if (!candidate)
            return found;
        if (headerHash(candidate->second.identity) == headerHash(identity))
            return candidate;
    }
}

} // namespace

ExpandedTablePane::ExpandedTablePane(std::shared_ptr<PageDocument> document, PageRenderSettings settings,
                                     qint64 ordinal, std::shared_ptr<ExpandedTableModel> model, bool editable,
                                     QWidget *parent)
    : QWidget(parent)
    , m_document(std::move(document))
    , m_settings(std::move(settings))
    , m_ordinal(ordinal)
    , m_model(std::move(model))
    , m_editable(editable)
{
    setObjectName(QStringLiteral("expandedTablePane"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_table = new ExpandedTable(m_model, this);
    m_table->setOrdinal(m_ordinal);
    m_table->hide(); // blank until the first render
    layout->addWidget(m_table);
    // The callback is read at click time, so it can be set after construction.
    m_table->setOpenLink([this](const RenderLink &link) {
        if (openLink)
            openLink(link);
    });
    connect(m_table, &ExpandedTable::escapePressed, this, &ExpandedTablePane::closeRequested);
    m_renderTimer.setSingleShot(true);
    connect(&m_renderTimer, &QTimer::timeout, this, &ExpandedTablePane::startRender);
    if (m_document) {
        connect(m_document.get(), &PageDocument::revisionChanged, this, &ExpandedTablePane::scheduleRender);
        // Only the permission to edit changes, so the table gets it without a new render.
        connect(m_document.get(), &PageDocument::readOnlyReasonChanged, this,
                [this] { m_table->setEditing(editing()); });
    }
    // The timer fires from the event loop, so callbacks that the creator sets straight after
    // construction are in place before the first result.
    scheduleRender();
}

ExpandedTablePane::~ExpandedTablePane() = default;

void ExpandedTablePane::setOnOpenInNewWindow(std::function<void()> open)
{
    m_table->setOnOpenInNewWindow(std::move(open));
}

void ExpandedTablePane::setRenderSettings(PageRenderSettings settings)
{
    m_settings = std::move(settings);
    scheduleRender();
}

void ExpandedTablePane::scheduleRender()
{
    if (!m_document)
        return;
    ++m_generation; // a render on its way is now stale
    // Starting a running timer restarts it, which gathers quick changes into one render: edits at
    // 0, 50 and 100 ms lead to a single start at about 220 ms. Until a render has been applied
    // there is no delay.
    m_renderTimer.start(m_rendered ? renderDelayMilliseconds : 0);
}

void ExpandedTablePane::startRender()
{
    if (!m_document)
        return;
    // The new pane's schedule makes the generation 1 and this start makes it 2; an edit during the
    // render raises it to 3, and the result carrying 2 is dropped.
    const quint64 generation = ++m_generation;
    // The job works on its own copies and never touches the document, which belongs to the main
    // thread.
    const QByteArray bytes = m_document->bytes();
    const qint64 revision = m_document->revision();
    const PageRenderSettings settings = m_settings;
    auto *watcher = new QFutureWatcher<std::shared_ptr<const PageSnapshot>>(this);
    // Connected before setFuture() so that a job finishing at once is not missed. The watcher is a
    // child of the pane, so no result is delivered once the pane is destroyed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        apply(watcher->result(), generation);
    });
    watcher->setFuture(runOnPool(renderPool(), [bytes, revision, settings]() -> std::shared_ptr<const PageSnapshot> {
        if (!readable(bytes))
            return nullptr;
        std::shared_ptr<const PageSnapshot> snapshot = PageSnapshot::render(bytes, revision, settings);
        // What the render built and dropped on its way: its thread keeps none of it.
        MemoryPressure::releaseThreadFreedMemory();
        return snapshot;
    }));
}

void ExpandedTablePane::apply(const std::shared_ptr<const PageSnapshot> &snapshot, quint64 generation)
{
    if (generation != m_generation)
        return;
    m_rendered = true;
    m_unparseable = !snapshot;
    std::optional<RenderBlock::Table> table;
    QString title = tr("Table");
    if (snapshot) {
        m_editStyle = snapshot->editStyle;
        // If the table is not found, ordinal and identity keep their last values, and the table is
        // picked up again when a later revision has it.
        if (auto found = lookUp(snapshot->pageText.string, m_ordinal, m_identity)) {
            table = found->first;
            // The table has moved, for example from ordinal 1 to 2 after another was inserted
            // above; later lookups start from the new place.
            if (found->second.ordinal != m_ordinal) {
                m_ordinal = found->second.ordinal;
                m_table->setOrdinal(m_ordinal);
            }
            if (found->second.title && !found->second.title->isEmpty())
                title = *found->second.title;
            m_identity = found->second.identity;
            if (onIdentity)
                onIdentity(m_identity);
        }
    }
    // Computed after m_rendered, m_unparseable and m_editStyle are set, since editing() depends on
    // all three.
    m_table->setEditing(editing());
    m_table->setTable(std::move(table));
    // The pane took the keyboard when it opened, blank: keys typed now filter the rows.
    const bool firstShow = m_table->isHidden();
    m_table->show();
    // Only the first show passes the focus on, and only if the pane still has it; later renders
    // must not pull the keyboard out of a cell.
    if (firstShow && hasFocus())
        m_table->filterField()->setFocus(Qt::OtherFocusReason);
    if (onTitle)
        onTitle(title);
    Q_EMIT rendered();
}

// Renders synchronously on the calling thread and changes nothing in the pane: ordinal, identity
// and generation stay, so a background render under way remains valid.
std::optional<RenderBlock::Table> ExpandedTablePane::renderNow(const QByteArray &bytes) const
{
    if (!readable(bytes))
        return std::nullopt;
    const std::shared_ptr<const PageSnapshot> snapshot =
        PageSnapshot::render(bytes, m_document ? m_document->revision() : -1, m_settings);
    if (auto found = lookUp(snapshot->pageText.string, m_ordinal, m_identity))
        return found->first;
    return std::nullopt;
}

std::optional<ExpandedTableEditing> ExpandedTablePane::editing() const
{
    if (!m_editable || !m_rendered || m_unparseable || !m_document || m_document->isReadOnly())
        return std::nullopt;
    ExpandedTableEditing editing;
    editing.style = m_editStyle;
    // The callbacks are handed to the table and hold the document weakly, so they do not prolong
    // its life; once it is gone they return empty bytes, revision -1 or 0, or do nothing.
    const std::weak_ptr<PageDocument> weak = m_document;
    editing.bytes = [weak] {
        const auto document = weak.lock();
        return document ? document->bytes() : QByteArray();
    };
    editing.revision = [weak] {
        const auto document = weak.lock();
        return document ? document->revision() : qint64(-1);
    };
    editing.onEdit = [weak](ByteRange range, const QByteArray &replacement, const QString &actionName,
                            bool typing) -> qint64 {
        const auto document = weak.lock();
        if (!document)
            return 0;
        // Narrowed against the document's bytes at the moment of the edit, so that unchanged text
        // at the edges of the range stays out of the replacement.
        const PageDocument::Replacement narrowed =
            PageDocument::narrowReplacement(document->bytes(), range.start, range.end, replacement);
        document->replace(narrowed.start, narrowed.end, narrowed.bytes, actionName, typing);
        // The caller gets the revision its edit produced, while the pane's own render of it
        // follows only after the delay.
        return document->revision();
    };
    // A plain pointer into the document, valid because the pane's m_document keeps the document
    // alive.
    editing.undoManager = &m_document->undoManager();
    editing.onUndo = [weak] {
        if (const auto document = weak.lock())
            document->undo();
    };
    editing.onRedo = [weak] {
        if (const auto document = weak.lock())
            document->redo();
    };
    // Guards against a call after the pane's destruction; onEditingContext is looked up at each
    // call, so it may be set or replaced later.
    QPointer<const ExpandedTablePane> self = this;
    editing.onContext = [self](const PageEditing::Context &context) {
        if (self && self->onEditingContext)
            self->onEditingContext(context);
    };
    editing.renderNow = [self](const QByteArray &bytes) -> std::optional<RenderBlock::Table> {
        return self ? self->renderNow(bytes) : std::nullopt;
    };
    return editing;
}

} // namespace Tarvel
