/*
 * A tool button that names the window's documentation folder and drops down a menu of recent
 * folders. The menu is rebuilt from the model's recent list each time it is about to show, and
 * entries in m_missing are disabled. That set is filled by a check on a worker thread, started at
 * construction, when the recent list changes and when a chosen folder turns out to be unavailable.
 * A finished check stores its result and refills the menu.
 */
#include "Tarvel/Documentation/View/DocumentationSwitcher.h"

#include "Platform/FutureJob.h"
#include "Tarvel/App/AppModel.h"
#include "Tarvel/App/FolderOpening.h"
#include "Tarvel/Documents/FutureSupport_p.h"
#include "Tarvel/Window/View/FolderPanels.h"

#include <QActionGroup>
#include <QMenu>
#include <QPointer>

namespace Tarvel {

namespace {

QString escapedAmpersands(QString text)
{
    // Qt reads a single ampersand in button and menu text as a shortcut mark; "R&D" has to be
    // passed as "R&&D" to appear as "R&D".
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

DocumentationSwitcher::DocumentationSwitcher(AppModel &model, WindowOpening &opener, DocumentationID folder,
                                             DisplayName displayName, QWidget *parent)
    : QToolButton(parent)
    , m_model(model)
    , m_opener(opener)
    , m_folder(folder)
    , m_displayName(std::move(displayName))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("documentationSwitcher"));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setAutoRaise(true);
    setMenu(m_menu);
    QFont font = this->font();
    font.setBold(true);
    setFont(font);
    connect(m_menu, &QMenu::aboutToShow, this, &DocumentationSwitcher::fillMenu);
    connect(&m_model, &AppModel::recentChanged, this, &DocumentationSwitcher::checkMissing);
    updateLabel();
    // m_missing is still empty here, so every recent folder starts out enabled until the first
    // check reports back.
    fillMenu();
    checkMissing();
}

DocumentationSwitcher::~DocumentationSwitcher() = default;

void DocumentationSwitcher::updateLabel()
{
    const QString name = m_displayName ? m_displayName() : QString();
    // One line however long the name; the menu indicator stands in for a chevron.
    setText(escapedAmpersands(name).replace(u'\n', u' '));
    // Takes the plain name, since the doubled ampersands are meant only for the drawn label.
    setAccessibleName(tr("Documentation: %1").arg(name));
}

void DocumentationSwitcher::fillMenu()
{
    m_menu->clear();
    for (const RecentFolder &entry : m_model.recent().entries) {
        QAction *action = m_menu->addAction(escapedAmpersands(entry.name));
        action->setCheckable(true);
        action->setChecked(entry.id == m_folder.rawValue);
        action->setEnabled(!m_missing.contains(entry.id));
        action->setToolTip(entry.displayPath());
        // Copied out because entry refers to an element of the list being looped over, while the
        // handler runs later, when that list may have changed.
        const QUuid id = entry.id;
        connect(action, &QAction::triggered, this, [this, action, id] {
            // Only the window's own folder keeps its check mark; choosing it does nothing.
            action->setChecked(id == m_folder.rawValue);
            if (id == m_folder.rawValue)
                return;
            // Resolved again at the click, because m_missing only reflects the last finished check
            // and the folder may have gone since.
            const RecentFolders::Resolution resolution = m_model.recent().resolve(id);
            if (resolution.kind == RecentFolders::Resolution::Kind::available)
                FolderOpening::openFolderInWindow(m_model, m_opener, resolution.url);
            else
                checkMissing(); // gone since the last check: it opens nothing and is disabled from now on
        });
    }
    m_menu->addSeparator();
    QAction *open = m_menu->addAction(tr("Open Folder…"));
    open->setObjectName(QStringLiteral("switcherOpenFolder"));
    connect(open, &QAction::triggered, this, [this] {
        // The folder panel answers later, possibly after this button has been destroyed with its
        // window; the guarded pointer is then null and the answer is ignored.
        QPointer<DocumentationSwitcher> self(this);
        FolderPanels::chooseDocumentationFolder(window(), std::nullopt, [self](const std::optional<QString> &path) {
            if (self && path)
                FolderOpening::openFolderInWindow(self->m_model, self->m_opener, QUrl::fromLocalFile(*path));
        });
    });
}

void DocumentationSwitcher::checkMissing()
{
    // A newer check replaces the one still running.
    const quint64 check = ++m_check;
    // The worker gets its own copy of the list, so it can resolve folders off the main thread
    // without touching the model.
    const RecentFolders recent = m_model.recent();
    QFuture<QSet<QUuid>> found = runOnPool(*QThreadPool::globalInstance(), [recent] {
        QSet<QUuid> missing;
        for (const RecentFolder &entry : recent.entries) {
            if (recent.resolve(entry.id).kind == RecentFolders::Resolution::Kind::missing)
                missing.insert(entry.id);
        }
        return missing;
    });
    whenFinished(this, found, [this, check](const std::optional<QSet<QUuid>> &missing) {
        // If check 1 is still running when check 2 starts, m_check is 2, so the result of check 1
        // is dropped when it arrives. A check that yields no value also leaves the previous set in
        // place.
        if (check != m_check || !missing)
            return;
        m_missing = *missing;
        fillMenu();
        Q_EMIT missingChecked();
    });
}

} // namespace Tarvel
