#pragma once

#include "Tarvel/Window/WindowPresentation.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>

class QDialog;

namespace Tarvel {

class OpenFolder;
class PageOperationFlows;
struct PageOperationSubject;

// Carries out the window's page requests: a rename, move or unused-attachments request opens its sheet, fed with
// the folder's pages once they are saved and read, and runs what the sheet returns as
// one undo step; the other kinds start their flow and leave the slot. A new section
// request opens the sheet that names the section. A sheet's
// request stays in the slot while it is open; clearing the slot closes it. Main thread.
class PageOperationPresenter final : public QObject
{
public:
    // All of them must outlive the presenter; `window` may be null (no sheets then).
    PageOperationPresenter(PageOperationFlows &flows, OpenFolder &folder, WindowPresentation &presentation,
                           QWidget *window, QObject *parent = nullptr);
    ~PageOperationPresenter() override;

private:
    void takeRequest();
    void takeNewSectionRequest();
    void closeSheet();
    void clearRequest(const QUuid &id);
    using Action = std::function<void(PageOperationPresenter &)>;
    // Runs the action on the next turn of the event loop, while the presenter lives.
    void later(Action action);
    // A sheet's confirmation: its request leaves the slot, then the action runs later.
    std::function<void(Action)> answer(const QUuid &id);
    // A sheet's dismissal: its request leaves the slot.
    std::function<void()> dismissal(const QUuid &id);
    // Opens the sheet as the one for this request.
    void present(QDialog *sheet, const QUuid &id);
    void openRename(const WindowPresentation::PageRequest &request);
    void openMove(const WindowPresentation::PageRequest &request);
    void openUnusedAttachments(const WindowPresentation::PageRequest &request);
    // Saves the open pages, reads the folder's pages once and hands them to the sheet.
    template<typename Sheet>
    void feed(Sheet *sheet, const QUuid &id);
    QString titleForFile(const QString &path) const;
    // The page's subject, titled as the page reads now when it is open with edits the
    // tree has not seen yet.
    std::optional<PageOperationSubject> subjectFor(const QString &page) const;

    PageOperationFlows &m_flows;
    QPointer<OpenFolder> m_folder;
    QPointer<WindowPresentation> m_presentation;
    QPointer<QWidget> m_window;
    QUuid m_shown; // the request the open sheet belongs to
    QPointer<QWidget> m_sheet;
    QUuid m_sectionShown; // the new section request the open section sheet belongs to
    QPointer<QWidget> m_sectionSheet;
};

} // namespace Tarvel
