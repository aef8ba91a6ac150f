/*
 * Draws a fixed-width list of path candidates, the path on the left of each row and its title on
 * the right, above a footer of key hints. The setters store the list and the selected row and
 * schedule a repaint; paintEvent then draws everything itself, without child widgets. The size
 * hint and the painting share rowHeight and footerHeight, so a change to the spacing in one has to
 * be matched in the other.
 */
#include "SourceEditor/CompletionPopup.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

namespace Tarvel {

namespace {

constexpr int popupWidth = 420;
constexpr double padding = 6;
constexpr double rowPadding = 10;

QFont pathFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    return font;
}

QFont smallFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

} // namespace

CompletionPopup::CompletionPopup(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The background comes from the rounded path in paintEvent; an automatic fill would also paint
    // the square corners outside it.
    setAutoFillBackground(false);
}

void CompletionPopup::setItems(const QList<PathCompletion::Candidate> &items)
{
    if (items == m_items)
        return;
    m_items = items;
    updateGeometry();
    resize(sizeHint());
    update();
}

// The row isn't checked against the list: one outside it, such as -1, equals no row in paintEvent,
// so nothing is highlighted.
void CompletionPopup::setSelection(qsizetype row)
{
    if (row == m_selection)
        return;
    m_selection = row;
    update();
}

double CompletionPopup::rowHeight() const
{
    return QFontMetricsF(pathFont()).height() + 8;
}

double CompletionPopup::footerHeight() const
{
    return QFontMetricsF(smallFont(font())).height() + 8 + 6;
}

QSize CompletionPopup::sizeHint() const
{
    // Rounded up so that fractional font heights don't cut off the last pixel: 3 rows of 22.5 and
    // a footer of 28.2 make 12 + 67.5 + 28.2 = 107.7, so 108.
    return QSize(popupWidth, int(std::ceil(2 * padding + m_items.size() * rowHeight() + footerHeight())));
}

void CompletionPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette palette = this->palette();
    QPainterPath frame;
    // The half-pixel inset puts the outline's one-pixel pen on pixel centres and keeps it inside
    // the widget.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(frame, palette.color(QPalette::Window));
    painter.setPen(palette.color(QPalette::Mid));
    painter.drawPath(frame);

    const double height = rowHeight();
    const QFont titleFont = smallFont(font());
    QColor secondary = palette.color(QPalette::WindowText);
    secondary.setAlphaF(0.6f);
    for (qsizetype row = 0; row < m_items.size(); ++row) {
        const QRectF rowRect(padding, padding + row * height, width() - 2 * padding, height);
        const bool selected = row == m_selection;
        if (selected) {
            QPainterPath highlight;
            highlight.addRoundedRect(rowRect, 5, 5);
            painter.fillPath(highlight, palette.color(QPalette::Highlight));
        }
        const QRectF textRect = rowRect.adjusted(rowPadding, 0, -rowPadding, 0);
        QColor title = selected ? palette.color(QPalette::HighlightedText) : secondary;
        if (selected)
            title.setAlphaF(0.85f);
        painter.setFont(titleFont);
        painter.setPen(title);
        // The title is cut first, to at most half the row, and the path then gets what the title
        // really leaves. At 420 wide the text area is 388, so a title of 100 with its gap of 12
        // leaves 276 for the path.
        const QString titleText = QFontMetricsF(titleFont).elidedText(m_items[row].title, Qt::ElideRight, textRect.width() / 2);
        painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, titleText);
        const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(titleText) + 12;
        painter.setFont(pathFont());
        painter.setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::WindowText));
        // Cutting the middle keeps both the start of the path and the file name at its end
        // readable.
        const QString path = QFontMetricsF(pathFont()).elidedText(m_items[row].path, Qt::ElideMiddle, textRect.width() - titleWidth);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, path);
    }

    const double dividerY = padding + m_items.size() * height + 4;
    painter.setPen(palette.color(QPalette::Mid));
    painter.drawLine(QPointF(padding, dividerY), QPointF(width() - padding, dividerY));
    const QRectF footer(padding + rowPadding, dividerY + 4, width() - 2 * (padding + rowPadding), footerHeight() - 8);
    painter.setFont(titleFont);
    painter.setPen(secondary);
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, tr("⇥ or ↵ Accept"));
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter, tr("Paths are relative to this page"));
}

} // namespace Tarvel
