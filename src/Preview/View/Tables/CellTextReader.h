#pragma once

#include "Preview/Render/RenderBlock.h"
#include "Preview/View/Tables/CellText.h"

#include <QWidget>

#include <functional>
#include <memory>

class QTextLayout;

namespace Tarvel {

// The text of one cell of a table that is only read, laid over the cell where the
// canvas drew it: selectable with the mouse (a drag, a double-click for a word) and
// the keyboard (Select All, Shift and the arrows), copied as plain text. A click on
// a link of its text follows the link. Main thread only.
class CellTextReader final : public QWidget
{
    Q_OBJECT
public:
    explicit CellTextReader(CellText text, QWidget *parent = nullptr);
    ~CellTextReader() override;

    // A link of the text was clicked.
    std::function<void(const RenderLink &link)> onLink;
    // The reader lost the keyboard focus; called one turn of the event loop later.
    std::function<void()> onDone;

    const CellText &cellText() const { return m_text; }
    // The selection as characters of the text; start == end without one.
    qsizetype selectionStart() const { return std::min(m_anchor, m_position); }
    qsizetype selectionEnd() const { return std::max(m_anchor, m_position); }
    void setSelection(qsizetype anchor, qsizetype position);
    // The selected text, line separators as line breaks.
    QString selectedText() const;
    // The character index nearest to a point of the reader.
    qsizetype positionAt(QPointF point) const;
    std::optional<RenderLink> linkAt(QPointF point) const;

public Q_SLOTS:
    // The selection on the clipboard as plain text; nothing without one.
    void copy();
    void selectAll();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    CellText m_text;
    std::unique_ptr<QTextLayout> m_layout;
    qsizetype m_anchor = 0;
    qsizetype m_position = 0;
    bool m_selecting = false;
};

} // namespace Tarvel
