#pragma once

#include "Tarvel/Window/WindowHandle.h"

#include <QPointer>
#include <QWidget>

namespace Tarvel {

// A top-level widget's minimum size as the window handle sees it. Every change,
// the content's own requests and the handle's assignments, is reported back to the
// handle. Dies with the widget's owner; the handle holds it weakly.
class WidgetMinimumSize final : public MinimumSizeWindow
{
public:
    WidgetMinimumSize(QWidget *window, WindowHandle *handle);

    QSizeF contentMinSize() const override;
    void setContentMinSize(const QSizeF &size) override;
    // The content asks for a minimum of its own (for example its layout's hint).
    void requestContentMinSize(const QSizeF &size);

private:
    QPointer<QWidget> m_window;
    QPointer<WindowHandle> m_handle;
};

} // namespace Tarvel
