#pragma once

#include "Tarvel/Inspector/View/PageInfoView.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace Tarvel {

class InspectorTabs;
class OpenFolder;
class OutlineCollapse;
class OutlinePanel;
class OutlineView;
class WindowNavigation;
class WindowPresentation;

// The right-hand column of a documentation window: for a selected page with a file,
// the "Outline" and "Info" tabs above the heading outline or the page information;
// for any other selection the page information alone. Switching tabs makes the
// shown panel afresh (an empty outline filter, facts loaded anew); the collapsed
// headings stay in the store. 240 to 320 points wide.
class InspectorView final : public QWidget
{
    Q_OBJECT

public:
    InspectorView(OpenFolder &folder, WindowNavigation *navigation, WindowPresentation *presentation,
                  OutlineCollapse &collapse, PageInfoView::PageOpener openElsewhere, QWidget *parent = nullptr);
    ~InspectorView() override;

    InspectorTabs *tabs() const { return m_tabs; }
    OutlinePanel *outlinePanel() const { return m_panel; }
    // The panel shown now; one of them is null.
    OutlineView *outlineView() const;
    PageInfoView *pageInfoView() const;

private:
    void refresh();
    bool hasPage() const;

    QPointer<OpenFolder> m_folder;
    QPointer<WindowNavigation> m_navigation;
    QPointer<WindowPresentation> m_presentation;
    PageInfoView::PageOpener m_openElsewhere;
    OutlinePanel *m_panel = nullptr;
    InspectorTabs *m_tabs = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_content;
    bool m_showsOutline = false;
};

} // namespace Tarvel
