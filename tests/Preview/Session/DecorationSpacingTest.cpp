/*
 * Checks the space that DecorationSpacing puts around the boxes of quotes and callouts. The tests
 * take the text of a small page, run update or setDecoration on it, and mostly read the result
 * through edges, which lists box position and spacing paragraph by paragraph. padding gives the
 * share of the expected space that comes from the box itself. The last two tests also check that a
 * call with nothing to change reports so.
 */
#include "Preview/Session/DecorationSpacing.h"

#include "Preview/Editing/EditTestSupport.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

namespace A = PageAttribute;

// (position, space before, space after) of every decorated paragraph, in order.
struct Edge
{
    // Holds flags: first and last may both be set, and 0 is a paragraph in the middle of a box.
    // edges puts -1 in a field whose attribute is missing.
    qint64 position = 0;
    double before = 0;
    double after = 0;
    friend bool operator==(const Edge &, const Edge &) = default;
};

void PrintTo(const Edge &edge, std::ostream *out)
{
    *out << '{' << edge.position << ", " << edge.before << ", " << edge.after << '}';
}

std::vector<Edge> edges(const AttributedText &text)
{
    std::vector<Edge> found;
    qsizetype at = 0;
    while (at < text.length()) {
        const auto [start, end] = text.paragraphRange(at);
        auto decoration = text.object<BlockDecoration>(A::decoration, start);
        if (decoration && decoration->kind.tag != BlockDecoration::Kind::Tag::code) {
            const qint64 *position = text.value<qint64>(A::decorationPosition, start);
            const ParagraphStyle *style = text.value<ParagraphStyle>(A::paragraphStyle, start);
            found.push_back({position ? *position : -1, style ? style->spacingBefore : -1,
                             style ? style->spacingAfter : -1});
        }
        // Steps at least one character, so an empty paragraph range can't hold the loop in place.
        at = std::max(end, at + 1);
    }
    return found;
}

double padding(const AttributedText &text)
{
    for (const auto &span : text.spans(A::decoration))
        if (auto decoration = text.object<BlockDecoration>(A::decoration, span.start))
            return decoration->padding * 0.7;
    return 0;
}

// A paragraph style as an edit in place leaves it inside a box: box-start space,
// and no box-end space on the box's last paragraph.
ParagraphStyle withStaleEdges(ParagraphStyle style, double before, bool last)
{
    style.spacingBefore = before;
    if (last)
        style.spacingAfter = 0;
    return style;
}

TEST(DecorationSpacing, CalloutOfThreeParagraphsGetsBoxEdges)
{
    AttributedText text = Testing::pageTextOf("> [!NOTE]\n> one\n>\n> two\n>\n> three\n").string;
    DecorationSpacing::update(text, 1.0);
    const std::vector<Edge> found = edges(text);
    // Three entries give a front, a back and at least one in between for the loop below.
    ASSERT_GE(found.size(), 3u);
    const double w = padding(text);
    // The title line opens the box; the last paragraph closes it.
    EXPECT_EQ(found.front().position, DecorationPosition::first);
    EXPECT_DOUBLE_EQ(found.front().before, 4 + w);
    for (size_t i = 1; i + 1 < found.size(); ++i) {
        EXPECT_EQ(found[i].position, 0) << i;
        EXPECT_LE(found[i].after, 8.0) << i;
    }
    EXPECT_EQ(found.back().position, DecorationPosition::last);
    EXPECT_DOUBLE_EQ(found.back().after, 16 + w);
}

TEST(DecorationSpacing, OneParagraphQuoteIsFirstAndLastAndZoomScalesSpacing)
{
    AttributedText text = Testing::pageTextOf("Before\n\n> quoted\n\nAfter\n").string;
    DecorationSpacing::update(text, 2.0);
    const std::vector<Edge> found = edges(text);
    ASSERT_EQ(found.size(), 1u);
    const double w = padding(text);
    // Zoom 2 doubles the fixed parts, 4 to 8 and 16 to 32, while w goes in as it is. With a single
    // paragraph both flags and both spaces fall on the same entry.
    EXPECT_EQ(found[0], (Edge{DecorationPosition::first | DecorationPosition::last, 8 + w, 32 + w}));
}

TEST(DecorationSpacing, TwoQuotesInARowAreTwoBoxes)
{
    AttributedText text = Testing::pageTextOf("> first\n\n<!-- -->\n\n> second\n").string;
    DecorationSpacing::update(text, 1.0);
    // Were the quotes joined into one box, the first would carry only the first flag and the
    // second only the last flag.
    for (const Edge &edge : edges(text))
        EXPECT_EQ(edge.position, DecorationPosition::first | DecorationPosition::last);
}

TEST(DecorationSpacing, RestoresEdgesAfterAnEditAndASecondPassChangesNothing)
{
    // The freshly built text already has the right edges, so it serves as the expected result.
    const AttributedText built = Testing::pageTextOf("> [!TIP]\n> one\n>\n> two\n\n> quote\n").string;
    AttributedText text = built;
    // An edit in place leaves the boxes' edges stale: no positions, box-start space
    // on every paragraph, no box-end space.
    for (const auto &span : text.spans(A::decoration).toVector()) {
        // toVector copied the spans, so writing attributes here doesn't disturb the walk over
        // them.
        text.setAttribute(A::decorationPosition, qint64(0), span.start, span.length());
        qsizetype at = span.start;
        while (at < span.end) {
            const auto [start, end] = text.paragraphRange(at);
            if (const ParagraphStyle *style = text.value<ParagraphStyle>(A::paragraphStyle, start)) {
                // withStaleEdges takes the style by value, so the copy is made before setAttribute
                // replaces the style the pointer refers to. A paragraph that reaches the span's
                // end counts as the last.
                text.setAttribute(A::paragraphStyle, withStaleEdges(*style, 4 + padding(text), end >= span.end), start,
                                  end - start);
            }
            at = std::max(end, at + 1);
        }
    }
    EXPECT_FALSE(DecorationSpacing::update(text, 1.0).isEmpty());
    EXPECT_EQ(edges(text), edges(built));
    const AttributedText once = text;
    EXPECT_TRUE(DecorationSpacing::update(text, 1.0).isEmpty());
    EXPECT_TRUE(text == once);
}

TEST(DecorationSpacing, SettingTheDecorationAlreadyThereTouchesNothing)
{
    AttributedText text = Testing::pageTextOf("> quoted\n").string;
    const auto &spans = text.spans(A::decoration);
    ASSERT_FALSE(spans.empty());
    const auto span = spans.front();
    auto decoration = text.object<BlockDecoration>(A::decoration, span.start);
    EXPECT_FALSE(DecorationSpacing::setDecoration(text, decoration, span.start, span.length()));
    // A separate object, so the decoration stored in the text keeps its padding until
    // setDecoration swaps this one in.
    auto other = std::make_shared<BlockDecoration>(*decoration);
    other->padding += 1;
    EXPECT_TRUE(DecorationSpacing::setDecoration(text, other, span.start, span.length()));
    // Compares pointers: the text must hold this very object, not an equal one.
    EXPECT_EQ(text.object<BlockDecoration>(A::decoration, span.start), other);
}

} // namespace
} // namespace Tarvel
