/*
 * Turns the state of the window's navigation and presentation into toolbar actions. The connected
 * signals all lead to refresh(), which collects the state with inputs(), gets the items from
 * toolbarPlan() and calls rebuild() if the plan differs or m_built was cleared; otherwise it only
 * updates the formatting state and two check marks. User actions run the other way: their handlers
 * change the navigation or the presentation, whose signals then bring control back to refresh().
 * The hidden items are not part of the plan, so code that changes them has to clear m_built to get
 * a rebuild.
 */
#include "Tarvel/Toolbar/View/WindowToolbar.h"

#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Toolbar/View/FormattingControls.h"
#include "Tarvel/Toolbar/View/OutlinePopover.h"
#include "Tarvel/Toolbar/View/PageInfoToggle.h"
#include "Tarvel/Toolbar/View/SymbolIcons.h"
#include "Tarvel/Toolbar/View/ToolbarCustomizeSheet.h"
#include "Tarvel/Window/EditorModeText.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include <QActionGroup>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QMenu>
#include <QToolButton>

namespace Tarvel {

namespace {

// The order here is the order of the mode buttons and of the entries in the mode menu.
const EditorMode modes[] = {EditorMode::visual, EditorMode::markdown, EditorMode::preview};

QString modeSymbol(EditorMode mode)
{
    // Without a default label, compilers can warn when a new mode is not handled.
    switch (mode) {
    case EditorMode::visual: return QStringLiteral("doc.richtext");
    case EditorMode::markdown: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case EditorMode::preview: return QStringLiteral("eye");
    }
    return {};
}

// The keys of a command as the menus write them.
QString keysText(CommandID::Case id)
{
    return commandInfo(id).shortcutText().value_or(QString());
}

void fadeIn(QWidget *widget)
{
    // The widget takes over the effect, and the animation is its child, so an item thrown away in
    // mid-fade takes both with it.
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto *animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(280);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // The effect goes once the item is in place: it would cost every later repaint.
    QObject::connect(animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

WindowToolbar::WindowToolbar(Tree tree, WindowNavigation *navigation, WindowPresentation *presentation,
                             QWidget *parent)
    : QToolBar(parent)
    , m_tree(std::move(tree))
    , m_navigation(navigation)
    , m_presentation(presentation)
{
    setObjectName(QStringLiteral("windowToolbar"));
    setWindowTitle(tr("Toolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    // The measures are taken once, with the font the toolbar has now, and copied into the width
    // rule, so the presentation can call it without reaching back into this object.
    const QFontMetricsF metrics(font());
    const ToolbarMeasures measures = measureToolbar([metrics](const QString &text) {
        return metrics.horizontalAdvance(text);
    });
    presentation->toolbarWidthNeed = [measures](ToolbarForm form, const ToolbarContent &content) {
        return toolbarWidthNeed(form, content, measures);
    };

    // Has to exist before the first refresh(), since rebuild() ends by telling the popover which
    // button to follow.
    m_outline = new OutlinePopover(navigation, presentation, this);

    // The loop works because these signals share one signature; one with other parameters needs
    // its own connect.
    for (auto signal : {&WindowPresentation::toolbarFormChanged, &WindowPresentation::expandedTableChanged,
                        &WindowPresentation::isFocusModeChanged, &WindowPresentation::modeChanged,
                        &WindowPresentation::readOnlyPagesChanged, &WindowPresentation::isSideBySideChanged,
                        &WindowPresentation::hasSideBySideRoomChanged, &WindowPresentation::visualEditingChanged,
                        &WindowPresentation::paletteChanged})
        connect(presentation, signal, this, &WindowToolbar::refresh);
    for (auto signal : {&WindowNavigation::selectionChanged, &WindowNavigation::backStackChanged,
                        &WindowNavigation::forwardStackChanged})
        connect(navigation, signal, this, &WindowToolbar::refresh);
    // m_built is still false, so this first call builds the items whatever the plan is.
    refresh();
}

// Replaces the current choice with the one saved under the identifier and writes nothing itself. A
// null store or an absent key gives an empty set, which shows every item.
void WindowToolbar::setCustomizationStore(QSettings *store, const QString &identifier)
{
    m_store = store;
    m_identifier = identifier;
    const QStringList hidden = store ? store->value(QStringLiteral("ToolbarHiddenItems/") + identifier).toStringList()
                                     : QStringList();
    m_hidden = QSet<QString>(hidden.begin(), hidden.end());
    // The plan may well be the same as before, and refresh() compares only plans; clearing m_built
    // makes it rebuild with the new hidden set.
    m_built = false;
    refresh();
}

void WindowToolbar::setHiddenItems(const QSet<QString> &hidden)
{
    // An unchanged set costs neither a write to the settings nor a rebuild.
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    if (m_store && !m_identifier.isEmpty()) {
        QStringList list(hidden.begin(), hidden.end());
        // A QSet has no fixed order; sorting gives the same stored list for the same choice.
        list.sort();
        const QString key = QStringLiteral("ToolbarHiddenItems/") + m_identifier;
        // An absent key reads back as an empty list, so removing it stores "nothing hidden"
        // without leaving an entry behind.
        if (list.isEmpty())
            m_store->remove(key);
        else
            m_store->setValue(key, list);
    }
    m_built = false;
    refresh();
}

void WindowToolbar::customizeToolbar()
{
    if (findChild<ToolbarCustomizeSheet *>())
        return;
    // The sheet belongs to the window and can outlive the toolbar; the guarded pointer turns a
    // later report into a no-op.
    QPointer<WindowToolbar> self(this);
    auto *sheet = new ToolbarCustomizeSheet(m_hidden, [self](const QSet<QString> &hidden) {
        if (self)
            self->setHiddenItems(hidden);
    }, window());
    sheet->setWindowModality(Qt::WindowModal);
    // open() returns at once, so nobody here can free the sheet; it deletes itself when closed.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void WindowToolbar::setShowsFormattingControls(bool shows)
{
    m_showsFormatting = shows;
    refresh();
}

// Dereferences both guarded pointers unchecked: call it only after refresh() has found them alive.
ToolbarInputs WindowToolbar::inputs() const
{
    ToolbarInputs in;
    const WindowPresentation &p = *m_presentation;
    const WindowNavigation &n = *m_navigation;
    in.form = p.toolbarForm();
    in.tableExpanded = p.expandedTable().has_value();
    in.focusMode = p.isFocusMode();
    in.mode = p.mode();
    in.pageSelected = n.selection().has_value();
    // The order matters: without a selected page the second operand, which dereferences the
    // selection, is not evaluated.
    in.pageReadOnly = in.pageSelected && p.readOnlyPages().contains(*n.selection());
    in.showsFormattingControls = m_showsFormatting;
    // The tree is fetched anew for each call, so the two history buttons are judged against the
    // tree as it is now.
    in.canGoBack = n.canGoBack(m_tree());
    in.canGoForward = n.canGoForward(m_tree());
    in.sideBySideAvailable = p.isSideBySideAvailable();
    return in;
}

// Searches by the object names that rebuild() sets, and gives null for an item that is hidden or
// not in the plan. The mode buttons carry longer names, so "mode-wide" and "mode-compact" find
// nothing.
QAction *WindowToolbar::item(const QString &id) const
{
    for (QAction *action : actions()) {
        if (action->objectName() == id)
            return action;
    }
    return nullptr;
}

void WindowToolbar::refresh()
{
    // Both are guarded pointers that turn null when their object is destroyed; the toolbar then
    // keeps its last items.
    if (!m_presentation || !m_navigation)
        return;
    const ToolbarPlan plan = toolbarPlan(inputs());
    const bool sameItems = m_built && plan == m_plan;
    // Has to be read from the old plan before it is overwritten below. After m_built was cleared
    // the list stays empty, which also keeps rebuild() from fading anything in.
    m_previousItems.clear();
    if (m_built)
        for (const ToolbarItem &item : std::as_const(m_plan.items))
            m_previousItems << item.id;
    m_plan = plan;
    // The visual editing state is not among the plan's inputs, so it can change while the plan
    // stays equal; the existing controls get it here. If a rebuild follows, it creates new
    // controls and sets their state itself.
    if (m_formatting) {
        const bool readOnly = inputs().pageReadOnly;
        m_formatting->setState(FormattingState::make(m_presentation->visualEditing(),
                                                     m_presentation->toolbarForm() < ToolbarForm::wide, readOnly));
    }
    // Must come before the lookups below: rebuild() makes "side-by-side" and "search" checkable
    // but leaves their check marks to these.
    if (!sameItems)
        rebuild();
    // Checked states change without changing the items.
    if (QAction *sideBySide = item(QStringLiteral("side-by-side")))
        sideBySide->setChecked(m_presentation->isSideBySide() && m_presentation->isSideBySideAvailable());
    // setChecked() does not emit triggered, the signal the handlers of both items listen to, so
    // setting the marks here does not feed back into the presentation.
    if (QAction *search = item(QStringLiteral("search")))
        search->setChecked(m_presentation->palette() == WindowPresentation::Palette::search);
}

// Appends the entries to whatever the menu holds; a caller that fills it again has to clear it
// first. It reads m_plan for the enabled states, so the plan must be current.
void WindowToolbar::fillMenu(QMenu *menu, const QList<ToolbarMenuEntry> &entries)
{
    WindowPresentation *p = m_presentation;
    WindowNavigation *n = m_navigation;
    for (ToolbarMenuEntry entry : entries) {
        switch (entry) {
        case ToolbarMenuEntry::modes: {
            // An action group is exclusive by default, so checking one mode unchecks the others.
            auto *group = new QActionGroup(menu);
            for (EditorMode mode : modes) {
                QAction *action = menu->addAction(symbolIcon(modeSymbol(mode)), editorModeTitle(mode));
                action->setCheckable(true);
                action->setChecked(p->mode() == mode);
                group->addAction(action);
                connect(action, &QAction::triggered, p, [p, mode] { p->setMode(mode); });
            }
            break;
        }
        case ToolbarMenuEntry::sideBySide: {
            QAction *action = menu->addAction(symbolIcon(QStringLiteral("rectangle.split.2x1")), tr("Preview Side by Side"));
            action->setCheckable(true);
            // Set before toggled is connected; the other way round, merely filling the menu would
            // write to the presentation. The mark needs both the setting and the room, so a
            // setting without room shows as unchecked.
            action->setChecked(p->isSideBySide() && p->isSideBySideAvailable());
            action->setEnabled(p->isSideBySideAvailable());
            connect(action, &QAction::toggled, p, [p](bool on) { p->setIsSideBySide(on); });
            break;
        }
        case ToolbarMenuEntry::searchDocumentation:
            connect(menu->addAction(tr("Search Documentation…")), &QAction::triggered, p,
                    [p] { p->togglePalette(WindowPresentation::Palette::search); });
            break;
        case ToolbarMenuEntry::readOnly: {
            QAction *action = menu->addAction(tr("Read Only"));
            action->setCheckable(true);
            // Used only for the first check mark. The handler below asks for the selection again,
            // so it acts on the page selected at the moment of the click.
            const std::optional<QString> page = n->selection();
            action->setChecked(page && p->readOnlyPages().contains(*page));
            action->setEnabled(m_plan.moreEntriesForPageEnabled);
            connect(action, &QAction::toggled, p, [p, n](bool on) {
                if (n->selection())
                    p->setReadOnly(on, *n->selection());
            });
            break;
        }
        case ToolbarMenuEntry::enterFocusMode: {
            QAction *action = menu->addAction(tr("Enter Focus Mode"));
            action->setEnabled(m_plan.moreEntriesForPageEnabled);
            connect(action, &QAction::triggered, p, &WindowPresentation::enterFocusMode);
            break;
        }
        case ToolbarMenuEntry::divider:
            menu->addSeparator();
            break;
        }
    }
}

void WindowToolbar::rebuild()
{
    m_built = true;
    // The old items go later: the change may come from one of their own menus.
    for (QAction *action : actions()) {
        // Deletion waits for the event loop, but the removal is immediate, so item() no longer
        // finds the old actions. actions() returns a copy of the list, which makes removing inside
        // the loop possible.
        removeAction(action);
        action->deleteLater();
    }
    // Only the toolbar's own groups, made for the mode buttons; those inside menus are children of
    // their menu and go with it.
    for (QActionGroup *group : findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly))
        group->deleteLater();
    // The old controls are about to be deleted with their action, and the new plan may have none.
    m_formatting = nullptr;
    WindowPresentation *p = m_presentation;
    WindowNavigation *n = m_navigation;
    // Stays null unless the focus-mode outline button is shown.
    QWidget *outlineAnchor = nullptr;
    const auto button = [&](const ToolbarItem &item, const QString &symbol, const QString &text, const QString &help) {
        QAction *action = addAction(symbolIcon(symbol), text);
        action->setObjectName(item.id);
        action->setToolTip(help);
        action->setEnabled(item.enabled);
        // An empty symbol marks a text button, which must override the icon-only style of the
        // toolbar.
        if (symbol.isEmpty())
            if (auto *face = qobject_cast<QToolButton *>(widgetForAction(action)))
                face->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return action;
    };
    // Adds a ready-made widget under the item's id and may fade it in. Going from wide to compact,
    // "format-compact" is missing from m_previousItems, which holds "format-wide", so the compact
    // controls fade; on the first build the list is empty and nothing does.
    const auto widgetItem = [&](const ToolbarItem &item, QWidget *widget) {
        QAction *action = addWidget(widget);
        action->setObjectName(item.id);
        // Shapes that come with a new width form fade in; items that stay do not.
        if ((item.id.startsWith(u"format-") || item.id.startsWith(u"mode-")) && m_built
            && !m_previousItems.isEmpty() && !m_previousItems.contains(item.id))
            fadeIn(widget);
        return action;
    };
    for (const ToolbarItem &item : m_plan.items) {
        const QString &id = item.id;
        // This branch does not leave the loop body: the steps at its end still run for a hidden
        // item. Hiding "forward" therefore keeps the spacer, and hiding "more" keeps the page info
        // toggle.
        if (m_hidden.contains(id)) {
            // Taken off by the user.
        } else if (id == u"done") {
            QAction *a = button(item, {}, tr("Done"), tr("Back to the page (Esc or %1)").arg(keysText(CommandID::expandTable)));
            // The shortcut lives and dies with this action, so Esc is bound here only while the
            // item is in the toolbar.
            a->setShortcut(QKeySequence(Qt::Key_Escape));
            connect(a, &QAction::triggered, p, &WindowPresentation::closeExpandedTable);
        } else if (id == u"focus-outline") {
            QAction *a = button(item, QStringLiteral("list.bullet.indent"), tr("Outline"), tr("Show Outline (%1)").arg(keysText(CommandID::showOutline)));
            connect(a, &QAction::triggered, p, [p] { p->toggleOutline(); });
            outlineAnchor = widgetForAction(a);
        } else if (id == u"exit-focus") {
            QAction *a = button(item, {}, tr("Exit Focus"), tr("Exit Focus Mode (%1)").arg(keysText(CommandID::focusMode)));
            connect(a, &QAction::triggered, p, &WindowPresentation::exitFocusMode);
        } else if (id == u"back") {
            QAction *a = button(item, QStringLiteral("chevron.left"), tr("Back"), tr("Back"));
            // The tree and the offset are read at the click, not when the button is built, so a
            // button that survives many refreshes still passes current values.
            connect(a, &QAction::triggered, this, [this, p, n] { n->goBack(m_tree(), p->topSourceOffset); });
        } else if (id == u"forward") {
            QAction *a = button(item, QStringLiteral("chevron.right"), tr("Forward"), tr("Forward"));
            connect(a, &QAction::triggered, this, [this, p, n] { n->goForward(m_tree(), p->topSourceOffset); });
        } else if (id == u"format-wide" || id == u"format-compact") {
            m_formatting = new FormattingControls(this);
            const bool readOnly = n->selection() && p->readOnlyPages().contains(*n->selection());
            // The compact flag comes from the item's id, while refresh() derives it from the width
            // form.
            m_formatting->setState(FormattingState::make(p->visualEditing(), id == u"format-compact", readOnly));
            widgetItem(item, m_formatting);
        } else if (id == u"allow-editing") {
            QAction *a = button(item, {}, tr("Allow Editing"), tr("Turn off Read Only for this page"));
            connect(a, &QAction::triggered, p, [p, n] {
                if (n->selection())
                    p->setReadOnly(false, *n->selection());
            });
        } else if (id == u"mode-wide" || id == u"mode-compact") {
            // One item of the plan becomes one action per mode. Each is named by the item's id, a
            // hyphen and the mode's raw value, so that the names stay distinct.
            auto *group = new QActionGroup(this);
            for (EditorMode mode : modes) {
                QAction *a = addAction(symbolIcon(modeSymbol(mode)), editorModeTitle(mode));
                a->setObjectName(id + QLatin1Char('-') + rawValue(mode));
                a->setCheckable(true);
                a->setChecked(p->mode() == mode);
                a->setToolTip(editorModeHelpText(mode));
                group->addAction(a);
                // The wide shape shows the titles, the compact one the icons.
                if (auto *face = qobject_cast<QToolButton *>(widgetForAction(a)))
                    face->setToolButtonStyle(id == u"mode-wide" ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
                connect(a, &QAction::triggered, p, [p, mode] { p->setMode(mode); });
            }
        } else if (id == u"mode-menu") {
            auto *menuButton = new QToolButton(this);
            menuButton->setIcon(symbolIcon(modeSymbol(p->mode())));
            // Without an icon the button would be blank, so it shows the mode's title instead.
            if (menuButton->icon().isNull())
                menuButton->setText(editorModeTitle(p->mode()));
            menuButton->setToolTip(tr("Mode: %1 (%2)")
                                        .arg(editorModeTitle(p->mode()),
                                             QStringList{keysText(CommandID::visual), keysText(CommandID::markdown),
                                                         keysText(CommandID::preview)}
                                                 .join(QStringLiteral(", "))));
            menuButton->setAccessibleName(tr("Mode"));
            menuButton->setPopupMode(QToolButton::InstantPopup);
            // setMenu() does not take ownership; as a child of the button the menu is deleted with
            // it.
            auto *menu = new QMenu(menuButton);
            fillMenu(menu, m_plan.modeMenu);
            menuButton->setMenu(menu);
            widgetItem(item, menuButton);
        } else if (id == u"side-by-side") {
            QAction *a = button(item, QStringLiteral("rectangle.split.2x1"), tr("Preview Side by Side"), p->sideBySideHelp());
            a->setCheckable(true);
            connect(a, &QAction::triggered, p, [p](bool on) { p->setIsSideBySide(on); });
        } else if (id == u"search") {
            QAction *a = button(item, QStringLiteral("magnifyingglass"), tr("Search"), tr("Search Documentation (%1)").arg(keysText(CommandID::searchDocumentation)));
            // A click flips the mark by itself; the refresh() after a palette change then sets it
            // to whether the search palette is showing.
            a->setCheckable(true);
            connect(a, &QAction::triggered, p, [p] { p->togglePalette(WindowPresentation::Palette::search); });
        } else if (id == u"more") {
            auto *menuButton = new QToolButton(this);
            menuButton->setObjectName(QStringLiteral("moreButton"));
            menuButton->setIcon(symbolIcon(QStringLiteral("ellipsis")));
            if (menuButton->icon().isNull())
                menuButton->setText(tr("More"));
            menuButton->setToolTip(tr("More"));
            menuButton->setAccessibleName(tr("More"));
            menuButton->setPopupMode(QToolButton::InstantPopup);
            menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
            auto *menu = new QMenu(menuButton);
            menu->setObjectName(QStringLiteral("moreMenu"));
            // Built when opened, so its checks follow the current state.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                // Clearing deletes the entries of the last filling, which would otherwise pile up.
                // The new ones come from m_plan as it is at the opening, not as it was when the
                // button was made.
                menu->clear();
                fillMenu(menu, m_plan.moreMenu);
            });
            // Filled now as well, so the menu has its entries even before it is first opened.
            fillMenu(menu, m_plan.moreMenu);
            menuButton->setMenu(menu);
            widgetItem(item, menuButton)->setEnabled(item.enabled);
            menuButton->setEnabled(item.enabled);
        }
        // The toggle is placed by "more" but hidden under an id of its own.
        if (id == u"more" && !m_hidden.contains(QStringLiteral("page-info"))) {
            // The inspector's own toggle, until the inspector has a toolbar of its own.
            QAction *toggle = addWidget(new PageInfoToggle(n, p, this));
            toggle->setObjectName(QStringLiteral("page-info"));
        }
        if (id == u"forward") {
            // The expanding spacer takes up the free width and pushes the items after "forward" to
            // the far end.
            auto *spacer = new QWidget(this);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            addWidget(spacer);
        }
    }
    // Tab reaches every button of the toolbar; a click leaves the focus where it was.
    for (QToolButton *face : findChildren<QToolButton *>())
        face->setFocusPolicy(Qt::TabFocus);
    // The outline popup hangs below the focus-mode "Outline" button, and goes with it.
    m_outline->follow(outlineAnchor);
}

} // namespace Tarvel
