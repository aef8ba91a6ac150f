/*
 * Builds the start window and turns its clicks and drops into opens. New folders go through
 * FolderOpening, recent ones through the model's openRecent(), whose callback then brings a window
 * forward or opens one. The window keeps no open state of its own: the model's signals lead to
 * rebuildRecent() for the list and followOpenState() for the progress sheet and the error alert.
 * followOpenState() does nothing while the window is hidden, so showEvent() calls it again to
 * catch up. Callbacks that may come late hold the window in a QPointer and do nothing once it is
 * gone.
 */
#include "Tarvel/App/View/WelcomeWindow.h"

#include "Tarvel/App/FolderOpening.h"
#include "Tarvel/App/View/ThemeIcon.h"
#include "Tarvel/Window/View/FolderPanels.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

// The colour comes from a palette role, so it follows the theme. The text format stays at Qt's
// automatic detection, which is why the "Recent" header can pass bold markup; text from outside
// has to be escaped if it is not to be read as markup.
QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
    return label;
}

// Lays labels out inside an otherwise empty push button. The button has no text of its own, so the
// accessible name and description are set by hand. An empty hint adds no label.
QPushButton *actionRow(const QString &title, const QString &subtitle, const QString &iconName, const QString &hint,
                       QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(title);
    button->setAccessibleDescription(subtitle);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(12);
    auto *icon = new QLabel(button);
    icon->setFixedSize(32, 32);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(themeIcon(iconName).pixmap(32, 32));
    layout->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleLabel = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()), button);
    texts->addWidget(titleLabel);
    texts->addWidget(secondaryLabel(subtitle, button));
    layout->addLayout(texts, 1);
    if (!hint.isEmpty())
        layout->addWidget(secondaryLabel(hint, button));
    // A push button's size hint goes by its own text and icon, not by a layout inside it, so the
    // height has to be given.
    button->setFixedHeight(68);
    // The labels cover the button's face; with the mouse passing through them, presses land on the
    // button itself. This comes after the last label is added, because it reaches just the labels
    // that exist by now.
    for (QLabel *label : button->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

} // namespace

// Qt::Window makes this a window of its own even with a parent. The standard choosers are set
// first and can be replaced later through the setters, since they are looked up at the time of the
// click.
WelcomeWindow::WelcomeWindow(AppModel &model, WindowManager &windows, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_model(model)
    , m_windows(windows)
    , m_chooseFolder(standardFolderChooser())
    , m_chooseLocation(standardLocationChooser())
{
    setObjectName(QStringLiteral("welcomeWindow"));
    setWindowTitle(tr("Welcome to Tarvel"));
    setAcceptDrops(true);
    setFixedSize(820, 508);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *actions = new QWidget(this);
    actions->setAutoFillBackground(true);
    actions->setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(actions);
    column->setContentsMargins(48, 56, 48, 28);
    column->setSpacing(0);
    auto *icon = new QLabel(actions);
    icon->setPixmap(QIcon(QStringLiteral(":/tarvel/icons/tarvel.svg")).pixmap(88, 88));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addSpacing(14);
    auto *name = new QLabel(QStringLiteral("Tarvel"), actions);
    QFont nameFont = name->font();
    nameFont.setPointSize(20);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    column->addSpacing(4);
    auto *subtitle = secondaryLabel(tr("Open a folder that contains Markdown documentation."), actions);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
    column->addSpacing(26);
    QPushButton *open = actionRow(tr("Open Folder…"), tr("Any folder of Markdown pages — a Git repository works too"),
                                  QStringLiteral("folder-open"), QStringLiteral("Ctrl+O"), actions);
    open->setObjectName(QStringLiteral("openFolderRow"));
    connect(open, &QPushButton::clicked, this, [this] { chooseAndOpenFolder(); });
    column->addWidget(open);
    column->addSpacing(2);
    QPushButton *create = actionRow(tr("New Documentation…"), tr("Create a folder with a Home page"),
                                    QStringLiteral("list-add"), {}, actions);
    create->setObjectName(QStringLiteral("newDocumentationRow"));
    connect(create, &QPushButton::clicked, this, &WelcomeWindow::createDocumentation);
    column->addWidget(create);
    column->addStretch(1);
    column->addSpacing(16);
    m_dropHint = new QFrame(actions);
    m_dropHint->setObjectName(QStringLiteral("dropHint"));
    m_dropHint->setMinimumHeight(50);
    auto *hintLayout = new QVBoxLayout(m_dropHint);
    auto *hint = secondaryLabel(tr("Or drop a folder on this window"), m_dropHint);
    hint->setAlignment(Qt::AlignCenter);
    hintLayout->addWidget(hint);
    // Gives the hint its idle border. It styles m_dropHint, so the frame must exist by now.
    setDropTargeted(false);
    column->addWidget(m_dropHint);
    row->addWidget(actions, 1);

    auto *recent = new QWidget(this);
    recent->setFixedWidth(310);
    recent->setAutoFillBackground(true);
    recent->setBackgroundRole(QPalette::Window);
    auto *recentColumn = new QVBoxLayout(recent);
    recentColumn->setContentsMargins(10, 18, 10, 12);
    recentColumn->setSpacing(0);
    auto *header = secondaryLabel(QStringLiteral("<b>%1</b>").arg(tr("Recent").toHtmlEscaped()), recent);
    header->setContentsMargins(10, 0, 10, 8);
    recentColumn->addWidget(header);
    auto *scroll = new QScrollArea(recent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *rows = new QWidget(scroll);
    // rebuildRecent() fills this layout, so it has to be set before the call at the end of the
    // constructor.
    m_recentRows = new QVBoxLayout(rows);
    m_recentRows->setContentsMargins(0, 0, 0, 0);
    m_recentRows->setSpacing(2);
    scroll->setWidget(rows);
    recentColumn->addWidget(scroll, 1);
    recentColumn->addSpacing(8);
    m_showAtLaunch = new QCheckBox(tr("Show this window when Tarvel opens"), recent);
    m_showAtLaunch->setObjectName(QStringLiteral("showAtLaunch"));
    // The stored value is put in before toggled is connected, so building the window does not
    // write the setting back.
    m_showAtLaunch->setChecked(m_model.settings().showWelcomeOnLaunch());
    m_showAtLaunch->setContentsMargins(10, 0, 10, 0);
    connect(m_showAtLaunch, &QCheckBox::toggled, this,
            [this](bool checked) { m_model.settings().setShowWelcomeOnLaunch(checked); });
    recentColumn->addWidget(m_showAtLaunch);
    row->addWidget(recent);

    connect(&m_model, &AppModel::recentChanged, this, &WelcomeWindow::rebuildRecent);
    connect(&m_model, &AppModel::openStateChanged, this, &WelcomeWindow::followOpenState);
    // The first fill is done by hand, as recentChanged reports later changes only.
    rebuildRecent();
}

WelcomeWindow::~WelcomeWindow()
{
    // While the base class is being destroyed, hideEvent() of this class is no longer called, so a
    // window deleted while on screen has to clear the flag here.
    m_model.setIsWelcomeVisible(false);
}

namespace {

// Adapts a callback that takes a URL to panels that answer with a local path. No path stays no
// URL, so a panel closed without a choice is passed on as such.
std::function<void(const std::optional<QString> &)> asURL(std::function<void(const std::optional<QUrl> &)> chosen)
{
    return [chosen = std::move(chosen)](const std::optional<QString> &path) {
        chosen(path ? std::optional(QUrl::fromLocalFile(*path)) : std::nullopt);
    };
}

} // namespace

// The documentation windows' own panels: without a start folder they open in the home folder.
WelcomeWindow::FolderChooser WelcomeWindow::standardFolderChooser()
{
    return [](QWidget *parent, const QString &startFolder, std::function<void(const std::optional<QUrl> &)> chosen) {
        FolderPanels::chooseDocumentationFolder(parent, startFolder.isEmpty() ? std::nullopt : std::optional(startFolder),
                                                asURL(std::move(chosen)));
    };
}

WelcomeWindow::FolderChooser WelcomeWindow::standardLocationChooser()
{
    // The start folder is ignored; the parameter is there so that both choosers share the
    // FolderChooser type.
    return [](QWidget *parent, const QString &, std::function<void(const std::optional<QUrl> &)> chosen) {
        FolderPanels::chooseNewDocumentationLocation(parent, asURL(std::move(chosen)));
    };
}

// The chooser may answer after this method has returned and even after the window is gone, hence
// the guarded pointer. An answer without a folder changes nothing.
void WelcomeWindow::chooseAndOpenFolder(const QString &startFolder)
{
    QPointer<WelcomeWindow> self(this);
    m_chooseFolder(this, startFolder, [self](const std::optional<QUrl> &folder) {
        if (self && folder)
            FolderOpening::openFolderInWindow(self->m_model, self->m_windows, *folder);
    });
}

// Works like chooseAndOpenFolder(), but with the location chooser, and the URL it gets names the
// documentation to create rather than a folder to read.
void WelcomeWindow::createDocumentation()
{
    QPointer<WelcomeWindow> self(this);
    m_chooseLocation(this, {}, [self](const std::optional<QUrl> &folder) {
        if (self && folder)
            FolderOpening::createAndOpenDocumentation(self->m_model, self->m_windows, *folder);
    });
}

// Throws all rows away and makes them anew from the model's list, checking again for each folder
// whether it can be found. Anything holding on to a row's widget across this call is left with a
// dangling pointer.
void WelcomeWindow::rebuildRecent()
{
    while (QLayoutItem *item = m_recentRows->takeAt(0)) {
        // The stretch at the end of the layout has no widget; deleting the null pointer it returns
        // does nothing.
        delete item->widget();
        delete item;
    }
    const RecentFolders &recent = m_model.recent();
    if (recent.entries.isEmpty()) {
        auto *empty = secondaryLabel(tr("No recent documentation.\nFolders you open appear here."), this);
        empty->setObjectName(QStringLiteral("noRecent"));
        empty->setContentsMargins(12, 24, 12, 24);
        m_recentRows->addWidget(empty);
    }
    for (const RecentFolder &entry : recent.entries) {
        // Every result other than available is shown as missing, whatever the reason.
        const bool missing = recent.resolve(entry.id).kind != RecentFolders::Resolution::Kind::available;
        auto *row = new QToolButton(this);
        row->setObjectName(QStringLiteral("recentRow"));
        row->setAutoRaise(true);
        row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->setIcon(themeIcon(missing ? QStringLiteral("dialog-question") : QStringLiteral("folder")));
        row->setIconSize(QSize(20, 20));
        const QString detail = missing ? tr("Can’t find this folder") : entry.displayPath();
        // The line break puts the folder's name above its path, or above the note that it can't be
        // found.
        row->setText(entry.name + u'\n' + detail);
        row->setAccessibleName(missing ? tr("%1, can’t find this folder").arg(entry.name)
                                       : entry.name + QStringLiteral(", ") + entry.displayPath());
        row->setToolTip(entry.displayPath());
        // A missing folder's row gets no click handler. It is wrapped together with Locate… and
        // Remove, which act instead, and the loop goes on before the connection for available
        // folders is reached.
        if (missing) {
            row->setEnabled(true);
            auto *menuRow = new QWidget(this);
            auto *layout = new QHBoxLayout(menuRow);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(row, 1);
            auto *locate = new QPushButton(tr("Locate…"), menuRow);
            locate->setFlat(true);
            auto *remove = new QPushButton(tr("Remove"), menuRow);
            remove->setFlat(true);
            layout->addWidget(locate);
            layout->addWidget(remove);
            // The handlers keep a copy of the id, because entry refers into the model's list,
            // which can have changed by the time of the click.
            const QUuid id = entry.id;
            connect(locate, &QPushButton::clicked, this, [this, id] {
                QPointer<WelcomeWindow> self(this);
                m_chooseFolder(this, {}, [self, id](const std::optional<QUrl> &folder) {
                    if (self && folder)
                        self->m_model.relocateRecent(DocumentationID{id}, *folder);
                });
            });
            connect(remove, &QPushButton::clicked, this, [this, id] { m_model.forgetRecent(DocumentationID{id}); });
            m_recentRows->addWidget(menuRow);
            continue;
        }
        // The same copy for the click below, already in the type openRecent() takes.
        const DocumentationID id{entry.id};
        connect(row, &QToolButton::clicked, this, [this, id] {
            QPointer<WelcomeWindow> self(this);
            m_model.openRecent(id, [self](const AppModel::OpenResult &result) {
                // The rebuild deletes the button whose click led here, and that click may still be
                // under way, so it is put off until control is back in the event loop.
                if (self && result.kind == AppModel::OpenResult::Kind::missing) {
                    // Gone since the rows were made: its row now says so and offers Locate… and Remove.
                    QTimer::singleShot(0, self, [self] {
                        if (self)
                            self->rebuildRecent();
                    });
                    return;
                }
                // Without a folder in the result there is no window to bring forward or open.
                if (!self || !result.folder)
                    return;
                // A folder that already has a route is brought forward instead of getting a second
                // window; otherwise a route with a fresh id opens a new one.
                if (const std::optional<WindowRoute> shown = self->m_model.latestRouteForFolder(*result.folder)) {
                    self->m_windows.bringForward(*shown);
                } else {
                    self->m_windows.openWindow(WindowRoute{QUuid::createUuid(), *result.folder, std::nullopt,
                                                           std::nullopt});
                }
            });
        });
        m_recentRows->addWidget(row);
    }
    // Takes up the spare height, so that a short list stays at the top.
    m_recentRows->addStretch(1);
}

// Brings the sheet and the alert in line with the model's open state, and can be called any number
// of times for the same state. While opening, the sheet is made once and its texts are updated;
// any other state closes the sheet, and denied or failed then shows the alert.
void WelcomeWindow::followOpenState()
{
    if (!isVisible())
        return;
    const AppModel::OpenState &state = m_model.openState();
    if (state.kind == AppModel::OpenState::Kind::opening) {
        // The two label pointers belong to the sheet and are used only while m_openingSheet is
        // set. That pointer turns null when the sheet is deleted, so the next open makes sheet and
        // labels together.
        if (!m_openingSheet) {
            auto *sheet = new QDialog(this);
            sheet->setObjectName(QStringLiteral("openingSheet"));
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->setWindowModality(Qt::WindowModal);
            sheet->setFixedWidth(440);
            auto *layout = new QVBoxLayout(sheet);
            layout->setContentsMargins(20, 20, 20, 20);
            layout->setSpacing(10);
            m_openingTitle = new QLabel(sheet);
            layout->addWidget(m_openingTitle);
            m_openingText = secondaryLabel({}, sheet);
            layout->addWidget(m_openingText);
            auto *bar = new QProgressBar(sheet);
            // An equal minimum and maximum of 0 gives a busy bar without a percentage, as the
            // number of pages is not known while they are being counted.
            bar->setRange(0, 0);
            bar->setAccessibleName(tr("Reading pages"));
            layout->addWidget(bar);
            auto *buttons = new QHBoxLayout;
            buttons->addStretch(1);
            auto *cancel = new QPushButton(tr("Cancel"), sheet);
            buttons->addWidget(cancel);
            layout->addLayout(buttons);
            connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
            // Cancel, Escape and closing the sheet all end in finished, so each of them cancels
            // the open.
            connect(sheet, &QDialog::finished, this, [this] { m_model.cancelInteractiveOpen(); });
            m_openingSheet = sheet;
            sheet->open();
        }
        // The label shows rich text, so the name is escaped: a folder called A<B becomes A&lt;B in
        // the markup and is shown as A<B again.
        m_openingTitle->setText(QStringLiteral("<b>%1</b>").arg(tr("Opening “%1”…").arg(state.name).toHtmlEscaped()));
        m_openingText->setText(tr("Reading pages — %1 found so far. The window opens as soon as the page list is "
                                  "ready; search keeps indexing in the background.")
                                   .arg(QLocale().toString(state.pagesFound)));
        return;
    }
    if (m_openingSheet) {
        // The order matters. The pointer is cleared first, so a call that comes in meanwhile does
        // not find the old sheet, and the connection is cut before close(), whose finished signal
        // would otherwise cancel an open that has already ended.
        QDialog *sheet = m_openingSheet;
        m_openingSheet = nullptr;
        sheet->disconnect(this);
        sheet->close();
    }
    // One alert at a time: while one is up, a further error state adds no second. The pointer
    // turns null once the alert has been deleted.
    if ((state.kind == AppModel::OpenState::Kind::denied || state.kind == AppModel::OpenState::Kind::failed)
        && !m_errorAlert) {
        const bool denied = state.kind == AppModel::OpenState::Kind::denied;
        auto *alert = new QMessageBox(QMessageBox::Warning, tr("Tarvel can’t open “%1”").arg(state.name),
                                      tr("Tarvel can’t open “%1”").arg(state.name), QMessageBox::NoButton, this);
        alert->setObjectName(QStringLiteral("openErrorAlert"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->setInformativeText(denied ? tr("You don’t have permission to read this folder. Choose it again, or "
                                              "ask its owner to let you read it.")
                                         : state.message);
        // Stays null for a failed open, whose alert has just OK, so the handler below can't take
        // that for a wish to choose again.
        QPushButton *again = nullptr;
        if (denied) {
            again = alert->addButton(tr("Choose Folder Again…"), QMessageBox::AcceptRole);
            alert->setDefaultButton(again);
            alert->setEscapeButton(alert->addButton(tr("Cancel"), QMessageBox::RejectRole));
        } else {
            alert->setEscapeButton(alert->addButton(tr("OK"), QMessageBox::RejectRole));
        }
        // Worked out now, since the state may have changed when the alert is answered. cleanPath()
        // removes a trailing slash: /srv/docs/ becomes /srv/docs, whose parent is /srv, while with
        // the slash left on absolutePath() would give /srv/docs.
        const QString parentFolder = QFileInfo(QDir::cleanPath(state.url.toLocalFile())).absolutePath();
        connect(alert, &QMessageBox::finished, this, [this, alert, again, parentFolder] {
            // The button is read first, then the error is dismissed, and only after that does the
            // chooser open, so a new open does not start on top of the old error.
            const bool chooseAgain = again && alert->clickedButton() == again;
            m_model.dismissOpenError();
            if (chooseAgain)
                chooseAndOpenFolder(parentFolder);
        });
        m_errorAlert = alert;
        alert->open();
    }
}

// Catches up with what happened while the window was hidden: folders may have gone and open states
// were skipped. Qt already counts the window as visible here, which followOpenState() requires.
// The folder waiting from launch comes last, when its progress and errors can be shown.
void WelcomeWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model.setIsWelcomeVisible(true);
    rebuildRecent();
    followOpenState();
    if (std::optional<QUrl> pending = m_model.takePendingLaunchFolder())
        FolderOpening::openFolderInWindow(m_model, m_windows, *pending);
}

void WelcomeWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model.setIsWelcomeVisible(false);
}

// The selector names the frame, so the border does not spread to the label inside it. The palette
// colours follow the theme.
void WelcomeWindow::setDropTargeted(bool targeted)
{
    m_dropHint->setStyleSheet(targeted ? QStringLiteral("#dropHint { border: 2px dashed palette(highlight); border-radius: 10px; }")
                                       : QStringLiteral("#dropHint { border: 1.5px dashed palette(mid); border-radius: 10px; }"));
}

void WelcomeWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // An event left unaccepted means that Qt sends this window no drop for the drag, so the
    // highlight shows just for drags that contain a usable folder.
    if (event->mimeData()->hasUrls() && FolderOpening::droppedFolder(event->mimeData()->urls())) {
        event->acceptProposedAction();
        setDropTargeted(true);
    }
}

void WelcomeWindow::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    setDropTargeted(false);
}

void WelcomeWindow::dropEvent(QDropEvent *event)
{
    // No leave event follows a drop, so the highlight is taken off here, before the early return.
    setDropTargeted(false);
    const std::optional<QUrl> folder = FolderOpening::droppedFolder(event->mimeData()->urls());
    if (!folder)
        return;
    event->acceptProposedAction();
    FolderOpening::openFolderInWindow(m_model, m_windows, *folder);
}

} // namespace Tarvel
