/*
 * Checks how the two kinds of window route turn into JSON and back. A route is built in code or
 * parsed from literal text, passed through toJson and fromJson, and compared as a whole value or
 * as compact text. The read cases share one parameterised test, and two text macros supply a valid
 * id and folder so that a case can spell out just the part it varies.
 */
#include "StateTestSupport.h"
#include "Tarvel/State/JsonWriter.h"
#include "Tarvel/State/WindowRoute.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace Tarvel;
using Tarvel::Testing::uuid;

namespace {

const DocumentationID folder{uuid("0f8c2a6e-5b7d-4c1a-9e3f-2d4b6a8c0e1f")};

// Text that does not parse becomes an empty object, not a null value, so a mistyped case looks
// like a route with every member absent.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// A failed encoding gives a marker that is not JSON, so the comparison fails and shows it.
QByteArray compact(const QJsonObject &object)
{
    return JsonWriter::write(object, JsonWriter::Layout::compact).value_or("<not encodable>");
}

} // namespace

TEST(WindowRoute, WithoutPageAndMode_WritesOnlyIdAndFolderAndReadsBackEqual)
{
    const WindowRoute route{uuid("a1b2c3d4-e5f6-4789-8abc-def012345678"), folder, std::nullopt, std::nullopt};
    // The exact text pins what a round trip cannot show: folder comes before id, UUIDs are written
    // in upper case though given in lower case, and the folder is an object around rawValue.
    EXPECT_EQ(compact(route.toJson()),
              R"({"folder":{"rawValue":"0F8C2A6E-5B7D-4C1A-9E3F-2D4B6A8C0E1F"},"id":"A1B2C3D4-E5F6-4789-8ABC-DEF012345678"})");
    EXPECT_EQ(WindowRoute::fromJson(route.toJson()), route);
}

TEST(WindowRoute, PageAndModeRoundTrip)
{
    const WindowRoute route{QUuid::createUuid(), folder, QStringLiteral("guides/setup.md"), EditorMode::preview};
    EXPECT_EQ(WindowRoute::fromJson(route.toJson()), route);
}

TEST(WindowRoute, SameFolderPageAndModeWithDifferentIds_AreTwoRoutes)
{
    const WindowRoute first{QUuid::createUuid(), folder, QStringLiteral("a.md"), EditorMode::visual};
    WindowRoute second = first;
    // Only the id changes after the copy, so the inequality can come from nothing else.
    second.id = QUuid::createUuid();
    EXPECT_NE(first, second);
    // The repeated first must collapse, leaving 2 of 3. That needs qHash to agree with equality.
    EXPECT_EQ(QSet<WindowRoute>({first, second, first}).size(), 2);
}

namespace {

struct RouteReadCase
{
    const char *name;
    const char *json;
    bool reads;
    // Compared only when the read succeeds, so the failing rows leave page and mode empty.
    std::optional<QString> page;
    std::optional<EditorMode> mode;
};

// gtest finds this through argument-dependent lookup when it prints a parameter. Without it the
// struct would show as raw bytes.
void PrintTo(const RouteReadCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowRouteRead : public testing::TestWithParam<RouteReadCase>
{};

} // namespace

TEST_P(WindowRouteRead, ReadsOrFailsAsWhole)
{
    const RouteReadCase &c = GetParam();
    const auto route = WindowRoute::fromJson(json(c.json));
    // Stops here on a wrong outcome, so a route that should have been read cannot slip past the
    // condition below.
    ASSERT_EQ(route.has_value(), c.reads);
    if (route) {
        EXPECT_EQ(route->page, c.page);
        EXPECT_EQ(route->mode, c.mode);
        EXPECT_EQ(route->folder, folder);
    }
}

// Adjacent string literals join at compile time. Neither macro carries a brace or a separating
// comma, so each case adds its own.
#define ROUTE_ID R"("id":"A1B2C3D4-E5F6-4789-8ABC-DEF012345678")"
#define ROUTE_FOLDER R"("folder":{"rawValue":"0F8C2A6E-5B7D-4C1A-9E3F-2D4B6A8C0E1F"})"

// A null reads as absent for page and mode but fails for id. An unknown member is skipped, while
// an unknown value of mode fails the whole route.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRouteRead,
    testing::Values(
        RouteReadCase{"NullPageNoMode_Absent", "{" ROUTE_ID "," ROUTE_FOLDER R"(,"page":null})", true, {}, {}},
        RouteReadCase{"NullMode_Absent", "{" ROUTE_ID "," ROUTE_FOLDER R"(,"page":"a.md","mode":null})", true,
                      QStringLiteral("a.md"), {}},
        RouteReadCase{"LowerCaseUuid_Reads",
                      R"({"id":"a1b2c3d4-e5f6-4789-8abc-def012345678","folder":{"rawValue":"0f8c2a6e-5b7d-4c1a-9e3f-2d4b6a8c0e1f"}})",
                      true, {}, {}},
        RouteReadCase{"UnknownMembers_Ignored", "{" ROUTE_ID "," ROUTE_FOLDER R"(,"mode":"markdown","zoom":2})", true,
                      {}, EditorMode::markdown},
        RouteReadCase{"FolderAsBareString_Fails",
                      "{" ROUTE_ID R"(,"folder":"0F8C2A6E-5B7D-4C1A-9E3F-2D4B6A8C0E1F"})", false, {}, {}},
        RouteReadCase{"MissingId_Fails", "{" ROUTE_FOLDER "}", false, {}, {}},
        RouteReadCase{"NullId_Fails", R"({"id":null,)" ROUTE_FOLDER "}", false, {}, {}},
        RouteReadCase{"UnknownMode_Fails", "{" ROUTE_ID "," ROUTE_FOLDER R"(,"mode":"source"})", false, {}, {}},
        RouteReadCase{"CapitalisedMode_Fails", "{" ROUTE_ID "," ROUTE_FOLDER R"(,"mode":"Visual"})", false, {}, {}},
        RouteReadCase{"NumberPage_Fails", "{" ROUTE_ID "," ROUTE_FOLDER R"(,"page":7})", false, {}, {}},
        RouteReadCase{"BracedUuid_Fails",
                      R"({"id":"{A1B2C3D4-E5F6-4789-8ABC-DEF012345678}",)" ROUTE_FOLDER "}", false, {}, {}},
        RouteReadCase{"ShortUuid_Fails", R"({"id":"A1B2C3D4",)" ROUTE_FOLDER "}", false, {}, {}}),
    [](const testing::TestParamInfo<RouteReadCase> &info) { return std::string(info.param.name); });

TEST(TableWindowRoute, AbsentEditableDiffersFromFalseAndIsLeftOut)
{
    const TableWindowRoute absent{folder, QStringLiteral("guide.md"), 2, std::nullopt};
    TableWindowRoute notEditable = absent;
    notEditable.editable = false;
    EXPECT_NE(absent, notEditable);
    // Stronger than a hash has to be, since unequal values may collide: absent and false are
    // expected to feed the hash differently.
    EXPECT_NE(qHash(absent), qHash(notEditable));
    EXPECT_EQ(compact(absent.toJson()),
              R"({"folder":{"rawValue":"0F8C2A6E-5B7D-4C1A-9E3F-2D4B6A8C0E1F"},"ordinal":2,"page":"guide.md"})");
    EXPECT_EQ(TableWindowRoute::fromJson(absent.toJson()), absent);
    EXPECT_EQ(TableWindowRoute::fromJson(notEditable.toJson()), notEditable);
}

TEST(TableWindowRoute, RequiresFolderPageAndIntegralOrdinal)
{
    // 3.0 is a whole number and reads, 2.5 is not and fails. A null editable counts as absent, but
    // a string there fails the route.
    EXPECT_TRUE(TableWindowRoute::fromJson(json("{" ROUTE_FOLDER R"(,"page":"a.md","ordinal":3.0,"editable":null})")));
    EXPECT_FALSE(TableWindowRoute::fromJson(json("{" ROUTE_FOLDER R"(,"page":"a.md","ordinal":2.5})")));
    EXPECT_FALSE(TableWindowRoute::fromJson(json("{" ROUTE_FOLDER R"(,"ordinal":1})")));
    EXPECT_FALSE(TableWindowRoute::fromJson(json("{" ROUTE_FOLDER R"(,"page":"a.md","ordinal":1,"editable":"yes"})")));
}
