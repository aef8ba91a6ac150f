#include "Preview/View/PageScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace Tarvel {

PageScrollBar::PageScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

PageScrollBar::Look PageScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    Look look;
    look.thumb = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // Styles draw the arrow at an end the value has reached as unavailable.
    look.atMinimum = option.sliderValue <= option.minimum;
    look.atMaximum = option.sliderValue >= option.maximum;
    return look;
}

void PageScrollBar::sliderChange(SliderChange change)
{
    // While the thumb is dragged, the style paints it pressed: the bar follows as usual.
    if ((change == SliderValueChange || change == SliderRangeChange) && m_painted && !isSliderDown()
        && *m_painted == look())
        return;
    QScrollBar::sliderChange(change);
}

void PageScrollBar::paintEvent(QPaintEvent *event)
{
    m_painted = look();
    QScrollBar::paintEvent(event);
}

} // namespace Tarvel
