/*
 * Creates a page from the text typed in the palette and tells where its caret belongs. start()
 * first opens an untitled page, then uses the id it got to fill the document and create the file.
 * The written title and the caret position both come from titleLine(), so they agree.
 */
#include "Tarvel/Palettes/PaletteNewPage.h"

#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Flows/PageOperationFlows.h"
#include "Tarvel/Flows/PageOperationSubject.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QCoreApplication>

namespace Tarvel::PaletteNewPage {

QString trimmedQuery(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

namespace {

QByteArray titleLine(const QString &title)
{
    return "# " + title.toUtf8() + '\n';
}

} // namespace

std::optional<QString> section(const WindowNavigation &navigation, const DocumentationTree &tree)
{
    if (const std::optional<WindowNavigation::NewPage> untitled = navigation.newPageWithID(navigation.selection()))
        return untitled->parent;
    return PageOperationFlow::newPageSection(navigation.selection(), tree);
}

QString start(PageOperationFlows &flows, WindowNavigation &navigation, const QString &query)
{
    OpenFolder &folder = flows.folder();
    const QString title = trimmedQuery(query);
    const QString id = flows.startNewPage(section(navigation, folder.tree()));
    if (title.isEmpty())
        return id;
    // Without a document, or once the navigation no longer lists the id as a new page, no title is
    // written and no file created; the caller still gets the id.
    const std::shared_ptr<PageDocument> document = folder.documents().document(id);
    if (!document || !navigation.newPageWithID(id))
        return id;
    // The title has to be in the document before the file is created, since the file is named
    // after it.
    document->replace(0, document->bytes().size(), titleLine(title),
                      QCoreApplication::translate("Tarvel::PageOperationFlow", "Typing"), false);
    flows.createNewPageFile(id);
    return id;
}

qsizetype caretAfter(const QString &query)
{
    const QString title = trimmedQuery(query);
    // One byte is taken off for the line feed: "Éa" gives "# Éa" and a line feed, 6 bytes in
    // UTF-8, so the caret goes to 5.
    return title.isEmpty() ? 0 : titleLine(title).size() - 1;
}

} // namespace Tarvel::PaletteNewPage
