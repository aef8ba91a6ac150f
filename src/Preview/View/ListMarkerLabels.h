#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace Tarvel {

class PageAttachment;

// One marker, drawn in its own font and colour (a colour with alpha, as the
// markers written as text have).
class ListMarkerLabel final : public QWidget
{
    Q_OBJECT
public:
    explicit ListMarkerLabel(QWidget *parent);
    void setMarker(const QString &text, const QFont &font, const QColor &color);
    const QString &text() const { return m_text; }
    QColor color() const { return m_color; }
    const QFont &markerFont() const { return m_font; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color;
};

// The list markers of block attachments that open a list item (an image or a table
// as the item's first block): a label 26 × zoom to the left of the attachment, at its
// top, or centred beside a file chip. Placed with the hosted views; a label whose
// attachment was not placed in a pass goes. Main thread only.
class ListMarkerLabels
{
public:
    explicit ListMarkerLabels(QWidget *viewport) : m_viewport(viewport) {}
    ~ListMarkerLabels();

    // frame: the attachment's frame in viewport coordinates. Nothing for an
    // attachment without a marker.
    void place(const PageAttachment &attachment, const QRect &frame);
    // Ends a placement pass.
    void finishPass();
    void clear();

    ListMarkerLabel *label(const PageAttachment *attachment) const;
    qsizetype count() const { return m_labels.size(); }

private:
    struct Entry
    {
        QPointer<ListMarkerLabel> label;
        QString text;
        bool seen = false;
    };
    QWidget *m_viewport;
    QHash<const PageAttachment *, Entry> m_labels;
};

} // namespace Tarvel
