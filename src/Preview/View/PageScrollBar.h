#pragma once

#include <QRect>
#include <QScrollBar>

#include <optional>

namespace Tarvel {

// The page view's vertical scroll bar. A change of its value or range repaints it only
// when what it paints changes (the thumb's rectangle, whether it stands at either end):
// on a long page a key that grows the text by a line, or scrolls by one, moves the
// thumb by a fraction of a pixel, and the bar stays as it was painted.
class PageScrollBar final : public QScrollBar
{
    Q_OBJECT
public:
    explicit PageScrollBar(QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look
    {
        QRect thumb;
        bool atMinimum = false;
        bool atMaximum = false;
        friend bool operator==(const Look &, const Look &) = default;
    };
    Look look() const;

    std::optional<Look> m_painted;
};

} // namespace Tarvel
