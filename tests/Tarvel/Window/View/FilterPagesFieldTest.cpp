/*
 * Tests a filter field's answer to Escape, to focus requests, to its clear button and to indexing
 * progress. The main fixture puts the field and a plain line edit in a window that counts the
 * Escape presses reaching it, so a test can tell a consumed key from one passed on. Focus requests
 * come through a WindowPresentation, while query and progress are set on the field directly. The
 * table of states needs neither and builds a field of its own.
 */
#include "Tarvel/Window/View/FilterPagesField.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

// A parent that records the Escape presses that reach it.
class EscapeCatcher final : public QWidget
{
public:
    int escapes = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Qt hands a key press that the focused child ignores to its parent, so the count rises
        // only for presses the field let through.
        if (event->key() == Qt::Key_Escape)
            ++escapes;
    }
};

class FilterField : public testing::Test
{
protected:
    void SetUp() override
    {
        // The progress text groups digits by locale. Pinning US English makes 1234 read as 1,234
        // on every machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto *layout = new QVBoxLayout(&window);
        field = new FilterPagesField(&presentation, &window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        // Focus checks need an active window: hasFocus() stays false in one that is not, whatever
        // setFocus() asked for.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // The default locale belongs to the whole process, so it must not stay in force for tests that
    // run later.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    WindowPresentation presentation;
    // Members are destroyed in reverse order, so the window, with the field it owns, goes before
    // the presentation the field was given.
    EscapeCatcher window;
    FilterPagesField *field = nullptr;
    QLineEdit *other = nullptr;
};

TEST_F(FilterField, EscapeWithText_ClearsAndIsConsumed)
{
    field->lineEdit()->setFocus();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("intro"));
    EXPECT_EQ(field->query(), QStringLiteral("intro"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_TRUE(field->query().isEmpty());
    EXPECT_EQ(window.escapes, 0);
    EXPECT_TRUE(field->lineEdit()->hasFocus());
}

TEST_F(FilterField, EscapeInEmptyField_PassesOn)
{
    field->lineEdit()->setFocus();
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(window.escapes, 1);
}

// Qt offers a key to window shortcuts before the focused widget handles it, unless that widget
// claims it first. With "x" in the field Escape must clear the text and leave the shortcut silent;
// the second Escape finds an empty field and fires it.
TEST_F(FilterField, EscapeShortcutOfTheWindow_FiresOnlyForAnEmptyField)
{
    int fired = 0;
    auto *shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    QObject::connect(shortcut, &QShortcut::activated, &window, [&] { ++fired; });
    field->lineEdit()->setFocus();
    field->setQuery(QStringLiteral("x"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(field->query().isEmpty());
    QTest::keyClick(field->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(fired, 1);
}

TEST_F(FilterField, EveryFocusRequest_BringsTheFocusBack_FirstAppearanceDoesNot)
{
    other->setFocus();
    WindowPresentation own;
    auto *late = new FilterPagesField(&own, &window);
    window.layout()->addWidget(late);
    late->show();
    // Lets everything that showing the field has queued run, so a late grab of the focus would be
    // caught.
    QApplication::processEvents();
    EXPECT_TRUE(other->hasFocus());
    own.raiseFilterFocusRequest();
    EXPECT_TRUE(late->lineEdit()->hasFocus());
    // Moving the focus away again proves that a second request works too, not just the first
    // change from none.
    other->setFocus();
    own.raiseFilterFocusRequest();
    EXPECT_TRUE(late->lineEdit()->hasFocus());
}

// One row of the table: the query, whether indexing runs, and which of the two items must then be
// visible.
struct StateCase
{
    const char *name;
    QString query;
    bool indexing;
    bool progressShown;
    bool clearShown;
};

class FilterFieldStates : public testing::TestWithParam<StateCase>
{
};

TEST_P(FilterFieldStates, ShowTheRightItems)
{
    FilterPagesField field(nullptr);
    field.show();
    field.setQuery(GetParam().query);
    if (GetParam().indexing)
        field.setIndexing(FilterPagesField::IndexProgress{3, 10});
    EXPECT_EQ(field.isIndicatingProgress(), GetParam().progressShown);
    EXPECT_EQ(field.isClearButtonShown(), GetParam().clearShown);
}

// Progress needs both text and indexing, the clear button needs only text. So EmptyWhileIndexing,
// with 3 of 10 pages indexed, shows neither, and TextWhileIndexing shows both.
INSTANTIATE_TEST_SUITE_P(Cases, FilterFieldStates,
                         testing::Values(StateCase{"Empty", {}, false, false, false},
                                         StateCase{"EmptyWhileIndexing", {}, true, false, false},
                                         StateCase{"TextIndexComplete", QStringLiteral("a"), false, false, true},
                                         StateCase{"TextWhileIndexing", QStringLiteral("a"), true, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FilterField, ProgressText_UsesLocaleGrouping_AndDisappearsWithTheIndexing)
{
    field->setQuery(QStringLiteral("a"));
    field->setIndexing(FilterPagesField::IndexProgress{1234, 5678});
    EXPECT_EQ(field->progressText(), QStringLiteral("Indexing pages — 1,234 of 5,678; matches so far"));
    // Saves a picture only when the environment variable names a folder; the test's outcome does
    // not depend on it.
    if (const QString folder = qEnvironmentVariable("TARVEL_SCREENSHOTS"); !folder.isEmpty()) {
        window.resize(280, 120);
        window.grab().save(folder + QStringLiteral("/filter-pages-field-indexing.png"));
    }
    field->setIndexing(std::nullopt);
    EXPECT_FALSE(field->isIndicatingProgress());
}

TEST_F(FilterField, ClearButton_EmptiesTheQueryAndReportsIt)
{
    QSignalSpy changes(field, &FilterPagesField::queryChanged);
    field->setQuery(QStringLiteral("abc"));
    // Takes the first tool button found inside the field, so a second one added there could make
    // this click the wrong button.
    auto *clear = field->findChild<QToolButton *>();
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(field->query().isEmpty());
    // One report for setting "abc" and one for clearing it. The assertion stops the test before
    // last() could be called on an empty spy.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.last().first().toString(), QString());
}

} // namespace
