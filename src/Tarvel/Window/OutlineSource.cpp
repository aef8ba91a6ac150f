/*
 * Takes the selected page through three stages: pageChanged() finds its file and opens the
 * document, documentChanged() subscribes to revisions and decides when to parse, and parse() works
 * on a pool thread and publishes the result. Openings and parses finish later, so each carries the
 * generation it started with: m_pageGeneration discards an opening once the page has changed,
 * m_outlineGeneration a parse once the text or document has.
 */
#include "Tarvel/Window/OutlineSource.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/PageOutline.h"
#include "Platform/FutureJob.h"
#include "Platform/MemoryPressure.h"
#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QThreadPool>

namespace Tarvel {

OutlineSource::OutlineSource(OpenFolder &folder, WindowNavigation *navigation, WindowPresentation *presentation,
                             Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_navigation(navigation)
    , m_presentation(presentation)
    , m_scheduler(scheduler)
    , m_pool(std::make_unique<QThreadPool>())
{
    // With a single thread the parses run one after another, in the order they were started.
    m_pool->setMaxThreadCount(1);
    connect(navigation, &WindowNavigation::selectionChanged, this, &OutlineSource::pageChanged);
    connect(&folder, &OpenFolder::treeChanged, this, &OutlineSource::pageChanged);
    // No signal announces the selection that already exists, so it is looked up here.
    pageChanged();
}

OutlineSource::~OutlineSource()
{
    // Marks a parse still under way as outdated; the wait then keeps the pool's thread from
    // outliving this object.
    ++m_outlineGeneration;
    m_pool->waitForDone();
}

std::optional<QString> OutlineSource::pageFile() const
{
    if (!m_navigation || !m_navigation->selection())
        return std::nullopt;
    const DocumentationTree &tree = m_folder.tree();
    const QString &page = *m_navigation->selection();
    // The home page is matched by its id before the tree is searched.
    const std::optional<TreeNode> node = tree.home() && tree.home()->id == page ? tree.home() : tree.node(page);
    if (!node || !node->fileURL)
        return std::nullopt;
    return node->fileURL->toLocalFile();
}

void OutlineSource::pageChanged()
{
    if (!m_navigation || !m_presentation)
        return;
    const std::optional<QString> selection = m_navigation->selection();
    const std::optional<QString> file = pageFile();
    // A new tree that leaves the selected page's file where it was changes nothing.
    if (m_looked && file == m_pageFile && selection == m_pageSelection)
        return;
    // Needed for the first look: with no selection both values equal the empty members, and
    // without this flag the empty outline would never be published.
    m_looked = true;
    m_pageFile = file;
    m_pageSelection = selection;
    // Raised before the early return below, so an opening still under way is dropped even when
    // nothing is selected now.
    const quint64 generation = ++m_pageGeneration;
    m_document.reset();
    // With no document set, this call only detaches the old page: its revision signal, its pending
    // wait and its running parse.
    documentChanged();
    if (!file || !selection) {
        m_presentation->publishOutline({}, selection);
        return;
    }
    QPointer<OutlineSource> self(this);
    whenFinished(this, m_folder.documents().open(*selection, QUrl::fromLocalFile(*file)),
                 [self, generation, page = *selection](const std::optional<std::shared_ptr<PageDocument>> &opened) {
                     if (!self || generation != self->m_pageGeneration || !self->m_navigation
                         || self->m_navigation->selection() != page)
                         return;
                     self->m_document = opened.value_or(nullptr);
                     self->documentChanged();
                 });
}

void OutlineSource::documentChanged()
{
    QObject::disconnect(m_revision);
    m_wait.cancel();
    ++m_outlineGeneration;
    if (!m_document || !m_presentation)
        return;
    m_revision = connect(m_document.get(), &PageDocument::revisionChanged, this, [this] {
        // Each revision restarts the wait: edits at 0, 100 and 250 ms lead to one parse, at 450
        // ms. Raising the generation also discards a parse of the older text.
        m_wait.cancel();
        ++m_outlineGeneration;
        // An edit of the page already shown: the outline follows once typing pauses.
        m_wait = m_scheduler.after(editDelayMilliseconds, [this] { parse(); });
    });
    // A page whose outline is already shown waits like an edit; a new page goes at once.
    if (m_presentation->outlinePage() == m_document->pageID())
        m_wait = m_scheduler.after(editDelayMilliseconds, [this] { parse(); });
    else
        parse();
}

void OutlineSource::parse()
{
    if (!m_document)
        return;
    const quint64 generation = ++m_outlineGeneration;
    // The job gets its own copy of the bytes, so it never touches the document from the pool
    // thread.
    const QByteArray bytes = m_document->bytes();
    const QString page = m_document->pageID();
    QPointer<OutlineSource> self(this);
    whenFinished(this, runOnPool(*m_pool,
                                 [bytes] {
                                     PageOutline outline(MarkdownDocument(bytes, false));
                                     // The parse is dropped: its thread keeps none of it.
                                     MemoryPressure::releaseThreadFreedMemory();
                                     return outline;
                                 }),
                 [self, generation, page](const std::optional<PageOutline> &outline) {
                     // The outline may have been overtaken while it was parsed, so the generation
                     // and the selected page are both checked again.
                     if (!self || !outline || generation != self->m_outlineGeneration || !self->m_presentation
                         || !self->m_navigation || self->m_navigation->selection() != page)
                         return;
                     self->m_presentation->publishOutline(*outline, page);
                 });
}

} // namespace Tarvel
