#pragma once

#include "Tarvel/Toolbar/ToolbarItems.h"

#include <QPointer>
#include <QToolBar>

namespace Tarvel {

class DocumentationTree;
class FormattingControls;
class OutlinePopover;
class WindowNavigation;
class WindowPresentation;

// The toolbar of a documentation window: back and forward, the formatting controls,
// "Allow Editing", the editor mode, side by side, search and the "More" menu, in the
// shape of the presentation's width form; the expanded table and focus mode have
// toolbars of their own. Rebuilt whenever what it shows changes. It measures its two
// text widths with its font and hands the width rule to the presentation.
class WindowToolbar final : public QToolBar
{
    Q_OBJECT

public:
    using Tree = std::function<const DocumentationTree &()>;

    WindowToolbar(Tree tree, WindowNavigation *navigation, WindowPresentation *presentation,
                  QWidget *parent = nullptr);

    const ToolbarPlan &plan() const { return m_plan; }
    QAction *item(const QString &id) const; // the action of a shown item, by its id
    FormattingControls *formattingControls() const { return m_formatting; }
    OutlinePopover *outlinePopover() const { return m_outline; }
    void setShowsFormattingControls(bool shows);
    void refresh();

private:
    ToolbarInputs inputs() const;
    void rebuild();
    void fillMenu(QMenu *menu, const QList<ToolbarMenuEntry> &entries);

    Tree m_tree;
    QPointer<WindowNavigation> m_navigation;
    QPointer<WindowPresentation> m_presentation;
    bool m_showsFormatting = true;
    ToolbarPlan m_plan;
    QStringList m_previousItems; // ids shown before the last rebuild
    bool m_built = false;
    FormattingControls *m_formatting = nullptr;
    OutlinePopover *m_outline = nullptr;
};

} // namespace Tarvel
