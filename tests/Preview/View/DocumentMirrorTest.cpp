#include "Preview/View/DocumentMirror.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/View/TextFormats.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

namespace A = PageAttribute;

// Many links, each to a target of its own, between plain words.
AttributedText linkedText(int links)
{
    AttributedText text;
    const AttributedText::Attributes body{{A::font, FontDescriptor{QStringLiteral("system"), 15, 0, 0}}};
    for (int n = 0; n < links; ++n) {
        text.append(QStringLiteral("Words before "), body);
        AttributedText::Attributes link = body;
        link.append({A::link, QStringLiteral("tarvel-link:%1").arg(n)});
        text.append(QStringLiteral("link %1").arg(n), link);
        text.append(QStringLiteral(" and after.\n"), body);
    }
    return text;
}

struct LinkFragment
{
    QString text;
    QString target;
    int formatIndex;
};

QList<LinkFragment> linkFragments(const QTextDocument &document)
{
    QList<LinkFragment> found;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().isAnchor())
                found.append({fragment.text(), fragment.charFormat().anchorHref(), fragment.charFormatIndex()});
        }
    }
    return found;
}

// A page view's links share one anchor format, whatever their number; a document
// that keeps link targets (a printout) gives each link its own.
TEST(DocumentMirror, LinksShareOneFormatUnlessTheDocumentKeepsTheirTargets)
{
    const AttributedText text = linkedText(200);
    for (const bool keep : {false, true}) {
        QTextDocument document;
        DocumentMirror::setKeepsLinkTargets(document, keep);
        DocumentMirror::reset(document, text);
        const QList<LinkFragment> links = linkFragments(document);
        ASSERT_EQ(links.size(), 200) << keep;
        QSet<int> formats;
        for (qsizetype n = 0; n < links.size(); ++n) {
            EXPECT_EQ(links[n].text, QStringLiteral("link %1").arg(n));
            EXPECT_EQ(links[n].target, keep ? QStringLiteral("tarvel-link:%1").arg(n) : QString()) << n;
            formats.insert(links[n].formatIndex);
        }
        EXPECT_EQ(formats.size(), keep ? 200 : 1);
        // The plain words' format and the link's, and one more for each kept target.
        EXPECT_LE(document.allFormats().size(), keep ? 210 : 10);
    }
}


// Check boxes are drawn from the text at their position: all of a page's alike ones
// share one format. A page attachment's format still names its attachment, so a
// position read while the document and the text disagree finds none.
TEST(DocumentMirror, SymbolsShareTheirFormatsAndAttachmentsKeepTheirOwn)
{
    AttributedText text;
    const AttributedText::Attributes body{{A::font, FontDescriptor{QStringLiteral("system"), 15, 0, 0}}};
    const Color done{0, 0.5, 0, 1};
    const Color open{0.5, 0.5, 0.5, 1};
    std::vector<const void *> attachments;
    for (int n = 0; n < 200; ++n) {
        auto symbol = std::make_shared<SymbolAttachment>();
        symbol->symbolName = n % 2 ? QStringLiteral("checkmark.square") : QStringLiteral("square");
        AttributedText::Attributes box = body;
        box.append({A::attachment, std::shared_ptr<AttributeObject>(symbol)});
        box.append({A::foregroundColor, n % 2 ? done : open});
        text.append(QString(QChar(PageAttachment::character)), box);
        text.append(QStringLiteral("\ttask %1\n").arg(n), body);
        if (n % 50 == 0) {
            auto table = std::make_shared<PageAttachment>(PageAttachment::Content{}, PageStyle{});
            attachments.push_back(table.get());
            AttributedText::Attributes line = body;
            line.append({A::attachment, std::shared_ptr<AttributeObject>(table)});
            text.append(QString(QChar(PageAttachment::character)), line);
            text.append(QStringLiteral("\n"), body);
        }
    }
    QTextDocument document;
    DocumentMirror::reset(document, text);
    QSet<int> symbolFormats;
    QList<int> attachmentKeys;
    int symbols = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.objectType() == TextFormats::symbolObject) {
                symbols += int(it.fragment().length());
                symbolFormats.insert(it.fragment().charFormatIndex());
            } else if (format.objectType() == TextFormats::pageAttachmentObject) {
                attachmentKeys.append(format.intProperty(TextFormats::attachmentProperty));
            }
        }
    }
    EXPECT_EQ(symbols, 200);
    EXPECT_EQ(symbolFormats.size(), 2); // the two colours
    ASSERT_EQ(attachmentKeys.size(), qsizetype(attachments.size()));
    for (size_t i = 0; i < attachments.size(); ++i)
        EXPECT_EQ(attachmentKeys[qsizetype(i)], TextFormats::attachmentKey(attachments[i])) << i;
}

// A page attachment's format, one per attachment, holds no font: its view sizes it.
// Raised or lowered, it keeps the font that the shift is measured by; symbols and
// text keep theirs.
TEST(DocumentMirror, PageAttachmentFormatsHoldAFontOnlyWhenShifted)
{
    struct Row
    {
        const char *name;
        std::shared_ptr<AttributeObject> object;
        std::optional<double> baselineOffset;
        bool holdsFont;
    };
    const Row rows[] = {
        {"page attachment", std::make_shared<PageAttachment>(PageAttachment::Content{}, PageStyle{}), std::nullopt, false},
        {"raised page attachment", std::make_shared<PageAttachment>(PageAttachment::Content{}, PageStyle{}), 4.0, true},
        {"symbol", std::make_shared<SymbolAttachment>(), std::nullopt, true},
        {"text", nullptr, std::nullopt, true},
    };
    for (const Row &row : rows) {
        AttributedText::Attributes attributes{{A::font, FontDescriptor{QStringLiteral("system"), 15, 0.4, 0}},
                                              {A::foregroundColor, Color{0.2, 0.3, 0.4, 1}}};
        if (row.object)
            attributes.append({A::attachment, row.object});
        if (row.baselineOffset)
            attributes.append({A::baselineOffset, *row.baselineOffset});
        AttributedText text;
        text.append(QStringLiteral("before "), {{A::font, FontDescriptor{QStringLiteral("system"), 15, 0, 0}}});
        text.append(row.object ? QString(QChar(PageAttachment::character)) : QStringLiteral("x"), attributes);
        QTextDocument document;
        DocumentMirror::reset(document, text);
        QTextCursor cursor(&document);
        cursor.setPosition(8); // the format of the character before
        const QTextCharFormat format = cursor.charFormat();
        EXPECT_EQ(format.hasProperty(QTextFormat::FontPointSize), row.holdsFont) << row.name;
        EXPECT_EQ(format.hasProperty(QTextFormat::FontWeight), row.holdsFont) << row.name;
        EXPECT_EQ(format.foreground().color(), TextFormats::color(Color{0.2, 0.3, 0.4, 1})) << row.name;
        EXPECT_EQ(format.objectType() == TextFormats::pageAttachmentObject,
                  std::dynamic_pointer_cast<PageAttachment>(row.object) != nullptr)
            << row.name;
    }
}

} // namespace
} // namespace Tarvel
