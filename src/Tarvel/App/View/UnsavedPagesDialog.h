#pragma once

#include "Tarvel/App/QuitFlow.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace Tarvel {

// The unsaved-pages warning as a message box opened with open(): on the window
// when one is given (closing it), application-modal otherwise (quitting). "Save a
// Copy…" offers the page's save-a-copy panel for one page after the other.
class UnsavedPagesDialog final : public UnsavedPagesPrompter
{
    Q_DECLARE_TR_FUNCTIONS(UnsavedPagesDialog)

public:
    explicit UnsavedPagesDialog(QWidget *window = nullptr) : m_window(window) {}

    void ask(const UnsavedPagesAlert &alert, std::function<void(Choice)> answer) override;
    void saveCopies(const QList<std::shared_ptr<PageDocument>> &documents, std::function<void()> done) override;
    // Closes the warnings still open without answering them.
    void dismiss();

private:
    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_open;
};

} // namespace Tarvel
