/*
 * Reads and writes a widget's minimum size and tells the window handle after each write.
 */
#include "Tarvel/Window/View/WidgetMinimumSize.h"

#include <cmath>

namespace Tarvel {

WidgetMinimumSize::WidgetMinimumSize(QWidget *window, WindowHandle *handle)
    : m_window(window)
    , m_handle(handle)
{
}

QSizeF WidgetMinimumSize::contentMinSize() const
{
    return m_window ? QSizeF(m_window->minimumSize()) : QSizeF();
}

void WidgetMinimumSize::setContentMinSize(const QSizeF &size)
{
    if (!m_window)
        return;
    // Rounded up so the whole-number minimum is never below the size asked for: 400.2 becomes 401.
    m_window->setMinimumSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
    if (m_handle)
        m_handle->minimumDidChange();
}

void WidgetMinimumSize::requestContentMinSize(const QSizeF &size) { setContentMinSize(size); }

} // namespace Tarvel
