// Opens one page file in a page area; with a third argument, saves a picture of the
// window to it and quits (after the fourth argument's milliseconds, 800 by default).

#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/PageArea/View/PageAreaView.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace Tarvel;

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // QApplication has already taken out the options it handles itself, such as -platform, so the
    // positions below count only the viewer's own arguments.
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        qWarning("usage: PageAreaViewer <page file> [visual|markdown|side] [screenshot.png [milliseconds]]");
        return 2;
    }
    const QFileInfo file(arguments.at(1));
    QFile input(file.absoluteFilePath());
    if (!input.open(QIODevice::ReadOnly)) {
        qWarning("cannot read %s", qPrintable(file.absoluteFilePath()));
        return 1;
    }
    const QString mode = arguments.value(2, QStringLiteral("visual"));

    WindowPresentation presentation;
    // The word "visual" alone selects the visual mode. "side" gives Markdown mode with the
    // side-by-side flag set below, and an unknown word gives plain Markdown mode.
    presentation.setMode(mode == QLatin1String("visual") ? EditorMode::visual : EditorMode::markdown);
    presentation.setIsSideBySide(mode == QLatin1String("side"));

    auto document = std::make_shared<PageDocument>(file.fileName(), QUrl::fromLocalFile(file.absoluteFilePath()),
                                                   input.readAll());
    PageRenderSettings settings;
    // For /notes/a.md the root is /notes and the page file is a.md.
    settings.root = QUrl::fromLocalFile(file.absolutePath());
    settings.pageFile = file.fileName();

    PageAreaView area(presentation);
    area.resize(1100, 760);
    area.showPage(document, settings);
    area.show();

    if (arguments.size() > 3) {
        const QString picture = arguments.at(3);
        // The timer fires only once exec() runs. The picture's path is captured by value because
        // this block ends before then, while the area lives until main returns. A delay that is
        // not a number becomes 0.
        QTimer::singleShot(arguments.value(4, QStringLiteral("800")).toInt(), &area, [&area, picture] {
            area.grab().save(picture);
            QApplication::quit();
        });
    }
    return application.exec();
}
