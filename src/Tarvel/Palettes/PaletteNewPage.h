#pragma once

#include <QString>

#include <optional>

namespace Tarvel {

class DocumentationTree;
class PageOperationFlows;
class WindowNavigation;

// The palette's new-page row: a page started from what was typed in the search palette.
namespace PaletteNewPage {

// The query without the spaces and tabs around it.
QString trimmedQuery(const QString &query);

// Where the page goes: the section of the selected untitled page, else the selected
// section itself or the section holding the selected page; none is the top level.
std::optional<QString> section(const WindowNavigation &navigation, const DocumentationTree &tree);

// Starts an untitled page there and selects it. With a query (spaces and tabs around it
// removed) the page's whole text becomes "# " + query + "\n" as one "Typing" step and
// its file is created at once, named after that title; without one the user types the
// title in the page. Gives the new page's id.
QString start(PageOperationFlows &flows, WindowNavigation &navigation, const QString &query);

// Where typing goes on in a page started from the query: right after its title, a
// UTF-8 byte offset of the page; 0 without a query.
qsizetype caretAfter(const QString &query);

} // namespace PaletteNewPage

} // namespace Tarvel
