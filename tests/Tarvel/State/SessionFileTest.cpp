/*
 * Covers saving and restoring windows: the session file in its current and first formats, the
 * saved window frame, and the place of a reopened tab in its group. Most session tests start from
 * goldenWindows(), whose values must stay in step with the session.json fixture. Reading is all or
 * nothing for required members, while an unusable reading position costs only that position. The
 * later tables test restorableFrame and TabRegrouping::placement, which take plain values and need
 * no file.
 */
#include "StateTestSupport.h"
#include "Tarvel/State/SessionFile.h"
#include "Tarvel/State/TabRegrouping.h"
#include "Tarvel/State/WindowFrame.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Tarvel;
using Tarvel::Testing::fileContents;
using Tarvel::Testing::fixture;
using Tarvel::Testing::uuid;

namespace {

const DocumentationID folder{uuid("0F8C2A6E-5B7D-4C1A-9E3F-2D4B6A8C0E1F")};

// The first window fills the page, mode, sidebar width, collapsed state and frame; the second
// leaves them absent, so the golden file covers both forms. Changing a value here also means
// changing the fixture, and the second window is spelled out again as JSON in the test of unknown
// members.
QList<WindowState> goldenWindows()
{
    WindowState first;
    first.route = WindowRoute{uuid("A1B2C3D4-E5F6-4789-8ABC-DEF012345678"), folder,
                              QStringLiteral("guides/setup/Über uns.md"), EditorMode::markdown};
    first.isSideBySide = true;
    first.splitFraction = 0.5;
    first.sidebarVisible = true;
    first.sidebarWidth = 250.5;
    first.expanded = {QStringLiteral("guides"), QStringLiteral("guides/setup")};
    first.starredCollapsed = true;
    first.frame = QStringLiteral("{{100, 200}, {1100, 750}}");
    WindowState second;
    second.route = WindowRoute{uuid("B0000000-0000-4000-8000-000000000002"), folder, std::nullopt, std::nullopt};
    second.splitFraction = 0.25;
    second.sidebarVisible = false;
    second.pageInfoShown = true;
    second.tabIndex = 1;
    return {first, second};
}

} // namespace

TEST(SessionFile, WritesTheGoldenFile)
{
    EXPECT_EQ(SessionFile::jsonData(2, goldenWindows()), fixture(QStringLiteral("session.json")));
}

TEST(SessionFile, ReadsTheGoldenFileWithPlainSlashes)
{
    const SessionFile file = SessionFile::load(fixture(QStringLiteral("session.json")));
    EXPECT_EQ(file.version, 2);
    EXPECT_EQ(file.windows, goldenWindows());
}

TEST(SessionFile, UnknownMembersAreIgnoredAndNullOptionalsReadAsAbsent)
{
    // This is the second golden window written by hand. "extra" and "zoom" are unknown,
    // sidebarWidth and frame are null, and page, mode and starredCollapsed are missing, yet the
    // result must equal the window built in code.
    const QByteArray bytes = R"({"version":2,"extra":[1],"windows":[{"route":{"id":"B0000000-0000-4000-8000-000000000002",
        "folder":{"rawValue":"0F8C2A6E-5B7D-4C1A-9E3F-2D4B6A8C0E1F"}},"isSideBySide":false,"splitFraction":0.25,
        "sidebarVisible":false,"sidebarWidth":null,"expanded":[],"pageInfoShown":true,"frame":null,
        "tabGroup":0,"tabIndex":1,"zoom":"big"}]})";
    const SessionFile file = SessionFile::load(bytes);
    ASSERT_EQ(file.windows.size(), 1);
    EXPECT_EQ(file.windows[0], goldenWindows()[1]);
}

TEST(SessionFile, TheReadingPositionRoundTripsAndAnUnusableOneReadsAsNone)
{
    WindowState window = goldenWindows()[1];
    window.topSourceOffset = 48213;
    // If encoding fails, value_or gives empty bytes, so the checks below fail instead of reading
    // an absent optional.
    const QByteArray written = SessionFile::jsonData(2, {window}).value_or(QByteArray());
    EXPECT_TRUE(written.contains(R"("topSourceOffset" : 48213)")) << written.toStdString();
    EXPECT_EQ(SessionFile::load(written).windows, QList<WindowState>{window});
    // No position, no member: files of windows that never scrolled stay as they were.
    EXPECT_FALSE(SessionFile::jsonData(2, goldenWindows()).value_or(QByteArray()).contains("topSourceOffset"));

    // Each value is valid JSON but no usable offset. A usable one is a whole number that is not
    // negative, given as a number and not as text.
    const struct
    {
        const char *name;
        QByteArray value;
    } unusable[] = {{"negative", "-5"}, {"fraction", "2.5"}, {"text", R"("12")"}, {"null", "null"}};
    for (const auto &row : unusable) {
        SCOPED_TRACE(row.name);
        QByteArray bytes = written;
        // Only the digits are swapped, so the rest of the file stays exactly as written. The
        // comparison below then shows that the window survives and loses nothing but its position.
        bytes.replace("48213", row.value);
        const SessionFile file = SessionFile::load(bytes);
        ASSERT_EQ(file.windows.size(), 1);
        EXPECT_EQ(file.windows[0], goldenWindows()[1]);
    }
}

namespace {

struct UnreadableSession
{
    const char *name;
    QByteArray bytes;
};

void PrintTo(const UnreadableSession &c, std::ostream *os)
{
    *os << c.name;
}

class SessionFileUnreadable : public testing::TestWithParam<UnreadableSession>
{};

} // namespace

// Version 2 here is the value of an empty session, not something taken from the input: the
// VersionThree case expects it as well.
TEST_P(SessionFileUnreadable, GivesVersionTwoWithNoWindows)
{
    const SessionFile file = SessionFile::load(GetParam().bytes);
    EXPECT_EQ(file.version, 2);
    EXPECT_TRUE(file.windows.isEmpty());
}

namespace {
// A valid window object with one member replaced (or removed when value is empty).
QByteArray window(const char *key = nullptr, const char *value = nullptr)
{
    // The members are kept as raw text so that a case can insert what a QJsonValue could not
    // carry, such as 1e400 or invalid UTF-8.
    QByteArray members[][2] = {
        {"route", R"({"id":"B0000000-0000-4000-8000-000000000002","folder":{"rawValue":"0F8C2A6E-5B7D-4C1A-9E3F-2D4B6A8C0E1F"}})"},
        {"isSideBySide", "false"},
        {"splitFraction", "0.5"},
        {"sidebarVisible", "true"},
        {"expanded", "[]"},
        {"pageInfoShown", "false"},
        {"tabGroup", "0"},
        {"tabIndex", "0"},
    };
    QByteArrayList parts;
    for (auto &member : members) {
        // With no key each member is kept. window("tabIndex") leaves that member out, while
        // window("isSideBySide", "null") keeps it with the new value.
        if (key && member[0] == key) {
            if (value)
                parts.append('"' + member[0] + "\":" + value);
            continue;
        }
        parts.append('"' + member[0] + "\":" + member[1]);
    }
    return '{' + parts.join(',') + '}';
}

// The version is inserted as raw text too, so "\"2\"" produces a JSON string and "2.5" a fraction.
QByteArray session(const QByteArray &windows, const char *version = "2")
{
    return QByteArray(R"({"version":)") + version + R"(,"windows":[)" + windows + "]}";
}
} // namespace

// One fault rejects the whole file: OneWindowWithoutTabIndex starts with a valid window and still
// expects none. 1e400 is beyond the largest double, about 1.8e308. The byte FF never occurs in
// UTF-8, and ED A0 80 would encode the surrogate D800, which UTF-8 forbids. The last two cases are
// arrays at the top level, the shape of the first format, where a bare string among the folder
// objects also spoils everything.
INSTANTIATE_TEST_SUITE_P(
    Cases, SessionFileUnreadable,
    testing::Values(
        UnreadableSession{"NotJson", "session"},
        UnreadableSession{"Empty", ""},
        UnreadableSession{"TrailingGarbage", session(window()) + "x"},
        UnreadableSession{"VersionThree", session(window(), "3")},
        UnreadableSession{"VersionAsText", session(window(), "\"2\"")},
        UnreadableSession{"VersionFractional", session(window(), "2.5")},
        UnreadableSession{"OneWindowWithoutTabIndex", session(window() + ',' + window("tabIndex"))},
        UnreadableSession{"NullRequiredMember", session(window("isSideBySide", "null"))},
        UnreadableSession{"BooleanAsNumber", session(window("sidebarVisible", "1"))},
        UnreadableSession{"SplitOutOfDoubleRange", session(window("splitFraction", "1e400"))},
        UnreadableSession{"ExpandedHoldsNumber", session(window("expanded", "[\"a\",1]"))},
        UnreadableSession{"InvalidUtf8", session(window("expanded", "[\"\xff\"]"))},
        UnreadableSession{"EncodedSurrogate", session(window("expanded", "[\"\xed\xa0\x80\"]"))},
        UnreadableSession{"WindowsNotArray", R"({"version":2,"windows":{}})"},
        UnreadableSession{"TopLevelScalar", "2"},
        UnreadableSession{"EmptyFirstFormat", "[]"},
        UnreadableSession{"FirstFormatWithBareString", R"([{"rawValue":"11111111-1111-4111-8111-111111111111"},"22222222-2222-4222-8222-222222222222"])"}),
    [](const testing::TestParamInfo<UnreadableSession> &info) { return std::string(info.param.name); });

// The first format knew only folders. Each one becomes a window in its own tab group, numbered by
// its position in the file, and the remaining members get the starting values checked below.
TEST(SessionFile, FirstFormatBecomesOneFreshWindowPerFolder)
{
    const SessionFile file = SessionFile::load(fixture(QStringLiteral("session-version1.json")));
    ASSERT_EQ(file.windows.size(), 3);
    EXPECT_EQ(file.version, 2);
    const char *folders[] = {"11111111-1111-4111-8111-111111111111", "22222222-2222-4222-8222-222222222222",
                             "33333333-3333-4333-8333-333333333333"};
    QSet<QUuid> ids;
    for (int i = 0; i < 3; ++i) {
        const WindowState &w = file.windows[i];
        EXPECT_EQ(w.route.folder, DocumentationID{uuid(folders[i])});
        EXPECT_EQ(w.route.page, std::nullopt);
        EXPECT_EQ(w.route.mode, std::nullopt);
        // The ids cannot be compared with fixed values, so they are checked for being set and,
        // through the set, for being distinct.
        EXPECT_FALSE(w.route.id.isNull());
        ids.insert(w.route.id);
        EXPECT_EQ(w.tabGroup, i);
        EXPECT_EQ(w.tabIndex, 0);
        EXPECT_EQ(w.splitFraction, 0.5);
        EXPECT_TRUE(w.sidebarVisible);
        EXPECT_FALSE(w.isSideBySide);
        EXPECT_FALSE(w.pageInfoShown);
        EXPECT_EQ(w.sidebarWidth, std::nullopt);
        EXPECT_EQ(w.starredCollapsed, std::nullopt);
        EXPECT_EQ(w.frame, std::nullopt);
        EXPECT_TRUE(w.expanded.isEmpty());
    }
    // A set drops duplicates, so a size of 3 proves that no two windows share an id.
    EXPECT_EQ(ids.size(), 3);
}

TEST(SessionFile, NonFiniteNumberIsNotEncodedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const AppStateLocation location{dir.filePath(QStringLiteral("state/Tarvel"))};
    ASSERT_EQ(SessionFile::write(location, goldenWindows()), StateWriteResult::written);
    const QString path = location.filePath(AppStateLocation::sessionFileName);
    EXPECT_EQ(fileContents(path), fixture(QStringLiteral("session.json")));

    QList<WindowState> broken = goldenWindows();
    // Infinity has no JSON form. Encoding must therefore fail before the file is touched, or the
    // good session from the first write would be lost.
    broken[1].sidebarWidth = INFINITY;
    EXPECT_EQ(SessionFile::jsonData(2, broken), std::nullopt);
    EXPECT_EQ(SessionFile::write(location, broken), StateWriteResult::notEncodable);
    EXPECT_EQ(fileContents(path), fixture(QStringLiteral("session.json")));
    // The last good session must still load in full after the refused write.
    EXPECT_EQ(SessionFile::read(location).windows, goldenWindows());
}

TEST(SessionFile, MissingFileReadsAsNoWindows)
{
    QTemporaryDir dir;
    // The folder "none" is never created, so this reads a path whose parent is missing too. The
    // result must equal a default SessionFile.
    EXPECT_EQ(SessionFile::read(AppStateLocation{dir.filePath(QStringLiteral("none"))}), SessionFile{});
}

namespace {

struct FrameCase
{
    const char *name;
    std::optional<QString> frame;
    QList<QRectF> screens;
    std::optional<QRectF> expected;
};

void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.name;
}

class RestorableFrame : public testing::TestWithParam<FrameCase>
{};

} // namespace

// A saved frame is used when its overlap with one of the screens is at least 40 wide and 40 high.
// It is then returned as saved, not cut to the screen, and in the other cases the result is
// absent.
TEST_P(RestorableFrame, UsesTheSavedFrameOnlyWhereAScreenShowsEnoughOfIt)
{
    EXPECT_EQ(restorableFrame(GetParam().frame, GetParam().screens), GetParam().expected);
}

namespace {
const QRectF screen(0, 0, 1440, 875);
}

// The screen ends at x 1440 and y 875. A frame starting at x 1401 shows 1440 - 1401 = 39 and is
// refused, although its full height of 300 is visible. One starting at (1400, 835) shows 40 by 40
// and passes with its full 400 by 300 size. The frame at x 1500 misses the first screen and passes
// because of the second, which spans x 1440 to 3360.
INSTANTIATE_TEST_SUITE_P(
    Cases, RestorableFrame,
    testing::Values(
        FrameCase{"Absent", std::nullopt, {screen}, std::nullopt},
        FrameCase{"Overlap39Wide", QStringLiteral("{{1401, 100}, {400, 300}}"), {screen}, std::nullopt},
        FrameCase{"Overlap40By40_UsedUnclipped", QStringLiteral("{{1400, 835}, {400, 300}}"), {screen},
                  QRectF(1400, 835, 400, 300)},
        FrameCase{"ZeroRectangleText", QStringLiteral("frame"), {screen}, std::nullopt},
        FrameCase{"NegativeSize", QStringLiteral("{{10, 10}, {-400, 300}}"), {screen}, std::nullopt},
        FrameCase{"NoScreens", QStringLiteral("{{10, 10}, {400, 300}}"), {}, std::nullopt},
        FrameCase{"NonFiniteSize", QStringLiteral("{{10, 10}, {1e999, 300}}"), {screen}, std::nullopt},
        FrameCase{"SecondScreenQualifies", QStringLiteral("{{1500, 10}, {400, 300}}"),
                  {screen, QRectF(1440, 0, 1920, 1080)}, QRectF(1500, 10, 400, 300)}),
    [](const testing::TestParamInfo<FrameCase> &info) { return std::string(info.param.name); });

TEST(WindowFrame, TextFormRoundTrips)
{
    // The negative, fractional origin matters: a window may lie left of the main screen. Whole
    // numbers are written without a decimal point.
    const QRectF rect(-120.5, 33, 1100, 750);
    EXPECT_EQ(rectText(rect), QStringLiteral("{{-120.5, 33}, {1100, 750}}"));
    EXPECT_EQ(rectFromText(rectText(rect)), rect);
}

namespace {

// The group lists ids in tab order, and open holds those that have a window now.
struct PlacementCase
{
    const char *name;
    QList<QUuid> group;
    QSet<QUuid> open;
    TabRegrouping::Placement expected;
};

void PrintTo(const PlacementCase &c, std::ostream *os)
{
    *os << c.name;
}

class TabPlacement : public testing::TestWithParam<PlacementCase>
{};

} // namespace

namespace {
const QUuid a = uuid("AAAAAAAA-0000-4000-8000-000000000001");
const QUuid b = uuid("BBBBBBBB-0000-4000-8000-000000000002");
const QUuid c = uuid("CCCCCCCC-0000-4000-8000-000000000003");
} // namespace

// The id to place is b in each case. The flag in Tab is true for "after this tab" and false for
// "before it".
TEST_P(TabPlacement, AttachesNextToTheNearestOpenNeighbour)
{
    EXPECT_EQ(TabRegrouping::placement(b, GetParam().group, GetParam().open), GetParam().expected);
}

// An earlier neighbour wins over a later one: with a and c both open, b goes after a. Only when no
// earlier tab is open does it go before c. b being open itself does not count as a neighbour, and
// an id outside the group stands alone even when the others are open.
INSTANTIATE_TEST_SUITE_P(
    Cases, TabPlacement,
    testing::Values(PlacementCase{"OnlyLaterOpen_Before", {a, b, c}, {c}, TabRegrouping::Tab{c, false}},
                    PlacementCase{"BothSidesOpen_AfterEarlier", {a, b, c}, {a, c}, TabRegrouping::Tab{a, true}},
                    PlacementCase{"NothingElseOpen", {a, b, c}, {b}, TabRegrouping::Standalone{}},
                    PlacementCase{"NotInGroup", {a, c}, {a, c}, TabRegrouping::Standalone{}}),
    [](const testing::TestParamInfo<PlacementCase> &info) { return std::string(info.param.name); });
