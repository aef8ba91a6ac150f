/*
 * Lays out the text of one cell at the widget's width, paints it and lets it be selected and
 * copied. The selection is an anchor and a position in the text; the mouse and key handlers change
 * them through setSelection, and painting and copying read them back in order. A resize builds a
 * new layout, which both painting and hit tests use. A left press looks for a link first and
 * starts a selection only when there is none.
 */
#include "Preview/View/Tables/CellTextReader.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

namespace Tarvel {

CellTextReader::CellTextReader(CellText text, QWidget *parent) : QWidget(parent), m_text(std::move(text))
{
    setObjectName(QStringLiteral("cellTextReader"));
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    m_layout = m_text.layout(1);
}

CellTextReader::~CellTextReader() = default;

void CellTextReader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout = m_text.layout(std::max(1, width()));
    update();
}

// Takes the ends in either order and clamps both to the text: with 5 characters, -2 and 9 become 0
// and 5.
void CellTextReader::setSelection(qsizetype anchor, qsizetype position)
{
    const qsizetype length = m_text.text.size();
    m_anchor = std::clamp<qsizetype>(anchor, 0, length);
    m_position = std::clamp<qsizetype>(position, 0, length);
    update();
}

QString CellTextReader::selectedText() const
{
    QString text = m_text.text.mid(selectionStart(), selectionEnd() - selectionStart());
    text.replace(QChar(QChar::LineSeparator), u'\n');
    text.remove(QChar(QChar::ObjectReplacementCharacter)); // pictures
    return text;
}

qsizetype CellTextReader::positionAt(QPointF point) const
{
    if (!m_layout || m_layout->lineCount() == 0)
        return 0;
    QTextLine chosen = m_layout->lineAt(0);
    // The last line whose top is not below the point wins. With tops at 0, 20 and 40, a y of 25
    // picks the second line, one of 90 the last, and one above the text keeps the first.
    for (int index = 0; index < m_layout->lineCount(); ++index) {
        const QTextLine line = m_layout->lineAt(index);
        if (point.y() >= line.y())
            chosen = line;
    }
    return chosen.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
}

std::optional<RenderLink> CellTextReader::linkAt(QPointF point) const
{
    if (!m_layout || m_text.text.isEmpty())
        return std::nullopt;
    const std::optional<int> character = CellText::characterAt(*m_layout, point, 0);
    if (!character)
        return std::nullopt;
    if (const CellText::Link *link = m_text.linkAt(*character))
        return link->link;
    return std::nullopt;
}

void CellTextReader::copy()
{
    // An empty selection leaves the clipboard's content alone.
    if (selectionStart() == selectionEnd())
        return;
    QApplication::clipboard()->setText(selectedText());
}

void CellTextReader::selectAll()
{
    setSelection(0, m_text.text.size());
}

void CellTextReader::paintEvent(QPaintEvent *)
{
    if (!m_layout)
        return;
    QPainter painter(this);
    if (selectionStart() < selectionEnd()) {
        QColor highlight = palette().color(hasFocus() ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
        highlight.setAlphaF(0.35f);
        // The selection is cut to each line. For a line of characters 10 to 19 and a selection
        // from 15 to 30, the part filled is 15 to 20; a line outside the selection gives from >=
        // to.
        for (int index = 0; index < m_layout->lineCount(); ++index) {
            const QTextLine line = m_layout->lineAt(index);
            const qsizetype from = std::max<qsizetype>(selectionStart(), line.textStart());
            const qsizetype to = std::min<qsizetype>(selectionEnd(), line.textStart() + line.textLength());
            if (from >= to)
                continue;
            // In right-to-left text the later character lies further left, hence the smaller x and
            // the absolute width below.
            const double a = line.cursorToX(int(from));
            const double b = line.cursorToX(int(to));
            painter.fillRect(QRectF(std::min(a, b), line.y(), std::abs(b - a), line.height()), highlight);
        }
    }
    m_text.draw(painter, *m_layout, QPointF(0, 0));
}

void CellTextReader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (const std::optional<RenderLink> link = linkAt(event->position())) {
        if (onLink)
            onLink(*link);
        event->accept();
        return;
    }
    const qsizetype position = positionAt(event->position());
    // Shift keeps the old anchor and moves the other end; a plain press puts both at the click.
    if (event->modifiers() & Qt::ShiftModifier)
        setSelection(m_anchor, position);
    else
        setSelection(position, position);
    m_selecting = true;
    event->accept();
}

void CellTextReader::mouseMoveEvent(QMouseEvent *event)
{
    // The button alone is not enough: a press on a link holds it without having started a
    // selection.
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        setSelection(m_anchor, positionAt(event->position()));
    event->accept();
}

void CellTextReader::mouseReleaseEvent(QMouseEvent *event)
{
    m_selecting = false;
    event->accept();
}

void CellTextReader::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word under the pointer.
    const qsizetype position = positionAt(event->position());
    // In "one two", position 5 is inside the second word, so the boundaries around it, 4 and 7,
    // become the selection. A position already on a boundary is itself the start.
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text.text);
    words.setPosition(int(position));
    const qsizetype start =
        words.isAtBoundary() ? position : std::max<qsizetype>(words.toPreviousBoundary(), 0);
    words.setPosition(int(start));
    qsizetype end = words.toNextBoundary();
    if (end < 0)
        end = m_text.text.size();
    setSelection(start, end);
    event->accept();
}

void CellTextReader::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const bool extends = event->modifiers() & Qt::ShiftModifier;
    // -1 marks a key that does not move the position; real targets are 0 or more.
    qsizetype next = -1;
    switch (event->key()) {
    case Qt::Key_Left: next = std::max<qsizetype>(m_position - 1, 0); break;
    case Qt::Key_Right: next = std::min<qsizetype>(m_position + 1, m_text.text.size()); break;
    case Qt::Key_Home:
    case Qt::Key_Up: next = 0; break;
    case Qt::Key_End:
    case Qt::Key_Down: next = m_text.text.size(); break;
    default: break;
    }
    if (next < 0) {
        QWidget::keyPressEvent(event); // the key travels on
        return;
    }
    setSelection(extends ? m_anchor : next, next);
}

void CellTextReader::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // A menu of the reader's own keeps it.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    // Waiting a turn lets focus that comes straight back cancel the report.
    QPointer<CellTextReader> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self && !self->hasFocus() && self->onDone)
            self->onDone();
    });
}

void CellTextReader::wheelEvent(QWheelEvent *event)
{
    // The table and the page scroll as if the reader were not there.
    event->ignore();
}

} // namespace Tarvel
