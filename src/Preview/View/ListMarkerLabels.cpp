#include "Preview/View/ListMarkerLabels.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/TextFormats.h"

#include <QLabel>

#include <cmath>

namespace Tarvel {

namespace A = PageAttribute;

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
    if (!entry.label) {
        entry.label = new QLabel(m_viewport);
        entry.label->setObjectName(QStringLiteral("listMarker"));
        entry.label->setTextFormat(Qt::PlainText);
        entry.label->setAttribute(Qt::WA_TransparentForMouseEvents);
        entry.text.clear();
    }
    QLabel *label = entry.label;
    if (entry.text != text) {
        entry.text = text;
        label->setText(text);
        if (const FontDescriptor *font = marker.value<FontDescriptor>(A::font, 0))
            label->setFont(TextFormats::font(*font));
        if (const Color *color = marker.value<Color>(A::foregroundColor, 0)) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, TextFormats::color(*color));
            label->setPalette(palette);
        }
    }
    const QSize size = label->sizeHint();
    const int x = frame.left() - int(std::lround(26 * attachment.style.zoom));
    const bool chip = attachment.content.tag == PageAttachment::Content::Tag::fileChip;
    const int y = chip ? frame.top() + (frame.height() - size.height()) / 2 : frame.top();
    const QRect wanted(QPoint(x, y), size);
    if (label->geometry() != wanted)
        label->setGeometry(wanted);
    label->setVisible(true);
}

void ListMarkerLabels::finishPass()
{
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

QLabel *ListMarkerLabels::label(const PageAttachment *attachment) const
{
    const auto found = m_labels.constFind(attachment);
    return found == m_labels.constEnd() ? nullptr : found->label.data();
}

} // namespace Tarvel
