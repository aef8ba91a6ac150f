/*
 * Keeps the window's sheets in step with two request slots in the presentation, one for page
 * operations and one for new sections. Each slot has its own shown id and sheet pointer, so a
 * change in one does not close the other's sheet. A confirmed sheet first clears its slot, which
 * closes the sheet through the change signal, and the flow starts from the event queue afterwards.
 * Callbacks can arrive late, so they check that the presenter still lives, and those that touch a
 * slot or deliver pages also compare request ids.
 */
#include "Tarvel/Flows/View/PageOperationPresenter.h"

#include "MarkdownCore/PageTitle.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Flows/PageOperationFlows.h"
#include "Tarvel/Flows/PageOperationSubject.h"
#include "Tarvel/Flows/View/MoveSheet.h"
#include "Tarvel/Flows/View/NewSectionSheet.h"
#include "Tarvel/Flows/View/RenameSheet.h"
#include "Tarvel/Flows/View/UnusedAttachmentsSheet.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/PageArea/PageLocation.h"

#include <QDialog>
#include <QWidget>

namespace Tarvel {

PageOperationPresenter::PageOperationPresenter(PageOperationFlows &flows, OpenFolder &folder,
                                               WindowPresentation &presentation, QWidget *window, QObject *parent)
    : QObject(parent)
    , m_flows(flows)
    , m_folder(&folder)
    , m_presentation(&presentation)
    , m_window(window)
{
    connect(&presentation, &WindowPresentation::pageRequestChanged, this, &PageOperationPresenter::takeRequest);
    connect(&presentation, &WindowPresentation::newSectionRequestChanged, this,
            &PageOperationPresenter::takeNewSectionRequest);
}

void PageOperationPresenter::takeNewSectionRequest()
{
    if (!m_presentation)
        return;
    const std::optional<WindowPresentation::NewSectionRequest> request = m_presentation->newSectionRequest();
    // The sheet for this request is already open; building it again would lose the name typed so
    // far.
    if (request && request->id == m_sectionShown)
        return;
    m_sectionShown = QUuid();
    // This can run inside the sheet's own click handler, because confirming clears the slot. The
    // sheet is therefore hidden now and deleted later, and the pointer is reset first.
    if (QWidget *sheet = m_sectionSheet) {
        m_sectionSheet = nullptr;
        sheet->hide();
        sheet->deleteLater();
    }
    if (!request || !m_window)
        return;
    QPointer<PageOperationPresenter> self(this);
    const QUuid id = request->id;
    // Shared by confirming and cancelling. It empties the slot only while this sheet's request is
    // still in it, so a newer request survives.
    const auto clear = [self, id] {
        if (self && self->m_presentation && self->m_presentation->newSectionRequest()
            && self->m_presentation->newSectionRequest()->id == id)
            self->m_presentation->setNewSectionRequest(std::nullopt);
    };
    auto *sheet = new NewSectionSheet(
        request->location,
        [self, clear, parent = request->parent](const QString &name) {
            clear();
            // The queued action copies name and parent, because it runs after the sheet's submit
            // has returned.
            if (self)
                self->later([=](PageOperationPresenter &presenter) { presenter.m_flows.createSection(name, parent); });
        },
        clear, m_window->window());
    m_sectionShown = id;
    m_sectionSheet = sheet;
    sheet->open();
}

// The sheets are children of the window, not of the presenter, so they would stay on screen if
// they were not taken down here.
PageOperationPresenter::~PageOperationPresenter()
{
    closeSheet();
    delete m_sectionSheet;
}

// Resetting the shown id also stops page reads still under way for this sheet, since feed compares
// it before delivering. Deletion is deferred because the call may come from the sheet's own
// signal.
void PageOperationPresenter::closeSheet()
{
    m_shown = QUuid();
    if (QWidget *sheet = m_sheet) {
        m_sheet = nullptr;
        sheet->hide();
        sheet->deleteLater();
    }
}

// Emptying the slot brings the change signal back to takeRequest, which closes the sheet. A slot
// that has moved on to another request is left as it is.
void PageOperationPresenter::clearRequest(const QUuid &id)
{
    if (m_presentation && m_presentation->pageRequest() && m_presentation->pageRequest()->id == id)
        m_presentation->setPageRequest(std::nullopt);
}

void PageOperationPresenter::later(Action action)
{
    // After the sheet's own click handling has finished.
    QPointer<PageOperationPresenter> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, action = std::move(action)] {
            if (self)
                action(*self);
        },
        Qt::QueuedConnection);
}

// The returned function may outlive the presenter and then does nothing. The slot is cleared
// before the action is queued, so the sheet is gone when the flow starts.
std::function<void(PageOperationPresenter::Action)> PageOperationPresenter::answer(const QUuid &id)
{
    QPointer<PageOperationPresenter> self(this);
    return [self, id](Action action) {
        if (!self)
            return;
        self->clearRequest(id);
        self->later(std::move(action));
    };
}

std::function<void()> PageOperationPresenter::dismissal(const QUuid &id)
{
    QPointer<PageOperationPresenter> self(this);
    return [self, id] {
        if (self)
            self->clearRequest(id);
    };
}

void PageOperationPresenter::present(QDialog *sheet, const QUuid &id)
{
    m_shown = id;
    m_sheet = sheet;
    sheet->open();
}

// A request with a new id replaces the open sheet, even if its own kind needs none, and an empty
// slot just closes it. The request is a local copy, so it stays valid after the slot is cleared.
void PageOperationPresenter::takeRequest()
{
    if (!m_presentation)
        return;
    const std::optional<WindowPresentation::PageRequest> request = m_presentation->pageRequest();
    if (request && request->id == m_shown)
        return;
    closeSheet();
    if (!request)
        return;
    using Kind = WindowPresentation::PageRequest::Kind;
    switch (request->kind) {
    case Kind::rename:
        openRename(*request);
        return;
    case Kind::sectionPage:
        clearRequest(request->id);
        m_flows.toggleSectionPage(request->page);
        return;
    case Kind::move:
        openMove(*request);
        return;
    case Kind::unusedAttachments:
        openUnusedAttachments(*request);
        return;
    default:
        // These kinds leave the slot only when perform returns true. No shown id is recorded for
        // them, so otherwise the next change signal tries the request again.
        if (m_flows.perform(*request))
            clearRequest(request->id);
        return;
    }
}

// Falls back to the path when the folder is gone, the file is not in the tree or no location can
// be built for it.
QString PageOperationPresenter::titleForFile(const QString &path) const
{
    if (!m_folder)
        return path;
    const DocumentationTree &tree = m_folder->tree();
    // Held in a local because the iterator below points into it.
    const DocumentationTree::FileTable table = tree.fileTable();
    const auto found = table.constFind(path);
    if (found == table.cend())
        return path;
    const std::optional<PageLocation> location = PageLocation::build(found.value(), tree);
    return location ? location->title : path;
}

// The caller must have checked the folder. The home page keeps the title the tree gives it.
std::optional<PageOperationSubject> PageOperationPresenter::subjectFor(const QString &page) const
{
    std::optional<PageOperationSubject> subject = PageOperationFlow::subject(page, m_folder->tree());
    if (!subject || subject->isHome)
        return subject;
    // Looks for the title in the first 65536 bytes only, so a huge page is not parsed whole; if
    // none is found there, the tree's title stays.
    if (const std::shared_ptr<PageDocument> document = m_folder->documents().document(page)) {
        if (const std::optional<QString> title = PageTitle::fromData(document->bytes().left(65536)))
            subject->title = *title;
    }
    return subject;
}

void PageOperationPresenter::openRename(const WindowPresentation::PageRequest &request)
{
    if (!m_folder || !m_window)
        return;
    const std::optional<PageOperationSubject> subject = subjectFor(request.page);
    if (!subject) {
        // Nothing to rename any more: the request has nothing to show.
        clearRequest(request.id);
        return;
    }
    const QUuid id = request.id;
    QPointer<PageOperationPresenter> self(this);
    auto *sheet = new RenameSheet(
        *subject, [self](const QString &path) { return self ? self->titleForFile(path) : path; },
        [answered = answer(id), subject = *subject](const QString &title, bool renameFile, bool updateLinks) {
            // Title, flags and subject are captured by value, because the action runs after this
            // callback has returned. The flow gets the subject as it was when the sheet opened.
            answered([=](PageOperationPresenter &presenter) {
                presenter.m_flows.rename(subject, title, renameFile, updateLinks);
            });
        },
        dismissal(id), m_window->window());
    // Has to come before feed, which drops pages for any request other than the shown one, even if
    // they arrive at once.
    present(sheet, id);
    feed(sheet, id);
}

void PageOperationPresenter::openMove(const WindowPresentation::PageRequest &request)
{
    if (!m_folder || !m_window)
        return;
    const std::optional<PageOperationSubject> subject = subjectFor(request.page);
    if (!subject) {
        clearRequest(request.id);
        return;
    }
    const QUuid id = request.id;
    auto *sheet = new MoveSheet(
        *subject, PageOperationFlow::moveDestinations(m_folder->tree()),
        [answered = answer(id), subject = *subject](const MoveDestination &destination) {
            answered([=](PageOperationPresenter &presenter) {
                presenter.m_flows.move(subject, destination, std::nullopt);
            });
        },
        dismissal(id), m_window->window());
    present(sheet, id);
    feed(sheet, id);
}

void PageOperationPresenter::openUnusedAttachments(const WindowPresentation::PageRequest &request)
{
    if (!m_window)
        return;
    present(new UnusedAttachmentsSheet(m_flows, dismissal(request.id), m_window->window()), request.id);
}

// Works in two asynchronous steps, and each checks again that its sheet is current. The pointer
// alone is not enough: a closed sheet lives on until its deferred deletion, while the shown id
// changes at once. The sheet is usable in the meantime and gets the pages through setFiles.
template<typename Sheet>
void PageOperationPresenter::feed(Sheet *sheet, const QUuid &id)
{
    QPointer<PageOperationPresenter> self(this);
    QPointer<Sheet> shown(sheet);
    m_flows.prepare([self, shown, id](std::optional<QString>) {
        if (!self || !self->m_folder || !shown || self->m_shown != id)
            return;
        self->m_flows.readPages(self->m_folder->tree(), [self, shown, id](PageSnapshot pages) {
            if (self && shown && self->m_shown == id)
                shown->setFiles(pages);
        });
    });
}

} // namespace Tarvel
