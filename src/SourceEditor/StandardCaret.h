#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>

class QAbstractScrollArea;
class QPainter;

namespace Tarvel {

// A thin blinking caret drawn over a text view in place of the platform's, shared by
// the source view and the rendered page's view. The view turns its own caret off
// (cursor width 0), calls restart() whenever its insertion point may have changed
// and paint() at the end of its viewport's paintEvent. GUI thread only.
class StandardCaret : public QObject
{
    Q_OBJECT

public:
    static constexpr double width = 1.5;
    static constexpr int blinkIntervalMs = 530;

    struct Source
    {
        std::function<QRect()> cursorRect;   // viewport coordinates
        std::function<bool()> hasSelection;
        std::function<bool()> isInteractive; // editable, or selectable by keyboard
    };

    StandardCaret(QAbstractScrollArea *view, Source source);

    // Shows the bar at once and starts a fresh blink period, or hides it when the
    // view is not active, has a selection or cannot take a caret.
    void restart();
    void paint(QPainter &painter);

    bool isActive() const;
    bool isShown() const { return m_shown && isActive(); }
    bool isBlinking() const { return m_timer.isActive(); }
    QRectF barRect() const;

    // Counts as active without the focus (a view that draws its caret for another).
    bool assumesActive = false;

private:
    void refresh();

    QPointer<QAbstractScrollArea> m_view;
    Source m_source;
    QTimer m_timer;
    QRectF m_painted;
    bool m_shown = false;
};

} // namespace Tarvel
