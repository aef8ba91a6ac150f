/*
 * Builds the settings window's four tabs and keeps their controls in step with AppSettings. Data
 * runs in a circle: a user's click writes a setting, settingChanged runs the stored refreshers,
 * and these copy the current values back into the controls. The controls report through signals
 * that fire for user actions only, so a refresher that sets a value does not write it again. The
 * make functions must run before the constructor's final refresh, since they register the
 * refreshers that give the controls their first values. One shared window is used at a time, and
 * its frame is stored on close and restored when it is built.
 */
#include "Tarvel/App/View/SettingsWindow.h"

#include "Tarvel/App/AppModel.h"
#include "Tarvel/App/SettingsRules.h"
#include "Tarvel/Commands/CommandCatalog.h"
#include "Tarvel/Documentation/View/KeyboardShortcutsWindow.h"
#include "Tarvel/Folder/OpenFolder.h"
#include "Tarvel/State/AppSettings.h"
#include "Tarvel/Window/EditorModeText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

const QString frameKey = QStringLiteral("settingsWindowFrame");
// Turns null by itself when the closed window is deleted, which tells showShared to build a new
// one.
QPointer<SettingsWindow> sharedWindow;

using Language = AppSettings::Language;

// The language that following the system leads to, chosen by AppSettings from the desktop's
// ordered list of interface languages. It is read anew on each call, so a refresh sees the current
// list.
Language systemLanguage()
{
    return AppSettings::systemMatch(QLocale::system().uiLanguages());
}

// A tab's content: grouped sections top to bottom.
class Form
{
public:
    // The layout belongs to the tab and takes the added widgets with it. The Form object is only a
    // helper for building, and can go out of scope when the tab is done.
    explicit Form(QWidget *tab) : m_layout(new QVBoxLayout(tab)) {}

    // A new section with a header (or none) and an optional footnote under it.
    QFormLayout *section(const QString &header, const QString &footnote = {})
    {
        auto *group = new QGroupBox(header);
        auto *rows = new QFormLayout(group);
        rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
        m_layout->addWidget(group);
        // Only the latest footnote is remembered; a section without one leaves the earlier footer
        // in place. Whoever wants a certain footnote must read footer() before adding another
        // section that has one.
        if (!footnote.isEmpty())
            m_footer = addFootnote(footnote);
        return rows;
    }
    // Null until a section with a footnote has been added.
    QLabel *footer() const { return m_footer; }
    // The stretch takes up spare height below the last section, so the groups stay together at the
    // top. It has to be added after the last section.
    void finish() { m_layout->addStretch(1); }

private:
    QLabel *addFootnote(const QString &text)
    {
        auto *label = new QLabel(text);
        label->setWordWrap(true);
        // A palette role instead of a fixed colour, so the text follows a change between light and
        // dark.
        label->setForegroundRole(QPalette::PlaceholderText);
        QFont font = label->font();
        // Nine tenths of the normal size: a 10 pt font gives a 9 pt footnote.
        font.setPointSizeF(font.pointSizeF() * 0.9);
        label->setFont(font);
        m_layout->addWidget(label);
        return label;
    }

    QVBoxLayout *m_layout;
    QLabel *m_footer = nullptr;
};

// A label of one or two lines: the title, and under it a smaller note.
QLabel *label(const QString &title, const QString &sub = {})
{
    auto *text = new QLabel(sub.isEmpty() ? title : title + u'\n' + sub);
    text->setWordWrap(true);
    return text;
}

// Text for a value that the user can't change here, dimmed and set against the right edge of its
// row.
QLabel *secondary(const QString &text)
{
    auto *value = new QLabel(text);
    value->setForegroundRole(QPalette::PlaceholderText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return value;
}

} // namespace

// Qt::Window makes this a window of its own even when a parent is given. The relaunch function may
// be empty; the Relaunch Now button then does nothing.
SettingsWindow::SettingsWindow(AppModel &model, std::function<void()> relaunch, QWidget *parent)
    : QWidget(parent, Qt::Window), m_model(model), m_relaunch(std::move(relaunch))
{
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(tr("Settings"));
    m_tabs = new QTabWidget(this);
    // The tab index is stored as an AppSettings::Tab by a plain cast, so the order of these calls
    // must match the order of that enum's values.
    m_tabs->addTab(makeGeneral(), tr("General"));
    m_tabs->addTab(makeEditor(), tr("Editor"));
    // "&" would mark a mnemonic in a tab title.
    m_tabs->addTab(makeFiles(), tr("Files & Attachments").replace(u'&', QStringLiteral("&&")));
    m_tabs->addTab(makeAdvanced(), tr("Advanced"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    // Only the height can be changed by the user, down to 460; the width stays at 600.
    setFixedWidth(600);
    setMinimumHeight(460);
    resize(600, 560);

    AppSettings &settings = m_model.settings();
    // Set before the signal is connected. Adding the first tab already makes index 0 current, and
    // a connection made earlier would store that over the tab remembered from last time.
    m_tabs->setCurrentIndex(int(settings.settingsTab()));
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this](int index) { m_model.settings().setSettingsTab(AppSettings::Tab(index)); });
    // A change made elsewhere in the program also arrives here, so an open settings window doesn't
    // show old values.
    connect(&settings, &AppSettings::settingChanged, this, [this] { refresh(); });
    connect(&m_model, &AppModel::openFoldersChanged, this, &SettingsWindow::refreshFiles);
    connect(&m_model, &AppModel::recentChanged, this, &SettingsWindow::refreshFiles);
    // Comes after resize, so a stored frame wins over the default size of 600 by 560. There may be
    // no settings store at all, and then the default stays.
    if (QSettings *defaults = settings.defaults(); defaults && defaults->contains(frameKey))
        restoreGeometry(QByteArray::fromBase64(defaults->value(frameKey).toString().toLatin1()));
    refresh();
}

SettingsWindow::~SettingsWindow() = default;

// The relaunch function is used only when a window is built. While one is open, a later call
// brings it forward and drops the function it was given.
SettingsWindow *SettingsWindow::showShared(AppModel &model, std::function<void()> relaunch)
{
    if (!sharedWindow) {
        sharedWindow = new SettingsWindow(model, std::move(relaunch));
        sharedWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    sharedWindow->show();
    sharedWindow->raise();
    sharedWindow->activateWindow();
    return sharedWindow;
}

// Null while no settings window exists; this never creates one.
SettingsWindow *SettingsWindow::shared()
{
    return sharedWindow;
}

void SettingsWindow::closeEvent(QCloseEvent *event)
{
    // The geometry is binary, so it is stored as Base64 text under the key the constructor reads.
    // It is saved before the base class handles the close, while the window still exists with its
    // final frame.
    if (QSettings *defaults = m_model.settings().defaults())
        defaults->setValue(frameKey, QString::fromLatin1(saveGeometry().toBase64()));
    QWidget::closeEvent(event);
}

// Runs the refreshers in the order they were added, which is tab by tab. They may only read
// settings and update controls: one that changed a setting could start this loop again from inside
// itself.
void SettingsWindow::refresh()
{
    for (const auto &refresher : std::as_const(m_refreshers))
        refresher();
}

// The tab has no parent yet; addTab in the constructor takes it over, along with the controls that
// its layouts hold.
QWidget *SettingsWindow::makeGeneral()
{
    auto *tab = new QWidget;
    Form form(tab);
    AppSettings &settings = m_model.settings();

    QFormLayout *language = form.section(tr("Language"), tr("Also in your desktop’s region and language settings."));
    auto *languages = new QComboBox;
    languages->setObjectName(AppSettings::languagesKey);
    // The enum value travels as the item's data, so reading and selecting an entry do not depend
    // on its place in the list.
    for (Language value : {Language::system, Language::en, Language::ru})
        languages->addItem(AppSettings::title(value, systemLanguage()), int(value));
    language->addRow(tr("Language"), languages);
    auto *relaunchRow = new QWidget;
    relaunchRow->setObjectName(QStringLiteral("relaunchRow"));
    auto *relaunchLayout = new QHBoxLayout(relaunchRow);
    relaunchLayout->setContentsMargins(0, 0, 0, 0);
    auto *relaunchText = new QLabel;
    relaunchText->setWordWrap(true);
    auto *relaunchNow = new QPushButton(tr("Relaunch Now"));
    relaunchNow->setObjectName(QStringLiteral("relaunchNow"));
    relaunchLayout->addWidget(relaunchText, 1);
    relaunchLayout->addWidget(relaunchNow);
    language->addRow(relaunchRow);
    // activated comes only from the user's choice. With currentIndexChanged, the refresher's
    // setCurrentIndex would write the setting as well.
    connect(languages, &QComboBox::activated, this, [this, languages] {
        m_model.settings().setLanguage(Language(languages->currentData().toInt()));
    });
    connect(relaunchNow, &QPushButton::clicked, this, [this] {
        // After the button's own handling has returned, as any quit would run.
        QTimer::singleShot(0, this, [this] {
            // The single shot has this window as its context, so nothing is called if the window
            // is destroyed before the timer fires.
            if (m_relaunch)
                m_relaunch();
        });
    });
    // The captured pointers stay valid because the controls are children of the window that holds
    // the refreshers. The settings are captured by reference and so must outlive the window.
    m_refreshers.append([languages, relaunchRow, relaunchText, &settings] {
        languages->setCurrentIndex(languages->findData(int(settings.language())));
        const auto next = SettingsRules::relaunchLanguage(settings.language(), systemLanguage(),
                                                          AppSettings::runningLanguage());
        // The row is seen only while a restart would change the language. An empty result hides
        // the text and the button together, and the old text under it does no harm.
        relaunchRow->setVisible(next.has_value());
        if (next)
            relaunchText->setText(tr("The language changes to %1 when Tarvel restarts.")
                                      .arg(AppSettings::title(*next, systemLanguage())));
    });

    QFormLayout *appearance = form.section(tr("Appearance"));
    auto *appearances = new QWidget;
    appearances->setObjectName(AppSettings::appearanceKey);
    auto *segments = new QHBoxLayout(appearances);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // The group is exclusive by default, so the three buttons act as one choice. The button id is
    // the enum value, which lets the click handler cast it straight back.
    auto *group = new QButtonGroup(appearances);
    for (AppSettings::Appearance value :
         {AppSettings::Appearance::system, AppSettings::Appearance::light, AppSettings::Appearance::dark}) {
        auto *button = new QPushButton(AppSettings::title(value));
        button->setCheckable(true);
        button->setObjectName(AppSettings::rawValue(value));
        group->addButton(button, int(value));
        segments->addWidget(button);
    }
    segments->addStretch(1);
    // A change applies at once: the application's appearance follows the setting.
    connect(group, &QButtonGroup::idClicked, this,
            [this](int id) { m_model.settings().setAppearance(AppSettings::Appearance(id)); });
    // Checking one button unchecks the previous one through the group. setChecked doesn't emit
    // idClicked, so the setting is not written again.
    m_refreshers.append([group, &settings] { group->button(int(settings.appearance()))->setChecked(true); });
    appearance->addRow(tr("Appearance"), appearances);
    appearance->addRow(tr("Accent colour"), secondary(tr("Follows System Settings")));

    QFormLayout *opening = form.section(tr("Opening"));
    auto *startup = new QComboBox;
    startup->setObjectName(AppSettings::startupKey);
    for (AppSettings::Startup value : {AppSettings::Startup::reopenLast, AppSettings::Startup::welcome})
        startup->addItem(AppSettings::title(value), int(value));
    connect(startup, &QComboBox::activated, this, [this, startup] {
        m_model.settings().setStartup(AppSettings::Startup(startup->currentData().toInt()));
    });
    opening->addRow(tr("When Tarvel opens"), startup);
    auto *welcome = new QCheckBox(tr("Show the Welcome window when nothing can be reopened"));
    welcome->setObjectName(AppSettings::showWelcomeOnLaunchKey);
    // clicked carries the new state and is not emitted by setChecked, so the refresher below can
    // set the box freely.
    connect(welcome, &QCheckBox::clicked, this, [this](bool on) { m_model.settings().setShowWelcomeOnLaunch(on); });
    opening->addRow(welcome);
    m_refreshers.append([startup, welcome, &settings] {
        startup->setCurrentIndex(startup->findData(int(settings.startup())));
        welcome->setChecked(settings.showWelcomeOnLaunch());
    });

    QFormLayout *help = form.section(tr("Help"));
    auto *shortcuts = new QPushButton(tr("Show All… Ctrl+/"));
    shortcuts->setObjectName(QStringLiteral("showShortcuts"));
    connect(shortcuts, &QPushButton::clicked, this, [] { KeyboardShortcutsWindow::showShared(); });
    help->addRow(tr("Keyboard shortcuts"), shortcuts);
    form.finish();
    return tab;
}

// Besides the mode list, the switches here go through one helper that ties a check box to a getter
// and a setter of AppSettings.
QWidget *SettingsWindow::makeEditor()
{
    auto *tab = new QWidget;
    Form form(tab);
    // A reference to the model's own object, so the refreshers that capture it by reference remain
    // usable after this function has returned.
    AppSettings &settings = m_model.settings();
    // A toggle bound to one boolean setting.
    const auto toggle = [this, &settings](QFormLayout *rows, const QString &key, QWidget *title,
                                          bool (AppSettings::*read)() const, void (AppSettings::*write)(bool)) {
        auto *box = new QCheckBox;
        box->setObjectName(key);
        // The row's label gets a name derived from the setting's key, so box and label can be
        // found separately.
        if (title)
            title->setObjectName(key + QStringLiteral("Label"));
        // The setter pointer is captured by value, because the helper's parameters are gone by the
        // time the box is clicked.
        connect(box, &QCheckBox::clicked, this, [this, write](bool on) { (m_model.settings().*write)(on); });
        // Both directions must be given for the same setting. With a getter for another one, the
        // box would jump back to that value at the refresh after a click.
        m_refreshers.append([box, read, &settings] { box->setChecked((settings.*read)()); });
        rows->addRow(title, box);
    };

    QFormLayout *editing = form.section(
        tr("Editing"), tr("Pages save automatically about a second after you stop typing, and when you switch pages "
                          "or windows. Ctrl+S saves immediately."));
    auto *mode = new QComboBox;
    mode->setObjectName(AppSettings::defaultModeKey);
    for (EditorMode value : {EditorMode::visual, EditorMode::markdown, EditorMode::preview})
        mode->addItem(editorModeTitle(value), int(value));
    connect(mode, &QComboBox::activated, this,
            [this, mode] { m_model.settings().setDefaultMode(EditorMode(mode->currentData().toInt())); });
    m_refreshers.append([mode, &settings] { mode->setCurrentIndex(mode->findData(int(settings.defaultMode()))); });
    editing->addRow(tr("Open pages in"), mode);
    toggle(editing, AppSettings::showFormattingControlsKey,
           label(tr("Show formatting controls"), tr("Also in View ▸ Hide Formatting Controls")),
           &AppSettings::showFormattingControls, &AppSettings::setShowFormattingControls);
    // This row has no setting of its own: it shows the opposite of the formatting controls switch.
    // Turning that switch off changes this text to "On while…" through the same refresh.
    auto *floating = secondary(QString());
    floating->setObjectName(QStringLiteral("floatingToolbar"));
    m_refreshers.append([floating, &settings] {
        floating->setText(settings.showFormattingControls() ? tr("Off while the formatting controls are shown")
                                                            : tr("On while the formatting controls are hidden"));
    });
    editing->addRow(tr("Floating toolbar on text selection"), floating);
    toggle(editing, AppSettings::checkSpellingKey, label(tr("Check spelling while typing")),
           &AppSettings::checkSpelling, &AppSettings::setCheckSpelling);
    toggle(editing, AppSettings::drawDiagramsKey,
           label(tr("Draw diagrams and formulas"),
                 tr("Mermaid, PlantUML, D2 and other diagram blocks are drawn on this computer — nothing is sent "
                    "over the internet. When off, they show as code.")),
           &AppSettings::drawDiagrams, &AppSettings::setDrawDiagrams);

    QFormLayout *typography = form.section(
        tr("Typography"),
        tr("Page sizes are multiplied by View ▸ Zoom. Sidebar size follows your desktop’s font settings."));
    // These rows only display fixed values: a disabled list with a single entry, no stored setting
    // and no refresher. The note and the tooltip both take their text from the typography feature.
    for (const auto &[title, value] : {std::pair{tr("Page font"), tr("System, 15 pt")},
                                       std::pair{tr("Page width"), tr("Comfortable")},
                                       std::pair{tr("Markdown font"), tr("Monospace, 13 pt")}}) {
        auto *fixed = new QComboBox;
        fixed->addItem(value);
        fixed->setEnabled(false);
        fixed->setToolTip(unavailableText(Feature::typography));
        typography->addRow(label(title, unavailableText(Feature::typography)), fixed);
    }

    QFormLayout *markdown = form.section(tr("Markdown"));
    toggle(markdown, AppSettings::showLineNumbersKey, label(tr("Show line numbers")), &AppSettings::showLineNumbers,
           &AppSettings::setShowLineNumbers);
    toggle(markdown, AppSettings::wrapLongLinesKey, label(tr("Wrap long lines")), &AppSettings::wrapLongLines,
           &AppSettings::setWrapLongLines);
    toggle(markdown, AppSettings::autoCloseBracketsKey, label(tr("Auto-close brackets and emphasis markers")),
           &AppSettings::autoCloseBrackets, &AppSettings::setAutoCloseBrackets);
    toggle(markdown, AppSettings::scrollTogetherKey, label(tr("Scroll Markdown and Preview together")),
           &AppSettings::scrollTogether, &AppSettings::setScrollTogether);
    form.finish();
    return tab;
}

// The list at the top picks the documentation that the footnote names. The rows below it are fixed
// texts and don't change with the choice.
QWidget *SettingsWindow::makeFiles()
{
    auto *tab = new QWidget;
    Form form(tab);
    // The single space makes section() create a footnote label, which it skips for empty text. The
    // refresher fills in the real sentence once the choices are known.
    QFormLayout *scope = form.section(QString(), QStringLiteral(" "));
    auto *documentation = new QComboBox;
    documentation->setObjectName(QStringLiteral("documentation"));
    scope->addRow(tr("Documentation"), documentation);
    // Read now, while this section's footnote is the latest one.
    QLabel *footer = form.footer();
    footer->setObjectName(QStringLiteral("filesFooter"));
    connect(documentation, &QComboBox::activated, this, [this, documentation] {
        // Only m_scope remembers the choice, since the list is cleared and rebuilt on each
        // refresh. It must be set before refreshFiles, which selects the entry from it.
        m_scope = documentation->currentData().toUuid();
        refreshFiles();
    });
    // Rebuilds the choices from the open folders and the recent entries, so a folder that was
    // opened, closed or dropped from the recent list shows up correctly without extra bookkeeping.
    m_refreshers.append([this, documentation, footer] {
        QList<SettingsRules::DocumentationChoice> open;
        for (const auto &[id, folder] : m_model.openFolders())
            open.append({id, folder->tree().displayName()});
        const auto choices = SettingsRules::documentationChoices(open, m_model.recent().entries);
        // Clearing and refilling moves the current index, but doesn't emit activated, so m_scope
        // keeps the user's choice.
        documentation->clear();
        for (const auto &choice : choices)
            documentation->addItem(choice.name, choice.id);
        documentation->setEnabled(!choices.isEmpty());
        // findData gives -1 when the chosen documentation is no longer listed, and max turns that
        // into 0, the first entry. With no choice made yet the first entry is selected too.
        // m_scope itself is left alone, so the choice returns if its entry does.
        if (!choices.isEmpty())
            documentation->setCurrentIndex(std::max(0, m_scope ? documentation->findData(*m_scope) : 0));
        footer->setText(tr("These settings apply to %1 and are stored on this computer, not in the folder. They "
                           "affect new pages and attachments; existing files are never renamed.")
                            .arg(SettingsRules::scopeName(choices, m_scope)));
    });

    // Adds a row that only tells how the program behaves. It has no control to change and
    // registers no refresher.
    const auto rule = [](QFormLayout *rows, const QString &title, const QString &value, const QString &sub = {}) {
        rows->addRow(label(title, sub), secondary(value));
    };
    QFormLayout *pages = form.section(tr("New pages"));
    // The value is an example of the file name form itself, so it is not passed through
    // translation; the explanation beside it is.
    rule(pages, tr("File names"), QStringLiteral("lowercase-with-dashes"), tr("“Integration Events” → integration-events.md"));
    rule(pages, tr("Offer to rename the file after a title change"), tr("On"),
         tr("Rename File and Update Links… under the title opens Rename. Files are never renamed while you type."));
    rule(pages, tr("Update links when pages are renamed or moved"), tr("On"), tr("Part of the same Undo step."));
    rule(pages, tr("Page with child pages is stored as"), tr("Folder with README.md"));
    QFormLayout *attachments = form.section(tr("Attachments"));
    rule(attachments, tr("Store images and files in"), tr("assets/ › page name"),
         tr("Each page gets a folder of its own, its name and a random code: assets/backend-architecture-k3x9q2/. It "
            "is renamed with the page and goes to the Trash with it."));
    rule(attachments, tr("Name pasted screenshots"), QStringLiteral("page-name-01.png"));
    rule(attachments, tr("When an image is removed from a page"), tr("Keep the file"),
         tr("File ▸ Unused Attachments… finds files no page links to."));
    QFormLayout *order = form.section(tr("Order"));
    rule(order, tr("Manual page order"), tr("On"),
         tr("Saved in a small .pages file per folder — the only file Tarvel adds."));
    form.finish();
    return tab;
}

// The Files tab's refresher is in the same list as the others, so a change of open or recent
// folders updates the controls on the other tabs too.
void SettingsWindow::refreshFiles()
{
    refresh();
}

// The sidebar rows are tied to settings; the safety and version control rows are fixed and stay
// disabled or read-only.
QWidget *SettingsWindow::makeAdvanced()
{
    auto *tab = new QWidget;
    Form form(tab);
    AppSettings &settings = m_model.settings();

    QFormLayout *sidebar = form.section(tr("Sidebar"));
    auto *extensions = new QCheckBox;
    extensions->setObjectName(AppSettings::showFileExtensionsKey);
    connect(extensions, &QCheckBox::clicked, this, [this](bool on) { m_model.settings().setShowFileExtensions(on); });
    sidebar->addRow(tr("Show file extensions"), extensions);
    auto *hidden = new QCheckBox;
    hidden->setObjectName(AppSettings::showHiddenFilesKey);
    connect(hidden, &QCheckBox::clicked, this, [this](bool on) { m_model.settings().setShowHiddenFiles(on); });
    sidebar->addRow(tr("Show hidden files and folders"), hidden);
    auto *sectionPage = new QComboBox;
    sectionPage->setObjectName(AppSettings::sectionPageOrderKey);
    // The order here sets only how the entries are listed. The stored value comes from each item's
    // data, so the entries can be moved without changing what a choice means.
    for (AppSettings::SectionPageOrder value :
         {AppSettings::SectionPageOrder::readmeFirst, AppSettings::SectionPageOrder::indexFirst})
        sectionPage->addItem(AppSettings::title(value), int(value));
    connect(sectionPage, &QComboBox::activated, this, [this, sectionPage] {
        m_model.settings().setSectionPageOrder(AppSettings::SectionPageOrder(sectionPage->currentData().toInt()));
    });
    sidebar->addRow(tr("Section page file"), sectionPage);
    // One refresher serves the three sidebar controls. A control added to this section needs its
    // line here as well, or it would keep its initial state whatever the setting says.
    m_refreshers.append([extensions, hidden, sectionPage, &settings] {
        extensions->setChecked(settings.showFileExtensions());
        hidden->setChecked(settings.showHiddenFiles());
        sectionPage->setCurrentIndex(sectionPage->findData(int(settings.sectionPageOrder())));
    });

    QFormLayout *safety = form.section(tr("Safety"));
    auto *reset = new QPushButton(tr("Reset"));
    // The button is disabled and has no handler, matching the note that nothing has been hidden.
    reset->setEnabled(false);
    safety->addRow(label(tr("Warnings you chose not to see again"), tr("Nothing has been hidden yet.")), reset);
    safety->addRow(tr("Copies kept before replacing a file"), secondary(tr("Moved to the Trash")));

    QFormLayout *git = form.section(tr("Version control"),
                                    tr("Git features are planned; nothing here changes your repository."));
    auto *gitStatus = new QCheckBox;
    // Not connected to a setting and given no refresher, so the box stays unchecked and can't be
    // clicked.
    gitStatus->setEnabled(false);
    gitStatus->setChecked(false);
    git->addRow(label(tr("Show Git status"), tr("Not available in this version.")), gitStatus);
    form.finish();
    return tab;
}

} // namespace Tarvel
