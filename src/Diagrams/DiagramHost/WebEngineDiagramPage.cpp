/*
 * Runs the host page in a hidden web page and passes drawings in and out of it. load() ends in
 * loadFinished() on whichever comes first: the page's own result, the time limit or the end of the
 * render process. draw() files its callback under a number and starts a script; the answer comes
 * back as a console line, which DrawingWebPage parses and hands to reply(), and that finds the
 * callback by the number. printRectangle() gets its PDF straight from the web engine instead.
 * prepareApplication() has to run before the application object is made.
 */
#include "Diagrams/DiagramHost/WebEngineDiagramPage.h"

#include "Diagrams/DiagramHost/EngineFiles.h"
#include "Diagrams/DiagramHost/RequestGuard.h"

#include <QColor>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <unistd.h>

namespace Tarvel {

namespace {

// host.js reports each finished call as one console line with this prefix.
const QString replyPrefix = QStringLiteral("\u0001tarvel-reply ");
constexpr int pageLoadLimitMs = 60000;

} // namespace

// The web page behind WebEngineDiagramPage: it refuses navigation and new windows, and turns reply
// lines on the console into calls of the owner's reply(). Other console output is dropped.
class DrawingWebPage : public QWebEnginePage
{
public:
    DrawingWebPage(QWebEngineProfile *profile, WebEngineDiagramPage *owner)
        : QWebEnginePage(profile, owner), m_owner(owner)
    {
    }

protected:
    // Only the host page itself is ever navigated to, in the main frame.
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // load() sets m_loading before it navigates, so the host page passes. Once loading is over
        // even an engine address is refused, and the page cannot be replaced under pending calls.
        return m_owner->m_loading && isMainFrame && url.scheme() == QLatin1String(EngineFiles::scheme);
    }

    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int, const QString &) override
    {
        if (!message.startsWith(replyPrefix))
            return;
        const QJsonObject object = QJsonDocument::fromJson(message.mid(replyPrefix.size()).toUtf8()).object();
        // Call numbers start at 1, so a line without a usable id becomes -1, matches no call and
        // is ignored by reply().
        const int id = object.value(QLatin1String("id")).toInt(-1);
        // The presence of the key decides, not its text: an empty failure message is still a
        // failure.
        if (object.contains(QLatin1String("failure")))
            m_owner->reply(id, {}, object.value(QLatin1String("failure")).toString());
        else
            m_owner->reply(id, object.value(QLatin1String("reply")).toVariant(), std::nullopt);
    }

private:
    WebEngineDiagramPage *m_owner;
};

WebEngineDiagramPage::WebEngineDiagramPage(QObject *parent) : DiagramPage(parent)
{
    // Does nothing when main() has already called it.
    prepareApplication();
    m_profile = new QWebEngineProfile(this); // off the record: nothing is stored
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    // The scheme handler and the interceptor are children of the profile and go with it, since
    // installing them does not pass ownership.
    m_profile->installUrlSchemeHandler(EngineFiles::scheme, new EngineFiles(m_profile));
    m_profile->setUrlRequestInterceptor(new RequestGuard(m_profile));

    m_page = new DrawingWebPage(m_profile, this);
    QWebEngineSettings *settings = m_page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // The drawing leaves the page as a printout, and printing would otherwise drop CSS
    // backgrounds.
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    m_page->setBackgroundColor(QColor(Qt::transparent));

    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // A result that arrives after the time limit or the end of the process has already been
        // reported; letting it through would emit loadFinished() twice.
        if (!m_loading)
            return;
        m_loading = false;
        Q_EMIT loadFinished(ok ? std::nullopt : std::optional<QString>(tr("The drawing page did not load")));
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        const bool wasLoading = m_loading;
        m_loading = false;
        // The table is emptied before any callback runs, so a callback that calls draw() again
        // adds to a fresh table and does not disturb this loop.
        const auto calls = std::exchange(m_calls, {});
        for (const auto &done : calls)
            done(ScriptError{tr("The drawing process ended")});
        // Pending calls are answered first, then a waiting load, and ended() comes last.
        if (wasLoading)
            Q_EMIT loadFinished(tr("The drawing process ended"));
        Q_EMIT ended();
    });
}

WebEngineDiagramPage::~WebEngineDiagramPage()
{
    // The page must go before its profile.
    delete m_page;
    m_page = nullptr;
}

void WebEngineDiagramPage::prepareApplication()
{
    // The initialiser of a static local runs once, so later calls do not append the flags again or
    // register the scheme twice.
    static const bool prepared = [] {
        // The engine draws off screen without the GPU, so it needs no shared OpenGL
        // context; yet linking it makes one as the application starts, which would load
        // the GL driver (about 80 MiB and a tenth of a second) into every launch, diagrams
        // or not. The program paints nothing with OpenGL, so on X11 it goes without it.
        if (!QCoreApplication::instance()) {
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
            if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
                qputenv("QT_XCB_GL_INTEGRATION", "none");
        }
        // Flags already in the environment are kept and these are added after them; trimmed()
        // removes the leading blank when there were none.
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        flags += " --disable-background-networking --disable-component-update --disable-domain-reliability"
                 " --disable-sync --no-pings --disable-breakpad --disable-gpu";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
        // Chromium refuses to start its sandbox as root; only then is it switched off.
        if (geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        EngineFiles::registerScheme();
        return true;
    }();
    Q_UNUSED(prepared);
}

void WebEngineDiagramPage::load()
{
    // Must come before the navigation, which acceptNavigationRequest() refuses while m_loading is
    // false.
    m_loading = true;
    m_page->load(EngineFiles::hostPageUrl());
    QTimer::singleShot(pageLoadLimitMs, this, [this] {
        if (!m_loading)
            return;
        // Cleared before the stop, so that a loadFinished the stop itself causes is ignored and
        // only the message below goes out.
        m_loading = false;
        m_page->triggerAction(QWebEnginePage::Stop);
        Q_EMIT loadFinished(tr("The drawing page did not load in time"));
    });
}

void WebEngineDiagramPage::draw(const QString &notation, const QString &source, bool dark, int page,
                                std::function<void(ScriptReply)> done)
{
    // Counts up from 1 for the life of the page, so a late answer cannot be taken for that of a
    // newer call.
    const int id = ++m_nextCall;
    m_calls.insert(id, std::move(done));
    const QJsonObject arguments{{QStringLiteral("notation"), notation},
                                {QStringLiteral("source"), source},
                                {QStringLiteral("dark"), dark},
                                {QStringLiteral("page"), page}};
    // JSON doubles as a JavaScript object literal, with quotes and line breaks in the source
    // escaped, so the source cannot end the script's argument early.
    const QString json = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    // The JSON is filled in last. Were it first, a "%2" inside the diagram source would be taken
    // for a placeholder by the next arg().
    m_page->runJavaScript(QStringLiteral("tarvelRun(%1, %2);").arg(id).arg(json));
}

void WebEngineDiagramPage::reply(int id, const QVariant &value, const std::optional<QString> &error)
{
    // take() removes the entry, so each call is answered at most once; an unknown or already
    // answered id gives an empty function and is dropped.
    auto done = m_calls.take(id);
    if (!done)
        return;
    if (error)
        done(ScriptError{*error});
    else
        done(value);
}

void WebEngineDiagramPage::runScript(const QString &script, std::function<void(const QVariant &)> done)
{
    if (done)
        m_page->runJavaScript(script, std::move(done));
    else
        m_page->runJavaScript(script);
}

void WebEngineDiagramPage::printRectangle(const QRectF &rectangle, std::function<void(std::optional<QByteArray>)> done)
{
    // The page moves the rectangle to the page origin and scales the printout so that
    // one CSS pixel is one point; the PDF page is the rectangle's size.
    m_page->runJavaScript(QStringLiteral("tarvelPrepareRectangle(%1, %2, %3, %4);")
                              .arg(rectangle.x())
                              .arg(rectangle.y())
                              .arg(rectangle.width())
                              .arg(rectangle.height()));
    // At least one point each way, so that an empty rectangle still gives a valid page: 0 × 40
    // becomes 1 × 40. ExactMatch keeps the size from snapping to a standard paper size close to
    // it.
    const QSizeF points(std::max(rectangle.width(), 1.0), std::max(rectangle.height(), 1.0));
    const QPageLayout layout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                             QPageLayout::Portrait, QMarginsF());
    // Anything that spills over onto a second sheet is left out.
    QPageRanges firstPage;
    firstPage.addPage(1);
    // The PDF can be ready after this object is gone. The pointer is then null, and done is not
    // run.
    QPointer<WebEngineDiagramPage> self(this);
    m_page->printToPdf(
        [self, done = std::move(done)](const QByteArray &pdf) {
            if (!self)
                return;
            // The web engine reports a failed printout as empty bytes, which become "no PDF" for
            // the caller.
            done(pdf.isEmpty() ? std::nullopt : std::optional<QByteArray>(pdf));
        },
        layout, firstPage);
}

} // namespace Tarvel
