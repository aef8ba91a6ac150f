/*
 * Shows the trouble a page is in and offers the ways out, rebuilding text and buttons from the
 * document's state each time that state changes. Everything meets in refresh: a new document, a
 * changed compare flag and the document's stateChanged signal all lead there. Some buttons call
 * the document directly, some emit a signal for the host, and the two that throw away one side's
 * text first open a confirmation. Those confirmations are asynchronous, so they hold the document
 * weakly and look it up again once answered.
 */
#include "Tarvel/Compare/View/PageBanner.h"

#include "Tarvel/Compare/BannerTexts.h"
#include "Tarvel/Compare/View/SaveCopy.h"
#include "Tarvel/Documents/PageDocument.h"

#include <QMessageBox>
#include <QPushButton>

namespace Tarvel {

PageBanner::PageBanner(QWidget *parent)
    : BannerFrame(QStringLiteral("pageBannerTitle"), QStringLiteral("pageBannerMessage"), parent)
{
    setObjectName(QStringLiteral("pageBanner"));
}

void PageBanner::setDocument(const std::shared_ptr<PageDocument> &document, const QString &title)
{
    m_title = title;
    // The connection is replaced only for a different document, and the old one is cut first so
    // that a page no longer shown can't redraw the banner. The refresh below runs in either case.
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
    // Stored rather than applied to the button, because refresh creates a new compare button each
    // time and has to set its enabled state again.
    m_compareAvailable = available;
    refresh();
}

void PageBanner::refresh()
{
    // Buttons are added anew on every pass; without this, going from failed to conflict would
    // leave "Try Again" standing beside the three conflict buttons.
    clearButtons();
    const std::optional<PageDocumentState> state =
        m_document ? std::optional<PageDocumentState>(m_document->state()) : std::nullopt;
    using Kind = PageDocumentState::Kind;
    // No document counts as the rest state, so setDocument(nullptr, …) ends in hide() below.
    const Kind kind = state ? state->kind : Kind::rest;
    if (kind != Kind::failed && kind != Kind::conflict && kind != Kind::deleted) {
        hide();
        return;
    }
    // The button handlers capture this shared pointer by value, so a click acts on the document
    // the button was made for and keeps it alive during the call, even if m_document changes
    // meanwhile.
    const std::shared_ptr<PageDocument> document = m_document;
    if (kind == Kind::failed) {
        setContent(red, tr("Couldn’t Save — changes are kept in this window"), state->failure.message());
        connect(addButton(QStringLiteral("tryAgainButton"), tr("Try Again")), &QPushButton::clicked, this,
                [document] { document->save(true); });
        connect(addButton(QStringLiteral("saveCopyButton"), tr("Save a Copy…")), &QPushButton::clicked, this,
                [this, document] { saveCopyOfPage(this, document); });
    } else if (kind == Kind::conflict) {
        // Stays empty when the state carries no modification time, and conflictMessage is then
        // given the empty value.
        std::optional<QDateTime> modified;
        if (state->modified)
            modified = state->modified->toDateTime();
        setContent(orange, tr("This page changed on disk while you were editing"),
                   BannerTexts::conflictMessage(modified, QDateTime::currentDateTime()));
        QPushButton *compare = addButton(QStringLiteral("compareButton"), tr("Compare Versions…"));
        compare->setEnabled(m_compareAvailable);
        connect(compare, &QPushButton::clicked, this, [this, document] { Q_EMIT compareRequested(document); });
        connect(addButton(QStringLiteral("discardButton"), tr("Discard My Edits and Reload…")), &QPushButton::clicked,
                this, &PageBanner::confirmDiscard);
        connect(addButton(QStringLiteral("replaceButton"), tr("Replace Disk Version with Mine…")),
                &QPushButton::clicked, this, &PageBanner::confirmReplace);
    } else {
        setContent(orange, tr("This page’s file was deleted outside Tarvel."),
                   tr("The text shown here is the last version Tarvel had."));
        connect(addButton(QStringLiteral("restoreButton"), tr("Restore Page")), &QPushButton::clicked, this,
                [document] { document->restore(); });
        connect(addButton(QStringLiteral("saveCopyButton"), tr("Save a Copy…")), &QPushButton::clicked, this,
                [this, document] { saveCopyOfPage(this, document); });
        connect(addButton(QStringLiteral("closePageButton"), tr("Close Page")), &QPushButton::clicked, this,
                [this, document] { Q_EMIT closePageRequested(document); });
    }
    // Comes last, so the banner appears with its new text and buttons already in place.
    show();
}

void PageBanner::confirmDiscard()
{
    // The alert lives on the heap and deletes itself on closing, since open() returns at once and
    // the answer arrives later through finished. Cancel is the default button, so a stray Return
    // discards nothing.
    auto *alert = new QMessageBox(this);
    alert->setObjectName(QStringLiteral("discardConfirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setText(tr("Discard your changes to “%1”?").arg(m_title));
    alert->setInformativeText(tr("The version on disk replaces your edits. This can’t be undone."));
    QPushButton *cancel = alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton *discard = alert->addButton(tr("Discard and Reload"), QMessageBox::DestructiveRole);
    alert->setDefaultButton(cancel);
    // Fixes the document when the question is asked: if the banner moves to another page before
    // the answer, the edits of the page named in the alert are the ones discarded. If that
    // document is gone by then, lock() gives null and nothing happens.
    const std::weak_ptr<PageDocument> weak = m_document;
    connect(alert, &QMessageBox::finished, this, [alert, discard, weak] {
        if (alert->clickedButton() == discard)
            if (const std::shared_ptr<PageDocument> document = weak.lock())
                document->reloadFromDisk();
    });
    alert->open();
}

// The mirror image of confirmDiscard: here the text in the window wins and the version on disk is
// lost. The alert follows the same pattern, with Cancel as default and a weak reference taken when
// it opens.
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
