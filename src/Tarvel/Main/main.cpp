// The tarvel program: `tarvel [FOLDER | PAGE]`.

#include "Platform/MemoryPressure.h"
#include "Tarvel/App/FolderOpening.h"
#include "Tarvel/Main/Application.h"
#include "Tarvel/App/QuitSignals.h"
#include "Tarvel/App/View/InstanceChannel.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/State/JsonSettingsFormat.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <csignal>
#include <cstdio>

namespace {

// With TARVEL_LAUNCH_TIMING set, prints the wall-clock time (milliseconds since the
// epoch) and the title of the first window that comes on screen; with
// TARVEL_SCREENSHOT=FILE set, saves pictures of the windows on screen a moment later.
class FirstExposure final : public QObject
{
public:
    FirstExposure(bool timing, QString screenshot) : m_timing(timing), m_screenshot(std::move(screenshot)) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose || m_done)
            return false;
        auto *window = qobject_cast<QWindow *>(watched);
        if (!window || !window->isExposed())
            return false;
        m_done = true;
        if (m_timing) {
            std::fprintf(stderr, "tarvel: first window exposed at %lld ms: %s\n",
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()), qPrintable(window->title()));
            std::fflush(stderr);
        }
        if (!m_screenshot.isEmpty()) {
            QTimer::singleShot(1500, qApp, [path = m_screenshot] {
                // Every window on screen: FILE, then FILE-2.png, FILE-3.png, …
                int count = 0;
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (!widget->isVisible() || widget->inherits("QMenu"))
                        continue;
                    ++count;
                    QString name = path;
                    if (count > 1)
                        name = QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() + u'-'
                               + QString::number(count) + QStringLiteral(".png");
                    widget->grab().save(name);
                }
            });
        }
        return false;
    }

private:
    bool m_timing;
    QString m_screenshot;
    bool m_done = false;
};

void installTranslations(Tarvel::AppSettings &settings)
{
    const Tarvel::AppSettings::Language shown = Tarvel::AppSettings::applyLanguage(
        settings.language(), QLocale::system().uiLanguages(), {QStringLiteral(":/i18n")});
    if (shown == Tarvel::AppSettings::Language::en)
        return;
    // Qt's own texts (standard dialogs) in the same language, when installed.
    auto *qtTexts = new QTranslator(qApp);
    if (qtTexts->load(QStringLiteral("qtbase_") + Tarvel::AppSettings::rawValue(shown),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        delete qtTexts;
}

} // namespace

int main(int argc, char *argv[])
{
    Tarvel::MemoryPressure::keepFreedMemoryUntilReleased();
    // The program paints nothing with OpenGL, so on X11 it goes without it: no GL driver
    // is loaded. Diagrams are drawn by the drawing process, started with the first one.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tarvel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVEL_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Tarvel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tarvel"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/tarvel/icons/tarvel.svg")));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    std::unique_ptr<QSettings> settings = Tarvel::openUserSettings();
    {
        Tarvel::AppSettings language(settings.get(), QStringLiteral("tarvel"));
        installTranslations(language);
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("Tarvel", "Edits documentation kept as a folder of Markdown pages."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QCoreApplication::translate("Tarvel", "The documentation folder to open, or a Markdown page in it."),
                                 QStringLiteral("[FOLDER | PAGE]"));
    parser.process(app);
    std::optional<QString> path; // a folder or a page
    if (!parser.positionalArguments().isEmpty()) {
        const QString given = QDir::cleanPath(QDir::current().absoluteFilePath(parser.positionalArguments().first()));
        // A Markdown page opens its documentation folder at that page; a missing folder
        // is opened all the same, for the opening to report it. The process that shows
        // it finds the page's folder.
        if (Tarvel::FolderOpening::launchTarget(given) || !QFileInfo::exists(given)) {
            path = given;
        } else {
            std::fprintf(stderr, "%s\n",
                         qPrintable(QCoreApplication::translate(
                                        "Tarvel", "tarvel: %1 is neither a folder nor a Markdown page; give a documentation folder.")
                                        .arg(given)));
        }
    }

    // One process per user: a later start hands its folder or page over and ends.
    if (Tarvel::InstanceChannel::handOver(path.value_or(QString())))
        return 0;
    Tarvel::InstanceChannel channel;
    channel.listen();

    FirstExposure exposure(qEnvironmentVariableIsSet("TARVEL_LAUNCH_TIMING"),
                           qEnvironmentVariable("TARVEL_SCREENSHOT"));
    app.installEventFilter(&exposure);

    Tarvel::Application::Options options;
    options.settings = settings.get();
    Tarvel::Application application(std::move(options));
    QObject::connect(&channel, &Tarvel::InstanceChannel::folderRequested, &application,
                     &Tarvel::Application::openHandedOver);
    // SIGINT (a terminal) quits like the Quit command, asking about pages that cannot
    // be saved. SIGTERM (the session logging out) asks nothing: pages are saved, copies
    // keep those that cannot be, the session is written, and the program ends.
    Tarvel::QuitSignals quitSignals;
    QObject::connect(&quitSignals, &Tarvel::QuitSignals::quitRequested, &application,
                     [&application](int signalNumber) {
                         if (signalNumber == SIGTERM)
                             application.terminate();
                         else
                             application.requestQuit();
                     });
    application.launch(path);
    return app.exec();
}
