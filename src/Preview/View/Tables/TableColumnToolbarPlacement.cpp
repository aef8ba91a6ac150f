/*
 * Keeps a floating bar in step with the selection: updateColumnToolbar() works out afresh whether
 * the bar belongs on screen, then creates, refills or drops it and sets its frame. The bar holds
 * just a view struct, and a click comes back through the perform callback to
 * performColumnToolbarAction(), which turns it into a table command or a sort. m_columnToolbar is
 * the shared state: it is nulled as soon as the bar is dismissed, while the widget itself goes
 * later.
 */
#include "Preview/View/Tables/TableColumnToolbar.h"
#include "Preview/View/Tables/TableController.h"
#include "Preview/View/Tables/TableController_p.h"

#include "Preview/View/TableHost.h"
#include "Preview/View/Tables/TableAttachmentView.h"

#include <QAbstractScrollArea>
#include <QPointer>

// The column toolbar of the table controller: placed under the table while one whole
// column is selected, its commands run as table commands.

namespace Tarvel {

using Tag = TableLineSelection::Tag;
using ToolbarAction = TableColumnToolbarView::Action;

TableColumnToolbarHost *TableController::columnToolbar() const
{
    return m_columnToolbar && m_columnToolbar->isVisible() ? m_columnToolbar.data() : nullptr;
}

void TableController::updateColumnToolbar()
{
    const auto drop = [this] {
        if (m_columnToolbar)
            m_columnToolbar->dismiss();
        m_columnToolbar = nullptr;
    };
    TableAttachmentView *view =
        m_lineSelection && m_lineSelection->line.tag == Tag::column && !m_editing && m_host.cellsEditable()
            ? surface(m_lineSelection->ordinal)
            : nullptr;
    // A view exists only if there is a line selection, so m_lineSelection can be dereferenced
    // here.
    const std::optional<RenderBlock::Table> table = view ? m_host.tableContent(m_lineSelection->ordinal) : std::nullopt;
    if (!view || !table || !view->tableArea() || !view->isVisible()) {
        drop();
        return;
    }
    const qint64 column = m_lineSelection->line.index;
    TableColumnToolbarView root;
    if (column < table->header.size()) {
        for (const InlineRun &run : table->header[column])
            root.name += run.text;
        root.name.replace(QChar(0x2028), u' ');
        root.name.replace(u'\n', u' ');
    }
    root.alignment = column < table->alignments.size() ? table->alignments[column] : RenderBlock::Table::Alignment::leading;
    root.canDelete = view->tableLayout().columnWidths.size() > 1;
    // The bar is a child of the page's widget, not of this controller, so the callback has to cope
    // with the controller being gone.
    const QPointer<TableController> self(this);
    root.perform = [self](ToolbarAction action) {
        if (self)
            self->performColumnToolbarAction(action);
    };
    QWidget *host = m_host.hostView();
    auto *scrolled = qobject_cast<QAbstractScrollArea *>(host);
    QWidget *parent = scrolled ? scrolled->viewport() : host;
    // The frame is computed in the parent's coordinates, so a bar that sits in another parent is
    // replaced, not moved.
    if (!m_columnToolbar || m_columnToolbar->parentWidget() != parent) {
        drop();
        m_columnToolbar = new TableColumnToolbarHost(std::move(root), parent);
    } else {
        m_columnToolbar->setRootView(std::move(root));
    }
    // The bar 8 below the table, lifted to end 8 above the visible bottom, never
    // above the table's top; its margin sticks out by 10 on every side.
    const QRect area = QRect(view->tableArea()->mapTo(parent, QPoint(0, 0)), view->tableArea()->size());
    const QSize size(m_columnToolbar->sizeHint().expandedTo(m_columnToolbar->minimumSizeHint()).width(),
                     TableColumnToolbarHost::barHeight + 2 * TableColumnToolbarHost::margin);
    const int margin = TableColumnToolbarHost::margin;
    // With a table from y 100 to 300, y is 298 and the bar itself starts at 308 and ends at 344.
    // If the parent is only 320 high, y becomes 320 - 56 + 10 - 8 = 266, so the bar spans 276 to
    // 312.
    const int bottom = area.y() + area.height();
    int y = bottom + 8 - margin;
    const int visibleBottom = parent->height();
    if (visibleBottom < y + size.height() - margin)
        y = std::max(area.y(), visibleBottom - size.height() + margin - 8);
    m_columnToolbar->place(QRect(QPoint(area.x() - margin, y), QSize(size.width(), size.height())));
    m_columnToolbar->show();
}

void TableController::performColumnToolbarAction(const ToolbarAction &action)
{
    switch (action.tag) {
    case ToolbarAction::Tag::align:
        switch (action.alignment) {
        // A column without an alignment of its own is handled as left, so none also writes an
        // explicit left alignment.
        case MarkdownTable::Alignment::none:
        case MarkdownTable::Alignment::left: perform(TableCommand::alignLeft); break;
        case MarkdownTable::Alignment::center: perform(TableCommand::alignCenter); break;
        case MarkdownTable::Alignment::right: perform(TableCommand::alignRight); break;
        }
        break;
    case ToolbarAction::Tag::sort: sortAscending(); break;
    case ToolbarAction::Tag::insertRight: perform(TableCommand::insertColumnRight); break;
    case ToolbarAction::Tag::insertLeft: perform(TableCommand::insertColumnLeft); break;
    case ToolbarAction::Tag::clear: perform(TableCommand::clearContents); break;
    case ToolbarAction::Tag::deleteColumn: perform(TableCommand::deleteColumn); break;
    }
    // Gives the keyboard back to the page, so that keys act on the selection again after a click
    // in the bar.
    if (!m_host.hostView()->hasFocus())
        m_host.hostView()->setFocus(Qt::OtherFocusReason);
}

} // namespace Tarvel
