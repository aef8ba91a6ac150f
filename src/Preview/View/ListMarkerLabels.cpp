/*
 * Keeps one small label widget per attachment that has a list marker, keyed by the attachment's
 * address. Each pass calls place() for the attachments in view, which marks their entries as seen,
 * and then finishPass(), which drops the unmarked ones and clears the marks for the next pass. The
 * labels are children of the viewport.
 */
#include "Preview/View/ListMarkerLabels.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/TextFormats.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace Tarvel {

namespace A = PageAttribute;

ListMarkerLabel::ListMarkerLabel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("listMarker"));
    // Clicks on a marker go to the viewport below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ListMarkerLabel::setMarker(const QString &text, const QFont &font, const QColor &color)
{
    m_text = text;
    m_color = color;
    m_font = font;
    updateGeometry();
    update();
}

QSize ListMarkerLabel::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    // One pixel to spare keeps the last glyph from being cut.
    return QSize(metrics.horizontalAdvance(m_text) + 1, metrics.height());
}

void ListMarkerLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(m_font);
    painter.setPen(m_color);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_text);
}

ListMarkerLabels::~ListMarkerLabels()
{
    clear();
}

void ListMarkerLabels::place(const PageAttachment &attachment, const QRect &frame)
{
    if (!attachment.listMarker || attachment.listMarker->length() == 0)
        return;
    const AttributedText &marker = *attachment.listMarker;
    // The marker is written with the tab that would lead to the item's text.
    const QString text = marker.string().trimmed();
    Entry &entry = m_labels[&attachment];
    entry.seen = true;
    // This covers a new entry and one whose label was deleted elsewhere. Clearing the text makes
    // the comparison below fail, so the new label gets its marker.
    if (!entry.label) {
        entry.label = new ListMarkerLabel(m_viewport);
        entry.text.clear();
    }
    ListMarkerLabel *label = entry.label;
    if (entry.text != text) {
        entry.text = text;
        const FontDescriptor *font = marker.value<FontDescriptor>(A::font, 0);
        const Color *color = marker.value<Color>(A::foregroundColor, 0);
        label->setMarker(text, font ? TextFormats::font(*font) : m_viewport->font(),
                         color ? TextFormats::color(*color) : m_viewport->palette().color(QPalette::Text));
    }
    const QSize size = label->sizeHint();
    // With the frame at 100 and a zoom of 1.5 the label starts at 100 - 39 = 61.
    const int x = frame.left() - int(std::lround(26 * attachment.style.zoom));
    const bool chip = attachment.content.tag == PageAttachment::Content::Tag::fileChip;
    // Beside a chip at top 40 and 52 high, a label 16 high sits at 40 + 18 = 58.
    const int y = chip ? frame.top() + (frame.height() - size.height()) / 2 : frame.top();
    const QRect wanted(QPoint(x, y), size);
    if (label->geometry() != wanted)
        label->setGeometry(wanted);
    label->setVisible(true);
}

void ListMarkerLabels::finishPass()
{
    // A pass that placed nothing removes every label. erase() returns the next entry, so only the
    // kept ones step the iterator.
    for (auto it = m_labels.begin(); it != m_labels.end();) {
        if (it->seen && it->label) {
            it->seen = false;
            ++it;
            continue;
        }
        if (it->label)
            it->label->deleteLater();
        it = m_labels.erase(it);
    }
}

void ListMarkerLabels::clear()
{
    for (Entry &entry : m_labels) {
        if (entry.label)
            entry.label->deleteLater();
    }
    m_labels.clear();
}

ListMarkerLabel *ListMarkerLabels::label(const PageAttachment *attachment) const
{
    const auto found = m_labels.constFind(attachment);
    return found == m_labels.constEnd() ? nullptr : found->label.data();
}

} // namespace Tarvel
