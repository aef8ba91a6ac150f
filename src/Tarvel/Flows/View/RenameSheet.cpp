/*
 * Lets the user choose a page's new title and whether its file and the links to it follow, then
 * reports those choices without changing anything. The choices live in one state object: every
 * edit writes there and calls update, which derives all widgets from it through RenameChoices.
 * Page contents arrive later through setFiles, and the previews are then worked out again. The
 * opener closes the dialog.
 */
#include "Tarvel/Flows/View/RenameSheet.h"

#include "Tarvel/Flows/RenameChoices.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tarvel {

struct RenameSheet::Data
{
    PageOperationSubject subject;
    // Empty until setFiles is called, which RenameChoices can tell apart from a folder without
    // pages.
    std::optional<PageSnapshot> files;
    RenameChoices::State state;
};

// Defined here because unique_ptr needs the complete Data type to delete it.
RenameSheet::~RenameSheet() = default;

RenameSheet::RenameSheet(const PageOperationSubject &subject, Titles titles, Rename rename, std::function<void()> cancel,
                         QWidget *parent)
    : QDialog(parent)
    , d(std::make_unique<Data>(Data{subject, std::nullopt, {}}))
    , m_titles(std::move(titles))
    , m_rename(std::move(rename))
    , m_cancel(std::move(cancel))
{
    setObjectName(QStringLiteral("renameSheet"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Rename"));
    setFixedWidth(440);
    d->state.title = d->subject.title;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(14);
    const auto secondary = [](QLabel *label) {
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setWordWrap(true);
        return label;
    };

    auto *heading = new QLabel(tr("Rename “%1”").arg(d->subject.title), this);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    layout->addWidget(heading);

    auto *titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(4);
    titleColumn->addWidget(secondary(new QLabel(tr("Page title"), this)));
    m_title = new QLineEdit(d->state.title, this);
    m_title->setObjectName(QStringLiteral("renameTitle"));
    titleColumn->addWidget(m_title);
    layout->addLayout(titleColumn);

    auto *fileColumn = new QVBoxLayout;
    fileColumn->setSpacing(2);
    m_renameFile = new QCheckBox(tr("Also rename the file"), this);
    m_renameFile->setObjectName(QStringLiteral("renameFile"));
    m_namePreview = secondary(new QLabel(this));
    m_namePreview->setObjectName(QStringLiteral("renameNamePreview"));
    m_namePreview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    fileColumn->addWidget(m_renameFile);
    fileColumn->addWidget(m_namePreview);
    layout->addLayout(fileColumn);

    auto *linkColumn = new QVBoxLayout;
    linkColumn->setSpacing(2);
    m_updateLinks = new QCheckBox(this);
    m_updateLinks->setObjectName(QStringLiteral("renameUpdateLinks"));
    m_linkingTitles = secondary(new QLabel(this));
    m_linkingTitles->setObjectName(QStringLiteral("renameLinkingTitles"));
    m_linkingTitles->setTextFormat(Qt::PlainText);
    linkColumn->addWidget(m_updateLinks);
    linkColumn->addWidget(m_linkingTitles);
    layout->addLayout(linkColumn);

    layout->addWidget(secondary(new QLabel(tr("One Undo step reverses the title, file name and links together."), this)));

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_confirm = buttons->addButton(tr("Rename"), QDialogButtonBox::AcceptRole);
    m_confirm->setObjectName(QStringLiteral("renameConfirm"));
    m_confirm->setDefault(true);
    layout->addWidget(buttons);

    // textEdited reports only typing, not text set by code.
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString &text) {
        d->state.title = text;
        update();
    });
    // Uses clicked rather than toggled: update calls setChecked, and toggled would then store a
    // derived value as the user's choice and run update again.
    connect(m_renameFile, &QCheckBox::clicked, this, [this](bool checked) {
        d->state.renameFileChoice = checked;
        update();
    });
    connect(m_updateLinks, &QCheckBox::clicked, this, [this](bool checked) {
        d->state.updateLinks = checked;
        update();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &RenameSheet::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &RenameSheet::reject);

    // Fills the previews and the button state, which are still blank at this point.
    update();
    m_title->setFocus();
    m_title->selectAll();
}

void RenameSheet::setFiles(const QHash<QString, QByteArray> &files)
{
    d->files = files;
    update();
}

void RenameSheet::reject()
{
    // The opener closes the sheet; Escape and Cancel only report.
    if (m_cancel)
        m_cancel();
}

// The single place that turns the state into what the widgets show. It must run after every change
// to the state or the files, and it does not write to the state itself.
void RenameSheet::update()
{
    const bool renameFile = RenameChoices::renameFile(d->subject, d->state);
    m_renameFile->setChecked(renameFile);
    m_renameFile->setEnabled(!d->subject.isHome);
    // The two-argument form of arg fills both places in one pass, so a file name that contains
    // "%2" is not replaced again.
    m_namePreview->setText(
        QStringLiteral("%1 → %2").arg(d->subject.name, RenameChoices::newFileName(d->subject, d->state, d->files)));

    const QStringList linking = RenameChoices::linkingPages(d->subject, d->state, d->files);
    // The count is of pages; the footer afterwards counts the links themselves.
    m_updateLinks->setText(linking.size() == 1 ? tr("Update links in %n other page", nullptr, 1)
                                               : tr("Update links in %n other pages", nullptr, int(linking.size())));
    // Without a file rename the box is shown unticked and disabled, but the stored choice stays.
    // Ticking the file box again therefore brings the earlier link choice back.
    m_updateLinks->setChecked(d->state.updateLinks && renameFile);
    m_updateLinks->setEnabled(renameFile);
    QStringList titles;
    for (const QString &path : linking)
        titles.append(m_titles ? m_titles(path) : path);
    // A long list names the first pages and how many more; the whole list is its tool tip.
    constexpr qsizetype shownTitles = 8;
    // With 11 linking pages the label shows the first 8 titles followed by "and 3 more"; with 8 or
    // fewer it lists them all and has no tool tip.
    QString listed = titles.mid(0, shownTitles).join(QStringLiteral(", "));
    if (titles.size() > shownTitles)
        listed = tr("%1 and %n more", nullptr, int(titles.size() - shownTitles)).arg(listed);
    m_linkingTitles->setText(listed);
    m_linkingTitles->setToolTip(titles.size() > shownTitles ? titles.join(QStringLiteral("\n")) : QString());
    m_linkingTitles->setVisible(!linking.isEmpty());
    // The sheet grows with the list instead of clipping it.
    adjustSize();

    m_confirm->setEnabled(RenameChoices::canConfirm(d->state, d->files));
}

// Makes the same check as the button's enabled state, so nothing is reported for choices that
// cannot be confirmed.
void RenameSheet::confirm()
{
    if (!RenameChoices::canConfirm(d->state, d->files) || !m_rename)
        return;
    // The title is trimmed only here, so the field keeps what was typed. The link choice is passed
    // as stored and can be true even when the file is not renamed.
    m_rename(d->state.title.trimmed(), RenameChoices::renameFile(d->subject, d->state), d->state.updateLinks);
}

} // namespace Tarvel
