#pragma once

#include "Tarvel/Flows/PageOperationPrompter.h"

#include <QPointer>
#include <QWidget>

namespace Tarvel {

// Shows the flows' alerts as window-modal message boxes opened with open(); the
// answer arrives when the box is closed. Destructive buttons take DestructiveRole;
// without a button marked for Return, no button is the default one.
class PageOperationAlerts final : public PageOperationPrompter
{
public:
    explicit PageOperationAlerts(QWidget *window) : m_window(window) {}

    void present(const PageOperationAlert &alert, std::function<void(PageOperationAnswer)> answered) override;
    void beep() override;

private:
    QPointer<QWidget> m_window;
};

} // namespace Tarvel
