#pragma once

#include "Preview/Editing/PageEditing.h"
#include "Preview/Pointer/PressDrag.h"

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>


class QToolButton;

namespace Tarvel {

class PageTextView;

// The grip beside a block: six dots, the open hand. A press becomes a click (the
// block menu) or, beyond 3 pixels, a drag; Escape during the press ends it with
// nothing done. It tracks the gesture itself (press, move, release with the mouse
// grabbed implicitly, the keyboard grabbed for Escape); no event loop of its own.
class BlockHandleView : public QWidget
{
    Q_OBJECT
public:
    explicit BlockHandleView(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(14, 22); }
    const PressDrag &gesture() const { return m_gesture; }

    // The accessibility press, or a keyboard activation: the block menu.
    std::function<void()> onPress;
    // A release without a drag.
    std::function<void()> onClick;
    // Drag events, with points in the parent's coordinates.
    std::function<void(QPoint point)> onDragStart;
    std::function<void(QPoint point)> onDragMove;
    std::function<void(QPoint point)> onDrop;
    std::function<void()> onCancel;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    void endGesture();

    PressDrag m_gesture;
};

// The controls in the left margin of an editable page beside the block under the
// pointer: the block handle (drag to move, click for the block menu) and the
// insert-below button. Moves are structural edits committed through the view.
class BlockControls : public QObject
{
    Q_OBJECT
public:
    explicit BlockControls(PageTextView *view);

    BlockHandleView *handle() const { return m_handle; }
    QToolButton *insertButton() const { return m_insert; }
    QWidget *dropLine() const { return m_dropLine; }
    QMenu *menu() const { return m_menu; }

    // The block beside which the controls stand for a character: the run of its
    // source offset, to the next line feed.
    std::optional<PageEditing::CharacterRange> blockRangeAt(qsizetype index) const;
    // Shows the controls beside the block under a viewport point, or hides them.
    void updateAt(QPoint point);
    const std::optional<PageEditing::CharacterRange> &handleBlock() const { return m_block; }

    // Where a block dropped at viewport height y goes: a source offset, the page end
    // when below every block; with the drop line's y.
    std::optional<std::pair<qsizetype, int>> dropTargetAt(int y) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showMenu();
    void insertBelow();
    void moveBy(int direction);
    void moveUp() { moveBy(-1); }
    void moveDown() { moveBy(+1); }
    void copyBlock();
    void deleteBlock();
    void drop(QPoint point);
    void hide();
    std::optional<qsizetype> blockOffset() const;
    double columnLeft() const;

    PageTextView *m_view;
    BlockHandleView *m_handle;
    QToolButton *m_insert;
    QWidget *m_dropLine;
    QPointer<QMenu> m_menu;
    std::optional<PageEditing::CharacterRange> m_block;
};

} // namespace Tarvel
