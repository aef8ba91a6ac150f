#include "Preview/View/PageScrollBar.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace Tarvel {
namespace {

// Counts the paint events of the object it watches.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// A change of value or range repaints the bar only when its thumb or the state of an
// end changes; either way the screen shows what painting the bar whole shows.
TEST(PageScrollBar, RepaintsOnlyWhatChangesAndTheScreenShowsTheBarAsPainted)
{
    struct Step
    {
        const char *name;
        std::function<void(QScrollBar &)> change;
        bool repaints;
    };
    const Step steps[] = {
        {"the page grows by a line", [](QScrollBar &bar) { bar.setMaximum(bar.maximum() + 25); }, false},
        {"the view scrolls by a line", [](QScrollBar &bar) { bar.setValue(bar.value() + 25); }, false},
        {"the view scrolls by a fifth", [](QScrollBar &bar) { bar.setValue(bar.value() + bar.maximum() / 5); }, true},
        {"the page shrinks by a line", [](QScrollBar &bar) { bar.setMaximum(bar.maximum() - 25); }, false},
        {"the view goes to the end", [](QScrollBar &bar) { bar.setValue(bar.maximum()); }, true},
        {"the page grows by a line at the end", [](QScrollBar &bar) { bar.setMaximum(bar.maximum() + 25); }, true},
        {"the page grows to twice as long", [](QScrollBar &bar) { bar.setMaximum(bar.maximum() * 2); }, true},
        {"the view goes to the top", [](QScrollBar &bar) { bar.setValue(0); }, true},
        {"the page fits the view", [](QScrollBar &bar) { bar.setRange(0, 0); }, true},
        {"the page is long again", [](QScrollBar &bar) { bar.setRange(0, 400000); }, true},
    };
    QWidget window;
    window.resize(40, 420);
    auto *bar = new PageScrollBar(&window);
    bar->setGeometry(10, 10, 16, 400);
    bar->setRange(0, 400000);
    // The thumb a quarter of a pixel from where it would move to the next pixel.
    bar->setValue(110000);
    bar->setPageStep(800);
    window.show();
    QApplication::processEvents();
    PaintCounter counter;
    bar->installEventFilter(&counter);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        counter.paints = 0;
        step.change(*bar);
        for (int turn = 0; turn < 3; ++turn)
            QApplication::processEvents();
        EXPECT_EQ(counter.paints > 0, step.repaints);
        const QRect area(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        const QImage shown = window.screen()->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage painted = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), painted.size());
        EXPECT_TRUE(shown == painted);
    }
}

} // namespace
} // namespace Tarvel
