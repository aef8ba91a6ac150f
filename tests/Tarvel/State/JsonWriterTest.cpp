/*
 * Pins the bytes JsonWriter produces, because the state files are compared byte for byte with
 * golden files. A table of values runs through the compact layout, and separate tests cover the
 * pretty layout and numbers JSON cannot express.
 */
#include "StateTestSupport.h"
#include "Tarvel/State/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

using namespace Tarvel;

namespace {

struct WriterCase
{
    const char *name;
    QJsonValue value;
    QByteArray compact;
};

// GoogleTest finds this by argument lookup and prints the case name on failure.
void PrintTo(const WriterCase &c, std::ostream *os)
{
    *os << c.name;
}

class JsonWriterForm : public testing::TestWithParam<WriterCase>
{};

} // namespace

TEST_P(JsonWriterForm, WritesTheExactBytes)
{
    EXPECT_EQ(JsonWriter::write(GetParam().value, JsonWriter::Layout::compact), GetParam().compact);
}

// 9007199254740993 is 2^53 + 1, which no double can hold, so it survives only if integers stay
// integers. In the key case U+FF5E (EF BD 9E) sorts before the emoji (F0 9F 98 80); comparing
// UTF-16 units would swap them, since the emoji starts with D83D.
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonWriterForm,
    testing::Values(
        WriterCase{"SlashEscaped", QStringLiteral("a/b"), R"("a\/b")"},
        WriterCase{"QuoteBackslashAndControls", QStringLiteral("\"\\\n\t\x01"), R"("\"\\\n\t\u0001")"},
        WriterCase{"NonAsciiAsUtf8", QStringLiteral("Über 😀"), "\"\xC3\x9C" "ber \xF0\x9F\x98\x80\""},
        WriterCase{"IntegerAndFraction", QJsonArray{qint64(9007199254740993), 0.25, 250.0, -3},
                   "[9007199254740993,0.25,250,-3]"},
        WriterCase{"KeysInUtf8ByteOrder",
                   QJsonObject{{QStringLiteral("😀"), 1}, {QStringLiteral("～"), 2}, {QStringLiteral("B"), 3},
                               {QStringLiteral("a"), 4}},
                   "{\"B\":3,\"a\":4,\"\xEF\xBD\x9E\":2,\"\xF0\x9F\x98\x80\":1}"},
        WriterCase{"EmptyContainers", QJsonObject{{QStringLiteral("a"), QJsonArray()}, {QStringLiteral("b"), QJsonObject()}},
                   R"({"a":[],"b":{}})"}),
    [](const testing::TestParamInfo<WriterCase> &info) { return std::string(info.param.name); });

TEST(JsonWriter, PrettyPutsOneMemberPerLine)
{
    const QJsonObject object{{QStringLiteral("b"), QJsonArray{1, true}}, {QStringLiteral("a"), QStringLiteral("x")}};
    EXPECT_EQ(JsonWriter::write(object, JsonWriter::Layout::pretty),
              QByteArray("{\n  \"a\" : \"x\",\n  \"b\" : [\n    1,\n    true\n  ]\n}"));
}

TEST(JsonWriter, NonFiniteNumberAnywhereFails)
{
    // The bad number sits inside a container, so the failure has to travel up and cancel the whole
    // result.
    EXPECT_EQ(JsonWriter::write(QJsonArray{1, std::nan("")}, JsonWriter::Layout::compact), std::nullopt);
    EXPECT_EQ(JsonWriter::write(QJsonObject{{QStringLiteral("w"), INFINITY}}, JsonWriter::Layout::pretty), std::nullopt);
}
