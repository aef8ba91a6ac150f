#pragma once

class QByteArray;
class QWidget;

namespace Tarvel {

class CommandID;

// Editing commands leave the menus as a message to the window's focused editor: the
// focused widget, then its parents up to the window, are asked for an invokable
// method of that name taking no argument, and the first that has one performs it.
// A message nobody answers is dropped. A widget with `bool performCommand(QByteArray)`
// is asked that first: the page view answers the Insert and Format selectors so, the Markdown source view insertLink, toggleBold, toggleItalic and
// toggleStrikethrough, text fields cut, copy, paste and selectAll. The find messages
// (showFind, showFindAndReplace, findNext, findPrevious, useSelectionForFind) go to
// the find bar of the focused page or source view, or of the one the window shows.
namespace EditingActions {

// "toggleBold", "formatHeading2", "insertNoteCallout", …; empty for a command that is
// not an editing message.
QByteArray selector(CommandID id);

// True when a widget answered.
bool send(QWidget *window, const QByteArray &selector);

} // namespace EditingActions

} // namespace Tarvel
