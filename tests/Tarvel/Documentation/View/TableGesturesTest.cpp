#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableAttachmentView.h"
#include "Preview/View/Tables/TableRowsCanvas.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/EditorColumns.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// A picture of the window for review when TARVEL_SCREENSHOTS names a folder.
void saveScreenshot(QWidget *window, const QString &name)
{
    if (const QString folder = qEnvironmentVariable("TARVEL_SCREENSHOTS"); !folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// Tables in the real window: drawn as tables, scrolled sideways, their links opened.
class TableGestures : public GuideWindowTest
{
protected:
    TableAttachmentView *open(const QByteArray &bytes)
    {
        writeText(page(QStringLiteral("README.md")), bytes);
        window = launchWithEditorColumns();
        if (!window)
            return nullptr;
        auto *area = window->findChild<PageAreaView *>();
        view = area ? area->visualView() : nullptr;
        TableAttachmentView *table = nullptr;
        waitForCondition([&] {
            table = view ? view->findChild<TableAttachmentView *>() : nullptr;
            return table && table->isVisible();
        });
        return table;
    }

    DocumentationWindow *window = nullptr;
    PageTextView *view = nullptr;
};

TEST_F(TableGestures, ATableOfThePageIsDrawnWithItsCellsAndItsLinksOpen)
{
    TableAttachmentView *table =
        open("# Field Guide\n\n| Step | Where |\n|---|--:|\n| Install | [install steps](install.md) |\n"
             "| Use `tarvel` | here |\n\nAfter.\n");
    ASSERT_NE(table, nullptr);
    // Cells, not a labelled box.
    EXPECT_EQ(table->tableLayout().columnCount(), 2);
    EXPECT_EQ(table->tableLayout().rowHeights.size(), 2);
    EXPECT_FALSE(table->bar()->isVisible());
    saveScreenshot(window, QStringLiteral("table-in-page"));
    const QImage picture = table->grid()->grab().toImage();
    EXPECT_NE(picture.pixelColor(3, 3), picture.pixelColor(3, int(table->grid()->cellFrame(1, 0).center().y())));

    const QPoint onLink = table->grid()->textRect(1, 1).center().toPoint();
    QTest::mouseClick(table->grid(), Qt::LeftButton, {}, onLink);
    ASSERT_TRUE(waitForCondition([&] { return shows(window, QStringLiteral("install.md")); }));
}

TEST_F(TableGestures, AWideTableScrollsSidewaysUnderItsBar)
{
    QByteArray bytes = "# Field Guide\n\n| one | two | three | four | five | six | seven | eight |\n"
                       "|---|---|---|---|---|---|---|---|\n";
    for (int row = 0; row < 5; ++row)
        bytes += "| some longer words | in every cell | of this table | that is | much wider | than its column "
                 "| and then some | more of them |\n";
    TableAttachmentView *table = open(bytes + "\nAfter.\n");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->bar()->isVisible());
    EXPECT_TRUE(table->caption().endsWith(QStringLiteral(" · scroll sideways")));
    const QPoint inside = table->grid()->mapTo(window, QPoint(40, 40));
    QWheelEvent sideways(table->grid()->mapFrom(window, inside), window->mapToGlobal(inside), QPoint(-60, 0),
                         QPoint(-120, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table->scrollArea()->viewport(), &sideways);
    EXPECT_GT(table->horizontalOffset(), 0);
    EXPECT_TRUE(table->frozenColumn()->isVisible());
    saveScreenshot(window, QStringLiteral("table-scrolled"));
}

} // namespace
} // namespace Tarvel
