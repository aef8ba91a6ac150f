/*
 * Keeps a pane over the page area in step with the presentation's expanded table, and tells the
 * presentation which table is current while none is expanded. The presentation holds the state:
 * its signals lead to expandedChanged(), which drops the old pane and builds a new one, and the
 * pane's callbacks write title, editing context and close requests back to it. Clicks and keys
 * arrive through an application-wide event filter and end in updateCurrentTable(). Tables are
 * named by their ordinal in the rendered text, counted from 0.
 */
#include "Tarvel/Inspector/View/ExpandedTableOverlay.h"

#include "MarkdownCore/MarkdownTable.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageEditCycle.h"
#include "Preview/Tables/TableEditing.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Inspector/View/ExpandedTablePane.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QApplication>
#include <QEvent>
#include <QInputEvent>

namespace Tarvel {

ExpandedTableOverlay::ExpandedTableOverlay(PageAreaView &area, WindowPresentation &presentation,
                                           std::function<PageRenderSettings()> settings)
    : QObject(&area), m_area(&area), m_presentation(&presentation), m_settings(std::move(settings))
{
    area.installEventFilter(this);
    // The table at the caret follows the user's clicks and keys in the page.
    qApp->installEventFilter(this);
    connect(&presentation, &WindowPresentation::expandedTableChanged, this, &ExpandedTableOverlay::expandedChanged);
    connect(&presentation, &WindowPresentation::expandedTableModelChanged, this, [this] {
        // A new expansion while one is shown starts afresh; the menus' zoom commands
        // announce the same model changed, which the pane follows by itself.
        if (m_pane && m_presentation && m_presentation->expandedTable()
            && m_presentation->expandedTableModel() != m_paneModel.lock())
            expandedChanged();
    });
}

ExpandedTableOverlay::~ExpandedTableOverlay() = default;

ExpandedTablePane *ExpandedTableOverlay::pane() const
{
    return m_pane;
}

// Works in two steps, since the caret is a source offset but the result is an ordinal of the
// rendered text: it finds the Markdown table around the caret, then walks the rendered tables
// until one has its header inside that source range.
std::optional<qint64> ExpandedTableOverlay::tableAtCaret(const PageAreaView &area)
{
    const std::shared_ptr<PageDocument> &document = area.document();
    const AttributedText *text = area.renderedText();
    if (!document || !text)
        return std::nullopt;
    const std::optional<qint64> caret = area.caretSourceOffset();
    if (!caret)
        return std::nullopt;
    const std::optional<MarkdownTable> table = TableEditing::tableAt(qsizetype(*caret), document->bytes());
    if (!table)
        return std::nullopt;
    // The walk has no upper bound of its own; it ends when findTableAttachment() has no table for
    // the next ordinal.
    for (qint64 ordinal = 0;; ++ordinal) {
        const auto found = findTableAttachment(ordinal, *text);
        if (!found)
            return std::nullopt;
        for (const QList<InlineRun> &cell : found->first.header) {
            if (cell.isEmpty() || !cell.first().container)
                continue;
            // One header cell with content is enough to place a table. With a source range of 100
            // to 180, a cell starting at 92 and a shift of 10 gives 102, which is a match. Empty
            // cells carry no position and are passed over, so a table with an entirely empty
            // header is not found.
            const qsizetype start = cell.first().container->byteRange.start + found->first.headerShift();
            if (start >= table->range.start && start <= table->range.end)
                return ordinal;
            break;
        }
    }
}

void ExpandedTableOverlay::pageShown(const std::shared_ptr<PageDocument> &document)
{
    // The documents are compared by pointer, so showing the same document again leaves its
    // expanded table open.
    if (m_pane && m_pane->document() != document && m_presentation)
        m_presentation->closeExpandedTable();
    // The current table is an ordinal of the page shown before and would point at an unrelated
    // table in this one.
    if (m_presentation && !m_presentation->expandedTable())
        m_presentation->setCurrentTable(std::nullopt);
}

// Finds the ordinal by comparing the view's table with each rendered one by value. Views outside
// the area's visual view have no ordinal here.
std::optional<qint64> ExpandedTableOverlay::tableOfView(const PageAreaView &area, const TableAttachmentView &table)
{
    PageTextView *visual = area.visualView();
    if (!visual || !visual->isAncestorOf(&table))
        return std::nullopt;
    for (qint64 ordinal = 0;; ++ordinal) {
        const auto found = findTableAttachment(ordinal, visual->cycle().text());
        if (!found)
            return std::nullopt;
        if (found->first == table.table())
            return ordinal;
    }
}

// `clicked` is the widget that received the click or the key, so typing inside a table's view also
// makes that table current. While a table is expanded the current one stays as it is.
void ExpandedTableOverlay::updateCurrentTable(QWidget *clicked)
{
    if (!m_area || !m_presentation || m_presentation->expandedTable())
        return;
    // A click on a table of the page makes it current; otherwise the caret decides.
    for (QWidget *up = clicked; up && up != m_area; up = up->parentWidget()) {
        if (auto *table = qobject_cast<TableAttachmentView *>(up)) {
            m_presentation->setCurrentTable(tableOfView(*m_area, *table));
            return;
        }
    }
    m_presentation->setCurrentTable(tableAtCaret(*m_area));
}

bool ExpandedTableOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The pane is a plain child without a layout, so it has to be resized along with the area.
    if (watched == m_area && event->type() == QEvent::Resize && m_pane)
        m_pane->setGeometry(m_area->rect());
    // Releases are watched rather than presses: by then the press has been delivered and the caret
    // it moved is in place.
    if ((event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::KeyRelease) && m_area) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // An event handed on to the parents is the same object: only its first
        // receiver, the widget under the pointer or with the focus, counts.
        const auto stamp = std::make_pair(static_cast<const void *>(event), static_cast<QInputEvent *>(event)->timestamp());
        // Input inside the pane is left out, as it says nothing about the page beneath. The
        // timestamp is part of the stamp because a later event can be allocated at the same
        // address.
        if (stamp != m_lastEvent && widget && widget != m_pane && m_area->isAncestorOf(widget)
            && !(m_pane && m_pane->isAncestorOf(widget))) {
            m_lastEvent = stamp;
            updateCurrentTable(widget);
        }
    }
    return QObject::eventFilter(watched, event);
}

// Rebuilds from the presentation's present state instead of tracking what changed, so it serves
// opening, closing and switching tables alike.
void ExpandedTableOverlay::expandedChanged()
{
    if (!m_area || !m_presentation)
        return;
    const std::optional<qint64> ordinal = m_presentation->expandedTable();
    const std::shared_ptr<PageDocument> document = m_area->document();
    if (m_pane) {
        m_pane->hide();
        // A close request is emitted by the pane itself, so the pane must outlive this call;
        // deleteLater() leaves the deletion to the event loop. Clearing m_pane at once keeps the
        // event filter from using the dying pane.
        m_pane->deleteLater();
        m_pane = nullptr;
    }
    if (!ordinal || !document) {
        // The keyboard goes back to the page, unless the area is hidden or has no visual view.
        if (m_area->visualView() && m_area->isVisible())
            m_area->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Settled once for the life of the pane; the document's own read-only state is checked again
    // by the pane whenever it changes.
    const bool editable = !m_presentation->readOnlyPages().contains(document->pageID()) && !document->isReadOnly();
    auto *pane = new ExpandedTablePane(document, m_settings ? m_settings() : PageRenderSettings{}, *ordinal,
                                       m_presentation->expandedTableModel(), editable, m_area);
    m_pane = pane;
    m_paneModel = m_presentation->expandedTableModel();
    // The callbacks hold guarded pointers, because the pane may still call them while it waits for
    // deletion or after the presentation is gone.
    QPointer<PageAreaView> area = m_area;
    QPointer<WindowPresentation> presentation = m_presentation;
    pane->openLink = [area](const RenderLink &link) {
        if (area)
            area->linkOpener().follow(link, Qt::NoModifier);
    };
    pane->onTitle = [presentation](const QString &title) {
        if (presentation)
            presentation->setExpandedTableTitle(title);
    };
    // The formatting controls follow the table while it is expanded.
    pane->onEditingContext = [presentation](const PageEditing::Context &context) {
        if (presentation)
            presentation->setVisualEditing(context);
    };
    pane->setOnOpenInNewWindow([presentation] {
        if (presentation)
            presentation->openTableInNewWindow();
    });
    connect(pane, &ExpandedTablePane::closeRequested, this, [presentation] {
        if (presentation)
            presentation->closeExpandedTable();
    });
    pane->setGeometry(m_area->rect());
    pane->show();
    pane->raise();
    // The pane must hold the focus before its first render, which passes it on to the filter
    // field.
    pane->setFocus(Qt::OtherFocusReason);
}

} // namespace Tarvel
