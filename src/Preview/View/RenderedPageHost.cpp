/*
 * Keeps recently shown pages alive, each in a view of its own, and switches between them. An
 * update first picks or makes the current page, then configure gives its view the editing host,
 * the text and a scroll position, and queues any jump or anchor. Queued steps use the view as
 * their context object, so they are dropped if it is destroyed first. Scrolling of the current
 * view goes through m_reports to the callback of the latest update.
 */
#include "Preview/View/RenderedPageHost.h"

#include "Platform/MemoryPressure.h"
#include "Preview/Host/PageAnchors.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/View/LayoutCompletion.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/PageViewport.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

namespace Tarvel {

// One kept page: its own page view, and the snapshot it shows last.
struct RenderedPageHost::Page
{
    // The host widget is the view's parent and may delete it before the page goes; the pointer
    // then reads null.
    QPointer<PageTextView> view;
    // Renders are compared by address alone. If the shown one were freed, a new snapshot could get
    // the same address and be taken for it.
    const PageSnapshot *shown = nullptr;
    std::shared_ptr<const PageSnapshot> keptShown; // keeps the identity above unique

    ~Page()
    {
        if (view) {
            // Deletion waits for the event loop, so the view is hidden at once. Waiting also lets
            // a page be dropped while a call from its view is still running.
            view->hide();
            view->deleteLater();
        }
    }
};

RenderedPageHost::RenderedPageHost(QWidget *parent, Scheduler &scheduler)
    : QWidget(parent), m_scheduler(scheduler), m_reports(scheduler)
{
    m_reports.setRead([this]() -> std::optional<qsizetype> {
        PageTextView *view = currentView();
        return view ? PageViewport::of(view).topSourceOffset() : std::nullopt;
    });
    // The callback is looked up at the time of the report, so one replaced by configure takes
    // effect without setting this up again.
    m_reports.setReport([this](qsizetype offset) {
        if (m_onTopSourceOffset)
            m_onTopSourceOffset(offset);
    });
    // A jump that flashes marks where it landed on the page shown.
    connect(this, &RenderedPageHost::flashRequested, this, [this](qsizetype offset) {
        if (PageTextView *view = currentView())
            view->flashParagraph(offset);
    });
    MemoryPressure &pressure = MemoryPressure::instance();
    connect(&pressure, &MemoryPressure::pressure, this, [this] { keepOnlyCurrent(); });
    pressure.start();
}

RenderedPageHost::~RenderedPageHost() = default;

PageTextView *RenderedPageHost::currentView() const
{
    return m_pages.current() ? m_pages.current()->view.data() : nullptr;
}

QList<PageTextView *> RenderedPageHost::keptViews() const
{
    QList<PageTextView *> views;
    for (const auto &entry : m_pages.entries())
        views.append(entry.page->view.data());
    return views;
}

// Keys are compared as optionals, so asking with no key finds a page kept without one.
PageTextView *RenderedPageHost::keptView(const std::optional<QString> &pageKey) const
{
    for (const auto &entry : m_pages.entries()) {
        if (entry.key == pageKey)
            return entry.page->view.data();
    }
    return nullptr;
}

bool RenderedPageHost::currentShows(const PageSnapshot *snapshot) const
{
    return snapshot && m_pages.current() && m_pages.current()->shown == snapshot;
}

void RenderedPageHost::keepOnlyCurrent()
{
    m_pages.keepOnlyCurrent();
}

void RenderedPageHost::rekey(const std::optional<QString> &from, const std::optional<QString> &to)
{
    m_pages.rekey(from, to);
}

std::shared_ptr<RenderedPageHost::Page> RenderedPageHost::makePage(const RenderedPage &value)
{
    auto page = std::make_shared<Page>();
    auto *view = new PageTextView(this);
    view->hide();
    // A newly shown page is painted once its first viewport is written.
    view->setMirrorsInSlices(true);
    page->view = view;
    // Attached before the view gets its geometry, so its event filter already sees the first
    // resize and can lay the column out.
    PageViewport::of(view);
    LayoutCompletion::of(view);
    if (value.setUpView)
        value.setUpView(view);
    // Reports come only from the current page's scrolling.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, view] {
        // A hidden page's scroll bar can move too, for instance when its layout changes, and must
        // not report a position.
        if (view == currentView())
            m_reports.changed();
    });
    return page;
}

void RenderedPageHost::makeCurrent(const std::shared_ptr<Page> &previous, const RenderedPage &value)
{
    PageTextView *view = currentView();
    if (previous && previous->view && previous->view != view)
        previous->view->hide();
    if (!view)
        return;
    // A host without width leaves the view's geometry alone; resizeEvent sets it once there is a
    // width.
    if (width() >= 1)
        view->setGeometry(rect());
    view->QWidget::show();
    if (value.onTextView)
        value.onTextView(view);
}

void RenderedPageHost::update(const RenderedPage &value)
{
    // The first update makes a page even without a text, so there is a view to configure from the
    // start.
    if (!m_pages.current()) {
        m_pages.start(value.pageKey, makePage(value));
        makeCurrent(nullptr, value);
    } else if (value.text && !m_pages.current()->shown && m_pages.entries().size() == 1) {
        // The first view, made before any page was at hand, takes the first page's key.
        m_pages.start(value.pageKey, m_pages.current());
    } else if (m_pages.switches(bool(value.text), value.pageKey, value.text.get(), m_pages.current()->shown)) {
        // This reference keeps the old page alive if switchTo drops it from the kept ones, so
        // makeCurrent can still hide its view.
        const std::shared_ptr<Page> previous = m_pages.current();
        m_pages.switchTo(value.pageKey, [&] { return makePage(value); });
        makeCurrent(previous, value);
    }
    configure(value);
}

void RenderedPageHost::configure(const RenderedPage &value)
{
    const std::shared_ptr<Page> page = m_pages.current();
    PageTextView *view = page ? page->view.data() : nullptr;
    if (!view)
        return;
    const bool editable = value.editing != nullptr;
    view->setHost(value.editing);
    if (view->cycle().editable() != editable) {
        view->cycle().setEditable(editable);
        view->setReadOnly(!editable);
    }
    m_onTopSourceOffset = value.onTopSourceOffset;

    // An update with the snapshot already shown skips this block, so the text is not written again
    // and the scroll position stays.
    if (value.text && value.text.get() != page->shown) {
        const bool replacing = page->shown != nullptr;
        // Read before the new text goes in, since showing it can move the scroll bar. A newer
        // render on a used view returns to this position, while a view's first text starts at the
        // top.
        const int origin = view->verticalScrollBar()->value();
        view->cycle().setEditStyle(editable ? value.text->editStyle : PageEditing::Style());
        // When the view does not take the text, the snapshot is not recorded as shown, so the next
        // update tries again. Jump and anchor are left for then as well.
        if (!view->show(value.text, value.style, replacing))
            return;
        page->shown = value.text.get();
        page->keptShown = value.text;
        m_pages.setCurrentKey(value.pageKey);
        view->verticalScrollBar()->setValue(replacing ? origin : 0);
        if (!replacing && value.initialSourceOffset && *value.initialSourceOffset >= 1) {
            const qsizetype offset = *value.initialSourceOffset;
            // Waits a turn so that the shown text can be laid out. The view may have only the
            // start of its page so far, so it is completed before the offset is looked up.
            QTimer::singleShot(0, view, [view, offset] {
                view->completeMirror();
                PageViewport::of(view).scrollToSourceOffset(offset);
            });
        }
    }

    // Jump and anchor belong to the page asked for, so they count only when its text is at hand
    // and its key is the current one.
    const bool matched = value.text && m_pages.currentKey() == value.pageKey;
    switch (m_jumps.decide(value.jump, matched)) {
    // Returning here holds back the pending anchor too, until an update in which the jump no
    // longer waits.
    case JumpGate::Decision::wait: return;
    case JumpGate::Decision::take: {
        // Jump and callback are copied because the value passed in may be gone when the queued
        // step runs.
        const PageJump jump = *value.jump;
        const auto handled = value.onJumpHandled;
        QTimer::singleShot(0, view, [this, view, jump, handled] { performJump(view, jump, handled); });
        break;
    }
    case JumpGate::Decision::none:
    case JumpGate::Decision::ignore: break;
    }
    if (matched && value.pendingAnchor) {
        const QString anchor = *value.pendingAnchor;
        const auto handled = value.onAnchorHandled;
        QTimer::singleShot(0, view, [view, anchor, handled] {
            view->completeMirror();
            if (view->cycle().pageText()) {
                if (const auto character = characterIndexOfAnchor(anchor, view->cycle().text()))
                    PageViewport::of(view).scrollToCharacter(*character);
            }
            // Called even when the anchor was not found, so the caller can clear it instead of
            // having it asked for at every update.
            if (handled)
                handled();
        });
    }
}

void RenderedPageHost::performJump(PageTextView *view, const PageJump &jump, const std::function<void(qint64)> &handled)
{
    view->completeMirror();
    if (view->cycle().pageText()) {
        PageViewport &viewport = PageViewport::of(view);
        std::optional<qsizetype> character;
        if (jump.anchor)
            character = characterIndexOfAnchor(*jump.anchor, view->cycle().text());
        // The source offset is the fallback when the jump has no anchor or its anchor is not in
        // the text.
        if (!character)
            character = PageAnchors::characterOfSourceOffset(view->cycle().text(), jump.sourceOffset);
        if (character)
            viewport.scrollToCharacter(*character);
    }
    // The jump is reported as handled whether or not a character was found, so it does not stay
    // open.
    if (handled)
        handled(jump.id);
    if (jump.flashes) {
        QPointer<RenderedPageHost> self(this);
        const qsizetype offset = jump.sourceOffset;
        // The flash is sent as a signal after the delay, and the handler set up in the constructor
        // marks whichever page is current by then. The guarded pointer covers a host destroyed in
        // the meantime.
        m_flash = m_scheduler.after(flashDelayMilliseconds, [self, offset] {
            if (self)
                Q_EMIT self->flashRequested(offset);
        });
    }
}

void RenderedPageHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A collapsing pane's zero width would throw the page's layout away.
    if (event->size().width() < 1 && event->oldSize().width() >= 1)
        return;
    // Only the current view follows the resize; a kept one gets the host's size in makeCurrent
    // when it is shown again.
    if (PageTextView *view = currentView())
        view->setGeometry(rect());
}

} // namespace Tarvel
