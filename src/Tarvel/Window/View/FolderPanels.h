#pragma once

#include <QString>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace Tarvel {

// The file panels through which the user picks documentation folders. Each opens a
// non-blocking dialog with open() and hands the result to `done` once it closes:
// the chosen path, or nothing when the user cancelled. The returned dialog deletes
// itself when it closes.
namespace FolderPanels {

using Completion = std::function<void(const std::optional<QString> &path)>;

// An existing folder; `startIn` is where the panel opens, when given.
QFileDialog *chooseDocumentationFolder(QWidget *parent, const std::optional<QString> &startIn, Completion done);

// The place and name of a folder to create, the name preset to "Documentation".
QFileDialog *chooseNewDocumentationLocation(QWidget *parent, Completion done);

// "New Documentation…": asks for a place, creates the folder with its first page and
// hands the new folder to `open`; a failure is shown in an alert over `parent` with
// the folder's name and the system's reason.
void newDocumentation(QWidget *parent, std::function<void(const QString &folder)> open);
// Its second half, for a path already chosen.
void createAndOpen(QWidget *parent, const QString &path, const std::function<void(const QString &folder)> &open);

} // namespace FolderPanels
} // namespace Tarvel
