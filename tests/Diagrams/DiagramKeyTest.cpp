/*
 * Pins down what a diagram's key depends on: two fixed digests hold the exact byte layout, then
 * pairs of keys show which inputs tell drawings apart. The version text is mostly passed in
 * through withVersionText(), so those results don't depend on the installed engines. The last test
 * joins that route to the plain constructor, which takes the installed versions by itself.
 */
#include "Diagrams/DiagramEngines.h"
#include "Diagrams/DiagramKey.h"

#include <gtest/gtest.h>

using namespace Tarvel;
using Case = DiagramNotation::Case;

namespace {

DiagramKey key(Case notation, const QString &source, DiagramAppearance appearance = DiagramAppearance::light,
               int page = 0, const QString &version = QStringLiteral("1.0/0123456789abcdef"))
{
    return DiagramKey::withVersionText(version, DiagramNotation(notation), source, appearance, page);
}

} // namespace

// The digests were computed apart from this code over: engine id, version text,
// appearance, notation, "page N" (each ended by a zero byte), then the source bytes.
TEST(DiagramKey, GoldenDigestCoversEveryInput)
{
    // The non-ASCII letter makes the digest depend on how the source is turned into bytes, and
    // page 12 enters as the text "page 12". A change of the layout means both digests have to be
    // computed again.
    EXPECT_EQ(key(Case::vegaLite, QStringLiteral("A -> B \u00e9\n"), DiagramAppearance::dark, 12,
                  QStringLiteral("6.4.0/0123456789abcdef"))
                  .hex(),
              QStringLiteral("2dd194607c279ecaaea52f3c732f300c5b42b23ca37f777ce4383c8cf51b9f05"));
    EXPECT_EQ(key(Case::math, QStringLiteral("x^2"), DiagramAppearance::light, 0, QStringLiteral("?/?")).hex(),
              QStringLiteral("7f44681058cff262e741d75d240ac0a8efe76e6bcdb05706a4aa14188bc7946a"));
}

TEST(DiagramKey, EachInputChangesTheKey)
{
    const QString source = QStringLiteral("digraph { a -> b }");
    const DiagramKey base = key(Case::graphviz, source);
    // Every entry changes one input of base. hostVersion differs just in its last digit, e against
    // f, so a version text cut short before hashing would fail here.
    const struct
    {
        const char *name;
        DiagramKey other;
    } different[] = {
        {"dark", key(Case::graphviz, source, DiagramAppearance::dark)},
        {"sameEngineOtherNotation", key(Case::vega, source)},
        {"page1", key(Case::graphviz, source, DiagramAppearance::light, 1)},
        {"trailingLineBreak", key(Case::graphviz, source + u'\n')},
        {"engineVersion", key(Case::graphviz, source, DiagramAppearance::light, 0, QStringLiteral("1.1/0123456789abcdef"))},
        {"hostVersion", key(Case::graphviz, source, DiagramAppearance::light, 0, QStringLiteral("1.0/0123456789abcdee"))},
    };
    for (const auto &c : different)
        EXPECT_NE(base, c.other) << c.name;
    EXPECT_EQ(key(Case::vega, source), key(Case::vega, source));
    EXPECT_NE(key(Case::vega, source), key(Case::vegaLite, source)) << "one engine, two notations";
    // A negative page gives the same key as page 0.
    EXPECT_EQ(key(Case::drawio, source, DiagramAppearance::light, 0), key(Case::drawio, source, DiagramAppearance::light, -1));
    EXPECT_EQ(base.description(), base.hex().left(12));
    // 64 hex digits are a digest of 32 bytes.
    EXPECT_EQ(base.hex().size(), 64);
    EXPECT_EQ(base.hex(), base.hex().toLower());
}

TEST(DiagramKey, InstalledVersionsEnterTheKey)
{
    const DiagramNotation pikchr(Case::pikchr);
    // Pikchr has no bundled engine, so its version is unknown while the host part stays.
    const QString text = DiagramKey::versionText(pikchr);
    EXPECT_TRUE(text.startsWith(QStringLiteral("?/"))) << text.toStdString();
    // Dropping the two characters "?/" leaves the host part.
    EXPECT_EQ(text.mid(2), DiagramEngines::hostVersion());
    EXPECT_EQ(DiagramKey(pikchr, QStringLiteral("box"), DiagramAppearance::light),
              DiagramKey::withVersionText(text, pikchr, QStringLiteral("box"), DiagramAppearance::light, 0));
    EXPECT_FALSE(DiagramKey::versionText(DiagramNotation(Case::mermaid)).startsWith(u'?'));
}
