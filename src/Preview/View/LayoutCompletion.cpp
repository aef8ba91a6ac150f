#include "Preview/View/LayoutCompletion.h"

#include "Preview/View/PageLayout.h"
#include "Preview/View/PageTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>
#include <QTextDocument>

namespace Tarvel {

LayoutCompletion::LayoutCompletion(PageTextView *view, Clock &clock, Scheduler &scheduler)
    : QObject(view), m_view(view), m_clock(clock), m_scheduler(scheduler)
{
    view->installEventFilter(this);
    connect(view, &PageTextView::textShown, this, &LayoutCompletion::start);
}

LayoutCompletion &LayoutCompletion::of(PageTextView *view)
{
    if (auto *found = view->findChild<LayoutCompletion *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new LayoutCompletion(view);
}

void LayoutCompletion::start()
{
    m_nextBlock = 0;
    m_running = true;
    schedule();
}

void LayoutCompletion::schedule()
{
    if (!m_running || !m_view->isVisible()) {
        m_next.cancel();
        return;
    }
    m_next = m_scheduler.after(pauseMilliseconds, [this] {
        if (runSlice())
            schedule();
    });
}

bool LayoutCompletion::runSlice()
{
    if (!m_running)
        return false;
    QTextDocument *document = m_view->document();
    const QAbstractTextDocumentLayout *layout = document->documentLayout();
    const qint64 deadline = m_clock.monotonicMilliseconds() + sliceMilliseconds;
    if (auto *pageLayout = qobject_cast<PageLayout *>(document->documentLayout())) {
        // At least one block per slice, from where the layout has reached.
        bool more = pageLayout->layOutNextBlock();
        while (more && m_clock.monotonicMilliseconds() < deadline)
            more = pageLayout->layOutNextBlock();
        m_running = more;
        return more;
    }
    QTextBlock block = document->findBlockByNumber(m_nextBlock);
    // At least one block per slice; asking for a block's rectangle lays the page out
    // down to it.
    while (block.isValid()) {
        layout->blockBoundingRect(block);
        block = block.next();
        if (m_clock.monotonicMilliseconds() >= deadline)
            break;
    }
    if (!block.isValid()) {
        m_running = false;
        return false;
    }
    m_nextBlock = block.blockNumber();
    return true;
}

bool LayoutCompletion::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        schedule();
    return false;
}

} // namespace Tarvel
