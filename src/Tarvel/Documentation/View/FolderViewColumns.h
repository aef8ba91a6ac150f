#pragma once

#include <QWidget>

#include <memory>

namespace Tarvel {

class OpenFolder;
class PageDocument;
class WindowNavigation;
class WindowPresentation;

// The page column of a documentation window: shows the selected page's document, or
// nothing when no page is selected or it could not be opened.
class PageAreaColumn
{
public:
    virtual ~PageAreaColumn() = default;
    virtual QWidget *widget() = 0;
    virtual void showPage(std::shared_ptr<PageDocument> document) = 0;
    virtual void showNoPage() = 0;
    // Puts the caret at a byte offset of the shown page once it shows the page's
    // current bytes.
    virtual void placeCaret(qint64 sourceOffset) { Q_UNUSED(sourceOffset); }
    // The page is being opened; its document follows with showPage.
    virtual void showLoading(const QString &pageID) { Q_UNUSED(pageID); }
    // The page could not be opened; reason says why in the user's words, when known.
    virtual void showUnreadable(const QString &pageID, const QString &reason)
    {
        Q_UNUSED(pageID);
        Q_UNUSED(reason);
        showNoPage();
    }
};

// Makes the sidebar and page columns of a documentation window. The sidebar shows the
// folder's tree and selects through the navigation; the window follows the selection
// and hands the page column the selected page's document.
class FolderViewColumns
{
public:
    virtual ~FolderViewColumns() = default;
    virtual QWidget *makeSidebar(OpenFolder &folder, WindowNavigation &navigation,
                                 WindowPresentation &presentation, QWidget *parent) = 0;
    // The window owns the column; its widget is parented to the window's columns.
    virtual std::unique_ptr<PageAreaColumn> makePageArea(OpenFolder &folder, WindowNavigation &navigation,
                                                         WindowPresentation &presentation, QWidget *parent) = 0;
};

// Plain columns: a tree of the folder's pages and sections, and the page's Markdown
// text, read only.
class PlainFolderViewColumns final : public FolderViewColumns
{
public:
    QWidget *makeSidebar(OpenFolder &folder, WindowNavigation &navigation, WindowPresentation &presentation,
                         QWidget *parent) override;
    std::unique_ptr<PageAreaColumn> makePageArea(OpenFolder &folder, WindowNavigation &navigation,
                                                 WindowPresentation &presentation, QWidget *parent) override;
};

} // namespace Tarvel
