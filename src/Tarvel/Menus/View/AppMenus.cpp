/*
 * Builds the menu bar of a window passed to addMenus and keeps its items in step with that window.
 * Each menu begins as a flat list of rows, which build turns into actions; refresh then takes one
 * snapshot of the window and the application, asks MenuRules for each command's label, state and
 * check mark, and gives out mnemonics last. Signals from the models start a zero-length timer that
 * leads back to refresh. A chosen command goes through perform, which takes a fresh snapshot and
 * asks the rules again before acting. Recent folders, headings, starred pages and windows are
 * listed anew as their menu opens. An application-wide event filter handles Alt, F10 and the Move
 * to Trash keys.
 */
#include "Tarvel/Menus/View/AppMenus.h"

#include "Tarvel/App/AppModel.h"
#include "Tarvel/App/FolderOpening.h"
#include "Tarvel/App/View/WindowManager.h"
#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Documentation/View/DocumentationWindow.h"
#include "Tarvel/Documentation/View/KeyboardShortcutsWindow.h"
#include "Tarvel/Documents/PageDocument.h"
#include "Tarvel/Flows/PageOperationSubject.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/Commands/PendingCommands.h"
#include "Tarvel/Menus/MenuRules.h"
#include "Tarvel/Menus/Mnemonics.h"
#include "Tarvel/Menus/MenuServices.h"
#include "Tarvel/Menus/UserGuide.h"
#include "Tarvel/Menus/View/CommandKeys.h"
#include "Tarvel/Menus/View/EditingActions.h"
#include "Tarvel/Sidebar/View/ShowInFileManager.h"
#include "Tarvel/State/StarredPages.h"
#include "Tarvel/Window/WindowContext.h"
#include "Tarvel/Window/WindowFocusValues.h"
#include "Tarvel/Window/WindowNavigation.h"
#include "Tarvel/Window/WindowPresentation.h"

#include "Preview/View/PageSound.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>
#include <QStyle>
#include <QToolBar>

#include <cmath>

namespace Tarvel {

namespace {

// A row of a menu's layout.
struct Entry
{
    // submenuStart and submenuEnd bracket the rows between them and do not nest, since build goes
    // back to the top menu at submenuEnd. openRecent, goToSection, starred and windows stand for
    // lists whose items are filled in at run time.
    enum class Kind { command, separator, submenuStart, submenuEnd, openRecent, goToSection, starred, tip, windows };
    Kind kind = Kind::command;
    // Must be set for the command kind, where build dereferences it without a check; the other
    // kinds leave it empty.
    std::optional<CommandID> id = std::nullopt;
    QString title = {}; // submenus
};

Entry command(CommandID id) { return {Entry::Kind::command, id}; }
Entry separator() { return {Entry::Kind::separator}; }

// Gives a menu's rows from top to bottom, with submenus flattened between their start and end
// rows. It is read once per window, while the menus are built; refresh later changes the items
// made from these rows but adds and removes none.
QList<Entry> layout(MenuName menu)
{
    switch (menu) {
    case MenuName::file:
        return {command(CommandID::newPage), command(CommandID::newChildPage), command(CommandID::newSection),
                command(CommandID::newDocumentation), separator(), command(CommandID::newWindow),
                command(CommandID::newTab), command(CommandID::openFolder), {Entry::Kind::openRecent},
                separator(), command(CommandID::save), command(CommandID::rename), command(CommandID::moveTo),
                command(CommandID::duplicate), command(CommandID::turnIntoPage), command(CommandID::homePage),
                command(CommandID::moveToTrash), command(CommandID::showInFinder),
                command(CommandID::unusedAttachments), separator(), command(CommandID::exportPDF),
                command(CommandID::pageSetup), command(CommandID::print), separator(), command(CommandID::close),
                separator(), command(CommandID::quit)};
    case MenuName::edit:
        return {command(CommandID::undo), command(CommandID::redo), separator(), command(CommandID::cut),
                command(CommandID::copy), command(CommandID::paste), command(CommandID::pasteAndMatchStyle),
                command(CommandID::selectAll), separator(), command(CommandID::copyLink),
                command(CommandID::copyFilePath), separator(),
                {Entry::Kind::submenuStart, std::nullopt, QCoreApplication::translate("Tarvel::AppMenus", "Find")},
                command(CommandID::find), command(CommandID::findAndReplace), command(CommandID::findNext),
                command(CommandID::findPrevious), command(CommandID::useSelectionForFind), {Entry::Kind::submenuEnd},
                // No application menu on this desktop: Settings… stands at the end of Edit.
                separator(), command(CommandID::settings)};
    case MenuName::view:
        return {command(CommandID::visual), command(CommandID::markdown), command(CommandID::preview),
                command(CommandID::sideBySide), separator(), command(CommandID::sidebar),
                command(CommandID::showOutline), command(CommandID::pageInfo), command(CommandID::formattingControls),
                command(CommandID::toolbar), command(CommandID::customizeToolbar), command(CommandID::expandTable),
                command(CommandID::openTableInNewWindow), separator(), command(CommandID::readOnly),
                command(CommandID::focusMode), command(CommandID::fullScreen), separator(), command(CommandID::actualSize),
                command(CommandID::zoomIn), command(CommandID::zoomOut)};
    case MenuName::insert: {
        QList<Entry> entries{command(CommandID::link), separator(), command(CommandID::table),
                             {Entry::Kind::submenuStart, std::nullopt,
                              QCoreApplication::translate("Tarvel::AppMenus", "Callout")}};
        // The items follow the order of allCalloutKinds, so a kind added to that list shows up
        // here too.
        for (CalloutKind kind : allCalloutKinds)
            entries.append(command(CommandID::withCallout(kind)));
        // Closes Callout before the next row, so the code block item lands in the Insert menu
        // itself.
        entries.append({Entry::Kind::submenuEnd});
        entries.append(command(CommandID::codeBlock));
        entries.append({Entry::Kind::submenuStart, std::nullopt, QCoreApplication::translate("Tarvel::AppMenus", "Diagram")});
        for (CommandID id : {CommandID::mermaidDiagram, CommandID::plantumlDiagram, CommandID::graphvizDiagram,
                             CommandID::d2Diagram, CommandID::nomnomlDiagram, CommandID::pikchrDiagram,
                             CommandID::svgbobDiagram, CommandID::wavedromDiagram, CommandID::vegaLiteChart,
                             CommandID::vegaChart})
            entries.append(command(id));
        // The Diagram submenu is still open here, so the formula item goes into it, set off by
        // this separator.
        entries.append(separator());
        entries.append(command(CommandID::formula));
        entries.append({Entry::Kind::submenuEnd});
        entries.append({command(CommandID::quote), command(CommandID::divider), command(CommandID::footnote),
                        separator(), command(CommandID::image), command(CommandID::file)});
        // The tip points at the page's own insert menu, once the page has one.
        if (PendingCommands::hasInsertMenuInPage())
            entries.append({separator(), {Entry::Kind::tip}});
        return entries;
    }
    case MenuName::format: {
        QList<Entry> entries{command(CommandID::paragraph)};
        // Levels 1 to 4 give four heading items, right below the paragraph item.
        for (int level = 1; level <= 4; ++level)
            entries.append(command(CommandID::withHeading(level)));
        entries.append({separator(), command(CommandID::bold), command(CommandID::italic),
                        command(CommandID::strikethrough), command(CommandID::code), separator(),
                        command(CommandID::bulletedList), command(CommandID::numberedList),
                        command(CommandID::taskList), command(CommandID::toggleTask), separator(),
                        command(CommandID::moveBlockUp), command(CommandID::moveBlockDown),
                        command(CommandID::moveSectionUp), command(CommandID::moveSectionDown), separator(),
                        {Entry::Kind::submenuStart, std::nullopt,
                         QCoreApplication::translate("Tarvel::AppMenus", "Table")},
                        command(CommandID::insertRowAbove), command(CommandID::insertRowBelow),
                        command(CommandID::insertColumnLeft), command(CommandID::insertColumnRight),
                        command(CommandID::duplicateRow), separator()});
        // The Table submenu opened above stays open through this loop, until the submenuEnd row in
        // the list that follows.
        for (TableAlignment alignment : allTableAlignments)
            entries.append(command(CommandID::withAlignment(alignment)));
        entries.append({command(CommandID::sortAscending), separator(), command(CommandID::selectRow),
                        command(CommandID::selectColumn), command(CommandID::moveColumnLeft),
                        command(CommandID::moveColumnRight), command(CommandID::copyAsSpreadsheetData),
                        separator(), command(CommandID::clearContents), command(CommandID::deleteRow),
                        command(CommandID::deleteColumn), command(CommandID::deleteTable),
                        {Entry::Kind::submenuEnd}});
        return entries;
    }
    case MenuName::navigate:
        return {command(CommandID::back), command(CommandID::forward), separator(),
                command(CommandID::searchDocumentation), command(CommandID::quickOpen), command(CommandID::filterPages),
                command(CommandID::revealInSidebar), {Entry::Kind::goToSection}, command(CommandID::filterOutline),
                separator(), {Entry::Kind::starred}};
    // The windows row has to stay last. fillWindows appends its items to the end of the menu, so a
    // row placed after it would end up above the window list.
    case MenuName::window:
        return {command(CommandID::minimize), separator(), command(CommandID::nextTab), command(CommandID::previousTab),
                separator(), {Entry::Kind::windows}};
    case MenuName::help:
        return {command(CommandID::tarvelHelp), command(CommandID::keyboardShortcuts), command(CommandID::whatsNew)};
    default:
        // A name without a layout gives a menu with no rows rather than an error.
        return {};
    }
}

// Qt reads a single ampersand in an action's text as a mnemonic mark, so a literal one has to be
// doubled: "Q&A" becomes "Q&&A" and is shown as Q&A.
QString escapedAmpersands(QString text) { return text.replace(u'&', QStringLiteral("&&")); }

// Gives every item of the menu, its submenus' titles included, a mnemonic of its own;
// the letter an item had before is kept while its title still holds it.
void markMnemonics(const QList<QAction *> &actions)
{
    // The chosen letter is stored on the action itself, so it outlives this call and can be
    // offered again as the preferred one at the next refresh.
    static const char *const letterProperty = "tarvelMnemonic";
    QList<QAction *> items;
    QStringList titles;
    QList<QChar> preferred;
    for (QAction *action : actions) {
        // Separators and untitled items take no letter. Skipping them before any list is touched
        // keeps the three lists parallel, which the loop below relies on.
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        items.append(action);
        // After an earlier pass the text already carries a mark. Escaping it directly would double
        // that mark, turning "&File" into "&&File", so the text goes through plain first.
        titles.append(escapedAmpersands(Mnemonics::plain(action->text())));
        // An action met for the first time has no such property and yields a null QChar, which
        // stands for no preference.
        preferred.append(action->property(letterProperty).value<QChar>());
    }
    const QList<QChar> letters = Mnemonics::choose(titles, preferred);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setProperty(letterProperty, QVariant::fromValue(letters[i]));
        // Where no mark can be set for the letter, the item keeps its escaped title without a
        // mnemonic.
        items[i]->setText(Mnemonics::marked(titles[i], letters[i]).value_or(titles[i]));
        // Letters are unique within one menu level. A submenu's items are chosen in a call of
        // their own and may use the same letters as the parent menu.
        if (QMenu *submenu = items[i]->menu())
            markMnemonics(submenu->actions());
    }
}

// A command without a shortcut gives an empty sequence, which the event filter tests for before it
// compares keys.
QKeySequence keysOf(const CommandInfo &info)
{
    return info.shortcut ? keySequence(*info.shortcut) : QKeySequence();
}

// One window's menus: its actions and what they do.
class WindowMenus final : public QObject
{
public:
    WindowMenus(AppMenus &menus, QMainWindow &window);

    void refresh();
    void scheduleRefresh();

private:
    // Ties a command to the action that shows it. The action may belong to the documentation
    // window instead of the menu, so the pointer is guarded and refresh skips an entry whose
    // action is gone.
    struct Item
    {
        CommandID id;
        QPointer<QAction> action;
    };

    void build(MenuName name);
    QAction *actionFor(CommandID id, QMenu *menu);
    void perform(CommandID id);
    MenuState state() const;
    std::optional<WindowContext> context() const;
    OpenFolder *folder() const;
    void follow();
    void fillRecent(QMenu *menu);
    void fillSections(QMenu *menu);
    void fillStarred(QMenu *menu);
    void fillWindows(QMenu *menu);
    std::optional<QString> selectedFilePath() const;
    QObject *toolbarCustomizer() const;

    // Used without a check by the handlers below, so the AppMenus object has to outlive the menus
    // of its windows.
    AppMenus &m_menus;
    QPointer<QMainWindow> m_window;
    // Null when the window is some other kind of QMainWindow. state then stops after the
    // application-wide values, and context and folder give nothing.
    QPointer<DocumentationWindow> m_documentation;
    QList<Item> m_items;
    QPointer<QMenu> m_goToSection;
    WindowFocusSource *m_source = nullptr;
    QTimer m_refreshTimer;
    // What the window's state signals are connected to, reconnected when it changes.
    QPointer<WindowPresentation> m_followedPresentation;
    // These guarded pointers serve only to notice a change of object. They turn null when the
    // object is destroyed, so a new object that happens to get the same address is not mistaken
    // for the one already followed.
    QPointer<WindowNavigation> m_followedNavigation;
    QPointer<OpenFolder> m_followedFolder;
    // Weak, so that following a page's document does not keep it alive once its owners have let it
    // go.
    std::weak_ptr<PageDocument> m_followedDocument;
    QList<QMetaObject::Connection> m_documentConnections;
};

// The window becomes the QObject parent and so deletes this object. The timer is set up and the
// menus are built before the signals are connected, and the refresh at the end fills in the first
// labels and states.
WindowMenus::WindowMenus(AppMenus &menus, QMainWindow &window)
    : QObject(&window)
    , m_menus(menus)
    , m_window(&window)
    , m_documentation(qobject_cast<DocumentationWindow *>(&window))
{
    // menuBarOf looks for a direct child with this name to tell whether a window has these menus.
    // The class has no Q_OBJECT macro and cannot be searched for by type, so both the name and the
    // parent must stay as they are.
    setObjectName(QStringLiteral("windowMenus"));
    m_refreshTimer.setSingleShot(true);
    // A zero interval fires on the next pass of the event loop, after the code that raised the
    // signals has finished, so several changes made together lead to one refresh.
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &WindowMenus::refresh);

    // The order of this list is the order of the menus on the menu bar.
    for (MenuName name : {MenuName::file, MenuName::edit, MenuName::view, MenuName::insert, MenuName::format,
                          MenuName::navigate, MenuName::window, MenuName::help})
        build(name);

    // The source is given functions instead of values, so what it hands out is read from the
    // window at the moment of asking and does not go stale when the folder or the page changes.
    m_source = new WindowFocusSource(
        [this] {
            WindowFocusValues values;
            if (m_documentation) {
                values.navigation = m_documentation->navigation();
                values.presentation = m_documentation->presentation();
            }
            if (OpenFolder *open = folder())
                values.tree = open->tree();
            return values;
        },
        [this] { return context().value_or(WindowContext{}); }, this);
    m_menus.focusTracker().registerWindow(&window, m_source);
    // Signals of objects that last as long as the application are connected once, here. Those of
    // the window's presentation, navigation, folder and page are left to follow, because these
    // objects can be replaced.
    connect(&m_menus.focusTracker().values(), &FocusedValues::changed, this, &WindowMenus::scheduleRefresh);
    connect(&m_menus.model(), &AppModel::openFoldersChanged, this, &WindowMenus::scheduleRefresh);
    connect(&m_menus.model(), &AppModel::recentChanged, this, &WindowMenus::scheduleRefresh);
    if (m_documentation)
        connect(m_documentation, &DocumentationWindow::folderViewShown, this, &WindowMenus::scheduleRefresh);
    // Run directly, without the timer, so the items are right before the window is first shown; it
    // also makes follow connect the window's own objects.
    refresh();
}

// Turns the rows of a menu into actions. `target` is where commands and separators go: the menu
// itself, or the submenu opened by the latest submenuStart. The list submenus and the tip are
// added to the menu whatever `target` is.
void WindowMenus::build(MenuName name)
{
    QMenu *menu = m_window->menuBar()->addMenu(title(name));
    menu->setObjectName(QStringLiteral("menu:") + rawValue(name));
    menu->setToolTipsVisible(true);
    // Refreshes at once instead of through the timer, because aboutToShow is the last moment
    // before the user sees the items. It also catches changes that no followed signal reports.
    connect(menu, &QMenu::aboutToShow, this, &WindowMenus::refresh);
    QMenu *target = menu;
    for (const Entry &entry : layout(name)) {
        switch (entry.kind) {
        case Entry::Kind::command:
            target->addAction(actionFor(*entry.id, target));
            break;
        case Entry::Kind::separator:
            target->addSeparator();
            break;
        case Entry::Kind::submenuStart:
            target = menu->addMenu(entry.title);
            target->setToolTipsVisible(true);
            break;
        case Entry::Kind::submenuEnd:
            target = menu;
            break;
        case Entry::Kind::openRecent: {
            QMenu *recent = menu->addMenu(commandInfo(CommandID::openRecent).title);
            recent->setObjectName(QStringLiteral("menu:openRecent"));
            connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecent(recent); });
            // Filled now as well as at each opening, so the submenu has its items before it is
            // opened for the first time. The two submenus below do the same.
            fillRecent(recent);
            break;
        }
        case Entry::Kind::goToSection: {
            QMenu *sections = menu->addMenu(commandInfo(CommandID::goToSection).title);
            sections->setObjectName(QStringLiteral("menu:goToSection"));
            m_goToSection = sections;
            connect(sections, &QMenu::aboutToShow, this, [this, sections] { fillSections(sections); });
            fillSections(sections);
            break;
        }
        case Entry::Kind::starred: {
            QMenu *starred = menu->addMenu(commandInfo(CommandID::starred).title);
            starred->setObjectName(QStringLiteral("menu:starred"));
            connect(starred, &QMenu::aboutToShow, this, [this, starred] { fillStarred(starred); });
            fillStarred(starred);
            break;
        }
        case Entry::Kind::windows: {
            // The open documentation windows, one item each, filled when the menu opens.
            auto *windows = new QActionGroup(menu);
            // fillWindows finds the group again by this name. An action group is exclusive by
            // default, so no more than one window item bears the check mark.
            windows->setObjectName(QStringLiteral("windowList"));
            // Connected after the refresh above, and Qt runs slots in the order of connection.
            // Mnemonics are therefore chosen a last time with the window items in place.
            connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillWindows(menu); });
            break;
        }
        case Entry::Kind::tip: {
            QAction *tip = menu->addAction(
                QCoreApplication::translate("Tarvel::AppMenus", "Tip: type / in the page for the same items."));
            // Disabled, so the tip can be read but not chosen.
            tip->setEnabled(false);
            break;
        }
        }
    }
    // The service receives the menu with its own rows already in place. Actions it adds are not in
    // m_items, so refresh leaves their text and state alone, apart from marking mnemonics.
    if (name == MenuName::help && m_menus.services().extendHelp)
        m_menus.services().extendHelp(*menu);
}

// Finds or makes the action for a command row. An action the documentation window already has is
// shared with the menu, because two enabled actions with the same keys in one window make the
// shortcut ambiguous in Qt and neither is triggered. A shared action keeps its own keys and
// handler; only one made here is connected to perform.
QAction *WindowMenus::actionFor(CommandID id, QMenu *menu)
{
    // The window's own action for the commands it answers from the keyboard.
    QAction *action = m_documentation ? m_documentation->commandAction(id) : nullptr;
    if (!action) {
        const CommandInfo &info = commandInfo(id);
        action = new QAction(info.title, menu);
        action->setShortcuts(commandKeys(info));
        // The keys work while this window is active, so with several windows open the command goes
        // to the menus of the one in use.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, [this, id] { perform(id); });
    }
    action->setObjectName(QStringLiteral("command:") + id.name());
    // Shared actions are recorded too, so refresh also sets their label and state. This governs
    // the keys as well, since Qt does not trigger a disabled action by its shortcut.
    m_items.append({id, action});
    return action;
}

// Looked up afresh on each call, because the folder can be opened or closed while the window
// stays. Callers must expect null.
OpenFolder *WindowMenus::folder() const
{
    return m_documentation ? m_menus.model().openFolder(m_documentation->route().folder) : nullptr;
}

// Bundles what the page and printing flows need to know about the window. `documents` is set only
// while the folder is open and points into it, so a context is meant for use at once and not for
// keeping.
std::optional<WindowContext> WindowMenus::context() const
{
    if (!m_documentation)
        return std::nullopt;
    WindowContext window;
    window.folder = m_documentation->route().folder;
    window.navigation = m_documentation->navigation();
    window.presentation = m_documentation->presentation();
    if (OpenFolder *open = folder())
        window.documents = &open->documents();
    return window;
}

// Takes the snapshot from which the rules decide. Values that hold for the whole application come
// first, then those of the window, its folder, its page and its presentation; whatever cannot be
// read keeps the default of MenuState.
MenuState WindowMenus::state() const
{
    MenuState state;
    state.showFormattingControls = m_menus.model().settings().showFormattingControls();
    // The rules are borrowed from the page flows and stay null when there are none.
    state.pageRules = m_menus.pageFlows() ? &m_menus.pageFlows()->rules() : nullptr;
    state.canPrint = m_menus.printing() != nullptr;
    state.hasUserGuide = m_menus.hasUserGuide();
    state.hasWhatsNew = bool(m_menus.services().showWhatsNew);
    if (!m_documentation)
        return state;
    state.hasWindow = true;
    // Asked of the frame window, the same widget that perform switches for fullScreen, so the
    // state shown and the action taken agree.
    state.isFullScreen = m_window && WindowManager::frameWindow(m_window)->isFullScreen();
    OpenFolder *open = folder();
    state.hasOpenFolder = open != nullptr;
    WindowNavigation *navigation = m_documentation->navigation();
    WindowPresentation *presentation = m_documentation->presentation();
    // The tree is given only when there is also a navigation object, so a snapshot with a tree
    // implies that both exist.
    if (open && navigation)
        state.tree = open->tree();
    if (navigation) {
        state.selection = navigation->selection();
        // Going back and forward is judged against the tree, so without one both keep their
        // defaults.
        if (state.tree) {
            state.canGoBack = navigation->canGoBack(*state.tree);
            state.canGoForward = navigation->canGoForward(*state.tree);
        }
    }
    if (const std::optional<WindowContext> window = context()) {
        if (const std::shared_ptr<PageDocument> document = window->selectedDocument()) {
            state.documentState = document->state().kind;
            // Compares the contents themselves, so a page whose edit has been taken back to the
            // same bytes no longer counts as edited.
            state.documentEdited = document->bytes() != document->baseBytes();
        }
    }
    // The page's edits or the window's page operations, as the window runs them.
    for (const bool redo : {false, true}) {
        // The pass with `redo` false fills canUndo and undoName, the other one canRedo and
        // redoName; the conditional expressions below pick the member to assign to.
        const DocumentationWindow::UndoStep step = m_documentation->undoStep(redo);
        (redo ? state.canRedo : state.canUndo) = step.target != DocumentationWindow::UndoStep::Target::none;
        (redo ? state.redoName : state.undoName) = step.name;
    }
    if (presentation) {
        state.hasPresentation = true;
        state.folderUnavailable = presentation->folderUnavailable();
        state.mode = presentation->mode();
        state.isSideBySide = presentation->isSideBySide();
        state.isSideBySideAvailable = presentation->isSideBySideAvailable();
        state.sideBySideHelp = presentation->sideBySideHelp();
        state.isSidebarShown = presentation->isSidebarShown();
        state.isFocusMode = presentation->isFocusMode();
        state.isPageInfoShown = presentation->isPageInfoShown();
        state.inspectorShowsInfo = presentation->inspectorTab() == WindowPresentation::InspectorTab::info;
        state.isToolbarShown = presentation->isToolbarShown();
        state.canCustomizeToolbar = toolbarCustomizer() != nullptr;
        state.currentTable = presentation->currentTable();
        state.expandedTable = presentation->expandedTable();
        // The zoom of an expanded table is its own value, separate from the page zoom read below,
        // and exists only while there is a table model.
        if (presentation->expandedTableModel())
            state.expandedTableZoom = presentation->expandedTableModel()->zoom();
        // Read-only is kept per page, so with nothing selected this is false.
        state.isReadOnly = state.selection && presentation->readOnlyPages().contains(*state.selection);
        state.zoom = presentation->zoom();
        state.visualEditing = presentation->visualEditing();
    }
    return state;
}

// A refresh already waiting covers this call as well, since refresh reads the state when it runs
// and not when it was asked for.
void WindowMenus::scheduleRefresh()
{
    if (!m_refreshTimer.isActive())
        m_refreshTimer.start();
}

// Connects the refresh to the objects the window shows at present. It runs at the start of each
// refresh, so a replaced object is picked up by the next one, and the m_followed pointers keep an
// object that stays from being connected twice.
void WindowMenus::follow()
{
    if (!m_documentation)
        return;
    WindowPresentation *presentation = m_documentation->presentation();
    if (presentation && presentation != m_followedPresentation) {
        m_followedPresentation = presentation;
        // Every observed property of the presentation may change an item, except the
        // ones that move with scrolling and resizing.
        static const QList<QByteArray> unrelated{"currentSourceOffsetChanged", "splitFractionChanged",
                                                 "inspectorIdealWidthChanged", "toolbarFormChanged"};
        // The signals are found through the meta-object, so a property added to the presentation
        // with a change signal that takes no arguments is followed without an edit here.
        const QMetaObject *meta = presentation->metaObject();
        // Starting at methodOffset leaves out inherited methods, such as the destroyed signal of
        // QObject.
        for (int index = meta->methodOffset(); index < meta->methodCount(); ++index) {
            const QMetaMethod method = meta->method(index);
            // The receiver below is the timer's start slot and not scheduleRefresh: connecting by
            // QMetaMethod needs a method known to the meta-object, and this class has no Q_OBJECT
            // macro to provide one. Starting a running timer merely restarts it, so one refresh
            // still results.
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0
                && !unrelated.contains(method.name()))
                connect(presentation, method, &m_refreshTimer,
                        m_refreshTimer.metaObject()->method(m_refreshTimer.metaObject()->indexOfMethod("start()")));
        }
    }
    WindowNavigation *navigation = m_documentation->navigation();
    if (navigation && navigation != m_followedNavigation) {
        m_followedNavigation = navigation;
        // Works as for the presentation, but with no signals excluded.
        const QMetaObject *meta = navigation->metaObject();
        for (int index = meta->methodOffset(); index < meta->methodCount(); ++index) {
            const QMetaMethod method = meta->method(index);
            if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
                connect(navigation, method, &m_refreshTimer,
                        m_refreshTimer.metaObject()->method(m_refreshTimer.metaObject()->indexOfMethod("start()")));
        }
    }
    OpenFolder *open = folder();
    if (open && open != m_followedFolder) {
        m_followedFolder = open;
        connect(open, &OpenFolder::treeChanged, this, &WindowMenus::scheduleRefresh);
        // When the set of documents changes, the refresh this leads to looks up the selected
        // page's document again, and follow can then connect one that was not there before.
        connect(&open->documents(), &PageDocumentStore::documentsChanged, this, &WindowMenus::scheduleRefresh);
    }
    std::shared_ptr<PageDocument> document = context() ? context()->selectedDocument() : nullptr;
    // A followed document that has been destroyed locks to null and so compares equal to having no
    // document.
    if (document != m_followedDocument.lock()) {
        // The former document may live on, in another window for instance, and its changes must no
        // longer refresh these menus.
        for (const QMetaObject::Connection &connection : std::as_const(m_documentConnections))
            disconnect(connection);
        m_documentConnections.clear();
        m_followedDocument = document;
        if (document) {
            // The three signals need to have the same signature, because the braced list has to
            // deduce a single member pointer type.
            for (auto signal : {&PageDocument::bytesChanged, &PageDocument::stateChanged, &PageDocument::revisionChanged})
                m_documentConnections.append(connect(document.get(), signal, this, &WindowMenus::scheduleRefresh));
        }
    }
}

// Brings all items up to date from a single snapshot, so they cannot contradict each other. The
// order counts: follow comes first so that replaced objects are connected, and mnemonics come last
// because setText overwrites the text that carries the mark.
void WindowMenus::refresh()
{
    follow();
    const MenuState current = state();
    for (const Item &item : std::as_const(m_items)) {
        if (!item.action)
            continue;
        const MenuItemState shown = MenuRules::item(item.id, current);
        item.action->setText(escapedAmpersands(shown.control.label));
        item.action->setEnabled(shown.control.enabled);
        item.action->setToolTip(shown.control.helpText.value_or(QString()));
        item.action->setStatusTip(shown.control.helpText.value_or(QString()));
        // A rule without a check value turns the item back into a plain one. setChecked emits
        // toggled and not triggered, so updating the mark here does not set off perform.
        item.action->setCheckable(shown.checked.has_value());
        if (shown.checked)
            item.action->setChecked(*shown.checked);
    }
    // This is a submenu and not a command's action, so it is not in m_items and the loop above
    // does not reach it.
    if (m_goToSection)
        m_goToSection->setEnabled(MenuRules::item(CommandID::goToSection, current).control.enabled);
    if (m_window)
        markMnemonics(m_window->menuBar()->actions());
}

// Gives the path used by showInFinder and copyFilePath. A node with a file gives that file; a
// section without one gives its folder, with the node's id taken relative to the root, so the id
// "guide" under /docs gives /docs/guide. Nothing is returned when there is no open folder, no
// selection, or no file or folder behind the node.
std::optional<QString> WindowMenus::selectedFilePath() const
{
    OpenFolder *open = folder();
    WindowNavigation *navigation = m_documentation ? m_documentation->navigation() : nullptr;
    if (!open || !navigation || !navigation->selection())
        return std::nullopt;
    const DocumentationTree &tree = open->tree();
    const QString &page = *navigation->selection();
    std::optional<TreeNode> node = tree.home() && tree.home()->id == page ? tree.home() : tree.node(page);
    if (!node)
        return std::nullopt;
    if (node->fileURL)
        return node->fileURL->toLocalFile();
    if (node->kind == TreeNode::Kind::section)
        return QDir(tree.rootURL().toLocalFile()).filePath(node->id);
    return std::nullopt;
}

// The window's toolbar answers customizeToolbar() when it can be customized.
QObject *WindowMenus::toolbarCustomizer() const
{
    if (!m_window)
        return nullptr;
    // The method is looked up by signature at run time, so no toolbar type is needed here. The
    // toolbar has to declare customizeToolbar() as a slot or with Q_INVOKABLE to be found, and the
    // first one found is used.
    for (QToolBar *toolbar : m_window->findChildren<QToolBar *>()) {
        if (toolbar->metaObject()->indexOfMethod("customizeToolbar()") >= 0)
            return toolbar;
    }
    return nullptr;
}

// Carries out a command. Page operations are mostly not done here but posted as a request on the
// presentation, while others call a flow, a service or the window directly. Cases that end with
// break reach the refresh at the bottom; those that return early have done nothing and skip it.
void WindowMenus::perform(CommandID id)
{
    // Availability may have changed since the last refresh; the rules decide once more.
    const MenuState current = state();
    if (!MenuRules::item(id, current).control.enabled)
        return;
    AppModel &model = m_menus.model();
    WindowPresentation *presentation = m_documentation ? m_documentation->presentation() : nullptr;
    WindowNavigation *navigation = m_documentation ? m_documentation->navigation() : nullptr;
    const std::optional<WindowContext> window = context();
    // Each request carries a new id, so the same command chosen twice for the same page gives two
    // requests that differ and can be told apart.
    auto request = [&](WindowPresentation::PageRequest::Kind kind, const QString &page) {
        if (presentation)
            presentation->setPageRequest(WindowPresentation::PageRequest{QUuid::createUuid(), kind, page});
    };
    const QString selection = current.selection.value_or(QString());

    switch (id.kind()) {
    case CommandID::newPage:
    case CommandID::newSection: {
        if (!window || !current.tree || !navigation)
            return;
        std::optional<QString> section = MenuRules::newPageSection(current.selection, *current.tree);
        // When the selection is an untitled new page, its parent replaces the section the rule
        // gave, so the next page or section is made beside it.
        if (const auto untitled = navigation->newPageWithID(current.selection))
            section = untitled->parent;
        if (id == CommandID::newPage) {
            if (m_menus.pageFlows())
                m_menus.pageFlows()->startNewPage(*window, section);
        } else if (presentation) {
            // Without a section, or when its node is not in the tree, the request carries the
            // display name of the documentation in place of a section title.
            const std::optional<TreeNode> node = section ? current.tree->node(*section) : std::nullopt;
            presentation->setNewSectionRequest(WindowPresentation::NewSectionRequest{
                QUuid::createUuid(), section, node ? node->title : current.tree->displayName()});
        }
        break;
    }
    case CommandID::newChildPage: {
        if (!window || !current.tree || !current.selection)
            return;
        // For a section, a child page is simply a new page inside it, so the flow for new pages is
        // started with the node's id. For a page, the window receives a newChild request instead.
        const std::optional<TreeNode> node = current.tree->node(selection);
        if (node && node->kind == TreeNode::Kind::section) {
            if (m_menus.pageFlows())
                m_menus.pageFlows()->startNewPage(*window, node->id);
        } else {
            request(WindowPresentation::PageRequest::Kind::newChild, selection);
        }
        break;
    }
    case CommandID::newDocumentation:
        if (m_menus.services().newDocumentation)
            m_menus.services().newDocumentation();
        break;
    case CommandID::newWindow:
    case CommandID::newTab: {
        if (!m_documentation)
            return;
        // The new window or tab shows the same folder, page and mode as this one and differs only
        // in its id. If there is no presentation to ask, the mode comes from the route the window
        // was opened with.
        WindowRoute route;
        route.id = QUuid::createUuid();
        route.folder = m_documentation->route().folder;
        route.page = current.selection;
        route.mode = presentation ? presentation->mode() : m_documentation->route().mode;
        if (id.kind() == CommandID::newTab)
            m_menus.windows().openTab(route, m_documentation->route().id);
        else
            m_menus.windows().openWindow(route);
        break;
    }
    case CommandID::minimize:
        if (m_window)
            WindowManager::frameWindow(m_window)->showMinimized();
        break;
    case CommandID::nextTab:
        if (m_window)
            m_menus.windows().showNextTab(m_window);
        break;
    case CommandID::previousTab:
        if (m_window)
            m_menus.windows().showPreviousTab(m_window);
        break;
    case CommandID::openFolder:
        if (m_menus.services().openFolder)
            m_menus.services().openFolder();
        break;
    case CommandID::close:
        // close sends the window a close event, which it may refuse, so the window can still be
        // there afterwards.
        if (m_window)
            m_window->close();
        break;
    case CommandID::quit:
        if (m_menus.services().quit)
            m_menus.services().quit();
        break;
    case CommandID::settings:
        if (m_menus.services().showSettings)
            m_menus.services().showSettings();
        else
            PageSound::beep();
        break;
    case CommandID::whatsNew:
        if (m_menus.services().showWhatsNew)
            m_menus.services().showWhatsNew();
        else
            PageSound::beep();
        break;
    case CommandID::rename:
        request(WindowPresentation::PageRequest::Kind::rename, selection);
        break;
    case CommandID::moveTo:
        request(WindowPresentation::PageRequest::Kind::move, selection);
        break;
    case CommandID::duplicate:
        request(WindowPresentation::PageRequest::Kind::duplicate, selection);
        break;
    case CommandID::turnIntoPage:
        request(WindowPresentation::PageRequest::Kind::sectionPage, selection);
        break;
    case CommandID::moveToTrash:
        request(WindowPresentation::PageRequest::Kind::trash, selection);
        break;
    // This request and the next one go out with an empty page, as they do not act on the
    // selection.
    case CommandID::homePage:
        request(WindowPresentation::PageRequest::Kind::homePage, QString());
        break;
    case CommandID::unusedAttachments:
        request(WindowPresentation::PageRequest::Kind::unusedAttachments, QString());
        break;
    case CommandID::showInFinder:
        if (const std::optional<QString> path = selectedFilePath())
            showInFileManager(*path, this);
        break;
    case CommandID::copyFilePath:
        if (const std::optional<QString> path = selectedFilePath())
            QGuiApplication::clipboard()->setText(*path);
        break;
    case CommandID::copyLink: {
        // The clipboard takes ownership of the data passed to setMimeData, which is why the
        // pointer below is released and not kept.
        if (!folder() || !current.tree || !current.selection)
            return;
        // Untitled pages and sections without a page of their own have no subject.
        if (const std::optional<PageOperationSubject> subject = PageOperationFlow::subject(selection, *current.tree))
            QGuiApplication::clipboard()->setMimeData(MenuRules::pageLinkData(subject->title, subject->page.file).release());
        break;
    }
    case CommandID::exportPDF:
    case CommandID::print:
        // Both commands share one path; the third argument is true for exportPDF and false for
        // print.
        if (m_menus.printing() && window && current.tree)
            m_menus.printing()->printPage(*window, *current.tree, id == CommandID::exportPDF,
                                          model.settings().drawDiagrams());
        break;
    case CommandID::pageSetup:
        if (m_menus.printing())
            m_menus.printing()->pageSetup();
        break;
    case CommandID::showOutline:
        if (presentation)
            presentation->toggleOutline();
        break;
    case CommandID::formattingControls:
        // This is a setting of the application and not of this window's presentation, so it
        // applies to the other windows as well.
        model.settings().setShowFormattingControls(!model.settings().showFormattingControls());
        break;
    case CommandID::toolbar:
        if (presentation)
            presentation->setIsToolbarShown(!presentation->isToolbarShown());
        break;
    case CommandID::customizeToolbar:
        if (QObject *toolbar = toolbarCustomizer())
            QMetaObject::invokeMethod(toolbar, "customizeToolbar");
        break;
    case CommandID::expandTable:
        if (presentation)
            presentation->toggleExpandedTable();
        break;
    case CommandID::openTableInNewWindow:
        if (presentation)
            presentation->openTableInNewWindow();
        break;
    case CommandID::readOnly:
        // The new value is the opposite of the one in the snapshot and applies to the selected
        // page alone.
        if (presentation && current.selection)
            presentation->setReadOnly(!current.isReadOnly, selection);
        break;
    case CommandID::focusMode:
        if (presentation)
            presentation->toggleFocusMode();
        break;
    case CommandID::actualSize:
    case CommandID::zoomIn:
    case CommandID::zoomOut: {
        if (!presentation)
            return;
        // While a table is expanded, the zoom commands act on the table and leave the page's zoom
        // as it is.
        if (presentation->expandedTable() && presentation->expandedTableModel()) {
            // Within this block `model` hides the AppModel of the same name declared above.
            ExpandedTableModel &model = *presentation->expandedTableModel();
            if (id == CommandID::actualSize)
                model.resetZoom();
            else if (id == CommandID::zoomIn)
                model.zoomIn();
            else
                model.zoomOut();
            // follow listens to the presentation and not to the table's model, so the change is
            // announced on the presentation for the menus to notice it.
            Q_EMIT presentation->expandedTableModelChanged();
        } else if (id == CommandID::actualSize) {
            presentation->actualSize();
        } else if (id == CommandID::zoomIn) {
            presentation->zoomIn();
        } else {
            presentation->zoomOut();
        }
        break;
    }
    case CommandID::searchDocumentation:
        if (presentation)
            presentation->togglePalette(WindowPresentation::Palette::search);
        break;
    case CommandID::filterPages:
        if (presentation)
            presentation->filterPages();
        break;
    case CommandID::revealInSidebar:
        if (presentation && navigation) {
            // The columns are made visible before the selection is revealed, because a hidden
            // sidebar could not show it.
            presentation->setColumnVisibility(WindowPresentation::ColumnVisibility::all);
            navigation->revealSelection();
        }
        break;
    case CommandID::filterOutline:
        if (presentation)
            presentation->filterOutline();
        break;
    case CommandID::fullScreen:
        if (m_window) {
            QWidget *frame = WindowManager::frameWindow(m_window);
            if (frame->isFullScreen())
                frame->showNormal();
            else
                frame->showFullScreen();
        }
        break;
    case CommandID::tarvelHelp:
        m_menus.openUserGuide();
        break;
    case CommandID::keyboardShortcuts:
        KeyboardShortcutsWindow::showShared();
        break;
    // Commands without a case above, bold among them, are sent as an editing message named by the
    // command's selector.
    default:
        // A message no editor takes beeps, as a refused edit does.
        if (!EditingActions::send(m_window, EditingActions::selector(id)))
            PageSound::beep();
        break;
    }
    // Some commands change things that no followed signal reports. The timer runs this refresh
    // after the handler has returned.
    scheduleRefresh();
}

// Rebuilds the submenu from the model. QMenu::clear deletes the actions the menu owns, and the
// connections made for them go with them.
void WindowMenus::fillRecent(QMenu *menu)
{
    menu->clear();
    AppModel &model = m_menus.model();
    const QList<RecentFolder> entries = model.recent().entries;
    for (const RecentFolder &entry : entries) {
        QAction *open = menu->addAction(escapedAmpersands(entry.name));
        open->setToolTip(entry.displayPath());
        // The handler keeps the id and not the entry or its position, since the list may change
        // before the item is chosen and the id still names the same folder.
        const QUuid id = entry.id;
        connect(open, &QAction::triggered, this, [this, id] {
            FolderOpening::openRecentFolder(m_menus.model(), m_menus.windows(), DocumentationID{id});
        });
    }
    if (!entries.isEmpty())
        menu->addSeparator();
    QAction *clear = menu->addAction(QCoreApplication::translate("Tarvel::AppMenus", "Clear Menu"));
    clear->setObjectName(QStringLiteral("clearRecent"));
    // The item stays in place, disabled, when there are no recent folders, so the submenu is never
    // empty.
    clear->setEnabled(!entries.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { m_menus.model().clearRecents(); });
    // The submenu can be refilled without a refresh after it, so the new items are given their
    // letters here; the other fill methods do the same.
    markMnemonics(menu->actions());
}

// Lists the headings of the selected page, indented by level. A single disabled item takes their
// place when the page has none or the window has no presentation or navigation.
void WindowMenus::fillSections(QMenu *menu)
{
    menu->clear();
    WindowPresentation *presentation = m_documentation ? m_documentation->presentation() : nullptr;
    WindowNavigation *navigation = m_documentation ? m_documentation->navigation() : nullptr;
    const QList<PageOutline::Entry> outline =
        presentation && navigation ? presentation->outlineForPage(navigation->selection()) : QList<PageOutline::Entry>();
    if (outline.isEmpty()) {
        menu->addAction(QCoreApplication::translate("Tarvel::AppMenus", "No Headings"))->setEnabled(false);
        markMnemonics(menu->actions());
        return;
    }
    // The smallest level on the page sets the left edge, so a page that starts at level 2 is not
    // indented as a whole: levels 2, 3, 2 give 0, 4 and 0 spaces.
    qint64 smallest = outline.first().level;
    for (const PageOutline::Entry &entry : outline)
        smallest = std::min(smallest, entry.level);
    // At most 40 headings are listed, so a page with 55 shows its first 40. The smallest level
    // above is still taken from all 55.
    for (qsizetype index = 0; index < std::min<qsizetype>(outline.size(), 40); ++index) {
        const PageOutline::Entry &entry = outline[index];
        const QString text =
            entry.text.isEmpty() ? QCoreApplication::translate("Tarvel::AppMenus", "Untitled") : entry.text;
        QAction *heading =
            menu->addAction(QString(int(4 * (entry.level - smallest)), u' ') + escapedAmpersands(text));
        // Copied for the handler, because `entry` refers into the local outline, which is gone by
        // the time an item is chosen.
        const QString slug = entry.slug;
        const qint64 offset = entry.byteOffset;
        connect(heading, &QAction::triggered, this, [this, slug, offset] {
            // The presentation and the navigation are fetched when the item is chosen, so jump
            // receives the scroll position of that moment and not the one at which the menu was
            // filled.
            WindowPresentation *presentation = m_documentation ? m_documentation->presentation() : nullptr;
            if (WindowNavigation *navigation = m_documentation ? m_documentation->navigation() : nullptr)
                navigation->jump(slug, offset, presentation ? presentation->topSourceOffset : std::nullopt, true);
        });
    }
    markMnemonics(menu->actions());
}

void WindowMenus::fillStarred(QMenu *menu)
{
    menu->clear();
    OpenFolder *open = folder();
    const QList<TreeNode> nodes = open ? m_menus.starredPages().nodes(open->tree()) : QList<TreeNode>();
    // Also covers a window without an open folder, whose list is empty. Past this block `open` is
    // therefore not null and can be used without a check.
    if (nodes.isEmpty()) {
        menu->addAction(QCoreApplication::translate("Tarvel::AppMenus", "No Starred Pages"))->setEnabled(false);
        markMnemonics(menu->actions());
        return;
    }
    const std::optional<TreeNode> &home = open->tree().home();
    for (const TreeNode &node : nodes) {
        // The home page is listed as Home instead of under its own title.
        const bool isHome = home && home->id == node.id;
        QAction *page = menu->addAction(
            isHome ? QCoreApplication::translate("Tarvel::AppMenus", "Home") : escapedAmpersands(node.title));
        const QString id = node.id;
        connect(page, &QAction::triggered, this, [this, id] {
            if (WindowNavigation *navigation = m_documentation ? m_documentation->navigation() : nullptr)
                navigation->navigate(id);
        });
    }
    markMnemonics(menu->actions());
}

// Renews the window items at the end of the Window menu. They share the menu with fixed commands,
// so clear cannot be used; a property on each item marks the ones to take out.
void WindowMenus::fillWindows(QMenu *menu)
{
    static const char *const windowItem = "tarvelWindowItem";
    for (QAction *action : menu->actions()) {
        if (action->property(windowItem).toBool()) {
            // The old item leaves the menu at once so that it does not appear beside its
            // replacement. Its deletion waits for the event loop, in case it is still delivering
            // its own signal.
            menu->removeAction(action);
            action->deleteLater();
        }
    }
    auto *group = menu->findChild<QActionGroup *>(QStringLiteral("windowList"));
    for (QWidget *shown : m_menus.windows().documentationWindows()) {
        auto *window = qobject_cast<DocumentationWindow *>(shown);
        if (!window)
            continue;
        // Both parts go into a single arg call below, so a title that itself contains %2 is not
        // filled in a second time. The title "Guide" with the subtitle "Setup" gives "Guide —
        // Setup", and an empty subtitle leaves the title alone.
        const WindowTitles titles = window->titles();
        const QString text = titles.subtitle.isEmpty() ? titles.title
                                                       : QStringLiteral("%1 — %2").arg(titles.title, titles.subtitle);
        QAction *item = menu->addAction(escapedAmpersands(text));
        item->setProperty(windowItem, true);
        item->setCheckable(true);
        item->setChecked(window == m_documentation);
        if (group)
            group->addAction(item);
        // The item stays in the menu until the next opening, and its window may be closed in the
        // meantime; the guarded pointer is then null and the handler does nothing.
        const QPointer<DocumentationWindow> target(window);
        connect(item, &QAction::triggered, this, [this, target] {
            if (target)
                m_menus.windows().bringForward(target->route());
        });
    }
    markMnemonics(menu->actions());
}

} // namespace

// The model and the window manager are kept as references and have to outlive this object; the
// services are moved in and owned.
AppMenus::AppMenus(AppModel &model, WindowManager &windows, Services services, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_windows(windows)
    , m_services(std::move(services))
{
    // A filter on the application object sees events before their receivers do, whichever widget
    // has the focus. Without an application object there is nothing to filter.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

StarredPages &AppMenus::starredPages() const
{
    return m_model.starredPages();
}

namespace {

// The menu bar of the documentation window a widget is in, when it has our menus.
QMenuBar *menuBarOf(QObject *watched)
{
    // Walks up from the widget through its parents. A main window without these menus does not end
    // the search, and null is returned when no parent has them.
    for (QObject *object = watched; object; object = object->parent()) {
        if (auto *window = qobject_cast<QMainWindow *>(object))
            if (window->findChild<QObject *>(QStringLiteral("windowMenus"), Qt::FindDirectChildrenOnly))
                return window->menuBar();
    }
    return nullptr;
}

// Activates the first menu that is visible and enabled, passing over plain actions on the bar.
// Nothing happens when there is none.
void openMenuBar(QMenuBar *bar)
{
    for (QAction *action : bar->actions()) {
        if (action->isVisible() && action->isEnabled() && action->menu()) {
            bar->setActiveAction(action);
            return;
        }
    }
}

// Counts multi-line editors only. A QLineEdit is not among them, so Alt with a letter goes on to
// it unchanged.
bool isTextEditor(QObject *watched)
{
    return qobject_cast<QTextEdit *>(watched) || qobject_cast<QPlainTextEdit *>(watched);
}

} // namespace

// Watches three things: Alt pressed and released alone, F10 and Alt with a letter, and the Move to
// Trash keys in text fields. Returning true stops the event before its receiver gets it, so
// whatever is not handled here has to return false.
bool AppMenus::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A click or a loss of focus while Alt is down, as when switching to another window, means
    // that its release must not open the menu bar.
    if (type == QEvent::MouseButtonPress || type == QEvent::FocusOut)
        m_altAlone = false;
    // Qt passes a key event through the native window object before the widget. Looking at widgets
    // only keeps one key press from being handled in both places.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag tells where a key sits and not that a modifier is held. Left in, it
        // would make the exact comparisons below fail.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (type == QEvent::KeyPress) {
            // Set anew by each key press, so any other key pressed while Alt is down clears it.
            // Alt followed by F leaves it false, and releasing Alt then does nothing more.
            m_altAlone = key->key() == Qt::Key_Alt && !key->isAutoRepeat() && modifiers == Qt::AltModifier;
            // Only a plain F10 counts. Where no menu bar is found, the key goes on to its
            // receiver.
            if (key->key() == Qt::Key_F10 && modifiers == Qt::NoModifier) {
                if (QMenuBar *bar = menuBarOf(watched)) {
                    openMenuBar(bar);
                    return true;
                }
            }
            // Alt with a letter chooses a menu; one that no menu has must not reach
            // a page as typed text.
            if ((modifiers & Qt::AltModifier) && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier))
                && !key->text().isEmpty() && key->text().at(0).isPrint() && isTextEditor(watched)
                && menuBarOf(watched)) {
                // Alt together with Ctrl or Meta does not get this far, so characters typed with
                // AltGr still reach the editor on systems that report that key as Ctrl and Alt.
                PageSound::beep();
                return true;
            }
        } else if (key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()) {
            // Alt pressed and released alone: the menu bar takes the keyboard, where the
            // style does not do so itself.
            m_altAlone = false;
            QMenuBar *bar = menuBarOf(watched);
            if (bar && !bar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar)) {
                openMenuBar(bar);
                return true;
            }
        }
        return false;
    }
    // Move to Trash's keys keep their editing meaning while the user types: an editable
    // text field takes them before the menu item does.
    if (type != QEvent::ShortcutOverride || !watched->isWidgetType())
        return false;
    static const QKeySequence trashKeys = keysOf(commandInfo(CommandID::moveToTrash));
    auto *key = static_cast<QKeyEvent *>(event);
    // Without keys for Move to Trash there is nothing to protect, and any other combination is
    // left to Qt's usual shortcut handling.
    if (trashKeys.isEmpty() || QKeySequence(key->keyCombination()) != trashKeys)
        return false;
    // Stays false for a read-only field and for other widgets, where the keys go to the menu item
    // as usual.
    bool editable = false;
    if (auto *text = qobject_cast<QTextEdit *>(watched))
        editable = !text->isReadOnly();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(watched))
        editable = !plain->isReadOnly();
    else if (auto *line = qobject_cast<QLineEdit *>(watched))
        editable = !line->isReadOnly();
    // Accepting a ShortcutOverride tells Qt to deliver the keys as an ordinary key press instead
    // of triggering the matching shortcut. The event itself is still passed on, hence the false
    // below.
    if (editable)
        event->accept();
    return false;
}

// The event filter needs no removal here, since Qt drops a filter object when it is destroyed.
AppMenus::~AppMenus() = default;

void AppMenus::addMenus(QMainWindow &window)
{
    // Not kept in a variable because the constructor makes the window its parent, and the window
    // deletes it.
    new WindowMenus(*this, window);
}

// state asks this at each refresh, so the search for the folder runs often and should stay cheap.
bool AppMenus::hasUserGuide() const
{
    return UserGuide::shippedFolder(QCoreApplication::applicationDirPath()).has_value();
}

void AppMenus::openUserGuide()
{
    const std::optional<QString> shipped = UserGuide::shippedFolder(QCoreApplication::applicationDirPath());
    if (!shipped)
        return;
    const QString copy = QDir(m_model.location().directory).filePath(UserGuide::copyFolderName);
    // The state folder may not exist yet, and makeCopy writes the guide inside it.
    QDir().mkpath(m_model.location().directory);
    // A copy that cannot be made leaves nothing to open; the shipped folder stays untouched.
    if (UserGuide::makeCopy(*shipped, copy) == UserGuide::CopyResult::failed)
        return;
    // Reached for a new copy and for one that was already there, so an earlier copy opens with the
    // user's changes in it.
    FolderOpening::openFolderInWindow(m_model, m_windows, QUrl::fromLocalFile(copy));
}

} // namespace Tarvel
