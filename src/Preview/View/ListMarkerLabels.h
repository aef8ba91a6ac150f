#pragma once

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace Tarvel {

class PageAttachment;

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

    QLabel *label(const PageAttachment *attachment) const;
    qsizetype count() const { return m_labels.size(); }

private:
    struct Entry
    {
        QPointer<QLabel> label;
        QString text;
        bool seen = false;
    };
    QWidget *m_viewport;
    QHash<const PageAttachment *, Entry> m_labels;
};

} // namespace Tarvel
