/*
 * Shows a top-level window with a search field above a two-column list of commands and their
 * shortcuts. The field's textChanged signal leads to rebuild, which throws the rows away and fills
 * the list again from shortcutSections with the field's text as the filter; the constructor calls
 * it once for the first fill. A label laid over the list appears when no section is left. The
 * instance handed out by showShared deletes itself on closing, and a later call makes a new one.
 */
#include "Tarvel/Documentation/View/KeyboardShortcutsWindow.h"

#include "Tarvel/Documentation/ShortcutSections.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Tarvel {

// Qt::Window makes this a separate window even when a parent is given; the parent then still owns
// it.
KeyboardShortcutsWindow::KeyboardShortcutsWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("keyboardShortcutsWindow"));
    setWindowTitle(tr("Keyboard Shortcuts"));
    setMinimumSize(420, 360);
    resize(480, 640);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("shortcutSearch"));
    m_search->setPlaceholderText(tr("Search Commands"));
    m_search->setClearButtonEnabled(true);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("shortcutList"));
    m_list->setColumnCount(2);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // The command column takes the spare width and the shortcut column fits its text. Stretching
    // of the last section is turned off below because it would override the fitted width of column
    // 1.
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);

    // The label is a child of the list but in no layout, so rebuild has to give it its geometry.
    m_empty = new QLabel(m_list);
    m_empty->setObjectName(QStringLiteral("noShortcutResults"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setForegroundRole(QPalette::PlaceholderText);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    connect(m_search, &QLineEdit::textChanged, this, &KeyboardShortcutsWindow::rebuild);

    // Escape clears the search first, then closes; Close (Ctrl+W) closes at once.
    auto *escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    // Clearing the field emits textChanged, so the full list returns without a direct call to
    // rebuild.
    connect(escape, &QAction::triggered, this, [this] {
        if (!m_search->text().isEmpty())
            m_search->clear();
        else
            close();
    });
    addAction(escape);
    auto *closing = new QAction(this);
    closing->setObjectName(QStringLiteral("closeShortcuts"));
    // The platform's own Close keys are kept, and Ctrl+W is added just when they lack it, so that
    // it is not listed twice.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    if (!closeKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
        closeKeys.append(QKeySequence(Qt::CTRL | Qt::Key_W));
    closing->setShortcuts(closeKeys);
    closing->setShortcutContext(Qt::WindowShortcut);
    connect(closing, &QAction::triggered, this, &QWidget::close);
    addAction(closing);
    rebuild();
}

KeyboardShortcutsWindow *KeyboardShortcutsWindow::showShared()
{
    // The pointer becomes null when the closed window is deleted, which is how the next call knows
    // to create another.
    static QPointer<KeyboardShortcutsWindow> shared;
    if (!shared) {
        shared = new KeyboardShortcutsWindow;
        shared->setAttribute(Qt::WA_DeleteOnClose);
    }
    // An open window may be minimised behind others or lack focus, so it is also raised and
    // activated, not just shown.
    shared->show();
    shared->raise();
    shared->activateWindow();
    return shared;
}

void KeyboardShortcutsWindow::rebuild()
{
    m_list->clear();
    const QList<ShortcutSection> sections = shortcutSections(m_search->text());
    // The style hint guides the fallback to a fixed-width font where no family has the name set
    // below.
    QFont digits = m_list->font();
    digits.setStyleHint(QFont::Monospace);
    digits.setFamily(QStringLiteral("monospace"));
    for (const ShortcutSection &section : sections) {
        auto *header = new QTreeWidgetItem(m_list, {title(section.menu)});
        QFont bold = header->font(0);
        bold.setBold(true);
        header->setFont(0, bold);
        // Spanning takes effect only for an item already in a tree; passing m_list to the
        // constructor has put it there.
        header->setFirstColumnSpanned(true);
        for (const CommandInfo &info : section.entries) {
            QString label = info.listTitle();
            if (info.feature)
                label += QLatin1Char('\n') + tr("Not available yet");
            auto *row = new QTreeWidgetItem(header, {label, shortcutColumnText(info)});
            row->setFont(1, digits);
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // New items start collapsed and the root decoration is off, so without this the commands would
    // be hidden with no arrow to open them.
    m_list->expandAll();
    m_empty->setVisible(sections.isEmpty());
    if (sections.isEmpty()) {
        m_empty->setText(tr("No Results for “%1”").arg(m_search->text()));
        m_empty->setGeometry(m_list->viewport()->geometry());
    }
}

} // namespace Tarvel
