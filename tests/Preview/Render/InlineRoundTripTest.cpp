#include "Preview/Render/InlineMarkdown.h"
#include "PreviewTestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using InlineMarkdown::Piece;
using S = InlineRun::Style;

constexpr qint64 shownStyles = S::strong | S::emphasis | S::strikethrough | S::code;

// The shown text and, per character, its style.
struct Styled
{
    QString text;
    QList<qint64> styles;
};

Styled styledOf(const QList<Piece> &pieces)
{
    Styled styled;
    for (const Piece &piece : pieces) {
        styled.text += piece.text;
        for (qsizetype k = 0; k < piece.text.size(); ++k)
            styled.styles.append(piece.style & shownStyles);
    }
    return styled;
}

// The runs of the page's only text block; none when the page is not one paragraph.
std::optional<Styled> parsed(const QString &markdown)
{
    const QList<RenderBlock> blocks = Testing::render(markdown.toUtf8() + '\n');
    if (blocks.size() != 1
        || !(blocks[0].kind.is(RenderBlock::Kind::Tag::paragraph) || blocks[0].kind.is(RenderBlock::Kind::Tag::title)))
        return std::nullopt;
    Styled styled;
    for (const InlineRun &run : blocks[0].kind.runs()) {
        styled.text += run.text;
        for (qsizetype k = 0; k < run.text.size(); ++k)
            styled.styles.append(run.style.rawValue & shownStyles);
    }
    return styled;
}

// Text that puts letters, digits, the punctuation of prose and spaces next to style
// boundaries.
QString randomText(QRandomGenerator &random, bool code)
{
    static const QString alphabet = QStringLiteral("abcXY19\u00e9-.,'!?;:()/\"*_~#=+ \\[]<>&`@");
    static const QString codeAlphabet = QStringLiteral("abc19-.'()#\\[]<&`* ");
    const QString &from = code ? codeAlphabet : alphabet;
    QString text;
    const int length = 1 + random.bounded(5);
    for (int k = 0; k < length; ++k)
        text += from[random.bounded(int(from.size()))];
    return text;
}

QList<Piece> randomPieces(QRandomGenerator &random)
{
    static constexpr qint64 styles[] = {0, 0, S::strong, S::emphasis, S::strikethrough, S::strong | S::emphasis,
                                        S::emphasis | S::strikethrough, S::code};
    QList<Piece> pieces;
    const int count = 1 + random.bounded(5);
    for (int k = 0; k < count; ++k) {
        const qint64 style = styles[random.bounded(int(std::size(styles)))];
        pieces.append({randomText(random, style == S::code), style, {}, {}});
    }
    return pieces;
}

// Styles are compared on the characters that are not blanks: the writer moves blanks
// out of the markers around them.
::testing::AssertionResult sameStyledText(const Styled &written, const Styled &read)
{
    if (written.text != read.text)
        return ::testing::AssertionFailure() << "text \"" << read.text.toStdString() << '"';
    for (qsizetype k = 0; k < written.text.size(); ++k) {
        if (written.text[k] != u' ' && written.styles[k] != read.styles[k])
            return ::testing::AssertionFailure()
                << "style " << read.styles[k] << " instead of " << written.styles[k] << " at " << k;
    }
    return ::testing::AssertionSuccess();
}

// Random styled runs, written and parsed back by the render model, give the same
// text with the same styles: every marker the writer puts down is one the parser
// pairs, whatever the characters around it.
TEST(InlineWriterRoundTrip, RandomStyledRunsParseBackToTheirStyles)
{
    for (const auto &markers : {InlineMarkdown::Markers{}, InlineMarkdown::Markers{QStringLiteral("__"), QStringLiteral("_")}}) {
        QRandomGenerator random(24);
        for (int round = 0; round < 4000; ++round) {
            QList<Piece> pieces = randomPieces(random);
            // Blanks at the very end of a paragraph are not part of it.
            while (!pieces.isEmpty() && pieces.last().style != S::code && pieces.last().text.endsWith(u' ')) {
                pieces.last().text.chop(1);
                if (pieces.last().text.isEmpty())
                    pieces.removeLast();
            }
            if (pieces.isEmpty())
                continue;
            const QString markdown = InlineMarkdown::write(pieces, markers, false, false);
            const std::optional<Styled> read = parsed(markdown);
            ASSERT_TRUE(read) << "not one paragraph: " << markdown.toStdString();
            ASSERT_TRUE(sameStyledText(styledOf(pieces), *read)) << markdown.toStdString();
        }
    }
}

// Plain text that reads like an autolink or raw HTML when written as it stands.
TEST(InlineWriterRoundTrip, PlainTextShapedLikeAutolinksStaysText)
{
    for (const char *text : {"<1@example.com>", "a <0x19@b.co> b", "<x@b.co>", "<https://b.co>", "<a href=x>",
                             "x <!-- y -->", "&amp; &#35; &x", "\\<b\\>", "[x](y)", "`a`", "<9>"}) {
        const QList<Piece> pieces{{QString::fromUtf8(text), 0, {}, {}}};
        const QString markdown = InlineMarkdown::write(pieces, {}, false, false);
        const std::optional<Styled> read = parsed(markdown);
        ASSERT_TRUE(read) << text;
        EXPECT_TRUE(sameStyledText(styledOf(pieces), *read)) << text << " written " << markdown.toStdString();
    }
}

// The forms the writer falls back to are read as the styles they stand for, and a
// code span padded on both sides keeps its paragraph editable.
TEST(InlineWriterRoundTrip, TagsAndPaddedCodeSpansKeepTheirParagraphEditable)
{
    const struct
    {
        const char *page;
        const char *styledText;
        qint64 style;
    } cases[] = {
        {"commits<strong>-s</strong>ince here\n", "-s", S::strong},
        {"a.<em>b.</em>c\n", "b.", S::emphasis},
        {"it do<del>esn'</del>t exist\n", "esn'", S::strikethrough},
        {"Copyright of`  the  `Software here.\n", " the ", S::code},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.page);
        const QList<RenderBlock> blocks = Testing::render(c.page);
        ASSERT_EQ(blocks.size(), 1);
        bool found = false;
        for (const InlineRun &run : blocks[0].kind.runs()) {
            EXPECT_TRUE(run.container) << run.text.toStdString();
            if (run.text == QString::fromUtf8(c.styledText)) {
                found = true;
                EXPECT_EQ(run.style.rawValue & shownStyles, c.style);
            }
        }
        EXPECT_TRUE(found);
    }
}

} // namespace
} // namespace Tarvel
