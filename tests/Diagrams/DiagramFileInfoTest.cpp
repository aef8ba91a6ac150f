/*
 * Checks what is read from a diagram's text, namely its page names and any embedded mxfile
 * document, and how an editor address is built from a document. The reading cases form a table run
 * through one parameterised test, which compares the pages as a joined string and the document by
 * kind. Separate tests cover XML made to exhaust or mislead a parser, the percent encoding, and
 * the address, which is unpacked again with zlib to prove that the document survives the round
 * trip.
 */
#include "Diagrams/DiagramFileInfo.h"

#include <QElapsedTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace Tarvel;
using Case = DiagramNotation::Case;

namespace {

// Page names joined by "|", "-" standing for an unnamed page.
QString pageList(const DiagramFileInfo &info)
{
    QStringList names;
    // A page without a name is an empty optional. The joined form cannot tell it from a page
    // really named "-", so the cases avoid that name and the separator.
    for (const auto &page : info.pages)
        names.append(page.value_or(QStringLiteral("-")));
    return names.join(u'|');
}

// The three pages differ in form: one with a text body, one with a model as child element, one
// without content. The second has an empty name attribute, which is expected to read as no name.
// The address test uses the same text as its document.
const char *const threePages = R"(<mxfile host="x"><diagram name="One" id="a">eJxLTEoGAAJNASc=</diagram>)"
                               R"(<diagram name="" id="b"><mxGraphModel/></diagram><diagram name="Three"/></mxfile>)";

// One row of the table: a text in a notation, the expected pages in the form pageList gives, and
// the expected document.
struct ReadCase
{
    const char *name;
    Case notation;
    QString text;
    const char *pages;
    // The expected document is absent, the input text unchanged, or twoPageDocument taken out of
    // an SVG attribute.
    enum { none, wholeText, svgContent } mxfile;
};

// The document has to be escaped to fit in an attribute: "<mxfile>" is stored as "&lt;mxfile&gt;",
// and the reader must return it unescaped. An empty argument gives an attribute that is present
// but empty.
QString svgWith(const QString &content)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" content=\"%1\"><g/></svg>")
        .arg(content.toHtmlEscaped().replace(u'"', QStringLiteral("&quot;")));
}

// Serves both as the content put into the SVG and as the text expected back, so the comparison is
// exact to the character.
const QString twoPageDocument = QStringLiteral("<mxfile><diagram name=\"A\"/><diagram name=\"B\"/></mxfile>");

// BPMN 2.0's namespace names, their first letter written as a character reference
// as XML allows.
const QString bpmnTwoDiagrams = QStringLiteral(
    R"(<bpmn:definitions xmlns:bpmn="http://www.omg.org/&#115;pec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/&#115;pec/BPMN/20100524/DI">)"
    R"(<bpmndi:BPMNDiagram id="d1" name="Overview"><bpmndi:BPMNPlane bpmnElement="p1"/></bpmndi:BPMNDiagram>)"
    R"(<bpmndi:BPMNDiagram id="d2"><bpmndi:BPMNPlane bpmnElement="p2"/></bpmndi:BPMNDiagram>)"
    R"(<bpmndi:BPMNDiagram id="d3"><bpmndi:BPMNPlane bpmnElement="p3"/></bpmndi:BPMNDiagram>)"
    R"(<bpmn:process id="p2" name="Ordering"/><bpmn:process id="p3"/></bpmn:definitions>)");

// Adds nothing to its base; TEST_P needs a named class to tie the test to its table.
class DiagramFileInfoRead : public testing::TestWithParam<ReadCase>
{
};

} // namespace

TEST_P(DiagramFileInfoRead, PagesAndDocument)
{
    const ReadCase &c = GetParam();
    const DiagramFileInfo info = DiagramFileInfo::read(DiagramNotation(c.notation), c.text);
    EXPECT_EQ(pageList(info), QString::fromUtf8(c.pages));
    switch (c.mxfile) {
    case ReadCase::none:
        EXPECT_FALSE(info.mxfile);
        break;
    case ReadCase::wholeText:
        EXPECT_EQ(info.mxfile, c.text);
        break;
    case ReadCase::svgContent:
        EXPECT_EQ(info.mxfile, twoPageDocument);
        break;
    }
}

// Text that yields no page still reads as one unnamed page, shown as "-". A diagram counts as a
// page when it is a direct child of mxfile, and a cut-off document keeps the pages read before the
// break. In BPMN a diagram without a name takes that of the process its plane points to: d2 leads
// to p2, "Ordering", while p3 has no name and leaves d3 unnamed. The processes follow the
// diagrams, so names cannot be settled on the way. The lambda's results become test names and must
// be unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagramFileInfoRead,
    testing::Values(
        ReadCase{"threePagesOneUnnamed", Case::drawio, QString::fromUtf8(threePages), "One|-|Three", ReadCase::wholeText},
        ReadCase{"nestedDiagramIsNoPage", Case::drawio,
                 QStringLiteral("<mxfile><g><diagram name=\"Deep\"/></g><diagram name=\"Top\"/></mxfile>"), "Top",
                 ReadCase::wholeText},
        ReadCase{"otherRoot", Case::drawio, QStringLiteral("<doc><diagram name=\"A\"/></doc>"), "-", ReadCase::none},
        ReadCase{"svgWithDocument", Case::drawio, svgWith(twoPageDocument), "A|B", ReadCase::svgContent},
        ReadCase{"svgWithoutContent", Case::drawio, QStringLiteral("<svg><g/></svg>"), "-", ReadCase::none},
        ReadCase{"svgWithEmptyContent", Case::drawio, svgWith(QString()), "-", ReadCase::none},
        ReadCase{"svgWithOtherDocument", Case::drawio, svgWith(QStringLiteral("<p>hi</p>")), "-", ReadCase::none},
        ReadCase{"truncatedAfterSecondPage", Case::drawio,
                 QStringLiteral("<mxfile><diagram name=\"A\"/><diagram name=\"B\"></diagram><diag"), "A|B",
                 ReadCase::wholeText},
        ReadCase{"empty", Case::drawio, QString(), "-", ReadCase::none},
        ReadCase{"notXml", Case::drawio, QStringLiteral("graph { a -- b }"), "-", ReadCase::none},
        ReadCase{"bpmnNamesFromDiagramOrPlane", Case::bpmn, bpmnTwoDiagrams, "Overview|Ordering|-", ReadCase::none},
        ReadCase{"bpmnWithoutDiagram", Case::bpmn, QStringLiteral("<definitions><process id=\"p\" name=\"P\"/></definitions>"),
                 "-", ReadCase::none},
        ReadCase{"bpmnPlaneBeforeDiagramIgnored", Case::bpmn,
                 QStringLiteral("<definitions><BPMNPlane bpmnElement=\"p\"/><BPMNDiagram/><process id=\"p\" name=\"P\"/></definitions>"),
                 "-", ReadCase::none}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

// Entity expansion stops at the reader's limit and external entities are never
// read: the parse ends in an error, keeping the pages read before it, and quickly.
TEST(DiagramFileInfo, HostileDocumentsEndCleanly)
{
    // Each level refers ten times to the one below, so l9 would expand to a billion copies of
    // "lol", about 3 GB of text. The page "Before" comes ahead of it and has to survive the error.
    QString laughs = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE mxfile [<!ENTITY l0 \"lol\">");
    for (int level = 1; level <= 9; ++level)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(level).arg(QStringLiteral("&l%1;").arg(level - 1).repeated(10));
    laughs += QStringLiteral("]><mxfile><diagram name=\"Before\"/><diagram name=\"&l9;\"/><diagram name=\"After\"/></mxfile>");

    // The entity points to a local file. If it were read, the page name would contain that file's
    // text, which is what the check for "root:" looks for.
    const QString external = QStringLiteral(
        "<?xml version=\"1.0\"?><!DOCTYPE mxfile [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>"
        "<mxfile><diagram name=\"&secret;\"/></mxfile>");
    // A name of 8 << 20, or 8388608, characters is large but valid, so the page after it must
    // still be found.
    const QString hugeAttribute =
        QStringLiteral("<mxfile><diagram name=\"%1\"/><diagram name=\"B\"/></mxfile>").arg(QString(8 << 20, u'x'));
    // 200000 elements are opened and never closed, which would strain a reader that recursed for
    // each one. The diagram is not inside an mxfile, so the result is the single unnamed page.
    const QString deep = QStringLiteral("<a>").repeated(200000) + QStringLiteral("<diagram name=\"x\"/>");

    // One timer spans all four reads, so the limit at the end applies to their sum.
    QElapsedTimer timer;
    timer.start();
    const DiagramFileInfo laughed = DiagramFileInfo::read(DiagramNotation(Case::drawio), laughs);
    EXPECT_EQ(laughed.pages.first(), QStringLiteral("Before"));
    // Bounds the length of each name, whether or not the parser kept part of the expansion.
    for (const auto &page : laughed.pages)
        EXPECT_LT(page.value_or(QString()).size(), 100000);

    const DiagramFileInfo leaked = DiagramFileInfo::read(DiagramNotation(Case::drawio), external);
    for (const auto &page : leaked.pages)
        EXPECT_FALSE(page.value_or(QString()).contains(QStringLiteral("root:"))) << "external entity was read";

    const DiagramFileInfo huge = DiagramFileInfo::read(DiagramNotation(Case::drawio), hugeAttribute);
    ASSERT_EQ(huge.pages.size(), 2);
    EXPECT_EQ(huge.pages[1], QStringLiteral("B"));

    EXPECT_EQ(pageList(DiagramFileInfo::read(DiagramNotation(Case::drawio), deep)), QStringLiteral("-"));
    EXPECT_LT(timer.elapsed(), 10000);
}

TEST(DiagramFileInfo, PercentEncodingKeepsOnlyTheUnreservedCharacters)
{
    EXPECT_EQ(DiagramFileInfo::percentEncodedComponent(QStringLiteral("a b/c-_.!~*'()\u00e9+&#")),
              QStringLiteral("a%20b%2Fc-_.!~*'()%C3%A9%2B%26%23"));
}

TEST(DiagramFileInfo, EditorAddressCarriesTheCompressedDocument)
{
    const QString document = QString::fromUtf8(threePages);
    const auto url = DiagramFileInfo::editorURL(document, QStringLiteral("Flow chart/v2"));
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), QStringLiteral("https"));
    EXPECT_EQ(url->path(), QStringLiteral("/"));
    // The title travels in the query and the document in the fragment, behind the letter R. The
    // fully encoded form is compared because a decoded one would hide whether the space and slash
    // were escaped.
    EXPECT_TRUE(url->toString(QUrl::FullyEncoded).contains(QStringLiteral("?title=Flow%20chart%2Fv2#R")));
    ASSERT_TRUE(url->fragment(QUrl::FullyDecoded).startsWith(u'R'));

    // Undo each step: Base64, raw inflate, percent decoding.
    const QByteArray compressed = QByteArray::fromBase64(url->fragment(QUrl::FullyDecoded).mid(1).toLatin1());
    // Zeroing the structure leaves the allocator fields null, which makes zlib use its default
    // ones.
    z_stream stream{};
    // Negative window bits select raw deflate data without a zlib header or checksum; 15 stands
    // for the largest window, 32 KB.
    ASSERT_EQ(inflateInit2(&stream, -15), Z_OK);
    // The whole output has to fit in these 64 KB, since inflate is called once with Z_FINISH; a
    // longer document would not reach Z_STREAM_END.
    QByteArray inflated(1 << 16, Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.constData()));
    stream.avail_in = uInt(compressed.size());
    stream.next_out = reinterpret_cast<Bytef *>(inflated.data());
    stream.avail_out = uInt(inflated.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    inflated.truncate(qsizetype(stream.total_out));
    inflateEnd(&stream);
    // The document was percent-encoded before it was compressed, so the inflated bytes are decoded
    // last.
    EXPECT_EQ(QUrl::fromPercentEncoding(inflated), document);
}
