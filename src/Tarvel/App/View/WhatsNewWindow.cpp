/*
 * Shows the version and its release notes after an update, in one shared window. showShared()
 * takes the notes from the caller's function or from bundledNotes(), builds the window on first
 * use and brings it forward after that. Links in the notes and the changelog button both go
 * through urlOpener(), which setURLOpener() can replace.
 */
#include "Tarvel/App/View/WhatsNewWindow.h"

#include "Tarvel/State/AppSettings.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

// The window deletes itself on closing and this pointer then turns null, so the next showShared()
// builds a new one.
QPointer<WhatsNewWindow> sharedWindow;

// Returns a reference to the one stored opener, so that setURLOpener() can assign to it. It is
// created on first use, with the desktop's handler as its start value.
std::function<void(const QUrl &)> &urlOpener()
{
    static std::function<void(const QUrl &)> opener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return opener;
}

} // namespace

// The notes are compiled in and fit just the version this program was built as; any other version
// gets none.
std::optional<QString> WhatsNewWindow::bundledNotes(const QString &version)
{
    if (version != QStringLiteral(TARVEL_VERSION))
        return std::nullopt;
    const std::pair<QString, QString> notes[] = {
        {tr("What’s new after an update"),
         tr("This window: after Tarvel updates, it tells you the new version and what changed, with a link to the "
            "full changelog.")},
        {tr("Links to headings in quotes and lists"),
         tr("A link to a heading inside a quote, callout or list item now scrolls to it.")},
        {tr("Code blocks with a title"),
         tr("A fence with more after its language, such as ```js title=\"app.js\", is coloured and labelled by its "
            "language, as on GitHub.")},
        {tr("Markdown syntax reference"),
         tr("%1 has a new section on how Tarvel shows every piece of Markdown, with the cases that surprise.")
             .arg(siteHost())},
    };
    QString markdown;
    for (const auto &[title, detail] : notes) {
        // Details are shown as written, Markdown characters included.
        QString plain = detail;
        // Backslashes go first. A lone ` becomes \`; in the reverse order the added backslash
        // would be doubled, leaving a visible backslash and a live backtick.
        plain.replace(u'\\', QStringLiteral("\\\\")).replace(u'`', QStringLiteral("\\`"));
        // The two spaces before the line break are Markdown's hard break: the detail starts on its
        // own line but stays in the title's paragraph.
        markdown += QStringLiteral("**%1**  \n%2\n\n").arg(title, plain);
    }
    return markdown;
}

QString WhatsNewWindow::siteHost()
{
    return QStringLiteral("tarvel.app");
}

QUrl WhatsNewWindow::changelogURL(bool russian)
{
    return QUrl(QStringLiteral("https://%1/%2/changelog/").arg(siteHost(), russian ? u"ru"_qs : u"en"_qs));
}

WhatsNewWindow::WhatsNewWindow(const QString &version, const QString &notes, QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("whatsNewWindow"));
    setWindowTitle(tr("What’s New in Tarvel"));
    setFixedWidth(480);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 22);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    auto *icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    icon->setFixedSize(64, 64);
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto *updated = new QLabel(tr("Tarvel has been updated"), this);
    QFont big = updated->font();
    // Scales the user's own font size, so 10 points become 14.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setWeight(QFont::DemiBold);
    updated->setFont(big);
    titles->addWidget(updated);
    auto *versionLabel = new QLabel(tr("Version %1").arg(version), this);
    versionLabel->setObjectName(QStringLiteral("whatsNewVersion"));
    versionLabel->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(versionLabel);
    header->addLayout(titles, 1);
    layout->addLayout(header);
    layout->addSpacing(20);

    auto *heading = new QLabel(tr("What’s New"), this);
    QFont headline = heading->font();
    headline.setWeight(QFont::DemiBold);
    heading->setFont(headline);
    layout->addWidget(heading);
    layout->addSpacing(10);

    auto *text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("whatsNewNotes"));
    text->setFrameShape(QFrame::NoFrame);
    text->setOpenExternalLinks(false);
    // The browser must not load a clicked link as its own document; it still emits anchorClicked,
    // which is handled below.
    text->setOpenLinks(false);
    // The opener is looked up at the click, so one set after the window was built is used too.
    connect(text, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { urlOpener()(url); });
    text->viewport()->setAutoFillBackground(false);
    text->setMarkdown(notes);
    text->setMinimumHeight(220);
    layout->addWidget(text, 1);
    layout->addSpacing(24);

    auto *buttons = new QHBoxLayout;
    auto *changelog = new QPushButton(tr("Full Changelog on %1").arg(siteHost()), this);
    changelog->setObjectName(QStringLiteral("whatsNewChangelog"));
    connect(changelog, &QPushButton::clicked, this, [] {
        // The language the program is running in decides: Russian leads to the Russian changelog,
        // every other language to the English one.
        urlOpener()(changelogURL(AppSettings::runningLanguage() == AppSettings::Language::ru));
    });
    buttons->addWidget(changelog);
    buttons->addStretch(1);
    QPushButton *close = new QPushButton(tr("Continue"), this);
    close->setObjectName(QStringLiteral("whatsNewContinue"));
    close->setDefault(true);
    close->setAutoDefault(true);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Comes last, when all contents are in the layout and can be measured.
    adjustSize();
}

// While a window is open, version and notes are ignored and that window is brought forward. A
// notes function that returns nothing leaves the text empty; the bundled notes are used only when
// no function was given.
WhatsNewWindow *WhatsNewWindow::showShared(const QString &version, const Notes &notes)
{
    if (!sharedWindow) {
        const std::optional<QString> text = notes ? notes(version) : bundledNotes(version);
        sharedWindow = new WhatsNewWindow(version, text.value_or(QString()));
        sharedWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    sharedWindow->show();
    sharedWindow->raise();
    sharedWindow->activateWindow();
    return sharedWindow;
}

WhatsNewWindow *WhatsNewWindow::shared()
{
    // Null when no window is open.
    return sharedWindow;
}

void WhatsNewWindow::setURLOpener(std::function<void(const QUrl &)> opener)
{
    // An empty function restores the desktop's handler, so the stored opener can be called without
    // a check.
    urlOpener() = opener ? std::move(opener) : [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

} // namespace Tarvel
