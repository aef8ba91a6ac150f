#include "Tarvel/Compare/View/PageBanner.h"

#include "Tarvel/Compare/BannerTexts.h"
#include "Tarvel/Compare/View/SaveCopy.h"
#include "Tarvel/Documents/PageDocument.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

const QColor red(0xff, 0x3b, 0x30);
const QColor orange(0xff, 0x95, 0x00);

} // namespace

PageBanner::PageBanner(QWidget *parent)
    : QFrame(parent)
    , m_icon(new QLabel(this))
    , m_heading(new QLabel(this))
    , m_message(new QLabel(this))
    , m_buttons(new QHBoxLayout)
{
    setObjectName(QStringLiteral("pageBanner"));
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    m_icon->setAlignment(Qt::AlignTop);
    m_heading->setObjectName(QStringLiteral("pageBannerTitle"));
    m_heading->setWordWrap(true);
    QFont headline = m_heading->font();
    headline.setBold(true);
    m_heading->setFont(headline);
    m_message->setObjectName(QStringLiteral("pageBannerMessage"));
    m_message->setWordWrap(true);
    m_message->setMaximumWidth(720);
    m_message->setForegroundRole(QPalette::PlaceholderText);

    auto *content = new QVBoxLayout;
    content->setSpacing(6);
    content->addWidget(m_heading);
    content->addWidget(m_message);
    m_buttons->addStretch(1);
    content->addSpacing(2);
    content->addLayout(m_buttons);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addLayout(content, 1);
    hide();
}

void PageBanner::setDocument(const std::shared_ptr<PageDocument> &document, const QString &title)
{
    m_title = title;
    if (document != m_document) {
        QObject::disconnect(m_stateConnection);
        m_document = document;
        if (m_document)
            m_stateConnection = connect(m_document.get(), &PageDocument::stateChanged, this, &PageBanner::refresh);
    }
    refresh();
}

void PageBanner::setCompareAvailable(bool available)
{
    m_compareAvailable = available;
    refresh();
}

QPushButton *PageBanner::addButton(const QString &objectName, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    if (m_buttons->count() == 2)
        button->setDefault(true);
    return button;
}

void PageBanner::refresh()
{
    while (m_buttons->count() > 1) {
        // A button may be the one whose click changed the state: it goes later.
        QLayoutItem *item = m_buttons->takeAt(0);
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    const std::optional<PageDocumentState> state =
        m_document ? std::optional<PageDocumentState>(m_document->state()) : std::nullopt;
    using Kind = PageDocumentState::Kind;
    const Kind kind = state ? state->kind : Kind::rest;
    if (kind != Kind::failed && kind != Kind::conflict && kind != Kind::deleted) {
        hide();
        return;
    }
    const std::shared_ptr<PageDocument> document = m_document;
    QColor colour = orange;
    if (kind == Kind::failed) {
        colour = red;
        m_heading->setText(tr("Couldn’t Save — changes are kept in this window"));
        m_message->setText(state->failure.message());
        connect(addButton(QStringLiteral("tryAgainButton"), tr("Try Again")), &QPushButton::clicked, this,
                [document] { document->save(true); });
        connect(addButton(QStringLiteral("saveCopyButton"), tr("Save a Copy…")), &QPushButton::clicked, this,
                [this, document] { saveCopyOfPage(this, document); });
    } else if (kind == Kind::conflict) {
        m_heading->setText(tr("This page changed on disk while you were editing"));
        std::optional<QDateTime> modified;
        if (state->modified)
            modified = state->modified->toDateTime();
        m_message->setText(BannerTexts::conflictMessage(modified, QDateTime::currentDateTime()));
        QPushButton *compare = addButton(QStringLiteral("compareButton"), tr("Compare Versions…"));
        compare->setEnabled(m_compareAvailable);
        connect(compare, &QPushButton::clicked, this, [this, document] { Q_EMIT compareRequested(document); });
        connect(addButton(QStringLiteral("discardButton"), tr("Discard My Edits and Reload…")), &QPushButton::clicked,
                this, &PageBanner::confirmDiscard);
        connect(addButton(QStringLiteral("replaceButton"), tr("Replace Disk Version with Mine…")),
                &QPushButton::clicked, this, &PageBanner::confirmReplace);
    } else {
        m_heading->setText(tr("This page’s file was deleted outside Tarvel."));
        m_message->setText(tr("The text shown here is the last version Tarvel had."));
        connect(addButton(QStringLiteral("restoreButton"), tr("Restore Page")), &QPushButton::clicked, this,
                [document] { document->restore(); });
        connect(addButton(QStringLiteral("saveCopyButton"), tr("Save a Copy…")), &QPushButton::clicked, this,
                [this, document] { saveCopyOfPage(this, document); });
        connect(addButton(QStringLiteral("closePageButton"), tr("Close Page")), &QPushButton::clicked, this,
                [this, document] { Q_EMIT closePageRequested(document); });
    }
    QPalette tinted = palette();
    QColor fill = colour;
    fill.setAlphaF(0.08f);
    const QColor window = QWidget::palette().color(QPalette::Window);
    // A translucent fill over the window colour, as one opaque colour.
    const auto mix = [&](int a, int b) { return int(a * fill.alphaF() + b * (1 - fill.alphaF())); };
    tinted.setColor(QPalette::Window, QColor(mix(fill.red(), window.red()), mix(fill.green(), window.green()),
                                             mix(fill.blue(), window.blue())));
    setPalette(tinted);
    show();
}

void PageBanner::confirmDiscard()
{
    auto *alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("discardConfirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(tr("Discard your changes to “%1”?").arg(m_title));
    alert->setInformativeText(tr("The version on disk replaces your edits. This can’t be undone."));
    QPushButton *cancel = alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton *discard = alert->addButton(tr("Discard and Reload"), QMessageBox::DestructiveRole);
    alert->setDefaultButton(cancel);
    const std::weak_ptr<PageDocument> weak = m_document;
    connect(alert, &QMessageBox::finished, this, [alert, discard, weak] {
        if (alert->clickedButton() == discard)
            if (const std::shared_ptr<PageDocument> document = weak.lock())
                document->reloadFromDisk();
    });
    alert->open();
}

void PageBanner::confirmReplace()
{
    auto *alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("replaceConfirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(tr("Replace the version on disk with yours?"));
    alert->setInformativeText(tr("The changes another app made to “%1” will be lost.").arg(m_title));
    QPushButton *cancel = alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton *replace = alert->addButton(tr("Replace"), QMessageBox::DestructiveRole);
    alert->setDefaultButton(cancel);
    const std::weak_ptr<PageDocument> weak = m_document;
    connect(alert, &QMessageBox::finished, this, [alert, replace, weak] {
        if (alert->clickedButton() == replace)
            if (const std::shared_ptr<PageDocument> document = weak.lock())
                document->replaceDiskVersionWithMine();
    });
    alert->open();
}

} // namespace Tarvel
