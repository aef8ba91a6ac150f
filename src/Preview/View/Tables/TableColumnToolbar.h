#pragma once

#include "MarkdownCore/MarkdownTable.h"
#include "Preview/Render/RenderBlock.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QToolButton;

namespace Tarvel {

// What the floating bar under a selected column shows: it keeps no state of its own
// and reports the chosen command through perform.
struct TableColumnToolbarView
{
    struct Action
    {
        enum class Tag { align, sort, insertRight, insertLeft, clear, deleteColumn };
        Tag tag = Tag::sort;
        MarkdownTable::Alignment alignment = MarkdownTable::Alignment::none; // align only
        static Action aligned(MarkdownTable::Alignment alignment) { return {Tag::align, alignment}; }
        friend bool operator==(const Action &a, const Action &b)
        {
            return a.tag == b.tag && (a.tag != Tag::align || a.alignment == b.alignment);
        }
    };

    QString name; // the column's header text on one line
    RenderBlock::Table::Alignment alignment = RenderBlock::Table::Alignment::leading;
    bool canDelete = true;
    std::function<void(Action)> perform;
};

class TableColumnToolbarShadow;

// The bar itself, 36 high, inside a transparent margin of 10 on every side where
// only its shadow is drawn: the host is masked to the bar, so clicks in the margin
// reach the table beneath, and the shadow is a sibling widget that lets every mouse
// event through. Its buttons never take the keyboard focus.
class TableColumnToolbarHost final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int margin = 10;
    static constexpr int barHeight = 36;

    explicit TableColumnToolbarHost(TableColumnToolbarView root, QWidget *parent);
    ~TableColumnToolbarHost() override;

    const TableColumnToolbarView &rootView() const { return m_root; }
    void setRootView(TableColumnToolbarView root);

    // The host's frame (margin included); the shadow follows it.
    void place(const QRect &frame);
    // Removes the bar and its shadow once the running event has returned.
    void dismiss();

    QLabel *titleLabel() const { return m_title; }
    QToolButton *alignButton() const { return m_align; }
    QMenu *alignMenu() const { return m_alignMenu; }
    QToolButton *sortButton() const { return m_sort; }
    QToolButton *insertRightButton() const { return m_insertRight; }
    QToolButton *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_moreMenu; }

    static QString alignmentTitle(RenderBlock::Table::Alignment alignment);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void send(TableColumnToolbarView::Action action);
    void apply();
    void followShadow();

    TableColumnToolbarView m_root;
    QLabel *m_title = nullptr;
    QToolButton *m_align = nullptr;
    QMenu *m_alignMenu = nullptr;
    QToolButton *m_sort = nullptr;
    QToolButton *m_insertRight = nullptr;
    QToolButton *m_more = nullptr;
    QMenu *m_moreMenu = nullptr;
    QAction *m_deleteColumn = nullptr;
    QPointer<TableColumnToolbarShadow> m_shadow;
};

// The bar's shadow, drawn in the host's margin beneath it; transparent for the mouse.
class TableColumnToolbarShadow final : public QWidget
{
    Q_OBJECT
public:
    explicit TableColumnToolbarShadow(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Tarvel
