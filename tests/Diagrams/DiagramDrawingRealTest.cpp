/*
 * Draws diagrams with the real web engine, in the test program and in a separate drawing process,
 * and checks the PDFs, the errors and which requests a page can make. Most tests go through
 * drawReal, which hands a source to a shared host and waits for its answer; the others make a page
 * of their own, which must load its engines before scripts run in it. The shared hosts are made on
 * first use and released after the last test. The guard's list of blocked requests is common to
 * the tests, so they look for particular entries in it.
 */
#include "Diagrams/DiagramHost/DiagramHost.h"
#include "Diagrams/DiagramHost/DiagramProcess.h"
#include "Diagrams/DiagramHost/RequestGuard.h"
#include "Diagrams/DiagramHost/WebEngineDiagramPage.h"

#include "FakeDiagramPage.h"

#include "Diagrams/DiagramFileInfo.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPdfDocument>

#include <gtest/gtest.h>

#include <zlib.h>

using namespace Tarvel;
using namespace std::chrono_literals;
using Case = DiagramNotation::Case;

namespace {

// One web engine host for the whole suite: launching one costs seconds. It goes
// before the application does. Another draws in the drawing process, as the program does.
std::unique_ptr<DiagramHost> suiteHost;
// Makes the pages of suiteProcessHost, so it has to exist before that host asks for a page and to
// outlive it.
std::unique_ptr<DiagramProcess> suiteProcess;
std::unique_ptr<DiagramHost> suiteProcessHost;

class ReleaseSuiteHost : public testing::Environment
{
public:
    void TearDown() override
    {
        suiteHost.reset();
        // The host goes before the process its pages came from; the other order would leave it
        // with pages whose process object is gone.
        suiteProcessHost.reset();
        suiteProcess.reset();
    }
};
// The variable exists for its initialiser, which registers the environment before main runs the
// tests. googletest takes ownership of the object and deletes it.
const auto *const releaseSuiteHost = testing::AddGlobalTestEnvironment(new ReleaseSuiteHost);

// The host that draws inside the test program. It is made by the first test that needs it, so a
// filtered run without drawings launches no engine.
DiagramHost &realHost()
{
    if (!suiteHost) {
        suiteHost = std::make_unique<DiagramHost>(QStringLiteral("test"), 60s,
                                                  [] { return std::make_unique<WebEngineDiagramPage>(); });
        // Generous on a loaded two-core machine; the watchdog is tested with the fake page.
        suiteHost->setWatchdogs(120s, 120s);
    }
    return *suiteHost;
}

DiagramHost &processHost()
{
    if (!suiteProcessHost) {
        suiteProcess = std::make_unique<DiagramProcess>();
        // The page factory reads the global pointer when a page is wanted, not now, so
        // suiteProcess has to stay set for as long as this host lives.
        suiteProcessHost = std::make_unique<DiagramHost>(QStringLiteral("process"), 60s,
                                                         [] { return suiteProcess->makePage(); });
        suiteProcessHost->setWatchdogs(120s, 120s);
    }
    return *suiteProcessHost;
}

// Turns the host's callback into a return value: sends one request and waits for the answer. The
// result is empty when none came in time, so callers test it before they look inside. Without a
// host it uses the one in the test program.
std::optional<DiagramResult> drawReal(Case notation, const QString &source, DiagramAppearance appearance = DiagramAppearance::light,
                                      DiagramHost *host = nullptr, int page = 0)
{
    std::optional<DiagramResult> result;
    QObject context;
    (host ? *host : realHost())
        .draw(DiagramNotation(notation), source, appearance, page, DiagramHost::Priority::visible, &context,
              [&result](const DiagramResult &answer) { result = answer; });
    // The wait is longer than the 120 s watchdogs of both hosts, so a stuck drawing comes back as
    // a failure with a kind and a message instead of as no answer.
    waitUntil([&] { return result.has_value(); }, 150000);
    return result;
}

// Text for the assertion messages; it takes all three outcomes, so it can be streamed even when
// there is no answer.
QString describe(const std::optional<DiagramResult> &result)
{
    if (!result)
        return QStringLiteral("no answer");
    if (const auto *failure = std::get_if<DiagramFailure>(&*result))
        return QStringLiteral("failure %1: %2").arg(int(failure->kind)).arg(failure->message);
    return QStringLiteral("drawn");
}

struct RealCase
{
    const char *name;
    Case notation;
    const char *source;
    // googletest finds this through argument-dependent lookup and prints the case's name where it
    // would otherwise print the bytes of the struct.
    friend void PrintTo(const RealCase &c, std::ostream *out) { *out << c.name; }
};

class DiagramDrawingReal : public testing::TestWithParam<RealCase>
{
};

// BPMN 2.0's namespace names, their first letter written as a character reference
// as XML allows.
const char *const bpmnSource = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/&#115;pec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/&#115;pec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/&#115;pec/DD/20100524/DC" id="d" targetNamespace="http://bpmn.io/schema/bpmn">
  <bpmn:process id="p" isExecutable="false"><bpmn:startEvent id="s"/></bpmn:process>
  <bpmndi:BPMNDiagram id="dia"><bpmndi:BPMNPlane id="plane" bpmnElement="p">
    <bpmndi:BPMNShape id="s_di" bpmnElement="s"><dc:Bounds x="100" y="100" width="36" height="36"/></bpmndi:BPMNShape>
  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>
</bpmn:definitions>)";

// Two boxes joined by an edge: the drawing spans (40, 40) to (320, 120).
const char *const drawioModel =
    R"(<mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>)"
    R"(<mxCell id="2" value="Start" style="rounded=1;whiteSpace=wrap;html=1;" vertex="1" parent="1">)"
    R"(<mxGeometry x="40" y="40" width="120" height="60" as="geometry"/></mxCell>)"
    R"(<mxCell id="3" value="End" style="ellipse;whiteSpace=wrap;html=1;" vertex="1" parent="1">)"
    R"(<mxGeometry x="240" y="40" width="80" height="80" as="geometry"/></mxCell>)"
    R"(<mxCell id="4" style="edgeStyle=orthogonalEdgeStyle;" edge="1" parent="1" source="2" target="3">)"
    R"(<mxGeometry relative="1" as="geometry"/></mxCell></root></mxGraphModel>)";
// One 100 x 50 box at the origin.
const char *const drawioBoxModel =
    R"(<mxGraphModel><root><mxCell id="0"/><mxCell id="1" parent="0"/>)"
    R"(<mxCell id="2" value="Box" style="text;html=1;" vertex="1" parent="1">)"
    R"(<mxGeometry width="100" height="50" as="geometry"/></mxCell></root></mxGraphModel>)";

// The drawio case below keeps only a pointer from c_str(), so this string must live at namespace
// scope and stay unchanged while the tests run.
const std::string drawioFile = std::string(R"(<mxfile><diagram name="First">)") + drawioModel + "</diagram></mxfile>";

// A drawio page stored compressed: Base64 of the raw DEFLATE of the percent-encoded model.
QString compressedPage(const QString &model)
{
    const QByteArray input = DiagramFileInfo::percentEncodedComponent(model).toUtf8();
    // Zeroed allocator fields tell zlib to use its own memory functions.
    z_stream stream{};
    // The negative window size asks for raw DEFLATE with a 32 KB window, without zlib's header and
    // checksum, as the stored page format wants; 8 is zlib's default memory level.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the most that a single finishing call can produce, which is why one
    // deflate call without a loop is enough. It needs the initialised stream, as the bound depends
    // on its settings.
    QByteArray output(qsizetype(deflateBound(&stream, uLong(input.size()))), Qt::Uninitialized);
    // zlib's input pointer is not const by default, but deflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.constData()));
    stream.avail_in = uInt(input.size());
    stream.next_out = reinterpret_cast<Bytef *>(output.data());
    stream.avail_out = uInt(output.size());
    deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case; what lies beyond total_out is uninitialised and
    // must not get into the Base64 text.
    output.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return QString::fromLatin1(output.toBase64());
}

// The size in points of the only page, or an empty size when the bytes do not load as a PDF or
// hold any other number of pages.
QSizeF pdfPageSize(const QByteArray &pdf)
{
    QBuffer buffer;
    // QBuffer takes new data only while it is closed, so this comes before open.
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    // Declared after the buffer so that it is destroyed first: the document reads from the buffer
    // for as long as it is loaded.
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() != 1)
        return {};
    return document.pagePointSize(0);
}

} // namespace

// Each bundled engine draws a small source in the drawing process; the PDF's page is
// the reported size.
TEST_P(DiagramDrawingReal, DrawsAPdfOfTheReportedSize)
{
    const RealCase &c = GetParam();
    // This is the test that uses the drawing process; the tests below that call drawReal leave the
    // host out and draw in the test program.
    const auto result = drawReal(c.notation, QString::fromUtf8(c.source), DiagramAppearance::light, &processHost());
    ASSERT_TRUE(result && std::holds_alternative<DrawnDiagram>(*result)) << describe(result).toStdString();
    const DrawnDiagram &drawn = std::get<DrawnDiagram>(*result);
    EXPECT_GT(drawn.size.width(), 4);
    EXPECT_GT(drawn.size.height(), 4);
    EXPECT_LT(drawn.size.width(), 2000);

    const QSizeF page = pdfPageSize(drawn.pdf);
    // pdfPageSize answers an unreadable PDF with an empty size, so the test stops here before
    // comparing numbers that mean nothing.
    ASSERT_FALSE(page.isEmpty()) << "not a one-page PDF";
    EXPECT_NEAR(page.width(), drawn.size.width(), 1.0);
    EXPECT_NEAR(page.height(), drawn.size.height(), 1.0);
}

// The last argument turns each case's name into part of the test's name, where googletest accepts
// only letters, digits and underscores and wants no duplicates; hence "vegaLite" without a hyphen.
INSTANTIATE_TEST_SUITE_P(
    Engines, DiagramDrawingReal,
    testing::Values(RealCase{"mermaid", Case::mermaid, "graph TD\n  A[Start] --> B[End]\n"},
                    RealCase{"graphviz", Case::graphviz, "digraph { a -> b }"},
                    RealCase{"vegaLite", Case::vegaLite,
                             R"({"data":{"values":[{"a":1,"b":2},{"a":2,"b":3}]},"mark":"bar",)"
                             R"("encoding":{"x":{"field":"a","type":"ordinal"},"y":{"field":"b","type":"quantitative"}}})"},
                    RealCase{"vega", Case::vega,
                             R"({"width":50,"height":40,"marks":[{"type":"rect","encode":{"enter":{"x":{"value":0},)"
                             R"("y":{"value":0},"width":{"value":30},"height":{"value":20},"fill":{"value":"steelblue"}}}}]})"},
                    RealCase{"wavedrom", Case::wavedrom, "{ signal: [{ name: 'clk', wave: 'p...' }] }"},
                    RealCase{"nomnoml", Case::nomnoml, "[Client] -> [Server]"},
                    RealCase{"math", Case::math, "x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}"},
                    RealCase{"bpmn", Case::bpmn, bpmnSource},
                    RealCase{"drawio", Case::drawio, drawioFile.c_str()},
                    RealCase{"d2", Case::d2, "a -> b: hello"}),
    [](const testing::TestParamInfo<RealCase> &info) { return std::string(info.param.name); });

// A drawio document's page is chosen by index, stored plain or compressed, in a file
// or in a picture's "content"; the drawing is the page's shapes with a 2-point margin.
TEST(DiagramDrawingRealEngine, DrawioPagesAreDrawnByIndex)
{
    // The first page holds its model as child elements, the second as compressed text, so one
    // document covers both ways of storing a page.
    const QString twoPages = QStringLiteral("<mxfile><diagram name=\"Plain\">%1</diagram><diagram name=\"Packed\">%2</diagram></mxfile>")
                                 .arg(QLatin1String(drawioModel), compressedPage(QLatin1String(drawioBoxModel)));
    // The whole document becomes the value of a quoted attribute, so its angle brackets, quotes
    // and ampersands must be escaped; the XML parser turns them back.
    const QString picture = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" content=\"%1\"><g/></svg>")
                                .arg(twoPages.toHtmlEscaped());
    const struct
    {
        const char *name;
        QString source;
        // Counted from 0. An index past the end falls back to the first page: 5 in a document of
        // two pages is expected to give the first one's size.
        int page;
        // The shapes' extent plus 2 points on each side. The first model runs from 40 to 320 and
        // from 40 to 120, so 280 x 80 becomes 284 x 84; the box of 100 x 50 becomes 104 x 54.
        QSizeF size;
    } cases[] = {
        {"first page", twoPages, 0, {284, 84}},
        {"compressed second page", twoPages, 1, {104, 54}},
        {"page past the last", twoPages, 5, {284, 84}},
        {"picture's second page", picture, 1, {104, 54}},
        {"bare model", QString::fromLatin1(drawioBoxModel), 0, {104, 54}},
    };
    for (const auto &c : cases) {
        const auto result = drawReal(Case::drawio, c.source, DiagramAppearance::light, nullptr, c.page);
        ASSERT_TRUE(result && std::holds_alternative<DrawnDiagram>(*result)) << c.name << ": " << describe(result).toStdString();
        const DrawnDiagram &drawn = std::get<DrawnDiagram>(*result);
        EXPECT_NEAR(drawn.size.width(), c.size.width(), 2) << c.name;
        EXPECT_NEAR(drawn.size.height(), c.size.height(), 2) << c.name;
        const QSizeF page = pdfPageSize(drawn.pdf);
        EXPECT_NEAR(page.width(), drawn.size.width(), 1.0) << c.name;
        EXPECT_NEAR(page.height(), drawn.size.height(), 1.0) << c.name;
    }
    // Nested entities would keep the parser busy for minutes; they are refused at once.
    QString laughs = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE mxfile [<!ENTITY l0 \"lol\">");
    // Each level refers ten times to the one below, so l9 would expand to 10^9 copies of "lol",
    // three billion characters, from a source of about a kilobyte.
    for (int level = 1; level <= 9; ++level)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(level).arg(QStringLiteral("&l%1;").arg(level - 1).repeated(10));
    laughs += QStringLiteral("]><mxfile><diagram name=\"&l9;\">x</diagram></mxfile>");
    // In order: page text that is neither a model nor Base64, a file without pages, a picture
    // without "content", a foreign root element, an unclosed tag, and the nested entities both
    // directly and inside a picture's attribute.
    const QStringList broken{QStringLiteral("<mxfile><diagram name=\"x\">not base64!</diagram></mxfile>"),
                             QStringLiteral("<mxfile/>"),
                             QStringLiteral("<svg/>"),
                             QStringLiteral("<html/>"),
                             QStringLiteral("<mxfile"),
                             laughs,
                             QStringLiteral("<svg content=\"%1\"/>").arg(laughs.toHtmlEscaped())};
    for (const QString &source : broken) {
        // Started anew for each source, so that one slow refusal cannot hide among quick ones. The
        // drawings above have already used this host, so its first launch is not in the measured
        // time.
        QElapsedTimer timer;
        timer.start();
        const auto result = drawReal(Case::drawio, source);
        ASSERT_TRUE(result && std::holds_alternative<DiagramFailure>(*result)) << source.left(60).toStdString() << ": "
                                                                                << describe(result).toStdString();
        // The engine kind shows that the source itself was turned down; a watchdog running out
        // would give another failure.
        EXPECT_EQ(std::get<DiagramFailure>(*result).kind, DiagramFailure::Kind::engine) << source.left(60).toStdString();
        EXPECT_LT(timer.elapsed(), 10000) << source.left(60).toStdString();
    }
}

TEST(DiagramDrawingRealEngine, EngineErrorsComeBackAsText)
{
    // The source stops after the arrow, with neither a second node nor a closing brace, so
    // Graphviz cannot parse it.
    const auto result = drawReal(Case::graphviz, QStringLiteral("digraph { a -> "));
    ASSERT_TRUE(result && std::holds_alternative<DiagramFailure>(*result)) << describe(result).toStdString();
    const DiagramFailure failure = std::get<DiagramFailure>(*result);
    EXPECT_EQ(failure.kind, DiagramFailure::Kind::engine);
    EXPECT_FALSE(failure.message.isEmpty());
}

// WaveDrom sources are script: one that fetches from the web and adds a picture from
// the disk still draws, and the web requests are refused by the guard. Chromium
// refuses the file request itself before any interceptor (the guard's table refuses
// file URLs too, see EngineFilesTest, and PageGetsOnlyListedEngineFiles sees the page
// fail to load it); what counts is that no such load went through.
TEST(DiagramDrawingRealEngine, NetworkAndFileRequestsAreRefused)
{
    // A comma expression: the fetch and the picture are evaluated for their effects, and the last
    // operand, the signal object, is the value that gets drawn. The empty catch keeps the refused
    // fetch from ending as an unhandled rejection.
    const QString source = QStringLiteral(
        "(fetch('http://127.0.0.1:9/leak').catch(() => {}),"
        " document.body.insertAdjacentHTML('beforeend', '<img src=\"file:///etc/passwd\">'),"
        " { signal: [{ name: 'clk', wave: 'p..' }] })");
    // Other tests add to the same list, so its present length marks where this test's entries
    // begin.
    const auto before = RequestGuard::blocked().size();
    const auto drawn = drawReal(Case::wavedrom, source);
    ASSERT_TRUE(drawn && std::holds_alternative<DrawnDiagram>(*drawn)) << describe(drawn).toStdString();
    // A later drawing gives both requests time to reach the guard.
    const auto vega = drawReal(Case::vegaLite, QStringLiteral(R"({"data":{"url":"http://127.0.0.1:9/data.json"},"mark":"point"})"));
    // Drawn or failed are both accepted: this chart's data can never arrive, and the request for
    // it is what counts.
    ASSERT_TRUE(vega);

    // Looks again and again for up to the given time, since a blocked request may be recorded
    // after the drawing's answer has come back. Only entries added since the test began are
    // searched.
    const auto sawBlocked = [before](const char *prefix) {
        return waitUntil([&] {
            const QStringList blocked = RequestGuard::blocked().mid(before);
            return std::any_of(blocked.begin(), blocked.end(),
                               [&](const QString &url) { return url.startsWith(QLatin1String(prefix)); });
        }, 5000);
    };
    EXPECT_TRUE(sawBlocked("http://127.0.0.1:9/leak")) << RequestGuard::blocked().join(u' ').toStdString();
    EXPECT_TRUE(sawBlocked("http://127.0.0.1:9/data.json")) << RequestGuard::blocked().join(u' ').toStdString();
    EXPECT_FALSE(RequestGuard::allowedOutside()) << "a request outside the engine scheme went through";
}

namespace {

// Loads the page's engines and expects them to load without an error.
void loadEngines(WebEngineDiagramPage &page)
{
    // The outer optional says whether the signal has come, the inner one whether it brought an
    // error. Success is therefore an outer value that holds an empty inner one.
    std::optional<std::optional<QString>> loaded;
    // Connected before load() so that the signal cannot be missed, however early it comes.
    QObject::connect(&page, &DiagramPage::loadFinished, &page, [&](std::optional<QString> error) { loaded = error; });
    page.load();
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }, 60000));
    ASSERT_FALSE(*loaded) << loaded->value_or(QString()).toStdString();
}

} // namespace

// What the page itself gets when it reaches for a file, the web, or an engine file:
// only the files engines.json lists come through; web requests meet the guard.
TEST(DiagramDrawingRealEngine, PageGetsOnlyListedEngineFiles)
{
    // A page without a host around it, because the test has to run scripts of its own in it.
    WebEngineDiagramPage page;
    // A failed assertion inside loadEngines ends only that function; this wrapper ends the test as
    // well, so no probe runs in a page that did not load.
    ASSERT_NO_FATAL_FAILURE(loadEngines(page));

    // An image, a fetch or a request object, each settling to "loaded" or "refused".
    const QString probes = QStringLiteral(
        "window.viaImage = (url) => new Promise((done) => { const image = new Image();"
        " image.onload = () => done('loaded'); image.onerror = () => done('refused'); image.src = url; });"
        "window.viaFetch = (url) => fetch(url).then((reply) => reply.ok ? 'loaded' : 'refused', () => 'refused');"
        "window.viaRequest = (url) => new Promise((done) => { const request = new XMLHttpRequest();"
        " request.onload = () => done(request.status === 200 ? 'loaded' : 'refused'); request.onerror = () => done('refused');"
        " request.open('GET', url); request.send(); });");
    // The helpers hang on window, so they are defined once and stay there for all the cases below.
    page.runScript(probes);
    // Relative names are resolved against the page's own address. Being one of the engine's files
    // is not enough: engines.json itself is refused, while the style sheet and host.js are loaded.
    const struct
    {
        const char *script; // a promise of the outcome
        const char *outcome;
    } cases[] = {
        {"viaImage('file:///etc/passwd')", "refused"},
        {"viaFetch('file:///etc/passwd')", "refused"},
        {"viaRequest('file:///etc/passwd')", "refused"},
        {"viaFetch('http://127.0.0.1:9/probe-fetch')", "refused"},
        {"viaRequest('http://127.0.0.1:9/probe-request')", "refused"},
        {"viaImage('http://127.0.0.1:9/probe-image.png')", "refused"},
        {"viaRequest('engines/engines.json')", "refused"},
        {"viaRequest('engines/katex/katex.min.css')", "loaded"},
        {"viaRequest('host.js')", "loaded"},
    };
    for (const auto &c : cases) {
        // The old outcome is cleared first; otherwise the polling below could read the previous
        // case's answer as this one's.
        page.runScript(QStringLiteral("window.probe = undefined; (%1).then((outcome) => { window.probe = outcome; });")
                           .arg(QString::fromUtf8(c.script)));
        // One question at a time; an answer may come after this case is over.
        const auto outcome = std::make_shared<QString>();
        // The reply's callback holds copies of both shared pointers, so an answer that arrives
        // late writes to memory it still co-owns and not into the next case.
        const auto asking = std::make_shared<bool>(false);
        waitUntil([&] {
            // The condition is evaluated many times, and a new question goes out only after the
            // last one was answered. While the promise is open, window.probe is undefined and
            // arrives as empty text, so the polling goes on.
            if (!*asking) {
                *asking = true;
                page.runScript(QStringLiteral("window.probe"), [outcome, asking](const QVariant &value) {
                    *asking = false;
                    *outcome = value.toString();
                });
            }
            return !outcome->isEmpty();
        }, 15000);
        // If the promise did not settle in time the text is still empty and matches neither
        // outcome, so the case fails.
        EXPECT_EQ(*outcome, QString::fromUtf8(c.outcome)) << c.script;
    }
    const QStringList blocked = RequestGuard::blocked();
    // Each way of asking used a path of its own, so the list shows that the image, the fetch and
    // the request object all reached the guard. The file requests are not looked for, as they are
    // refused before it.
    for (const char *url : {"http://127.0.0.1:9/probe-fetch", "http://127.0.0.1:9/probe-request", "http://127.0.0.1:9/probe-image.png"})
        EXPECT_TRUE(blocked.contains(QLatin1String(url))) << url << " not in " << blocked.join(u' ').toStdString();
    EXPECT_FALSE(RequestGuard::allowedOutside());
}

// Once loaded, the page can neither navigate away (even within the engine scheme) nor
// open frames: it keeps answering as the host page.
TEST(DiagramDrawingRealEngine, LoadedPageStaysPut)
{
    WebEngineDiagramPage page;
    ASSERT_NO_FATAL_FAILURE(loadEngines(page));

    // Tries a frame and a navigation at once, both to addresses within the engine scheme, so that
    // it is not the scheme alone that stops them.
    page.runScript(QStringLiteral(
        "document.body.insertAdjacentHTML('beforeend', '<iframe src=\"tarvel-engine://host/host.html\"></iframe>');"
        "location.href = 'tarvel-engine://host/engines/engines.json';"));
    // Any navigation would have been under way by now.
    waitUntil([] { return false; }, 300);

    std::optional<DiagramPage::ScriptReply> reply;
    // Asks for a notation without an engine on purpose: the error text is made by the host page's
    // script, so receiving it proves that this script is still loaded and answering.
    page.draw(QStringLiteral("pikchr"), QStringLiteral("box"), false, 0, [&](DiagramPage::ScriptReply answer) { reply = answer; });
    ASSERT_TRUE(waitUntil([&] { return reply.has_value(); }, 30000));
    // The reply arrives as a value even though the drawing failed; the failure is the "error"
    // entry of the map in it.
    ASSERT_TRUE(std::holds_alternative<QVariant>(*reply));
    EXPECT_EQ(std::get<QVariant>(*reply).toMap().value(QStringLiteral("error")).toString(),
              QStringLiteral("There is no engine for pikchr diagrams"));
}

TEST(DiagramDrawingRealEngine, DarkAppearanceDrawsOtherInk)
{
    // Source and host are the same for both drawings, so the appearance is the only input that
    // differs. Two notations are tried because each engine has to apply it for itself.
    for (const Case notation : {Case::graphviz, Case::nomnoml}) {
        const QString source = notation == Case::graphviz ? QStringLiteral("digraph { x -> y }") : QStringLiteral("[x] -> [y]");
        const auto light = drawReal(notation, source, DiagramAppearance::light);
        const auto dark = drawReal(notation, source, DiagramAppearance::dark);
        ASSERT_TRUE(light && std::holds_alternative<DrawnDiagram>(*light)) << describe(light).toStdString();
        ASSERT_TRUE(dark && std::holds_alternative<DrawnDiagram>(*dark)) << describe(dark).toStdString();
        EXPECT_NE(std::get<DrawnDiagram>(*light).pdf, std::get<DrawnDiagram>(*dark).pdf) << int(notation);
    }
}
