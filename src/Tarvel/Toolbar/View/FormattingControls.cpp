/*
 * Turns the toolbar's buttons and menu rows into formatting commands for whichever editor has the
 * focus, and draws the state that comes back. A click or a chosen row goes through trigger to
 * FormattingActionEvent::send, which offers the command up the widget tree and then falls back on
 * the menus' editing message. In the other direction setState stores a FormattingState, and
 * rebuild derives the faces, tooltips and menus from it. The two directions meet in m_state: a
 * click does not edit it, so the controls change when a caller passes in a new state.
 */
#include "Tarvel/Toolbar/View/FormattingControls.h"

#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Commands/PendingCommands.h"
#include "Tarvel/Menus/View/EditingActions.h"
#include "Tarvel/Toolbar/View/SymbolIcons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace Tarvel {

// The number is registered on the first call and kept, so the events made here and a receiver
// comparing event->type() see the same value.
QEvent::Type FormattingActionEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

FormattingActionEvent::FormattingActionEvent(FormattingAction action)
    : QEvent(eventType())
    , m_action(action)
{
    // A QEvent starts out accepted. This clears it, so that a widget which does not know the event
    // leaves it unaccepted and send goes on to the parent; otherwise the first widget would seem
    // to have taken the command.
    setAccepted(false);
}

namespace {

// The editing message of an action: the name the menus send for the same command.
QByteArray messageOf(FormattingAction action)
{
    using A = FormattingAction;
    static const std::pair<A, const char *> names[] = {
        {A::formatParagraph, "formatParagraph"}, {A::formatHeading1, "formatHeading1"},
        {A::formatHeading2, "formatHeading2"}, {A::formatHeading3, "formatHeading3"},
        {A::formatHeading4, "formatHeading4"}, {A::formatQuote, "formatQuote"},
        {A::formatCodeBlock, "formatCodeBlock"}, {A::toggleBold, "toggleBold"},
        {A::toggleItalic, "toggleItalic"}, {A::toggleStrikethrough, "toggleStrikethrough"},
        {A::toggleCode, "toggleCode"}, {A::insertLink, "insertLink"},
        {A::formatBulletedList, "formatBulletedList"}, {A::formatNumberedList, "formatNumberedList"},
        {A::formatTaskList, "formatTaskList"}, {A::toggleTask, "toggleTask"},
        {A::insertTable, "insertTable"}, {A::insertNoteCallout, "insertNoteCallout"},
        {A::insertTipCallout, "insertTipCallout"}, {A::insertImportantCallout, "insertImportantCallout"},
        {A::insertWarningCallout, "insertWarningCallout"}, {A::insertCautionCallout, "insertCautionCallout"},
        {A::insertCodeBlock, "insertCodeBlock"}, {A::insertQuote, "insertQuote"},
        {A::insertDivider, "insertDivider"}, {A::insertImage, "insertImage"},
        {A::insertFile, "insertFile"},
    };
    // An action missing from the table gives an empty message, so a new action needs an entry here
    // as well as a title in itemTitle.
    for (const auto &[known, name] : names) {
        if (known == action)
            return QByteArray(name);
    }
    return {};
}

} // namespace

// Tries the focus widget, then its parents, and stops at the first that accepts. With no focus
// widget both this walk and the fallback are skipped and the result is false, which makes trigger
// beep.
bool FormattingActionEvent::send(FormattingAction action)
{
    QWidget *focus = QApplication::focusWidget();
    for (QWidget *widget = focus; widget; widget = widget->parentWidget()) {
        // Each widget gets a fresh event that starts unaccepted, so the test below speaks of this
        // widget alone.
        FormattingActionEvent event(action);
        QCoreApplication::sendEvent(widget, &event);
        if (event.isAccepted())
            return true;
    }
    // Editors that take the menus' messages take the controls' as well.
    return focus && EditingActions::send(focus->window(), messageOf(action));
}

namespace {

// The titles go through FormattingControls::tr because a free function has no translation context
// of its own. Some actions share a title, such as formatQuote and insertQuote, so a title does not
// identify an action.
QString itemTitle(FormattingAction action)
{
    using A = FormattingAction;
    // There is no default label, so a compiler that checks switches over enums can point out an
    // action without a title.
    switch (action) {
    case A::formatParagraph: return FormattingControls::tr("Paragraph");
    case A::formatHeading1: return FormattingControls::tr("Heading 1");
    case A::formatHeading2: return FormattingControls::tr("Heading 2");
    case A::formatHeading3: return FormattingControls::tr("Heading 3");
    case A::formatHeading4: return FormattingControls::tr("Heading 4");
    case A::formatQuote: return FormattingControls::tr("Quote");
    case A::formatCodeBlock: return FormattingControls::tr("Code Block");
    case A::toggleBold: return FormattingControls::tr("Bold");
    case A::toggleItalic: return FormattingControls::tr("Italic");
    case A::toggleStrikethrough: return FormattingControls::tr("Strikethrough");
    case A::toggleCode: return FormattingControls::tr("Code");
    case A::insertLink: return FormattingControls::tr("Link");
    case A::formatBulletedList: return FormattingControls::tr("Bulleted List");
    case A::formatNumberedList: return FormattingControls::tr("Numbered List");
    case A::formatTaskList: return FormattingControls::tr("Task List");
    case A::toggleTask: return FormattingControls::tr("Toggle Task");
    case A::insertTable: return FormattingControls::tr("Table");
    case A::insertNoteCallout: return FormattingControls::tr("Note");
    case A::insertTipCallout: return FormattingControls::tr("Tip");
    case A::insertImportantCallout: return FormattingControls::tr("Important");
    case A::insertWarningCallout: return FormattingControls::tr("Warning");
    case A::insertCautionCallout: return FormattingControls::tr("Caution");
    case A::insertCodeBlock: return FormattingControls::tr("Code Block");
    case A::insertQuote: return FormattingControls::tr("Quote");
    case A::insertDivider: return FormattingControls::tr("Divider");
    case A::insertImage: return FormattingControls::tr("Image…");
    case A::insertFile: return FormattingControls::tr("File…");
    }
    return {};
}

// The object name is also the key by which button() finds the control, and that search looks at
// direct children, so the parent has to be the FormattingControls itself.
QToolButton *makeButton(QWidget *parent, const QString &name, const QString &help)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(help);
    // Tab reaches the controls; a click leaves the focus in the editor.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

FormattingControls::FormattingControls(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("formattingControls"));
    setAccessibleName(tr("Formatting"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    m_style = makeButton(this, QStringLiteral("style"), tr("Paragraph and heading styles, bold, italic, strikethrough, code"));
    m_style->setText(QStringLiteral("Aa"));
    m_style->setAccessibleName(tr("Text style"));
    // QToolButton::setMenu does not take ownership, so the menu gets the button as its parent and
    // is deleted with it.
    m_styleMenu = new QMenu(m_style);
    // A QMenu does not show its actions' tooltips by default, and fill puts an item's pending
    // reason there.
    m_styleMenu->setToolTipsVisible(true);
    m_style->setMenu(m_styleMenu);
    // A press opens the menu at once, so the buttons with menus need no clicked connection below.
    m_style->setPopupMode(QToolButton::InstantPopup);

    m_bold = makeButton(this, QStringLiteral("bold"),
                        tr("Bold (%1)").arg(commandInfo(CommandID::bold).shortcutText().value_or(QString())));
    m_bold->setText(QStringLiteral("B"));
    m_bold->setCheckable(true);
    QFont boldFont = m_bold->font();
    boldFont.setBold(true);
    m_bold->setFont(boldFont);
    m_bold->setAccessibleName(tr("Bold"));
    m_bold->setFixedSize(26, 22);

    m_italic = makeButton(this, QStringLiteral("italic"),
                          tr("Italic (%1)").arg(commandInfo(CommandID::italic).shortcutText().value_or(QString())));
    m_italic->setText(QStringLiteral("I"));
    m_italic->setCheckable(true);
    QFont italicFont(QStringLiteral("serif"));
    italicFont.setItalic(true);
    m_italic->setFont(italicFont);
    m_italic->setAccessibleName(tr("Italic"));
    m_italic->setFixedSize(26, 22);

    // The tooltip is left empty here because rebuild chooses between the shortcut help and a
    // pending reason.
    m_link = makeButton(this, QStringLiteral("link"), QString());
    m_link->setIcon(symbolIcon(QStringLiteral("link")));
    if (m_link->icon().isNull())
        m_link->setText(tr("Link")); // without a theme icon
    m_link->setAccessibleName(tr("Link"));
    m_link->setFixedSize(30, 28);

    // The icon is left to rebuild, since it comes from the state's listsSymbol.
    m_lists = makeButton(this, QStringLiteral("lists"), tr("Bulleted, numbered or task list"));
    m_lists->setAccessibleName(tr("Lists"));
    m_listsMenu = new QMenu(m_lists);
    m_lists->setMenu(m_listsMenu);
    m_lists->setPopupMode(QToolButton::InstantPopup);

    m_table = makeButton(this, QStringLiteral("table"), tr("Insert Table"));
    m_table->setIcon(symbolIcon(QStringLiteral("tablecells")));
    if (m_table->icon().isNull())
        m_table->setText(tr("Insert Table")); // without a theme icon
    m_table->setAccessibleName(tr("Insert Table"));
    m_table->setFixedSize(30, 28);

    m_insert = makeButton(this, QStringLiteral("insert"),
                          PendingCommands::hasInsertMenuInPage()
                              ? tr("Insert table, callout, code block, quote, divider, image or file — or type / in the page")
                              : tr("Insert table, callout, code block, quote, divider, image or file"));
    m_insert->setIcon(symbolIcon(QStringLiteral("plus")));
    if (m_insert->icon().isNull())
        m_insert->setText(tr("Insert")); // without a theme icon
    m_insert->setAccessibleName(tr("Insert"));
    m_insertMenu = new QMenu(m_insert);
    m_insertMenu->setToolTipsVisible(true);
    m_insert->setMenu(m_insertMenu);
    m_insert->setPopupMode(QToolButton::InstantPopup);

    for (QToolButton *button : {m_style, m_bold, m_italic, m_link, m_lists, m_table, m_insert})
        layout->addWidget(button);
    // Connected to clicked rather than toggled: setChecked in rebuild and trigger can emit
    // toggled, which would send the command again without a click.
    connect(m_bold, &QToolButton::clicked, this, [this] { trigger(FormattingAction::toggleBold); });
    connect(m_italic, &QToolButton::clicked, this, [this] { trigger(FormattingAction::toggleItalic); });
    connect(m_link, &QToolButton::clicked, this, [this] { trigger(FormattingAction::insertLink); });
    connect(m_table, &QToolButton::clicked, this, [this] { trigger(FormattingAction::insertTable); });
    // This comes last because rebuild touches the buttons and menus made above.
    setState(FormattingState::make({}, false, false));
}

// Gives null for a name that none of the controls has.
QToolButton *FormattingControls::button(const QString &name) const
{
    return findChild<QToolButton *>(name, Qt::FindDirectChildrenOnly);
}

QString FormattingControls::styleName() const
{
    // A negative index means a code block, which is named here and not through a row of the style
    // menu.
    if (m_state.styleNameIndex < 0)
        return tr("Code Block");
    // Where the index lies past the end of the menu, value() gives a default item instead of
    // reading outside the list.
    return itemTitle(m_state.styleMenu.value(m_state.styleNameIndex).action);
}

// Stores first, as rebuild reads m_state. Each call empties and refills the menus even when the
// state is unchanged, so a QAction taken from a menu must not be kept across calls.
void FormattingControls::setState(const FormattingState &state)
{
    m_state = state;
    rebuild();
}

// A click on a checkable button has already flipped its face when this runs, so the last lines put
// it back. With bold off, a click shows the button checked and setChecked(false) undoes that until
// setState brings bold.on. If the editor answers during send, m_state already holds the new state
// and the face agrees with it.
void FormattingControls::trigger(FormattingAction action)
{
    // Toggles send their command either way; the editor decides what it does. A
    // command no editor takes beeps.
    if (!FormattingActionEvent::send(action))
        QApplication::beep();
    Q_EMIT sent(action);
    // The face follows the context the editor reports back, not the click.
    m_bold->setChecked(m_state.bold.on);
    m_italic->setChecked(m_state.italic.on);
}

namespace {

// Empties a menu without deleting at once: the change may come from one of its items.
void release(QMenu *menu)
{
    // Rows and separators made by the menu are its children and are deleted later. A submenu's own
    // action belongs to the submenu, so it is just taken out here and goes with the submenu below.
    for (QAction *action : menu->actions()) {
        menu->removeAction(action);
        if (action->parent() == menu)
            action->deleteLater();
    }
    for (QMenu *submenu : menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
        // The old submenu stays a child until the event loop deletes it. Without its name it
        // cannot be found as "calloutMenu" in place of the one rebuild adds.
        submenu->setObjectName(QString());
        submenu->deleteLater();
    }
}

} // namespace

// Appends one row per item, so the menu has to be emptied first. The separators are given as item
// indexes, not menu positions: {5, 7} draws a line after the fifth and after the seventh item, and
// an index past the last item draws none.
void FormattingControls::fill(QMenu *menu, const QList<FormattingItem> &items, const QList<int> &separatorsBefore)
{
    for (int i = 0; i < items.size(); ++i) {
        if (separatorsBefore.contains(i))
            menu->addSeparator();
        const FormattingItem &item = items[i];
        QAction *action = menu->addAction(itemTitle(item.action));
        // A row is checkable just while its item is on, so rows that are off carry no empty check
        // mark.
        action->setCheckable(item.on);
        action->setChecked(item.on);
        action->setEnabled(item.enabled);
        if (item.pendingReason)
            action->setToolTip(*item.pendingReason);
        // Copied, because `item` refers into a list of m_state, which the next setState replaces
        // while the lambda may still exist.
        const FormattingAction sent = item.action;
        connect(action, &QAction::triggered, this, [this, sent] { trigger(sent); });
    }
}

void FormattingControls::rebuild()
{
    const bool live = !m_state.readOnly;
    m_bold->setChecked(m_state.bold.on);
    m_bold->setEnabled(m_state.bold.enabled);
    m_italic->setChecked(m_state.italic.on);
    m_italic->setEnabled(m_state.italic.enabled);
    m_link->setEnabled(m_state.link.enabled);
    // A pending reason takes the place of the usual help, so the tooltip tells why the command is
    // waiting instead of its shortcut.
    m_link->setToolTip(m_state.link.pendingReason.value_or(tr("Insert or Edit Link (%1)")
                                                               .arg(commandInfo(CommandID::link).shortcutText().value_or(QString()))));
    m_lists->setEnabled(m_state.listsEnabled);
    m_lists->setIcon(symbolIcon(m_state.listsSymbol));
    if (m_lists->icon().isNull())
        m_lists->setText(tr("Lists"));
    m_table->setEnabled(m_state.table.enabled);
    m_table->setToolTip(m_state.table.pendingReason.value_or(tr("Insert Table")));
    // These two follow readOnly alone; single rows inside their menus can still be disabled by
    // their items.
    m_style->setEnabled(live);
    m_insert->setEnabled(live);
    m_style->setAccessibleDescription(styleName());
    for (QToolButton *wideOnly : {m_bold, m_italic, m_link, m_lists, m_table})
        wideOnly->setVisible(!m_state.compact);

    // The old rows leave the menus at once, though they are deleted later, so the new ones are not
    // appended behind them.
    release(m_styleMenu);
    release(m_listsMenu);
    release(m_insertMenu);
    fill(m_styleMenu, m_state.styleMenu, {5, 7});
    fill(m_listsMenu, m_state.listsMenu, {3});
    const QList<FormattingItem> &insert = m_state.insertMenu;
    // The insert menu is cut by position: index 0 stands alone, 1 to 5 go into the Callout submenu
    // and 6 to 10 follow it, which makes 11. With another length the menu stays empty, so a change
    // to the order or length of insertMenu has to be matched in these numbers.
    if (insert.size() == 11) {
        fill(m_insertMenu, insert.mid(0, 1), {});
        QMenu *callouts = m_insertMenu->addMenu(tr("Callout"));
        callouts->setObjectName(QStringLiteral("calloutMenu"));
        // The five callout rows are switched together here, through the submenu.
        callouts->setEnabled(m_state.calloutsEnabled);
        for (const FormattingItem &item : insert.mid(1, 5)) {
            QAction *action = callouts->addAction(itemTitle(item.action));
            const FormattingAction sent = item.action;
            connect(action, &QAction::triggered, this, [this, sent] { trigger(sent); });
        }
        for (int i = 6; i < insert.size(); ++i) {
            // Parts items 6 to 8 from items 9 and 10.
            if (i == 9)
                m_insertMenu->addSeparator();
            QAction *action = m_insertMenu->addAction(itemTitle(insert[i].action));
            action->setEnabled(insert[i].enabled);
            if (insert[i].pendingReason)
                action->setToolTip(*insert[i].pendingReason);
            const FormattingAction sent = insert[i].action;
            connect(action, &QAction::triggered, this, [this, sent] { trigger(sent); });
        }
    }
}

} // namespace Tarvel
