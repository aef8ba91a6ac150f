#pragma once

#include "Preview/Render/InlineRun.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/TableHost.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace Tarvel {

class PageTextView;
class TableController;

// The page as a cell editor sees it: the host page's bytes, and each edit recorded
// as an edit of that page. It writes only while the page is at the revision it last
// wrote or was brought up to date with; any other change of the page (a reload, an
// undo from elsewhere) refuses the edit and reports the editor stale.
class CellEditorPageHost final : public PageHost
{
public:
    explicit CellEditorPageHost(CellEditorEnvironment environment);

    QByteArray documentBytes() const override;
    qint64 revision() const override;
    qint64 edit(const ByteRange &range, const QByteArray &bytes, const QString &actionName, bool typing) override;
    // The editor shows only its cell: it never renders the page itself.
    std::shared_ptr<const PageSnapshot> renderNow(const QByteArray &) override { return nullptr; }

    const CellEditorEnvironment &environment() const { return m_environment; }
    // The page's current revision is the one the editor's mapping stands for.
    void markSynced();
    std::function<void()> onStale;
    // The bytes of the edited cell: no edit reaches outside them.
    std::function<std::optional<ByteRange>()> cellRange;

private:
    CellEditorEnvironment m_environment;
    qint64 m_synced = -1;
};

// The in-place editor of one table cell: a nested page view over one paragraph made
// of the cell's runs, whose source mapping points into the host page, laid over the
// cell. Keys that move between cells go to the owning controller first (Tab, Shift-Tab, Return,
// Escape always; arrows only where the caret cannot move further inside the cell).
class CellEditorFrame final : public QWidget
{
    Q_OBJECT
public:

    CellEditorFrame(const QList<InlineRun> &runs, RenderBlock::Table::Alignment alignment, bool header,
                    CellEditorEnvironment environment, TableController *owner, QWidget *parent);
    ~CellEditorFrame() override;

    PageTextView *editor() const { return m_editor; }
    CellEditorPageHost &pageHost() { return m_host; }
    // The usable length of the editor's text: without a final line break.
    qsizetype textLength() const;
    // Laid over a cell frame (in the parent's coordinates) with the cell's padding;
    // grows downwards with the text.
    void placeOver(const QRectF &cell, QSizeF padding);

    std::function<void(bool redo)> onUndo;
    // The controller whose keys the editor's Tab, Return, Escape and edge arrows are.
    void setOwner(TableController *owner) { m_owner = owner; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitHeight();

    CellEditorPageHost m_host;
    QPointer<TableController> m_owner;
    PageTextView *m_editor = nullptr;
    QRectF m_cell;
    QSizeF m_padding;
};

} // namespace Tarvel
