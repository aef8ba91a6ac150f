#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/PageArea/View/PageBreadcrumbs.h"
#include "Tarvel/PageArea/View/PageCommandCatalogLabels.h"
#include "Tarvel/PageArea/View/PageLoadingView.h"
#include "Tarvel/PageArea/View/SectionIndexView.h"
#include "Tarvel/Sidebar/View/ShowInFileManager.h"

#include "Platform/MemoryPressure.h"
#include "Preview/Commands/SystemSpellChecker.h"
#include "Preview/Editing/CodeEditing.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/ImageCache.h"
#include "Preview/View/LayoutCompletion.h"
#include "Preview/View/ImageEditing.h"
#include "Preview/View/PageAttachmentAdding.h"
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageInput.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/Links/InsertMenuController.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/PageViewport.h"
#include "Tarvel/State/TableWidths.h"
#include "Preview/View/RenderedPageHost.h"
#include "SourceEditor/SourceEditorView.h"
#include "SourceEditor/SourceTextView.h"
#include "SourceEditor/TextOffsets.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Flows/View/AttachmentPrompts.h"
#include "Tarvel/PageArea/LeadingRender.h"
#include "Tarvel/PageArea/PageNesting.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/Window/WindowPresentation.h"
#include "Workspace/LinkIndex.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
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

// A side-by-side pane: its title (and accessory) in a 28-point header above a line,
// then the content. The header shows only while the panes are side by side.
QWidget *makePane(QWidget *parent, const QString &title, QWidget *accessory, QWidget *content, QWidget **header)
{
    auto *pane = new QWidget(parent);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QWidget(pane);
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(16, 6, 12, 6);
    row->setSpacing(8);
    auto *label = new QLabel(title, top);
    label->setObjectName(QStringLiteral("paneTitle"));
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.8);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setAccessibleName(title);
    row->addWidget(label);
    row->addStretch(1);
    if (accessory)
        row->addWidget(accessory);
    top->setFixedHeight(28);
    auto *line = new QFrame(pane);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto *headerBox = new QWidget(pane);
    auto *headerColumn = new QVBoxLayout(headerBox);
    headerColumn->setContentsMargins(0, 0, 0, 0);
    headerColumn->setSpacing(0);
    headerColumn->addWidget(top);
    headerColumn->addWidget(line);
    column->addWidget(headerBox);
    column->addWidget(content, 1);
    *header = headerBox;
    return pane;
}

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
      m_unreadableLabel(new QLabel(m_stack)),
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

    m_scrollTogetherSwitch = new QCheckBox(tr("Scroll Together"), m_splitter);
    m_scrollTogetherSwitch->setObjectName(QStringLiteral("scrollTogetherSwitch"));
    m_scrollTogetherSwitch->setToolTip(tr("Scroll Markdown and Preview together"));
    m_scrollTogetherSwitch->setChecked(true);
    {
        QFont font = m_scrollTogetherSwitch->font();
        font.setPointSizeF(font.pointSizeF() * 0.85);
        m_scrollTogetherSwitch->setFont(font);
    }
    connect(m_scrollTogetherSwitch, &QCheckBox::toggled, this, [this](bool on) { setScrollTogether(on); });
    m_sourceBox = makePane(m_splitter, tr("MARKDOWN"), nullptr, m_source, &m_sourceHeader);
    m_previewBox = makePane(m_splitter, tr("PREVIEW"), m_scrollTogetherSwitch, m_pages, &m_previewHeader);
    m_sourceHeader->hide();
    m_previewHeader->hide();
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setHandleWidth(9);
    m_splitter->insertWidget(sourcePane, m_sourceBox);
    m_splitter->insertWidget(visualPane, m_previewBox);
    m_unreadableLabel->setObjectName(QStringLiteral("pageUnreadable"));
    m_unreadableLabel->setAlignment(Qt::AlignCenter);
    m_unreadableLabel->setWordWrap(true);
    m_unreadableLabel->setTextFormat(Qt::PlainText);
    m_unreadableLabel->setContentsMargins(24, 24, 24, 24);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_unreadableLabel);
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
    connect(&m_presentation, &WindowPresentation::folderUnavailableChanged, this, &PageAreaView::updateTitleNote);
    connect(&m_presentation, &WindowPresentation::isSideBySideChanged, this, &PageAreaView::applyMode);
    connect(&m_presentation, &WindowPresentation::hasSideBySideRoomChanged, this, &PageAreaView::applyMode);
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
    // The reading position: the source's while it shows, else the rendered page's.
    connect(m_source, &SourceEditorView::topOffsetChanged, this, [this](qsizetype offset) {
        if (m_showsSource && m_record.document())
            reportTopOffset(offset);
    });
    // The dictionaries load off the main thread, so the window is not held up by them.
    whenSystemSpellCheckerLoaded(this, [this](std::shared_ptr<const SpellChecker> checker) {
        m_spellChecker = std::move(checker);
        for (PageTextView *view : m_pages->keptViews()) {
            if (view)
                installSpellChecker(view);
        }
    });

    m_hiddenFill = new QTimer(this);
    m_hiddenFill->setSingleShot(true);
    connect(m_hiddenFill, &QTimer::timeout, this, &PageAreaView::fillHiddenVisual);
    m_hiddenRender = new QTimer(this);
    m_hiddenRender->setSingleShot(true);
    m_hiddenRender->setInterval(hiddenFillOpenPauseMs - hiddenFillPauseMs);
    connect(m_hiddenRender, &QTimer::timeout, this, [this] {
        if (m_record.document() && !isUnreadable() && !visualShown() && m_visualStale && !m_renders.isPending())
            requestRender();
    });
    m_source->textView()->installEventFilter(this);
    // Asked for only once the keys pause: a render asked for holds the page's bytes, which
    // the next key would have to copy whole.
    m_codeLook = new QTimer(this);
    m_codeLook->setSingleShot(true);
    connect(m_codeLook, &QTimer::timeout, this, [this] {
        const qint64 quiet = m_codeTyped.elapsed();
        if (quiet < RenderScheduler::settleDelay) {
            m_codeLook->start(int(RenderScheduler::settleDelay - quiet));
            return;
        }
        if (m_record.document() && visualShown())
            m_renders.renderAtOnce(currentKey(), m_record.documentBytes(), m_record.renderSettings());
    });

    m_releaseMemory = new QTimer(this);
    m_releaseMemory->setSingleShot(true);
    m_releaseMemory->setInterval(1000);
    connect(m_releaseMemory, &QTimer::timeout, this, [] { MemoryPressure::releaseFreedMemoryInBackground(); });
    // The source's colouring parses the whole page on a pool thread, often after the
    // render is in: what that parse held goes back too (on a 10 MB page, ~380 MB).
    connect(m_source->textView(), &SourceTextView::highlightApplied, m_releaseMemory, qOverload<>(&QTimer::start));

    // The first page view, before any page is at hand; the first page shown takes it.
    m_pages->update(renderedPage(nullptr));

    showNoPage();
}

void PageAreaView::setLinkTargets(LinkTargets targets)
{
    m_linkTargets = std::move(targets);
    m_source->textView()->setCompletion(m_linkTargets.completion());
    if (m_visual)
        m_visual->setLinkTargets(m_linkTargets);
}

PathCompletion PageAreaView::completion() const { return m_linkTargets.completion(); }

void PageAreaView::setTableWidths(TableWidths *store, const QString &folderPath)
{
    m_tableWidths = store;
    m_tableFolder = folderPath;
}

void PageAreaView::setSettings(AppSettings *settings)
{
    if (m_settings)
        disconnect(m_settings, nullptr, this, nullptr);
    m_settings = settings;
    if (settings)
        connect(settings, &AppSettings::settingChanged, this, &PageAreaView::applySettings);
    applySettings();
}

void PageAreaView::applySettings()
{
    const bool together = m_settings ? m_settings->scrollTogether() : m_scrollTogether;
    if (together != m_scrollTogether) {
        m_scrollTogether = together;
        applyScrollSync();
    }
    {
        const QSignalBlocker blocker(m_scrollTogetherSwitch);
        m_scrollTogetherSwitch->setChecked(m_scrollTogether);
    }
    for (PageTextView *view : m_pages->keptViews()) {
        if (view)
            installSpellChecker(view);
    }
    // Diagrams drawn or shown as code follow the setting at once.
    if (m_record.document() && !(withDiagramStyle(m_record.renderSettings()).style == m_record.renderSettings().style))
        setRenderSettings(m_record.renderSettings());
    SourceEditorConfiguration configuration = m_source->configuration();
    configuration.showsLineNumbers = !m_settings || m_settings->showLineNumbers();
    configuration.wrapsLines = !m_settings || m_settings->wrapLongLines();
    configuration.autoPairs = !m_settings || m_settings->autoCloseBrackets();
    if (!(configuration == m_source->configuration()))
        m_source->setConfiguration(configuration);
}

void PageAreaView::installSpellChecker(PageTextView *view)
{
    const bool checks = !m_settings || m_settings->checkSpelling();
    view->commands().setSpellChecker(checks ? m_spellChecker : nullptr);
}

void PageAreaView::setScrollTogether(bool on)
{
    if (m_settings) {
        m_settings->setScrollTogether(on); // every area follows through applySettings
        return;
    }
    m_scrollTogether = on;
    {
        const QSignalBlocker blocker(m_scrollTogetherSwitch);
        m_scrollTogetherSwitch->setChecked(on);
    }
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

const AttributedText *PageAreaView::renderedText() const
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (!page || isUnreadable())
        return nullptr;
    if (m_visual && m_presented && m_presentedKey == pageKeyOf(*page) && m_pages->currentShows(m_presented.get()))
        return &m_visual->cycle().text();
    const std::shared_ptr<const PageSnapshot> latest = m_renders.latestBefore(currentKey());
    return latest ? &latest->pageText.string : nullptr;
}

void PageAreaView::setUpVisual(PageTextView *view)
{
    view->setHost(&m_record);
    static const PageCommandCatalogLabels catalogLabels;
    view->commands().setLabels(&catalogLabels);
    view->commands().setShowsFormatBar(true);
    installSpellChecker(view);
    // The window's formatting controls follow the editing context at the caret.
    connect(&view->commands(), &PageCommands::editingContextChanged, this,
            [this, view](const PageEditing::Context &context) {
                if (view == m_visual)
                    m_presentation.setVisualEditing(context);
            });
    view->setAttachmentViewFactory(&m_media);
    // Files dropped, pasted or inserted are copied into the page's attachments folder.
    new PageAttachmentAdding(view);
    // The selected image's toolbar: size, alt text, caption, replace, open, copy, remove.
    new ImageEditing(view);
    view->hooks().onLink = [this](const RenderLink &link, Qt::KeyboardModifiers modifiers) {
        m_links.follow(link, modifiers);
    };
    // Widened tables are remembered per page of the folder, across runs.
    view->hooks().isTablePageWidth = [this](const QString &identity) {
        const auto document = m_record.document();
        if (!document)
            return false;
        if (!m_tableWidths)
            return m_widenedTables.contains(document->pageID() + u'#' + identity);
        return m_tableWidths->isPageWidth(identity, document->pageID(), m_tableFolder);
    };
    view->hooks().setTablePageWidth = [this](const QString &identity, bool on) {
        const auto document = m_record.document();
        if (!document)
            return;
        if (m_tableWidths)
            m_tableWidths->setPageWidth(identity, document->pageID(), on, m_tableFolder);
        else if (on)
            m_widenedTables.insert(document->pageID() + u'#' + identity);
        else
            m_widenedTables.remove(document->pageID() + u'#' + identity);
    };
    // A task check box toggles in the page in every mode, preview included.
    view->hooks().onToggleTask = [this](const ByteRange &range) {
        if (!m_record.toggleTask(range))
            PageSound::beep();
    };
    // A file chip's "Show in Folder": the desktop's file manager with the file selected.
    view->commands().hooks().onShowInFolder = [this](const QUrl &file) {
        if (file.isLocalFile())
            showInFileManager(file.toLocalFile(), this);
    };
    // The language picker's "Show Line Numbers" switches the setting every page follows.
    view->hooks().onToggleCodeLineNumbers = [this] {
        if (m_settings)
            m_settings->setCodeLineNumbers(!m_settings->codeLineNumbers());
        else
            PageSound::beep();
    };
    // An arrow key that reaches a table opens its cell in the table's cell editor.
    view->commands().hooks().onOpenTableCell = [view](qint64 ordinal, qint64 row, qint64 column) {
        view->tableController().openCell(row, column, ordinal, std::nullopt, false);
    };
    // "/" at a paragraph's start and a block's insert-below button open the insert menu.
    view->hooks().onInsertMenu = [view](int characterIndex) { view->insertMenu().show(characterIndex); };
    // A table's expand button shows it large over the page area.
    view->hooks().onExpandTable = [this](qint64 ordinal) { m_presentation.expandTable(ordinal); };
    // Undo and redo in the rendered page step through the page's own history.
    view->hooks().onUndo = [this] { return undoStep(true); };
    view->hooks().onRedo = [this] { return undoStep(false); };
    // "Edit Source" of a diagram shows its source with a live drawing under it; the
    // caret leaving that source closes it again.
    view->hooks().onDiagramSource = [this, view](qsizetype offset, bool open) {
        if (view == m_visual)
            setDiagramSource(qint64(offset), open);
    };
    connect(view, &QTextEdit::cursorPositionChanged, this, [this, view] {
        if (view == m_visual)
            closeDiagramsAwayFromCaret(view);
    });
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
    // Text typed in the lead's first blocks goes in at once; the whole render, when it
    // comes, is brought up to the page's bytes.
    view->hooks().typingLimitBeforeWholePage = [this, view]() -> std::optional<qsizetype> {
        if (view != m_visual || !m_lead || m_presenting || !m_pages->currentShows(m_lead.get()))
            return std::nullopt;
        return m_leadTypingLimit;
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
    // A refused edit beeps; where no bell sounds the window's status line flashes and
    // says why nothing changed.
    connect(view, &PageTextView::refused, this, [this] {
        auto *bar = window() ? window()->findChild<QStatusBar *>() : nullptr;
        if (!bar)
            return;
        bar->showMessage(tr("This part of the page can’t be edited here. Markdown mode shows its source."), 4000);
        bar->setStyleSheet(QStringLiteral("QStatusBar { background: palette(highlight); color: palette(highlighted-text); }"));
        QTimer::singleShot(300, bar, [bar] { bar->setStyleSheet(QString()); });
    });
    connect(view, &PageTextView::textShown, this, [this, view] {
        if (view == m_visual)
            QTimer::singleShot(0, this, [this] { m_scrollSync.previewDidShowText(); });
        if (view == m_visual)
            placeCaretInOpenDiagram(view);
    });
}

void PageAreaView::visualChanged(PageTextView *view)
{
    m_visual = view;
    view->setLinkTargets(m_linkTargets);
    // Only the current page's view edits the record; the others wait, hidden.
    for (PageTextView *kept : m_pages->keptViews()) {
        if (kept && kept != view) {
            kept->setHost(nullptr);
            kept->setTitleNote(nullptr);
        }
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
    value.onTopSourceOffset = [this](qsizetype offset) {
        if (!m_showsSource && m_record.document())
            reportTopOffset(offset);
    };
    // A jump is the rendered page's while it shows; the source alone takes its own.
    if (m_jump && m_record.document() && m_record.document()->pageID() == m_jumpPage && visualShown()) {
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
    // The source alone carries out a jump at once when it shows the page already.
    if (!m_sourcePagePending) {
        if (const std::optional<qsizetype> offset = takeSourceJump()) {
            m_source->jump(*offset, false);
            return;
        }
    }
    // A page already shown jumps now; another one when its first render arrives.
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (m_jump && page && m_presented && m_presentedKey == pageKeyOf(*page))
        m_pages->update(renderedPage(m_presented));
}

std::optional<qsizetype> PageAreaView::takeSourceJump()
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (!m_jump || !page || page->pageID() != m_jumpPage || !sourceShown() || visualShown())
        return std::nullopt;
    const qsizetype offset = m_jump->sourceOffset;
    const qint64 id = m_jump->id;
    m_jump.reset();
    ++m_placeGeneration; // the jump decides where the source stands
    Q_EMIT jumpHandled(id);
    return offset;
}

std::optional<qsizetype> PageAreaView::shownTopOffset() const
{
    if (!m_record.document())
        return std::nullopt;
    if (m_showsSource)
        return m_source->textView()->topByteOffset();
    if (m_showsVisual && m_visual)
        return PageViewport::of(m_visual.data()).topSourceOffset();
    return std::nullopt;
}

void PageAreaView::reportTopOffset(std::optional<qsizetype> offset)
{
    const std::optional<qint64> previous = m_presentation.topSourceOffset;
    m_presentation.topSourceOffset = offset ? std::optional<qint64>(*offset) : std::nullopt;
    m_presentation.syncCurrentSourceOffset(previous);
}

void PageAreaView::placeTop(qsizetype offset)
{
    const quint64 generation = ++m_placeGeneration;
    const auto place = [this, offset] {
        if (m_showsSource) {
            m_source->textView()->scrollByteOffsetToTop(offset);
        } else if (m_showsVisual && m_visual) {
            m_visual->completeMirror();
            PageViewport::of(m_visual.data()).scrollToSourceOffset(offset);
        }
    };
    place();
    // Once the newly shown view has its size and layout, the place is taken again,
    // unless the reader or a jump moved on meanwhile.
    QTimer::singleShot(0, this, [this, generation, place, offset] {
        if (generation != m_placeGeneration)
            return;
        place();
        reportTopOffset(offset);
    });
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
    placePendingCaret();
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
            state = KeptView{snapshot, snapshot->bytes, {}, std::nullopt};
    }
}

void PageAreaView::completeWhole()
{
    if (!m_lead || m_presenting)
        return;
    // The render on its way, shown by showRender when it is still of the page's
    // bytes; else one now, from that render when the page was typed in meanwhile:
    // only the blocks typed in are rendered again.
    m_renders.finishNow(m_leadKey);
    if (!m_lead)
        return;
    const RenderKey key = currentKey();
    const std::shared_ptr<const PageSnapshot> whole = PageSnapshot::render(
        m_record.documentBytes(), m_record.revision(), m_record.renderSettings(), m_renders.latestBefore(key));
    m_renders.recent().insert(key, whole);
    // A render asked for to catch up with the typing is not needed any more.
    m_renders.cancel();
    present(whole);
}

bool PageAreaView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_source->textView()
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::InputMethod))
        holdHiddenFill();
    return QWidget::eventFilter(watched, event);
}

void PageAreaView::holdHiddenFill()
{
    if (!m_record.document() || isUnreadable() || visualShown())
        return;
    if (m_heldVisual != m_visual)
        releaseHeldFill();
    if (m_visual) {
        m_visual->holdMirrorSlices(true);
        m_heldVisual = m_visual;
    }
    m_hiddenRender->stop();
    m_hiddenFill->start(hiddenFillPauseMs);
}

void PageAreaView::releaseHeldFill()
{
    if (PageTextView *held = m_heldVisual.data())
        held->holdMirrorSlices(false);
    m_heldVisual.clear();
}

void PageAreaView::stopHiddenFill()
{
    m_hiddenFill->stop();
    m_hiddenRender->stop();
    releaseHeldFill();
}

void PageAreaView::fillHiddenVisual()
{
    releaseHeldFill();
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (!page || isUnreadable() || visualShown() || !m_visualStale)
        return;
    // The view, hidden, writes the render in slices that yield to the keys; a render
    // still to be made comes through showRender.
    const RenderKey key = currentKey();
    const std::shared_ptr<const PageSnapshot> recent = m_renders.recent().find(key);
    if (recent && recent->bytes == page->bytes() && recent->isCurrentFor(m_record.renderSettings())) {
        m_visualStale = false;
        present(recent);
        applyEditability(); // the hidden view is read only
        return;
    }
    // Typed in since, the page takes its latest render meanwhile, made a few keys ago:
    // a switch then writes only the blocks typed in since.
    const std::shared_ptr<const PageSnapshot> latest = m_renders.latestBefore(key);
    if (latest && latest != m_presented && latest->isCurrentFor(m_record.renderSettings())) {
        present(latest);
        applyEditability();
    }
    // The render of the bytes typed is asked for once the source has been left alone
    // longer: renders coming in between keys would take their turns and write the
    // view over again.
    m_hiddenRender->start();
}

void PageAreaView::presentCurrent()
{
    stopHiddenFill();
    const QByteArray bytes = m_record.documentBytes();
    const auto isCurrent = [&](const std::shared_ptr<const PageSnapshot> &snapshot) {
        return snapshot && snapshot->bytes == bytes && snapshot->isCurrentFor(m_record.renderSettings());
    };
    // The render begun while the view was hidden is this page's render, or the one
    // the typing since is rendered from; showRender shows it when it is current.
    if (const std::optional<RenderKey> hidden = std::exchange(m_hiddenRenderKey, std::nullopt))
        m_renders.finishNow(*hidden);
    if (isCurrent(m_presented) && m_presentedKey == pageKeyOf(*m_record.document())
        && m_pages->currentShows(m_presented.get()))
        return;
    const RenderKey key = currentKey();
    std::shared_ptr<const PageSnapshot> snapshot = m_renders.recent().find(key);
    if (!isCurrent(snapshot)) {
        // Only the blocks typed in since the latest render are rendered again.
        snapshot = PageSnapshot::render(bytes, m_record.revision(), m_record.renderSettings(),
                                        m_renders.latestBefore(key));
        m_renders.recent().insert(key, snapshot);
    }
    present(snapshot);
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
    // The tree or the page's place changed: its file name may be another.
    updateTitleNote();
}

void PageAreaView::setTitleDiffersCheck(std::function<bool(const QString &, const QByteArray &)> check)
{
    m_titleDiffers = std::move(check);
    updateTitleNote();
}

void PageAreaView::updateTitleNote()
{
    if (!m_visual)
        return;
    const std::shared_ptr<PageDocument> &page = m_record.document();
    // Offered on the edited page alone, and not while it waits for its name, after its
    // file was deleted or while the folder is away.
    const bool offered = page && m_titleDiffers && !m_visual->isReadOnly() && !page->awaitingName()
                      && page->state().kind != PageDocumentState::Kind::deleted && !m_presentation.folderUnavailable()
                      && m_titleDiffers(page->pageID(), page->bytes());
    if (!offered) {
        m_visual->setTitleNote(nullptr);
        return;
    }
    m_visual->setTitleNote([self = QPointer<PageAreaView>(this)] {
        if (!self || !self->m_record.document())
            return;
        WindowPresentation::PageRequest request;
        request.kind = WindowPresentation::PageRequest::Kind::rename;
        request.page = self->m_record.document()->pageID();
        self->m_presentation.setPageRequest(request);
    });
}

// Undoes or redoes one step of the page; the caret goes to the first byte it changed.
std::optional<qsizetype> PageAreaView::undoStep(bool undo)
{
    const std::shared_ptr<PageDocument> page = m_record.document();
    // With nothing of the page's own to step, the window's page operations may have.
    const bool pageHasStep = page
        && (undo ? page->undoManager().canUndo() || page->undoManager().groupingLevel() > 0
                 : page->undoManager().canRedo());
    if (!pageHasStep && m_undoFallback && m_undoFallback(undo))
        return std::nullopt;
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
    const QString pageID = page->pageID();
    AttachmentContext context{root, pageID};
    const auto source = m_linkIndexSource;
    context.usedBy = [source](const QString &path) {
        const LinkIndex *index = source ? source() : nullptr;
        return index ? int(index->pagesLinkingToFile(path).size()) : 0;
    };
    context.usedElsewhere = [source, pageID](const QString &folder) {
        const LinkIndex *index = source ? source() : nullptr;
        if (!index)
            return false;
        QSet<QString> pages = index->pagesLinkingIntoFolder(folder);
        pages.remove(pageID);
        return !pages.isEmpty();
    };
    context.askSameName = [](const QString &name, const QString &freeName, int count,
                             std::function<void(SameNameChoice)> answer) {
        AttachmentPrompts::askSameName(name, freeName, count, std::move(answer));
    };
    context.confirmReplace = [](const QString &name, int count, std::function<void(bool)> answer) {
        AttachmentPrompts::confirmReplace(name, count, std::move(answer));
    };
    m_visual->input().setAttachmentContext(context);
}

void PageAreaView::setLinkIndexSource(std::function<const LinkIndex *()> source)
{
    m_linkIndexSource = std::move(source);
    updateAttachmentContext();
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
    m_unreadable = false;
    m_tooDeep = false;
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

void PageAreaView::showUnreadable(const QString &reason)
{
    showNoPage();
    const QString text = tr("This page can’t be read.");
    m_unreadableLabel->setText(reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason);
    m_stack->setCurrentWidget(m_unreadableLabel);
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
    m_codeLook->stop();
    if (!document) {
        showNoPage();
        return;
    }
    m_renders.cancel();
    m_lead.reset();
    if (m_record.document())
        disconnect(m_record.document().get(), nullptr, this, nullptr);
    if (!m_record.document() || m_record.document()->pageID() != document->pageID()) {
        m_linkTargets = {}; // destinations are written from the page they are offered on
        if (m_visual)
            m_visual->setLinkTargets({});
    }
    // Revisions count per page: the last edit of another page must not hold back this
    // page's renders.
    if (m_visual && m_record.document() != document)
        m_visual->cycle().setEditedRevision(-1);
    if (m_record.document() != document)
        m_pendingCaret.reset();
    if (!m_record.document() || m_record.document()->pageID() != document->pageID()) {
        m_openDiagrams.clear();
        m_revealedDiagram.reset();
    }
    const bool samePage = m_record.document() && m_record.document()->pageID() == document->pageID();
    m_record.setDocument(std::move(document));
    // Whether the page is text is decided once per page shown: edits that make it
    // valid UTF-8 do not switch its views.
    m_unreadable = !TextOffsets::isEditable(m_record.document()->bytes());
    m_tooDeep = !m_unreadable && PageNesting::isTooDeep(m_record.document()->bytes());
    m_links.setFolder(settings.root.toLocalFile());
    m_record.setRenderSettings(withDiagramStyle(std::move(settings)));
    const std::shared_ptr<PageDocument> &page = m_record.document();
    connect(page.get(), &PageDocument::readOnlyReasonChanged, this, &PageAreaView::applyEditability);
    connect(page.get(), &PageDocument::pageIDChanged, this, &PageAreaView::updateHeader);
    // A page renamed while shown (a new page given its file among them) keeps its view,
    // with its caret and the paragraphs opened but not yet written.
    connect(page.get(), &PageDocument::pageIDChanged, this, [this] {
        const std::shared_ptr<PageDocument> &shown = m_record.document();
        if (!shown || !m_presentedKey)
            return;
        const QString key = pageKeyOf(*shown);
        m_pages->rekey(m_presentedKey, key);
        m_presentedKey = key;
    });
    connect(page.get(), &PageDocument::pageIDChanged, this, &PageAreaView::updateAttachmentContext);
    connect(page.get(), &PageDocument::awaitingNameChanged, this, &PageAreaView::updateTitleNote);
    connect(page.get(), &PageDocument::stateChanged, this, &PageAreaView::updateTitleNote);
    updateAttachmentContext();

    m_location = std::move(location);
    updateHeader();
    m_loading->stop();
    m_stack->setCurrentWidget(m_splitter);

    // The first viewport is shown at once: the page's kept view when it still shows
    // these bytes, else a recent render of them, else one render now.
    m_hiddenRenderKey.reset();
    stopHiddenFill();
    if (isUnreadable()) {
        // Never rendered; the view shown last waits, hidden, without a host.
        if (m_visual)
            m_visual->setHost(nullptr);
    } else if (!visualShown()) {
        // Markdown alone: the rendered view waits, hidden, without a host, until the
        // source has been left alone a while (fillHiddenVisual); writing a long page
        // into its document would take the event loop's turns from typing in the
        // source. Its render is made meanwhile off this thread.
        if (m_visual)
            m_visual->setHost(nullptr);
        m_hiddenFill->start(hiddenFillOpenPauseMs);
        const RenderKey key = currentKey();
        const std::shared_ptr<const PageSnapshot> recent = m_renders.recent().find(key);
        if (!recent || recent->bytes != page->bytes() || !recent->isCurrentFor(m_record.renderSettings())) {
            m_renders.renderAtOnce(key, page->bytes(), m_record.renderSettings());
            m_hiddenRenderKey = key;
        }
    } else {
        std::shared_ptr<const PageSnapshot> snapshot;
        if (PageTextView *kept = m_pages->keptView(pageKeyOf(*page))) {
            const auto found = m_keptViews.find(kept);
            if (found != m_keptViews.end() && found->second.shows(*page)
                && found->second.handed->isCurrentFor(m_record.renderSettings()))
                snapshot = found->second.handed;
        }
        const RenderKey key = currentKey();
        if (!snapshot) {
            snapshot = m_renders.recent().find(key);
            // A render of another document under the same name and revision is not this
            // page, and one whose links resolve otherwise now is out of date.
            if (snapshot && (snapshot->bytes != page->bytes() || !snapshot->isCurrentFor(m_record.renderSettings())))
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
                m_leadTypingLimit = lead->typingLimit;
                snapshot = std::move(lead->snapshot);
            }
        }
        if (!snapshot) {
            snapshot = m_record.renderNow(page->bytes());
            m_renders.recent().insert(key, snapshot);
        }
        present(snapshot);
    }
    m_visualStale = !isUnreadable() && !visualShown();
    // A hidden source view takes the page when it is first shown.
    m_sourcePagePending = !sourceShown();
    m_showsVisual = visualShown();
    m_showsSource = sourceShown();
    if (!m_sourcePagePending)
        m_source->showPage(page->pageID(), takeSourceJump());
    m_sourceStale = false;
    applyEditability();
    // Another page keeps its own caret and scroll position.
    showViews(false);
    // The reading position is now the shown page's, once its view has settled.
    if (!samePage) {
        const quint64 generation = ++m_placeGeneration;
        reportTopOffset(std::nullopt);
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_placeGeneration)
                reportTopOffset(shownTopOffset());
        });
    }
}

RenderKey PageAreaView::currentKey() const
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    return {page ? page->pageID() : QString(), page ? page->revision() : -1,
            qint64(std::llround(m_presentation.zoom() * 1000))};
}

bool PageAreaView::isUnreadable() const
{
    return m_record.document() && (m_unreadable || m_tooDeep);
}

// A page that is not text, or nests too deep to be read as a page, is never
// rendered: only its source shows, under a banner that says why. The preview beside the source belongs to markdown mode alone, and
// only while the window has room for it.
bool PageAreaView::visualShown() const
{
    if (isUnreadable())
        return false;
    return m_presentation.mode() != EditorMode::markdown
        || (m_presentation.isSideBySide() && m_presentation.isSideBySideAvailable());
}

bool PageAreaView::sourceShown() const
{
    return isUnreadable() || m_presentation.mode() == EditorMode::markdown;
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

void PageAreaView::moveCaretTo(std::optional<qint64> offset, bool keepsScroll)
{
    if (!offset)
        return;
    // The source has the caret wherever it shows; beside it the preview is only read.
    if (sourceShown()) {
        QScrollBar *bar = m_source->textView()->verticalScrollBar();
        const int top = bar->value();
        m_source->textView()->placeCaret(qsizetype(*offset));
        if (keepsScroll)
            bar->setValue(top);
        m_source->textView()->setFocus(Qt::OtherFocusReason);
        return;
    }
    const PageEditCycle &cycle = m_visual->cycle();
    m_visual->completeMirror();
    if (auto index = characterIndexForSourceOffset(*offset, cycle.editStyle(), cycle.text())) {
        QScrollBar *bar = m_visual->verticalScrollBar();
        const int top = bar->value();
        QTextCursor cursor = m_visual->textCursor();
        cursor.setPosition(int(*index));
        m_visual->setTextCursor(cursor);
        if (keepsScroll)
            bar->setValue(top);
        else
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
    // The view in charge of the reading position changes when the source comes or goes.
    const std::optional<qsizetype> top = movesCaret ? shownTopOffset() : std::nullopt;
    const bool showVisual = visualShown();
    const bool showSource = sourceShown();
    const bool chargeChanges = showSource != m_showsSource;
    std::optional<qsizetype> sourceJump;
    if (showSource && m_sourcePagePending) {
        m_showsSource = showSource;
        m_showsVisual = showVisual;
        sourceJump = takeSourceJump();
        m_source->showPage(m_record.document()->pageID(), sourceJump ? sourceJump : chargeChanges ? top : std::nullopt);
        m_sourcePagePending = false;
        m_sourceStale = false;
    }
    if (showSource && m_sourceStale) {
        m_source->documentChanged();
        m_sourceStale = false;
    }
    if (showVisual) {
        releaseHeldFill();
        if (m_visualStale) {
            m_visualStale = false;
            presentCurrent();
        }
    }
    m_showsSource = showSource;
    m_showsVisual = showVisual;
    m_sourceBox->setVisible(showSource);
    m_previewBox->setVisible(showVisual);
    const bool sideBySide = showSource && showVisual;
    m_sourceHeader->setVisible(sideBySide);
    m_previewHeader->setVisible(sideBySide);
    applyEditability();
    applySplit();
    // The caret moves without scrolling: the reading place stays where it was.
    const bool placesTop = movesCaret && chargeChanges && top;
    // Another page shown takes the keyboard only from this area: keys typed in the
    // sidebar, whose type-to-select opens pages, stay there and never reach a page.
    // A new page, made to be typed into, takes it from anywhere.
    const QWidget *focus = QApplication::focusWidget();
    const bool isNewPage = m_record.document()->pageID().startsWith(QLatin1String("new-page:"));
    const bool takesFocus =
        isNewPage || !focus || focus == this || isAncestorOf(focus) || !window()->isAncestorOf(focus);
    if (movesCaret)
        moveCaretTo(caret, top.has_value());
    else if (takesFocus && showSource)
        m_source->textView()->setFocus(Qt::OtherFocusReason);
    else if (takesFocus && showVisual && m_visual)
        m_visual->setFocus();
    if (!sourceJump) {
        if (const std::optional<qsizetype> jump = takeSourceJump())
            m_source->jump(*jump, false);
        else if (placesTop)
            placeTop(*top);
    }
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
    // The source edits whatever is not read only, bytes that are not UTF-8 included;
    // the rendered page is edited in visual mode alone.
    const bool readOnly = page->isReadOnly();
    const bool visualEditable = !readOnly && !isUnreadable() && m_presentation.mode() == EditorMode::visual;
    m_visual->cycle().setEditable(visualEditable);
    m_visual->setReadOnly(!visualEditable);
    // Framed diagrams and open sources belong to an editable page.
    if (!(withDiagramStyle(m_record.renderSettings()).style == m_record.renderSettings().style))
        setRenderSettings(m_record.renderSettings());
    SourceEditorConfiguration configuration = m_source->configuration();
    if (configuration.isEditable == readOnly) {
        configuration.isEditable = !readOnly;
        m_source->setConfiguration(configuration);
    }
    if (page->readOnlyReason()) {
        m_banner->setText(*page->readOnlyReason());
        m_banner->show();
    } else if (m_tooDeep) {
        m_banner->setText(tr("This page nests lists or quotes more than %n levels deep, too deep to show as a page. "
                             "It opens in Markdown.",
                             nullptr, PageNesting::readableDepth));
        m_banner->show();
    } else {
        m_banner->hide();
    }
    updateTitleNote();
}

void PageAreaView::documentChanged(PageEditingRecord::Origin origin)
{
    updateTitleNote();
    if (origin != PageEditingRecord::Origin::source) {
        if (sourceShown())
            m_source->documentChanged();
        else
            m_sourceStale = true;
    }
    // The visual view shows its own edits in place; it renders again only for
    // changes made elsewhere, once they pause.
    if (origin == PageEditingRecord::Origin::visual && m_visual) {
        if (const auto found = m_keptViews.find(m_visual.data()); found != m_keptViews.end() && m_record.document()) {
            found->second.bytes = QByteArray();
            found->second.edited = m_record.document();
            found->second.editedRevision = m_record.document()->revision();
        }
        // Code typed in place keeps the colours of the code before it: once the typing
        // pauses the page renders again (only the edited blocks), which colours it.
        const PageEditCycle &cycle = m_visual->cycle();
        if (visualShown() && CodeEditing::codeBox(cycle.text(), cycle.selection().location, 0)) {
            // Restarting a timer at every key costs the key more than the check does.
            m_codeTyped.start();
            if (!m_codeLook->isActive())
                m_codeLook->start(int(RenderScheduler::settleDelay));
        }
    }
    if (origin != PageEditingRecord::Origin::visual) {
        if (visualShown()) {
            requestRender();
        } else {
            m_visualStale = true;
            if (!isUnreadable())
                m_hiddenFill->start(hiddenFillPauseMs);
        }
    }
}

void PageAreaView::placeCaretWhenShown(qint64 sourceOffset)
{
    if (!m_record.document())
        return;
    m_pendingCaret = sourceOffset;
    placePendingCaret();
}

void PageAreaView::placePendingCaret()
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (!m_pendingCaret || !page)
        return;
    // Where the rendered view shows, it must show these bytes first; the source
    // alone always does.
    if (visualShown()
        && (!m_presented || m_presented->bytes != page->bytes() || m_presentedKey != pageKeyOf(*page) || !m_visual
            || !m_pages->currentShows(m_presented.get())))
        return;
    moveCaretTo(*std::exchange(m_pendingCaret, std::nullopt), false);
}

PageRenderSettings PageAreaView::withDiagramStyle(PageRenderSettings settings) const
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    const bool editable = page && !page->isReadOnly();
    settings.style.drawsDiagrams = !m_settings || m_settings->drawDiagrams();
    settings.style.diagramChrome = editable;
    settings.style.openDiagrams = editable ? m_openDiagrams : QSet<qint64>();
    return settings;
}

void PageAreaView::setDiagramSource(qint64 offset, bool open)
{
    if (!m_record.document())
        return;
    if (open) {
        m_openDiagrams.insert(offset);
        m_revealedDiagram = offset;
    } else {
        m_openDiagrams.remove(offset);
        if (m_revealedDiagram == offset)
            m_revealedDiagram.reset();
    }
    setRenderSettings(m_record.renderSettings());
}

void PageAreaView::placeCaretInOpenDiagram(PageTextView *view)
{
    const std::shared_ptr<PageDocument> &page = m_record.document();
    if (!m_revealedDiagram || !page || !view->cycle().style().openDiagrams.contains(*m_revealedDiagram))
        return;
    const qint64 offset = *std::exchange(m_revealedDiagram, std::nullopt);
    // The first line of the code, after the fence line.
    const QByteArray &bytes = page->bytes();
    const qsizetype lineEnd = bytes.indexOf('\n', offset);
    if (lineEnd < 0)
        return;
    moveCaretTo(qint64(lineEnd + 1), true);
}

void PageAreaView::closeDiagramsAwayFromCaret(PageTextView *view)
{
    if (m_openDiagrams.isEmpty() || m_revealedDiagram)
        return;
    const PageEditCycle &cycle = view->cycle();
    const qsizetype length = cycle.text().length();
    if (length == 0)
        return;
    const std::optional<qint64> here =
        sourceOffsetAtCharacter(std::min(cycle.selection().location, length - 1), cycle.text());
    QSet<qint64> kept;
    if (here && m_openDiagrams.contains(*here))
        kept.insert(*here);
    if (kept == m_openDiagrams)
        return;
    m_openDiagrams = kept;
    // After the selection change that called, not inside it.
    QTimer::singleShot(0, this, [this] {
        if (m_record.document())
            setRenderSettings(m_record.renderSettings());
    });
}

void PageAreaView::setRenderSettings(PageRenderSettings settings)
{
    if (!m_record.document())
        return;
    m_record.setRenderSettings(withDiagramStyle(std::move(settings)));
    if (isUnreadable() || (m_presented && m_presented->isCurrentFor(m_record.renderSettings())))
        return;
    if (visualShown())
        requestRender();
    else
        m_visualStale = true;
}

bool PageAreaView::KeptView::shows(const PageDocument &page) const
{
    // After its own edits: the page is the document it edited, unchanged since.
    if (editedRevision)
        return edited.lock().get() == &page && page.revision() == *editedRevision;
    return bytes == page.bytes();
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
    if (!snapshot || !page || key.page != page->pageID())
        return;
    // A hidden view takes its render when it is shown, or once the source has been
    // left alone.
    if (!visualShown()) {
        if (snapshot->bytes == page->bytes() && !m_hiddenFill->isActive() && m_visualStale) {
            m_visualStale = false;
            present(snapshot);
            applyEditability(); // the hidden view is read only
        }
        return;
    }
    if (snapshot->bytes != page->bytes()) {
        // The page was typed in while it showed its lead: the render is brought up to
        // its bytes, from this one (only the blocks typed in are rendered again).
        if (m_lead && visualShown())
            requestRender();
        return;
    }
    present(snapshot);
}

} // namespace Tarvel
