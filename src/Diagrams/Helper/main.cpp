// tarvel-diagrams: the drawing process of tarvel. It runs the web engine that draws
// diagrams, so that tarvel itself never loads it; tarvel starts it with the first
// diagram and talks to it through its standard input and output.

#include "Diagrams/DiagramHost/WebEngineDiagramPage.h"
#include "Diagrams/Helper/DiagramHelper.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    // The messages keep descriptors of their own: the web engine and the processes it
    // starts read nothing from the program and write nothing into its frames.
    const int input = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int output = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || output < 0 || nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0
        || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "tarvel-diagrams: cannot set up its input and output\n");
        return 1;
    }
    ::close(nothing);
    ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) & ~O_NONBLOCK);
    // A program that went away is a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    // Nothing is ever shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Tarvel::WebEngineDiagramPage::prepareApplication();
    QGuiApplication application(argc, argv);
    Tarvel::DiagramHelper helper(input, output);
    return application.exec();
}
