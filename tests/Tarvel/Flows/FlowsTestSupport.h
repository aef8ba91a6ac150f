#pragma once

#include "Documents/PageDocumentTestSupport.h"
#include "Tarvel/Flows/PageOperationPrompter.h"
#include "Workspace/TreeScanner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace Tarvel::FlowsTest {

// Creates missing parent folders first, and replaces what the file held. The file closes when the
// function returns, so a later read sees all the bytes.
inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

// The marker keeps a file that can't be opened distinct from an empty one in comparisons.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A scan that ends in something other than a tree gives an empty tree here.
inline DocumentationTree scanTree(const QString &root)
{
    const TreeScanner::ScanResult result = TreeScanner().scan(QUrl::fromLocalFile(root));
    const auto *tree = std::get_if<DocumentationTree>(&result);
    return tree ? *tree : DocumentationTree();
}

// Every file and folder below root (hidden ones too) with a hash of each file's bytes.
inline QMap<QString, QByteArray> folderHashes(const QString &root)
{
    QMap<QString, QByteArray> hashes;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Folders get a fixed marker, so an empty folder left behind still makes two snapshots
        // differ.
        hashes.insert(relative, it.fileInfo().isDir()
                                    ? QByteArray("<folder>")
                                    : QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex());
    }
    return hashes;
}

// Answers alerts from a script, later on the main thread, and records them.
class ScriptedPrompter final : public PageOperationPrompter
{
public:
    void present(const PageOperationAlert &alert, std::function<void(PageOperationAnswer)> answered) override
    {
        alerts.append(alert);
        // Answers are used up in order, one per alert. With none left, the alert gets a
        // default-constructed answer instead of blocking the test.
        const PageOperationAnswer answer = answers.isEmpty() ? PageOperationAnswer{} : answers.takeFirst();
        // Queued, so the answer never arrives inside present() itself; the caller must reach its
        // event loop first, as with a real dialog.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [answered = std::move(answered), answer] { answered(answer); },
            Qt::QueuedConnection);
    }
    void beep() override { ++beeps; }

    QList<PageOperationAlert> alerts;
    QList<PageOperationAnswer> answers;
    int beeps = 0;
};

} // namespace Tarvel::FlowsTest
