#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/PageArea/View/PageBreadcrumbs.h"
#include "Tarvel/PageArea/View/PageCommandCatalogLabels.h"
#include "Tarvel/PageArea/View/PageLoadingView.h"
#include "Tarvel/PageArea/View/SectionIndexView.h"
#include "Tarvel/Sidebar/View/ShowInFileManager.h"

#include "Platform/MemoryPressure.h"
#include "Preview/Commands/SystemSpellChecker.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/ImageCache.h"
#include "Preview/View/LayoutCompletion.h"
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageInput.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/PageViewport.h"
#include "Preview/View/RenderedPageHost.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceTextView.h"
#include "SourceEditor/TextOffsets.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/PageArea/LeadingRender.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QLabel>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace Tarvel {

namespace {

// A kept page is told by its document object: the same page opened again in a new
// document is built anew.
QString pageKeyOf(const PageDocument &document)
{
    return document.pageID() + QLatin1Char('\n') + QString::number(quintptr(&document), 16);
}

// The split is stored as the source pane's share of the splitter's width.
constexpr int sourcePane = 0;
constexpr int visualPane = 1;

// The divider: Left and Right move it by a twentieth of the width, within the
// presentation's clamps.
class DividerHandle final : public QSplitterHandle
{
public:
    DividerHandle(WindowPresentation &presentation, QSplitter *parent)
        : QSplitterHandle(Qt::Horizontal, parent), m_presentation(presentation)
    {
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(PageAreaView::tr("Divider between Markdown and Preview"));
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const double step = event->key() == Qt::Key_Right ? 0.05 : event->key() == Qt::Key_Left ? -0.05 : 0.0;
        if (step == 0.0) {
            QSplitterHandle::keyPressEvent(event);
            return;
        }
        m_presentation.setSplitFraction(m_presentation.splitFraction() + step);
        event->accept();
    }

private:
    WindowPresentation &m_presentation;
};

class PageSplitter final : public QSplitter
{
public:
    PageSplitter(WindowPresentation &presentation, QWidget *parent)
        : QSplitter(Qt::Horizontal, parent), m_presentation(presentation)
    {
    }

protected:
    QSplitterHandle *createHandle() override { return new DividerHandle(m_presentation, this); }

private:
    WindowPresentation &m_presentation;
};

// The rendered pane as the scroll synchronisation sees it; a view that has gone
// gives nothing and takes no scroll.
class PreviewScrollPane final : public ScrollSyncPane
{
public:
    explicit PreviewScrollPane(PageTextView *view) : m_view(view) {}

    std::optional<double> scrollTop() const override
    {
        return m_view ? std::optional<double>(m_view->verticalScrollBar()->value()) : std::nullopt;
    }
    std::optional<ScrollAnchor> visibleTopAnchor(const QList<qsizetype> &) const override
    {
        return m_view ? PageViewport::of(m_view).topScrollAnchor() : std::nullopt;
    }
    void scrollToAnchor(const ScrollAnchor &anchor, const QList<qsizetype> &) override
    {
        if (!m_view)
            return;
        m_view->completeMirror();
        PageViewport::of(m_view).scrollToAnchor(anchor);
    }
    QList<qsizetype> anchorOffsets() const override
    {
        return m_view ? PageViewport::of(m_view).anchors().offsets() : QList<qsizetype>();
    }

private:
    QPointer<PageTextView> m_view;
};

class SourceScrollPane final : public ScrollSyncPane
{
public:
    explicit SourceScrollPane(SourceTextView *view) : m_view(view) {}

    std::optional<double> scrollTop() const override
    {
        return m_view ? std::optional<double>(m_view->verticalScrollBar()->value()) : std::nullopt;
    }
    std::optional<ScrollAnchor> visibleTopAnchor(const QList<qsizetype> &anchors) const override
    {
        return m_view ? m_view->visibleTopAnchor(anchors) : std::nullopt;
    }
    void scrollToAnchor(const ScrollAnchor &anchor, const QList<qsizetype> &anchors) override
    {
        if (m_view)
            m_view->scrollToAnchor(anchor.sourceOffset, anchor.fraction, anchors);
    }

private:
    QPointer<SourceTextView> m_view;
};

} // namespace

PageAreaView::PageAreaView(WindowPresentation &presentation, QWidget *parent)
    : QWidget(parent),
      m_presentation(presentation),
      m_media(ImageCache::shared()),
      m_header(new QLabel(this)),
      m_crumbs(new PageBreadcrumbs(this)),
      m_banner(new QLabel(this)),
      m_stack(new QStackedWidget(this)),
      m_empty(new QLabel(tr("No Page Selected"), m_stack)),
      m_loading(new PageLoadingView(m_stack)),
      m_section(new SectionIndexView(m_stack)),
      m_splitter(new PageSplitter(presentation, m_stack)),
      m_pages(new RenderedPageHost(m_splitter)),
      m_source(new SourceEditorView(&m_record, this, m_splitter))
{
    m_header->setObjectName(QStringLiteral("pageAreaHeader"));
    m_header->setTextFormat(Qt::PlainText);
    m_header->setContentsMargins(12, 6, 12, 6);
    m_banner->setObjectName(QStringLiteral("pageAreaReadOnlyBanner"));
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setWordWrap(true);
    m_banner->setContentsMargins(12, 6, 12, 6);
    m_banner->setAutoFillBackground(true);
    m_banner->hide();
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setEnabled(false);

    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(9);
    m_splitter->insertWidget(sourcePane, m_source);
    m_splitter->insertWidget(visualPane, m_pages);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_section);
    m_stack->addWidget(m_splitter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_crumbs);
    layout->addWidget(m_banner);
    layout->addWidget(m_stack, 1);

    m_media.onEditInMarkdown = [this] { m_presentation.setMode(EditorMode::markdown); };
    connect(m_crumbs, &PageBreadcrumbs::crumbActivated, this, &PageAreaView::crumbActivated);
    connect(m_section, &SectionIndexView::entryActivated, this, &PageAreaView::entryActivated);
    connect(&m_record, &PageEditingRecord::changed, this, &PageAreaView::documentChanged);
    connect(&m_renders, &RenderScheduler::rendered, this, &PageAreaView::showRender);
    connect(&m_presentation, &WindowPresentation::modeChanged, this, &PageAreaView::applyMode);
    connect(&m_presentation, &WindowPresentation::isSideBySideChanged, this, &PageAreaView::applyMode);
    connect(&m_presentation, &WindowPresentation::splitFractionChanged, this, &PageAreaView::applySplit);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (m_applyingSplit)
            return;
        const QList<int> sizes = m_splitter->sizes();
        const int total = sizes.value(sourcePane) + sizes.value(visualPane);
        if (total <= 0)
            return;
        m_presentation.setSplitFraction(double(sizes.value(sourcePane)) / total);
        applySplit(); // the presentation's clamps hold the divider
    });

    // Side by side, each pane's scrolling brings the other to the same place; a newly
    // shown rendering returns to the source's place once it is laid out.
    m_sourcePane = std::make_shared<SourceScrollPane>(m_source->textView());
    m_scrollSync.setEnabled(false);
    m_scrollSync.attachSource(m_sourcePane);
    connect(m_source->textView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_scrollSync.paneDidScroll(ScrollSync::Pane::Source); });

    m_releaseMemory = new QTimer(this);
    m_releaseMemory->setSingleShot(true);
    m_releaseMemory->setInterval(1000);
    connect(m_releaseMemory, &QTimer::timeout, this, [] { MemoryPressure::releaseFreedMemory(); });

    // The first page view, before any page is at hand; the first page shown takes it.
    m_pages->update(renderedPage(nullptr));

    showNoPage();
}

void PageAreaView::setLinkTargets(LinkTargets targets)
{
    m_linkTargets = std::move(targets);
    m_source->textView()->setCompletion(m_linkTargets.completion());
}

PathCompletion PageAreaView::completion() const { return m_linkTargets.completion(); }

void PageAreaView::setScrollTogether(bool on)
{
    m_scrollTogether = on;
    applyScrollSync();
}

void PageAreaView::applyScrollSync()
{
    const bool on = m_scrollTogether && m_showsVisual && m_showsSource && m_record.document();
    if (on == m_scrollSync.isEnabled())
        return;
    m_scrollSync.setEnabled(on);
    if (on)
        m_scrollSync.syncPreviewToSource();
}

PageTextView *PageAreaView::visualView() const
{
    return m_visual.data();
}

void PageAreaView::setUpVisual(PageTextView *view)
{
    view->setHost(&m_record);
    static const PageCommandCatalogLabels catalogLabels;
    view->commands().setLabels(&catalogLabels);
    view->commands().setShowsFormatBar(true);
    // The dictionaries load off the main thread, so the window is not held up by them.
    whenSystemSpellCheckerLoaded(&view->commands(), [commands = &view->commands()](auto checker) {
        commands->setSpellChecker(std::move(checker));
    });
    // The window's formatting controls follow the editing context at the caret.
    connect(&view->commands(), &PageCommands::editingContextChanged, this,
            [this, view](const PageEditing::Context &context) {
                if (view == m_visual)
                    m_presentation.setVisualEditing(context);
            });
    view->setAttachmentViewFactory(&m_media);
    view->hooks().onLink = [this](const RenderLink &link, Qt::KeyboardModifiers modifiers) {
        m_links.follow(link, modifiers);
    };
    // A file chip's "Show in Folder": the desktop's file manager with the file selected.
    view->commands().hooks().onShowInFolder = [this](const QUrl &file) {
        if (file.isLocalFile())
            showInFileManager(file.toLocalFile(), this);
    };
    // Undo and redo in the rendered page step through the page's own history.
    view->hooks().onUndo = [this] { return undoStep(true); };
    view->hooks().onRedo = [this] { return undoStep(false); };
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, view] {
        if (view == m_visual)
            m_scrollSync.paneDidScroll(ScrollSync::Pane::Preview);
    });
    // Whatever reads or changes the whole page, scrolling included, waits for the
    // whole render of a page shown from its leading blocks.
    view->hooks().onWholePageNeeded = [this, view] {
        if (view == m_visual)
            completeWhole();
    };
    connect(view->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this, view](int action) {
        if (view != m_visual || !m_lead)
            return;
        completeWhole();
        // The end of the page is the end of the whole page.
        if (action == QAbstractSlider::SliderToMaximum) {
            view->completeMirror();
            view->verticalScrollBar()->setSliderPosition(view->verticalScrollBar()->maximum());
        }
    });
    connect(view, &PageTextView::textShown, this, [this, view] {
        if (view == m_visual)
            QTimer::singleShot(0, this, [this] { m_scrollSync.previewDidShowText(); });
    });
}

void PageAreaView::visualChanged(PageTextView *view)
{
    m_visual = view;
    // Only the current page's view edits the record; the others wait, hidden.
    for (PageTextView *kept : m_pages->keptViews()) {
        if (kept && kept != view)
            kept->setHost(nullptr);
    }
    view->setHost(&m_record);
    // Focus given to the page area goes to the rendered page shown.
    setFocusProxy(view);
    m_previewPane = std::make_shared<PreviewScrollPane>(view);
    m_scrollSync.attachPreview(m_previewPane);
    updateAttachmentContext();
}

RenderedPage PageAreaView::renderedPage(const std::shared_ptr<const PageSnapshot> &snapshot)
{
    RenderedPage value;
    value.text = snapshot;
    value.style = m_record.renderSettings().style;
    if (const std::shared_ptr<PageDocument> &page = m_record.document())
        value.pageKey = pageKeyOf(*page);
    value.editing = &m_record;
    value.setUpView = [this](PageTextView *view) { setUpVisual(view); };
    value.onTextView = [this](PageTextView *view) { visualChanged(view); };
    if (m_jump && m_record.document() && m_record.document()->pageID() == m_jumpPage) {
        value.jump = m_jump;
        value.onJumpHandled = [self = QPointer<PageAreaView>(this)](qint64 id) {
            if (!self)
                return;
            if (self->m_jump && self->m_jump->id == id)
                self->m_jump.reset();
            Q_EMIT self->jumpHandled(id);
        };
    }
    return value;
}

void PageAreaView::setJump(std::optional<PageJump> jump, const QString &pageID)
{
    m_jump = std::move(jump);
    m_jumpPage = m_jump ? pageID : QString();
    // A page already shown jumps now; another one when its first render arrives.
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (m_jump && page && m_presented && m_presentedKey == pageKeyOf(*page))
        m_pages->update(renderedPage(m_presented));
}

void PageAreaView::present(const std::shared_ptr<const PageSnapshot> &snapshot)
{
    if (!snapshot)
        return;
    if (snapshot != m_lead)
        m_lead.reset();
    m_presented = snapshot;
    m_presentedKey = m_record.document() ? std::optional(pageKeyOf(*m_record.document())) : std::nullopt;
    m_presenting = true;
    m_pages->update(renderedPage(snapshot));
    m_presenting = false;
    // A render replaces a whole page of boxes; once the page has been quiet for a
    // moment, the memory the old ones held goes back to the system.
    m_releaseMemory->start();
    // Views no longer kept are forgotten; the current one stands for what it shows.
    const QList<PageTextView *> kept = m_pages->keptViews();
    std::erase_if(m_keptViews, [&](const auto &entry) { return !kept.contains(entry.first); });
    if (m_visual && m_pages->currentShows(snapshot.get())) {
        // A lead stands for no bytes of the page: its view renders again when it returns.
        if (snapshot == m_lead) {
            m_keptViews.erase(m_visual.data());
            return;
        }
        KeptView &state = m_keptViews[m_visual.data()];
        if (state.handed != snapshot)
            state = {snapshot, snapshot->bytes};
    }
}

void PageAreaView::completeWhole()
{
    if (!m_lead || m_presenting)
        return;
    // The render on its way, shown by showRender when it is still of the page's
    // bytes; else one now.
    m_renders.finishNow(m_leadKey);
    if (!m_lead)
        return;
    const std::shared_ptr<const PageSnapshot> whole = m_record.renderNow(m_record.documentBytes());
    m_renders.recent().insert(currentKey(), whole);
    present(whole);
}

PageAreaView::~PageAreaView()
{
    // The views hold the record as their host: they go before the members do.
    for (PageTextView *view : m_pages->keptViews()) {
        if (view)
            view->setHost(nullptr);
    }
    disconnect(&m_record, nullptr, this, nullptr);
    delete m_stack;
}

QString PageAreaView::headerText(const std::optional<PageLocation> &location, const QString &pageID)
{
    QStringList parts;
    if (location) {
        for (const PageLocation::Crumb &crumb : location->breadcrumbs)
            parts.append(crumb.kind == PageLocation::Crumb::Kind::ellipsis ? QStringLiteral("…") : crumb.title);
        parts.append(location->title);
    } else if (pageID.startsWith(QLatin1String("new-page:"))) {
        // A page without a file yet is named like its row in the sidebar.
        parts.append(tr("Untitled"));
    } else {
        parts = pageID.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (!parts.isEmpty())
            parts.last() = QFileInfo(parts.last()).completeBaseName();
    }
    return parts.join(QStringLiteral(" › "));
}

void PageAreaView::setLocation(std::optional<PageLocation> location)
{
    m_location = std::move(location);
    updateHeader();
}

// Undoes or redoes one step of the page; the caret goes to the first byte it changed.
std::optional<qsizetype> PageAreaView::undoStep(bool undo)
{
    const std::shared_ptr<PageDocument> page = m_record.document();
    if (!page) {
        PageSound::beep();
        return std::nullopt;
    }
    // Typing still open in its group counts as a step: the document closes the group
    // when asked, so nothing is checked beforehand.
    const QByteArray before = page->bytes();
    if (undo)
        m_record.undo();
    else
        m_record.redo();
    const QByteArray after = page->bytes();
    if (after == before) {
        PageSound::beep();
        return std::nullopt;
    }
    const qsizetype common = std::min(before.size(), after.size());
    qsizetype same = 0;
    while (same < common && before.at(same) == after.at(same))
        ++same;
    return same;
}

// Pasted media, page links and files are written relative to the page shown.
void PageAreaView::updateAttachmentContext()
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    const QString local = m_record.renderSettings().root.toLocalFile();
    const QString root = local.isEmpty() ? QString() : QDir::cleanPath(local);
    if (!m_visual)
        return;
    if (!page || root.isEmpty()) {
        m_visual->input().setAttachmentContext(std::nullopt);
        return;
    }
    m_visual->input().setAttachmentContext(AttachmentContext{root, page->pageID()});
}

void PageAreaView::updateHeader()
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (!page)
        return;
    // A location of another page (the page was renamed since) is not shown.
    const bool matches = m_location && m_location->id == page->pageID();
    m_header->setText(headerText(matches ? m_location : std::nullopt, page->pageID()));
    // A known place shows as clickable crumbs; otherwise the plain text stands.
    if (matches)
        m_crumbs->setLocation(*m_location);
    else
        m_crumbs->clear();
    m_crumbs->setVisible(matches);
    m_header->setVisible(!matches);
}

void PageAreaView::showNoPage()
{
    m_renders.cancel();
    m_lead.reset();
    m_record.setDocument(nullptr);
    m_location.reset();
    m_header->clear();
    m_header->hide();
    m_crumbs->clear();
    m_crumbs->hide();
    m_banner->hide();
    m_loading->stop();
    m_stack->setCurrentWidget(m_empty);
    applyScrollSync();
}

void PageAreaView::showSection(const PageLocation &location)
{
    showNoPage();
    if (!location.breadcrumbs.isEmpty()) {
        PageLocation crumbsOnly = location;
        crumbsOnly.title.clear(); // the index shows the title itself
        m_crumbs->setLocation(crumbsOnly);
        m_crumbs->show();
    }
    m_section->setSection(location.title, location.index.value_or(QList<TreeNode>()));
    m_stack->setCurrentWidget(m_section);
}

void PageAreaView::showLoading(const QString &title)
{
    showNoPage();
    m_loading->start(title);
    m_stack->setCurrentWidget(m_loading);
}

void PageAreaView::showPage(std::shared_ptr<PageDocument> document, PageRenderSettings settings,
                            std::optional<PageLocation> location)
{
    if (!document) {
        showNoPage();
        return;
    }
    m_renders.cancel();
    m_lead.reset();
    if (m_record.document())
        disconnect(m_record.document().get(), nullptr, this, nullptr);
    if (!m_record.document() || m_record.document()->pageID() != document->pageID())
        m_linkTargets = {}; // destinations are written from the page they are offered on
    // Revisions count per page: the last edit of another page must not hold back this
    // page's renders.
    if (m_visual && m_record.document() != document)
        m_visual->cycle().setEditedRevision(-1);
    m_record.setDocument(std::move(document));
    m_links.setFolder(settings.root.toLocalFile());
    m_record.setRenderSettings(std::move(settings));
    const std::shared_ptr<PageDocument> &page = m_record.document();
    connect(page.get(), &PageDocument::readOnlyReasonChanged, this, &PageAreaView::applyEditability);
    connect(page.get(), &PageDocument::pageIDChanged, this, &PageAreaView::updateHeader);
    connect(page.get(), &PageDocument::pageIDChanged, this, &PageAreaView::updateAttachmentContext);
    updateAttachmentContext();

    m_location = std::move(location);
    updateHeader();
    m_loading->stop();
    m_stack->setCurrentWidget(m_splitter);

    // The first viewport is shown at once: the page's kept view when it still shows
    // these bytes, else a recent render of them, else one render now.
    if (isUnreadable()) {
        // Never rendered; the view shown last waits, hidden, without a host.
        if (m_visual)
            m_visual->setHost(nullptr);
    } else {
        std::shared_ptr<const PageSnapshot> snapshot;
        if (PageTextView *kept = m_pages->keptView(pageKeyOf(*page))) {
            const auto found = m_keptViews.find(kept);
            if (found != m_keptViews.end() && found->second.bytes == page->bytes())
                snapshot = found->second.handed;
        }
        const RenderKey key = currentKey();
        if (!snapshot) {
            snapshot = m_renders.recent().find(key);
            // A render of another document under the same name and revision is not this page.
            if (snapshot && snapshot->bytes != page->bytes())
                snapshot.reset();
        }
        // A long page shows the render of its leading blocks first; the whole render
        // follows from a pool thread.
        if (!snapshot) {
            if (std::optional<LeadingRender> lead =
                    LeadingRender::make(page->bytes(), page->revision(), m_record.renderSettings())) {
                m_renders.renderAtOnce(key, page->bytes(), m_record.renderSettings());
                m_lead = lead->snapshot;
                m_leadKey = key;
                snapshot = std::move(lead->snapshot);
            }
        }
        if (!snapshot) {
            snapshot = m_record.renderNow(page->bytes());
            m_renders.recent().insert(key, snapshot);
        }
        present(snapshot);
    }
    m_visualStale = false;
    // A hidden source view takes the page when it is first shown.
    m_sourcePagePending = !sourceShown();
    if (!m_sourcePagePending)
        m_source->showPage(page->pageID());
    m_sourceStale = false;
    applyEditability();
    m_showsVisual = visualShown();
    m_showsSource = sourceShown();
    // Another page keeps its own caret and scroll position.
    showViews(false);
}

RenderKey PageAreaView::currentKey() const
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    return {page ? page->pageID() : QString(), page ? page->revision() : -1,
            qint64(std::llround(m_presentation.zoom() * 1000))};
}

bool PageAreaView::isUnreadable() const
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    return page && !TextOffsets::isEditable(page->bytes());
}

// A page that is not text is never rendered: only its source shows, under the source
// view's banner.
bool PageAreaView::visualShown() const
{
    return !isUnreadable() && (m_presentation.isSideBySide() || m_presentation.mode() != EditorMode::markdown);
}

bool PageAreaView::sourceShown() const
{
    return isUnreadable() || m_presentation.isSideBySide() || m_presentation.mode() == EditorMode::markdown;
}

std::optional<qint64> PageAreaView::caretSourceOffset() const
{
    if (!m_record.document())
        return std::nullopt;
    const bool sourceHasCaret = m_showsSource && (!m_showsVisual || m_source->isAncestorOf(focusWidget()));
    if (sourceHasCaret)
        return qint64(m_source->textView()->caretByteOffset());
    const PageEditCycle &cycle = m_visual->cycle();
    if (auto offset = sourceOffsetForCharacterIndex(cycle.selection().location, cycle.editStyle(), cycle.text()))
        return offset;
    return cycle.caretSourceOffset();
}

void PageAreaView::moveCaretTo(std::optional<qint64> offset)
{
    if (!offset)
        return;
    if (sourceShown() && !visualShown()) {
        m_source->textView()->placeCaret(qsizetype(*offset));
        m_source->textView()->setFocus(Qt::OtherFocusReason);
        return;
    }
    const PageEditCycle &cycle = m_visual->cycle();
    m_visual->completeMirror();
    if (auto index = characterIndexForSourceOffset(*offset, cycle.editStyle(), cycle.text())) {
        QTextCursor cursor = m_visual->textCursor();
        cursor.setPosition(int(*index));
        m_visual->setTextCursor(cursor);
        m_visual->ensureCursorVisible();
    }
    m_visual->setFocus();
}

void PageAreaView::applyMode()
{
    completeWhole();
    showViews(true);
}

void PageAreaView::showViews(bool movesCaret)
{
    if (!m_record.document())
        return;
    const std::optional<qint64> caret = caretSourceOffset();
    const bool showVisual = visualShown();
    const bool showSource = sourceShown();
    if (showSource && m_sourcePagePending) {
        m_source->showPage(m_record.document()->pageID());
        m_sourcePagePending = false;
        m_sourceStale = false;
    }
    if (showSource && m_sourceStale) {
        m_source->documentChanged();
        m_sourceStale = false;
    }
    if (showVisual && m_visualStale) {
        m_visualStale = false;
        const std::shared_ptr<const PageSnapshot> snapshot = m_record.renderNow(m_record.documentBytes());
        m_renders.recent().insert(currentKey(), snapshot);
        present(snapshot);
    }
    m_showsSource = showSource;
    m_showsVisual = showVisual;
    m_source->setVisible(showSource);
    m_pages->setVisible(showVisual);
    applyEditability();
    applySplit();
    if (movesCaret)
        moveCaretTo(caret);
    else if (showVisual && m_visual)
        m_visual->setFocus();
    else if (showSource)
        m_source->textView()->setFocus(Qt::OtherFocusReason);
    applyScrollSync();
}

void PageAreaView::applySplit()
{
    if (!m_presentation.isSideBySide())
        return;
    const int total = m_splitter->width() - m_splitter->handleWidth();
    if (total <= 0)
        return;
    const int sourceWidth = int(std::lround(total * m_presentation.splitFraction()));
    m_applyingSplit = true;
    m_splitter->setSizes({sourceWidth, total - sourceWidth});
    m_applyingSplit = false;
}

void PageAreaView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applySplit();
}

void PageAreaView::applyEditability()
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (!page)
        return;
    const bool readOnly = page->isReadOnly() || isUnreadable();
    const bool visualEditable = !readOnly && m_presentation.mode() != EditorMode::preview;
    m_visual->cycle().setEditable(visualEditable);
    m_visual->setReadOnly(!visualEditable);
    SourceEditorConfiguration configuration = m_source->configuration();
    if (configuration.isEditable == readOnly) {
        configuration.isEditable = !readOnly;
        m_source->setConfiguration(configuration);
    }
    if (page->readOnlyReason()) {
        m_banner->setText(*page->readOnlyReason());
        m_banner->show();
    } else {
        m_banner->hide();
    }
}

void PageAreaView::documentChanged(PageEditingRecord::Origin origin)
{
    if (origin != PageEditingRecord::Origin::source) {
        if (sourceShown())
            m_source->documentChanged();
        else
            m_sourceStale = true;
    }
    // The visual view shows its own edits in place; it renders again only for
    // changes made elsewhere, once they pause.
    if (origin == PageEditingRecord::Origin::visual && m_visual) {
        if (const auto found = m_keptViews.find(m_visual.data()); found != m_keptViews.end())
            found->second.bytes = m_record.documentBytes();
    }
    if (origin != PageEditingRecord::Origin::visual) {
        if (visualShown())
            requestRender();
        else
            m_visualStale = true;
    }
}

void PageAreaView::requestRender()
{
    m_renders.request(currentKey(), m_record.documentBytes(), m_record.renderSettings());
}

void PageAreaView::showRender(const RenderKey &key, const std::shared_ptr<const PageSnapshot> &snapshot)
{
    // The document's revision can step without a change of bytes (saving), so a
    // render is current when it was made of the bytes shown now.
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (!snapshot || !page || key.page != page->pageID() || snapshot->bytes != page->bytes())
        return;
    present(snapshot);
}

} // namespace Tarvel
