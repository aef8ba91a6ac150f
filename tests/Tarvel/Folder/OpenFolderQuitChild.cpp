// Opens a folder, starts following it, stops it and returns from main without
// running the event loop again, as an application does when it quits. Arguments:
// the folder, and who holds the open folder at the end: "main" (released before
// main returns) or "application" (a child of the application object, released
// after it). Exits with 0 when nothing went wrong.
#include "Tarvel/Folder/OpenFolder.h"
#include "Workspace/DocumentationWorkspace.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QUuid>

#include <chrono>
#include <cstring>

using namespace Tarvel;

namespace {

template<typename T>
bool finish(const QFuture<T> &future)
{
    QDeadlineTimer deadline(10000);
    while (!future.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.isFinished();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const bool heldByApplication = std::strcmp(argv[2], "application") == 0;
    QCoreApplication application(argc, argv);
    const QUrl root = QUrl::fromLocalFile(QFile::decodeName(argv[1]));
    auto workspace = std::make_shared<DocumentationWorkspace>(root, TreeScanner::Options{},
                                                              std::chrono::milliseconds(50));
    QFuture<TreeScanner::ScanResult> scan = workspace->scan();
    if (!finish(scan))
        return 3;
    const TreeScanner::ScanResult scanned = scan.result();
    const auto *tree = std::get_if<DocumentationTree>(&scanned);
    if (!tree)
        return 3;
    auto folder = std::make_unique<OpenFolder>(DocumentationID{QUuid::createUuid()}, root, workspace, *tree, false);
    workspace.reset(); // the folder holds the last reference
    folder->start();
    if (!finish(folder->workspace()->startWatching()))
        return 4;
    folder->stop();
    if (heldByApplication)
        folder.release()->setParent(&application);
    return 0;
}
