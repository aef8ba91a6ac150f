#include "Preview/View/DocumentMirror.h"

#include "Preview/PageText/PageText.h"

#include <QSet>
#include <QTextBlock>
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

} // namespace
} // namespace Tarvel
