#include "Preview/View/DocumentMirrorFill.h"

#include "Preview/PageText/PageText.h"
#include "Preview/View/DocumentMirror.h"
#include "Preview/View/TextFormats.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>

namespace Tarvel {
namespace {

namespace A = PageAttribute;

FontDescriptor systemFont(double size, double weight = 0)
{
    return FontDescriptor{QStringLiteral("system"), size, weight, 0};
}

ParagraphStyle paragraph(double spacingBefore, double headIndent = 0)
{
    ParagraphStyle style;
    style.spacingBefore = spacingBefore;
    style.headIndent = headIndent;
    style.firstLineHeadIndent = headIndent;
    return style;
}

// A long page of short paragraphs: headings, bold words, links, coloured and indented
// paragraphs, so that runs of many values meet and repeat.
AttributedText longPage(int paragraphs)
{
    AttributedText text;
    for (int n = 0; n < paragraphs; ++n) {
        const ParagraphStyle style = paragraph(n % 7 == 0 ? 18 : 4, n % 5 == 0 ? 20 : 0);
        const AttributedText::Attributes body{{A::font, systemFont(15)}, {A::paragraphStyle, SharedParagraphStyle(style)}};
        if (n % 7 == 0) {
            text.append(QStringLiteral("Heading %1\n").arg(n),
                        {{A::font, systemFont(22, 0.4)}, {A::paragraphStyle, SharedParagraphStyle(style)}});
            continue;
        }
        text.append(QStringLiteral("Paragraph %1 has ").arg(n), body);
        text.append(QStringLiteral("bold"), {{A::font, systemFont(15, 0.4)}, {A::paragraphStyle, SharedParagraphStyle(style)}});
        text.append(QStringLiteral(" words and "), body);
        AttributedText::Attributes link = body;
        link.append({A::link, QStringLiteral("page-%1.md").arg(n % 3)});
        text.append(QStringLiteral("a link"), link);
        AttributedText::Attributes coloured = body;
        coloured.append({A::foregroundColor, Color{0.2, 0.3, n % 2 ? 0.4 : 0.9, 1}});
        text.append(QStringLiteral(" in colour.\n"), coloured);
    }
    return text;
}

// Differences of the document from text: characters, then block and character formats.
std::string differences(const QTextDocument &document, const AttributedText &text)
{
    if (DocumentMirror::plainText(document) != text.string())
        return "the characters differ";
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat() != TextFormats::blockFormatAt(text, block.position()))
            return "block format at " + std::to_string(block.position());
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment run = fragment.fragment();
            for (int at = run.position(); at < run.position() + run.length(); ++at) {
                if (run.charFormat() != TextFormats::charFormat(text, at))
                    return "character format at " + std::to_string(at);
            }
        }
    }
    return {};
}

struct EditCase
{
    const char *name;
    // The range replaced, from the end of the part written by reset (negative: before
    // it), the start clamped to the text's.
    qsizetype start;
    qsizetype end;
    QString inserted;
};

void PrintTo(const EditCase &row, std::ostream *out)
{
    *out << row.name;
}

class DocumentMirrorFillEdits : public ::testing::TestWithParam<EditCase>
{
};

// An edit that reaches the mirror while it is still being written leaves, once it is
// complete, exactly the document that writing the edited text at once gives.
TEST_P(DocumentMirrorFillEdits, AnEditDuringTheFillEndsAsTheWholeEditedText)
{
    const EditCase &row = GetParam();
    AttributedText text = longPage(600);
    QTextDocument document;
    document.setTextWidth(400);
    DocumentMirrorFill fill(document);
    fill.reset(text, 120);
    ASSERT_FALSE(fill.isComplete());
    ASSERT_LT(fill.mirroredLength(), text.length() / 2);
    ASSERT_EQ(DocumentMirror::plainText(document), text.string().left(fill.mirroredLength()));

    const qsizetype location = std::max<qsizetype>(0, fill.mirroredLength() + row.start);
    const qsizetype removed = fill.mirroredLength() + row.end - location;
    const AttributedText::Attributes attributes{{A::font, systemFont(13, 0.3)},
                                                {A::paragraphStyle, SharedParagraphStyle(paragraph(9, 30))}};
    text.replaceCharacters(location, removed, AttributedText(row.inserted, attributes));
    fill.replace(text, location, removed, row.inserted.size());
    EXPECT_EQ(DocumentMirror::plainText(document), text.string().left(fill.mirroredLength()));

    fill.complete();
    EXPECT_TRUE(fill.isComplete());
    EXPECT_EQ(differences(document, text), "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DocumentMirrorFillEdits,
    ::testing::Values(EditCase{"typingInTheWrittenPart", -300, -300, QStringLiteral("typed")},
                      EditCase{"newParagraphInTheWrittenPart", -300, -298, QStringLiteral("\nNew paragraph ")},
                      EditCase{"deletingTheLastWrittenBreak", -1, 0, QString()},
                      EditCase{"acrossTheEndOfTheWrittenPart", -20, 40, QStringLiteral("joined\nand split ")},
                      EditCase{"atTheEndOfTheWrittenPart", 0, 0, QStringLiteral("Inserted paragraph\n")},
                      EditCase{"inThePartStillToBeWritten", 2000, 2040, QStringLiteral("later\n")},
                      EditCase{"fromTheStartPastTheWrittenPart", -1000000, 500, QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DocumentMirrorFill, RestylingDuringTheFillEndsAsTheWholeRestyledText)
{
    AttributedText text = longPage(600);
    QTextDocument document;
    document.setTextWidth(400);
    DocumentMirrorFill fill(document);
    fill.reset(text, 120);
    ASSERT_FALSE(fill.isComplete());
    const qsizetype written = fill.mirroredLength();
    // The paragraph the written part ends before, one inside it and one far after it.
    for (const qsizetype start : {written, written - 40, written + 3000}) {
        const auto [from, to] = text.paragraphRange(start);
        text.setAttribute(A::paragraphStyle, SharedParagraphStyle(paragraph(31, 12)), from, to - from);
        fill.restyleBlocks(text, from, to - from);
    }
    fill.complete();
    EXPECT_EQ(differences(document, text), "");
}

// What reset writes lays out at least to the viewport's height, whatever the height.
TEST(DocumentMirrorFill, TheFirstPartFillsTheViewport)
{
    const AttributedText text = longPage(900);
    for (const double height : {50.0, 900.0, 4000.0}) {
        QTextDocument document;
        document.setTextWidth(400);
        DocumentMirrorFill fill(document);
        fill.reset(text, height);
        EXPECT_FALSE(fill.isComplete()) << height;
        EXPECT_GE(document.documentLayout()->blockBoundingRect(document.lastBlock()).bottom(), height) << height;
    }
}

// Written at once, in slices on the event loop or in between, the document is the
// same; the slices end by themselves.
TEST(DocumentMirrorFill, SlicesOnTheEventLoopWriteTheWholeText)
{
    const AttributedText text = longPage(900);
    QTextDocument document;
    document.setTextWidth(400);
    DocumentMirrorFill fill(document);
    fill.reset(text, 120);
    ASSERT_FALSE(fill.isComplete());
    for (int turn = 0; turn < 1000 && !fill.isComplete(); ++turn)
        QApplication::processEvents();
    EXPECT_TRUE(fill.isComplete());
    EXPECT_EQ(differences(document, text), "");

    QTextDocument atOnce;
    DocumentMirrorFill whole(atOnce);
    whole.reset(text, std::nullopt);
    EXPECT_TRUE(whole.isComplete());
    EXPECT_EQ(differences(atOnce, text), "");
}

// A page first written from its start takes the rest as one long change at its end:
// that is written as a new page is, the start at once and the rest in slices or on
// completion, and ends as the whole text.
TEST(DocumentMirrorFill, ALongChangeAtTheEndIsWrittenInSlices)
{
    for (const bool onTheEventLoop : {false, true}) {
        SCOPED_TRACE(onTheEventLoop);
        const AttributedText whole = longPage(900);
        const qsizetype leadEnd = whole.paragraphRange(whole.length() / 10).second;
        AttributedText text = whole.substring(0, leadEnd);
        QTextDocument document;
        document.setTextWidth(400);
        DocumentMirrorFill fill(document);
        fill.reset(text, std::nullopt);
        ASSERT_TRUE(fill.isComplete());
        // The lead's last paragraph is rendered anew with the rest.
        const qsizetype location = text.paragraphRange(leadEnd - 1).first;
        text = whole;
        fill.replace(text, location, leadEnd - location, text.length() - location);
        EXPECT_FALSE(fill.isComplete());
        EXPECT_GT(fill.mirroredLength(), location);
        EXPECT_EQ(DocumentMirror::plainText(document), text.string().left(fill.mirroredLength()));
        if (onTheEventLoop) {
            for (int turn = 0; turn < 1000 && !fill.isComplete(); ++turn)
                QApplication::processEvents();
        } else {
            fill.complete();
        }
        EXPECT_TRUE(fill.isComplete());
        EXPECT_EQ(differences(document, text), "");
    }
}

// Completion first lets the text's owner hand in the rest of its text, once, even
// when that asks for completion again.
TEST(DocumentMirrorFill, CompletionHandsInTheRestFirst)
{
    const AttributedText whole = longPage(300);
    AttributedText text = whole.substring(0, whole.paragraphRange(200).second);
    QTextDocument document;
    DocumentMirrorFill fill(document);
    fill.reset(text, std::nullopt);
    int asked = 0;
    fill.setBeforeComplete([&] {
        ++asked;
        const qsizetype before = text.length();
        text = whole;
        fill.replace(text, before, 0, text.length() - before);
        fill.complete();
    });
    fill.complete();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(fill.isComplete());
    EXPECT_EQ(differences(document, whole), "");
}

} // namespace
} // namespace Tarvel
