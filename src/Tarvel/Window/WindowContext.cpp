/*
 * Looks up the selected page's open document and turns requests for page operations into new
 * values on the presentation.
 */
#include "Tarvel/Window/WindowContext.h"

#include "Tarvel/Documents/PageDocumentStore.h"
#include "Tarvel/Window/WindowNavigation.h"

namespace Tarvel {

std::shared_ptr<PageDocument> WindowContext::selectedDocument() const
{
    if (!navigation || !documents || !navigation->selection())
        return nullptr;
    const auto &open = documents->documents();
    const auto found = open.find(*navigation->selection());
    return found == open.end() ? nullptr : found->second;
}

PageOperationRequester PageOperationRequester::forPresentation(WindowPresentation *presentation)
{
    // Held weakly because the requester can be copied and outlive the presentation; a request made
    // after that does nothing.
    QPointer<WindowPresentation> target(presentation);
    return {[target](WindowPresentation::PageRequest::Kind kind, const QString &pageID) {
        if (target)
            target->setPageRequest(WindowPresentation::PageRequest{QUuid::createUuid(), kind, pageID});
    }};
}

} // namespace Tarvel
