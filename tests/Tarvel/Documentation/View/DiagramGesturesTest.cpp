#include "App/View/GuideWindowTest.h"
#include "App/View/ViewTestSupport.h"

#include "Platform/Clock.h"
#include "Platform/Scheduler.h"
#include "Preview/View/Diagrams/DiagramAttachmentView.h"
#include "Preview/View/Diagrams/DiagramHeaderView.h"
#include "Preview/View/PageTextView.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QFile>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using namespace Testing;

// A cold web engine on a loaded machine takes its time.
constexpr int drawingWaitMs = 120000;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qsizetype distinctPixels(const QImage &image)
{
    const QImage picture = image.convertToFormat(QImage::Format_ARGB32);
    qsizetype count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixel(x, y) != picture.pixel(0, 0);
    return count;
}

// A page with a mermaid fence in the real window: drawn, its source opened from the
// header, edited there with the drawing following, and the bytes saved.
class DiagramGestures : public GuideWindowTest
{
protected:
    static inline const QString pageID = QStringLiteral("flow.md");

    PageTextView *open(const QByteArray &bytes)
    {
        writeText(page(pageID), bytes);
        AppModelServices services;
        services.documents.clock = &clock;
        services.documents.scheduler = &scheduler;
        window = launchWithEditorColumns(std::move(services));
        if (!window)
            return nullptr;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        window->navigation()->select(pageID);
        auto *area = window->findChild<PageAreaView *>();
        PageTextView *view = nullptr;
        if (!area || !waitForCondition([&] {
                view = area->visualView();
                return shows(window, pageID) && view && diagram(view, false);
            }))
            return nullptr;
        return view;
    }

    // The page's diagram view, the preview under an open source or the closed block.
    static DiagramAttachmentView *diagram(PageTextView *view, bool preview)
    {
        for (auto *found : view->viewport()->findChildren<DiagramAttachmentView *>()) {
            if (found->block().isPreview == preview && found->isVisible())
                return found;
        }
        return nullptr;
    }

    ManualClock clock;
    ManualScheduler scheduler{clock};
    DocumentationWindow *window = nullptr;
};

TEST_F(DiagramGestures, AFenceIsDrawnAndItsSourceEditedFromTheHeaderRedrawsIt)
{
    PageTextView *view = open("# Flow\n\n```mermaid\ngraph TD; Start-->Finish\n```\n");
    ASSERT_NE(view, nullptr);
    DiagramAttachmentView *drawn = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (drawn = diagram(view, false)) && drawn->drawn(); }, drawingWaitMs));
    EXPECT_GT(distinctPixels(drawn->grab().toImage()), 200);
    ASSERT_NE(drawn->header(), nullptr);
    QToolButton *edit = drawn->header()->editButton();
    ASSERT_TRUE(edit->isVisible());
    QTest::mouseClick(edit, Qt::LeftButton);

    // The source shows as code with the drawing under it, the caret in its first line.
    DiagramAttachmentView *preview = nullptr;
    ASSERT_TRUE(waitForCondition([&] {
        return view->cycle().text().string().contains(u"graph TD; Start-->Finish"_qs) && (preview = diagram(view, true));
    }));
    QTest::keyClick(view, Qt::Key_End);
    QTest::keyClicks(view, u"-->Again"_qs);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            preview = diagram(view, true);
            return preview && preview->block().source.endsWith(u"Again"_qs) && preview->isSettled() && preview->drawn();
        },
        drawingWaitMs));
    EXPECT_FALSE(preview->failure());

    scheduler.advance(PageDocument::autosaveDelay);
    const QByteArray edited = "# Flow\n\n```mermaid\ngraph TD; Start-->Finish-->Again\n```\n";
    EXPECT_TRUE(waitForCondition([&] { return readFile(page(pageID)) == edited; })) << readFile(page(pageID)).toStdString();
}

TEST_F(DiagramGestures, ASyntaxErrorShowsTheRedMessage)
{
    PageTextView *view = open("# Flow\n\n```mermaid\ngraph TD; Start-->\n```\n");
    ASSERT_NE(view, nullptr);
    DiagramAttachmentView *failed = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (failed = diagram(view, false)) && failed->failure(); }, drawingWaitMs));
    EXPECT_TRUE(failed->failure()->startsWith(u"Can’t draw this Mermaid diagram: "_qs));
    EXPECT_FALSE(failed->drawn());
}

} // namespace
} // namespace Tarvel
