#pragma once

#include <QPointer>
#include <QSplitter>

namespace Tarvel {

class WindowHandle;
class WindowPresentation;

// The documentation window's three columns: sidebar, page area and inspector. The
// side columns' visibility is the presentation's (widget visibility follows it);
// collapsing a column by dragging its divider asks the presentation, and a refused
// change springs back. Measured side widths go to the presentation's settling, the
// window's width to its layout. Showing or hiding the sidebar briefly lifts the
// window's minimum size through the handle.
class WindowColumns final : public QSplitter
{
    Q_OBJECT

public:
    WindowColumns(WindowPresentation *presentation, WindowHandle *handle, QWidget *sidebar, QWidget *pageArea,
                  QWidget *inspector, QWidget *parent = nullptr);
    ~WindowColumns() override;

    QWidget *sidebar() const { return widget(0); }
    QWidget *pageArea() const { return widget(1); }
    QWidget *inspector() const { return widget(2); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applySidebarVisibility();
    void applyInspectorVisibility();
    void dividerMoved();
    void reportWidths();

    QPointer<WindowPresentation> m_presentation;
    QPointer<WindowHandle> m_handle;
    bool m_applying = false;
};

} // namespace Tarvel
