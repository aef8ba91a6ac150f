#pragma once

#include "Tarvel/Documents/PageDocumentStore.h"
#include "Tarvel/State/WindowRoute.h"
#include "Tarvel/Window/WindowHandle.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Tarvel {

// One documentation window's folder and state objects, as the menus and page
// operation flows reach them through the focused window. The window owns the
// objects; a closed window leaves null pointers behind.
struct WindowContext
{
    DocumentationID folder;
    QPointer<WindowNavigation> navigation;
    QPointer<WindowPresentation> presentation;
    QPointer<WindowHandle> handle;
    QPointer<PageDocumentStore> documents;

    // The open document of the selected page; null when nothing is selected or the
    // page has no open document.
    std::shared_ptr<PageDocument> selectedDocument() const;
};

// Where a page opened elsewhere goes.
enum class OpenTarget { tab, window };

// Opens a page in a new tab or window. Any two openers compare equal: replacing the
// action is never a change.
struct PageOpener
{
    std::function<void(const QString &pageID, OpenTarget target)> open;
    friend bool operator==(const PageOpener &, const PageOpener &) { return true; }
};

// Asks the window for a page operation. Any two requesters compare equal.
struct PageOperationRequester
{
    std::function<void(WindowPresentation::PageRequest::Kind kind, const QString &pageID)> request;
    friend bool operator==(const PageOperationRequester &, const PageOperationRequester &) { return true; }

    // The window's requester: each request sets the presentation's pageRequest to a
    // new request with a fresh id.
    static PageOperationRequester forPresentation(WindowPresentation *presentation);
};

// What a documentation window hands down to the views of its content; everything is
// absent outside a documentation window.
struct WindowEnvironment
{
    QPointer<PageDocumentStore> pageDocuments;
    std::optional<PageOpener> openPageElsewhere;
    std::optional<PageOperationRequester> requestPageOperation;
};

} // namespace Tarvel
