#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel {

// An application of the desktop, read from its desktop entry (a ".desktop" file in an
// "applications" folder of the XDG data folders).
struct DesktopApp
{
    QString id;   // the desktop-file id, "org.gnome.eog.desktop"
    QString name; // Name=
    QString icon; // Icon=, a theme icon name or a path
    QString exec; // Exec=, unescaped
    friend bool operator==(const DesktopApp &, const DesktopApp &) = default;
};

// Finding and starting applications for a file. A program is always started
// directly with the file as one argument, never through a shell.
namespace DesktopApps {

// $XDG_DATA_HOME/applications, then each of $XDG_DATA_DIRS, in order.
QStringList applicationFolders();
// A desktop entry's application; none for a hidden entry or one that is not an application.
std::optional<DesktopApp> read(const QString &path, const QString &id);
std::optional<DesktopApp> find(const QString &id);
// The first application (in folder and name order) whose name begins with prefix.
std::optional<DesktopApp> findByName(const QString &prefix);
// The application that opens the file by default: "xdg-mime query default" with the
// file's type, else the [Default Applications] of the mimeapps.list files.
std::optional<DesktopApp> defaultFor(const QString &filePath);
// The parts of defaultFor, for a caller that must not wait for xdg-mime: the type of
// a file, the answer remembered for a type (none when not asked yet), and the
// remembering of an id that xdg-mime gave (checked, else the lists' answer).
QString mimeTypeOf(const QString &filePath);
std::optional<std::optional<DesktopApp>> knownDefault(const QString &mimeType);
void rememberDefault(const QString &mimeType, const std::optional<QString> &xdgMimeAnswer);
// The xdg-mime program; empty when it is not installed.
QString xdgMimeProgram();

// The program and its arguments for Exec with the file: %f %F %u %U become the file
// (the file URL for %u %U), %i the icon option, %c the name, %% a percent sign; the
// file is appended when Exec names none. None when Exec is empty or badly quoted.
std::optional<QStringList> command(const DesktopApp &app, const QString &filePath);
bool launch(const DesktopApp &app, const QString &filePath);
bool launchProgram(const QString &program, const QString &filePath);

// An outside editor of diagram files, found by its desktop-file ids or its name.
struct DiagramApp
{
    QString name;
    QStringList ids;             // desktop-file ids, tried in order
    QString site;                // where it can be got
    std::optional<QString> needs; // the extension or plugin it needs, localised
    friend bool operator==(const DiagramApp &, const DiagramApp &) = default;
};
// BPMN editors, or draw.io editors.
QList<DiagramApp> diagramApps(bool bpmn);
std::optional<DesktopApp> installedApp(const DiagramApp &app);

} // namespace DesktopApps

} // namespace Tarvel
