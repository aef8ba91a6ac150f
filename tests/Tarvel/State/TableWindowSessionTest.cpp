/*
 * Checks that the saved list of table windows survives a write and a read in a temporary folder,
 * and that text of the wrong shape loads as an empty list.
 */
#include "StateTestSupport.h"
#include "Tarvel/State/TableWindowSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvel;
using Tarvel::Testing::uuid;

namespace {

const DocumentationID folder{uuid("0f8c2a6e-5b7d-4c1a-9e3f-2d4b6a8c0e1f")};

TEST(TableWindowSession, RoutesAndIdentitiesRoundTripThroughTheFile)
{
    QTemporaryDir dir;
    const AppStateLocation location{dir.path()};
    const QList<TableWindowSession::Entry> entries{
        {TableWindowRoute{folder, QStringLiteral("guide/setup.md"), 2, true}, QStringLiteral("2-0123456789abcdef")},
        {TableWindowRoute{folder, QStringLiteral("README.md"), 0, std::nullopt}, std::nullopt},
    };
    ASSERT_EQ(TableWindowSession::write(location, entries), StateWriteResult::written);
    EXPECT_EQ(TableWindowSession::read(location), entries);
    // The second entry has no editable, so it is the one that could have put a null in the text.
    EXPECT_FALSE(TableWindowSession::jsonData(entries).contains("\"editable\": null"))
        << "an absent editable is left out";
}

TEST(TableWindowSession, AFileThatCannotBeReadGivesNoWindows)
{
    // From the outside in: no text, an array at the top, a number for the list, a route without
    // its folder, and a whole route whose identity is a number.
    const char *bad[] = {
        "", "[]", R"({"tableWindows": 3})",
        R"({"tableWindows": [{"route": {"page": "a.md", "ordinal": 1}}]})",
        R"({"tableWindows": [{"route": {"folder": {"rawValue": "0F8C2A6E-5B7D-4C1A-9E3F-2D4B6A8C0E1F"}, "page": "a.md", "ordinal": 1}, "identity": 7}]})",
    };
    for (const char *text : bad)
        EXPECT_TRUE(TableWindowSession::load(text).isEmpty()) << text;
}

} // namespace
