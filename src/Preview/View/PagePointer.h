#pragma once

#include "Preview/Pointer/PointerRules.h"
#include "Preview/Pointer/PressDrag.h"
#include "Preview/Render/RenderLink.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>

class QMouseEvent;
class QWidget;

namespace Tarvel {

class PageAttachment;
class PageTextView;

// The mouse on the page: presses on links, tasks, images, file chips and the space
// beside images; the pointer shape under the mouse; and the caret beside a hosted
// view, which the text edit would draw at the edge of the attachment's invisible
// box. Works as an event filter on the view and its viewport. Main thread only.
class PagePointer : public QObject
{
    Q_OBJECT
public:
    explicit PagePointer(PageTextView *view);

    struct Hosted
    {
        std::shared_ptr<PageAttachment> attachment;
        qsizetype index = 0;
        QWidget *view = nullptr;
        QRect frame;    // the widget, in viewport coordinates
        QRectF content; // the visible picture, chip or table, in viewport coordinates
    };

    bool editable() const;
    // The link (or task) character under a viewport point: the insertion index or the
    // one before it, when its glyph grown by 1 across and 2 up and down holds the point.
    std::optional<qsizetype> linkCharacterAt(QPoint point) const;
    // An image, file chip or diagram whose visible part holds the point.
    std::optional<Hosted> mediaAt(QPoint point) const;
    // An image view that holds the point outside its picture.
    std::optional<Hosted> imageMarginAt(QPoint point) const;
    std::optional<Hosted> hostedAt(qsizetype index) const;
    PointerShape shapeAt(QPoint point, Qt::KeyboardModifiers modifiers) const;

    // Footnotes and same-page anchors scroll; broken links beep; the rest go to onLink.
    void followLink(const RenderLink &link, Qt::KeyboardModifiers modifiers);
    void followLinkAt(qint64 number, Qt::KeyboardModifiers modifiers);

    // A standalone image or file chip being dragged to another place of the page.
    bool draggingMedium() const { return m_mediaDrag.dragging(); }

    // Our own caret, shown while the text edit's stands beside an attachment.
    QWidget *caret() const { return m_caret; }
    void updateCaret();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool press(QMouseEvent *event, bool doubleClick);
    bool release(QMouseEvent *event);
    void hover(QPoint point, Qt::KeyboardModifiers modifiers);
    void clickLink(const QString &value, Qt::KeyboardModifiers modifiers, QPoint point);
    void placeCaret(qsizetype index, qsizetype length = 0);
    void scheduleCaret();
    void schedulePointerRecheck();
    void updateSelectionFrames();
    QList<Hosted> placedViews() const;
    bool dragMedium(QMouseEvent *event);
    bool dropMedium(QMouseEvent *event);
    void endMediaDrag();

    struct PendingLink
    {
        qsizetype index = 0;
        QString value;
        QPoint at;
    };

    PageTextView *m_view;
    QWidget *m_caret;
    std::optional<PendingLink> m_pendingLink;
    bool m_swallowRelease = false;
    bool m_caretScheduled = false;
    int m_cursorWidth = 1;
    PressDrag m_mediaDrag;
    quint64 m_pointerCheck = 0;
    std::optional<Hosted> m_resizing; // the image whose corner is pressed
    std::optional<Hosted> m_dragged;
    QPointer<QWidget> m_selectedImage; // the image view framed as the selection
};

} // namespace Tarvel
