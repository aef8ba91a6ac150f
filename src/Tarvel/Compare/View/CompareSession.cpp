/*
 * Ties a document, its comparison model and the sheet together for the length of one comparison.
 * The model starts from a snapshot of the document's versions, the sheet edits the model's
 * choices, and new disk bytes go from the document into the model, whose change signal redraws the
 * sheet. Cancel and the primary action both go through end, which hides the sheet at once but
 * deletes sheet and session later, because it runs inside a signal of the sheet.
 */
#include "Tarvel/Compare/View/CompareSession.h"

#include "Tarvel/Compare/CompareModel.h"
#include "Tarvel/Compare/View/CompareSheet.h"
#include "Tarvel/Compare/View/SaveCopy.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/Documents/PageDocument.h"

namespace Tarvel {

namespace {

// The disk version to compare with: the one the document remembered, else the file
// read now as pages are read (a regular file of bounded size, never blocking), else
// nothing: a missing or unreadable file compares as an empty page.
QByteArray diskVersion(const PageDocument &document)
{
    if (document.conflictDisk())
        return *document.conflictDisk();
    const FileResult<QByteArray> read = CoordinatedPageWriter::readPageBytesNow(document.fileURL().toLocalFile());
    const QByteArray *bytes = std::get_if<QByteArray>(&read);
    return bytes ? *bytes : QByteArray();
}

CompareModel::Initial initialValues(const PageDocument &document, const QString &title)
{
    CompareModel::Initial values;
    values.title = title;
    values.base = document.baseBytes();
    values.disk = diskVersion(document);
    values.mine = document.bytes();
    values.baseDate = document.baseDate();
    values.baseWasSaved = document.baseWasSaved();
    values.editDate = document.editedSince() ? document.editedSince() : document.lastEditDate();
    const PageDocumentState &state = document.state();
    // Outside a conflict state, or when that state carries no time, the disk date stays unset.
    if (state.kind == PageDocumentState::Kind::conflict && state.modified)
        values.diskDate = state.modified->toDateTime();
    return values;
}

} // namespace

// The model is built from the member, since the parameter has been moved from; m_document is
// declared before m_model and so is ready by then.
CompareSession::CompareSession(QWidget *window, std::shared_ptr<PageDocument> document, const QString &title)
    : QObject(window)
    , m_window(window)
    , m_document(std::move(document))
    , m_model(new CompareModel(initialValues(*m_document, title), this))
    , m_sheet(new CompareSheet(m_model, window))
{
    connect(m_document.get(), &PageDocument::conflictDiskChanged, this, &CompareSession::diskVersionChanged);
    connect(m_sheet, &CompareSheet::saveCopyRequested, this, [this] { saveCopyOfPage(m_sheet, m_document); });
    connect(m_sheet, &CompareSheet::cancelRequested, this, &CompareSession::end);
    connect(m_sheet, &CompareSheet::saveRequested, this, [this](const CompareModel::Primary &primary) {
        // Taken before end(), whose ended() signal may make the owner drop its hold on the
        // document. Ending first also cuts the link to the document, so a disk version it reports
        // during the action starts no new merge.
        const std::shared_ptr<PageDocument> document = m_document;
        const QByteArray result = m_model->resultBytes();
        const QByteArray disk = m_model->disk();
        end();
        using Kind = CompareModel::Primary::Kind;
        switch (primary.kind) {
        case Kind::combined:
        case Kind::result:
            document->combineVersions(result, disk);
            break;
        case Kind::mine:
            document->replaceDiskVersionWithMine();
            break;
        case Kind::disk:
            document->reloadFromDisk();
            break;
        case Kind::nothing:
        case Kind::resolve:
            break;
        }
    });
    m_sheet->open();
}

CompareSession::~CompareSession()
{
    // The sheet is a child of the window, not of the session, so it needs its own deletion; the
    // pointer is null if the window deleted it first.
    if (m_sheet)
        m_sheet->deleteLater();
}

CompareSheet *CompareSession::sheet() const
{
    return m_sheet;
}

void CompareSession::diskVersionChanged()
{
    // Without a remembered version there is nothing new to merge, so the comparison stays as it
    // is.
    if (!m_document->conflictDisk())
        return;
    m_model->update(m_document->baseBytes(), *m_document->conflictDisk(), m_document->bytes(),
                    QDateTime::currentDateTime());
}

void CompareSession::end()
{
    disconnect(m_document.get(), nullptr, this, nullptr);
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->deleteLater();
    }
    Q_EMIT ended();
    deleteLater();
}

} // namespace Tarvel
