#pragma once

#include "Tarvel/Toolbar/ToolbarItems.h"

#include <QPointer>
#include <QSet>
#include <QSettings>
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

    // Where the user's choice of items is kept: under the toolbar's identifier
    // ("tarvel.window." and the window's id) in the settings. Without a store the
    // choice lasts as long as the toolbar.
    void setCustomizationStore(QSettings *store, const QString &identifier);
    const QSet<QString> &hiddenItems() const { return m_hidden; }
    void setHiddenItems(const QSet<QString> &hidden);
    // Opens the sheet in which items are taken off and put back.
    Q_INVOKABLE void customizeToolbar();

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
    QSet<QString> m_hidden;
    QPointer<QSettings> m_store;
    QString m_identifier;
};

} // namespace Tarvel
