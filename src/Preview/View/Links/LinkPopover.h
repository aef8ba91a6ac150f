#pragma once

#include <QFrame>
#include <QPointer>
#include <QRect>

namespace Tarvel {

// A small window that shows one view under a rectangle of a page view (above it when
// the screen has no room below), sized to its content. A transient one is a popup
// that closes when the user works outside it or presses Escape; a semi-transient one
// is a tool tip window that never takes the focus and closes when told. Either tells
// dismissed() when it closed by itself, not through closeQuietly().
class LinkPopover final : public QFrame
{
    Q_OBJECT
public:
    enum class Behaviour { transient, semiTransient };

    // Owned by parent's window; takes content.
    LinkPopover(Behaviour behaviour, QWidget *content, QWidget *parent);

    Behaviour behaviour() const { return m_behaviour; }
    QWidget *content() const { return m_content; }
    // Shows the popover under rect (in view's coordinates), now and as its size changes.
    void showUnder(QWidget *view, const QRect &rect);
    // Closes and deletes the popover without telling dismissed().
    void closeQuietly();

Q_SIGNALS:
    void dismissed();

protected:
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void place();

    Behaviour m_behaviour;
    QWidget *m_content;
    QPointer<QWidget> m_anchorView;
    QRect m_anchor;
    bool m_quiet = false;
};

} // namespace Tarvel
