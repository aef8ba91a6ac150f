/*
 * Brings files into one page view. They come from the page's commands with an offset already
 * chosen, or from an open panel, and go to the adder m_adder, which calls back through the
 * AttachmentPage overrides to read the page, commit an edit or select the result. Each shown
 * placeholder has a widget in the viewport, kept in m_views, and placePlaceholders sets these
 * again after scrolls, layout changes, new text and commits. The view's input and the hooks of the
 * view and its commands point to this object, so it has to be destroyed while they still exist.
 */
#include "Preview/View/PageAttachmentAdding.h"

#include "Preview/Clipboard/AttachmentLookups.h"
#include "Preview/Session/AttachmentPlaceholders.h"
#include "Preview/Session/PageEditCycle.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/AttachmentPlaceholderView.h"
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageInput.h"
#include "Preview/View/PageLayout.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableController.h"

#include "Workspace/AttachmentCopier.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace Tarvel {

namespace {

// Pasted pictures that are not PNG are decoded within the image reader's allocation
// limit (256 MB unless the program sets another) and written as PNG.
std::variant<QByteArray, AttachmentCopier::Failure> encodedAsPng(const QByteArray &bytes)
{
    QBuffer input;
    input.setData(bytes);
    QImageReader reader(&input);
    const QImage image = reader.read();
    // A null image stands for an unknown format, damaged data and a picture over the allocation
    // limit alike, so all three give the same failure text.
    if (image.isNull())
        return AttachmentCopier::Failure{PageAttachmentAdding::tr("the image can\u2019t be read")};
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    if (!image.save(&output, "PNG"))
        return AttachmentCopier::Failure{PageAttachmentAdding::tr("the image can\u2019t be converted")};
    return png;
}

} // namespace

PageAttachmentAdding::PageAttachmentAdding(PageTextView *view)
    : QObject(view)
    , m_view(view)
    , m_adder(this)
    , m_openPanel(&PageAttachmentAdding::presentOpenPanel)
{
    // The initializer of a function-local static runs once in the process, so the first object
    // built sets the encoder for every copier and later ones skip this.
    static const bool encoderInstalled = [] {
        AttachmentCopier::setPngEncoder(&encodedAsPng);
        return true;
    }();
    Q_UNUSED(encoderInstalled);
    view->input().setAttachmentAdder(&m_adder);
    view->commands().hooks().onAddAttachments = [this](const QList<QUrl> &files, qsizetype offset, bool inCell) {
        addFiles(files, offset, inCell);
    };
    view->hooks().onInsertFiles = [this](bool imagesOnly) { insertFiles(imagesOnly); };
    // The view's input goes with the view's parts, before the view's children: this
    // adder goes first, while its destructor can still reach the input.
    connect(view, &PageTextView::aboutToBeDestroyed, this, &PageAttachmentAdding::viewIsGoing);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &PageAttachmentAdding::placePlaceholders);
    connect(view, &PageTextView::textShown, this, &PageAttachmentAdding::placePlaceholders);
    connect(view->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &PageAttachmentAdding::placePlaceholders);
}

PageAttachmentAdding::~PageAttachmentAdding()
{
    // Only this object's own adder is taken out; one that was installed in its place since then
    // stays.
    if (m_view->input().attachmentAdder() == &m_adder)
        m_view->input().setAttachmentAdder(nullptr);
    // The hooks reach this object.
    m_view->commands().hooks().onAddAttachments = nullptr;
    m_view->hooks().onInsertFiles = nullptr;
}

void PageAttachmentAdding::viewIsGoing()
{
    // Nothing of the object may be touched after this line. The deletion also takes it off the
    // view's list of children, so the view does not delete it again.
    delete this;
}

void PageAttachmentAdding::presentOpenPanel(QWidget *parent, bool imagesOnly, std::function<void(QList<QUrl>)> chosen)
{
    auto *dialog = new QFileDialog(parent ? parent->window() : nullptr);
    // open() below returns at once and leaves no caller to delete the dialog, so it deletes
    // itself. The choice arrives later through chosen, which a cancelled dialog never calls.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, tr("Insert"));
    if (imagesOnly)
        dialog->setNameFilter(tr("Images and diagrams (%1)")
                                  .arg(QStringLiteral("*.png *.jpg *.jpeg *.gif *.webp *.svg *.bmp *.tif *.tiff "
                                                      "*.heic *.avif *.ico *.bpmn *.drawio *.dio")));
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // filesSelected, not urlsSelected: Qt's own dialog reports only the former.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [chosen = std::move(chosen)](const QStringList &files) {
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.append(QUrl::fromLocalFile(file));
        chosen(urls);
    });
    dialog->open();
}

void PageAttachmentAdding::addFiles(const QList<QUrl> &files, qsizetype offset, bool inCell)
{
    // URLs that are not local are dropped here, so a mixed list still adds its files. A list
    // without a local one reaches the adder empty, and the adder's answer decides about the beep.
    QList<AttachmentSource> sources;
    for (const QUrl &url : files) {
        if (url.isLocalFile())
            sources.append({AttachmentSource::Tag::file, url, {}});
    }
    if (!m_view->cycle().editable() || !m_adder.add(sources, offset, inCell))
        PageSound::beep();
}

void PageAttachmentAdding::insertFiles(bool imagesOnly)
{
    // With a cell editor open the files go into its cell.
    const std::optional<qsizetype> cellEnd = m_view->editedCellEnd();
    const std::optional<qsizetype> offset = cellEnd ? cellEnd : m_view->input().blockInsertionOffset();
    // Checked before the panel opens, so that nobody chooses files which the page could not take.
    if (!m_view->cycle().editable() || !m_view->input().attachmentContext() || !offset) {
        PageSound::beep();
        return;
    }
    if (cellEnd)
        m_view->tableController().endCellEditing(true);
    // The panel answers after this method has returned, when the page may be gone: self is null
    // then. The page may also have become read-only, which addFiles tests again.
    const QPointer<PageAttachmentAdding> self(this);
    const bool inCell = cellEnd.has_value();
    m_openPanel(m_view, imagesOnly, [self, offset, inCell](const QList<QUrl> &files) {
        if (self && !files.isEmpty())
            self->addFiles(files, *offset, inCell);
    });
}

QList<AttachmentPlaceholderView *> PageAttachmentAdding::placeholderViews() const
{
    QList<AttachmentPlaceholderView *> views;
    for (AttachmentPlaceholder *placeholder : m_adder.shownPlaceholders()) {
        if (const QPointer<AttachmentPlaceholderView> view = m_views.value(placeholder))
            views.append(view);
    }
    return views;
}

std::optional<QByteArray> PageAttachmentAdding::documentBytes() const
{
    const PageHost *host = m_view->cycle().host();
    return host ? std::optional(host->documentBytes()) : std::nullopt;
}

std::optional<AttachmentContext> PageAttachmentAdding::attachmentContext() const
{
    return m_view->input().attachmentContext();
}

QString PageAttachmentAdding::lineEnding() const
{
    return m_view->cycle().editStyle().lineEnding;
}

void PageAttachmentAdding::commit(const ListEditing::Edit &edit)
{
    m_view->commit(edit);
    placePlaceholders();
}

void PageAttachmentAdding::selectAttachment(qsizetype offset)
{
    const auto index = PageLookups::locationOfMediaOffset(m_view->cycle().text(), offset);
    if (!index)
        return;
    QTextCursor cursor(m_view->document());
    // characterCount includes the final paragraph separator that Qt keeps in each document, so the
    // highest cursor position is one less: 10 characters allow positions 0 to 9.
    const int last = m_view->document()->characterCount() - 1;
    cursor.setPosition(std::clamp(int(*index), 0, last));
    cursor.setPosition(std::clamp(int(*index + 1), 0, last), QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
}

void PageAttachmentAdding::refreshAfterAttachmentEdit(bool placeholders)
{
    // The adder has to know the new bytes before the rows are placed, because placePlaceholders
    // asks it for each placeholder's offset.
    if (placeholders) {
        if (const std::optional<QByteArray> bytes = documentBytes())
            m_adder.rebase(*bytes);
    }
    placePlaceholders();
}

// Each shown placeholder stands on a row of its own below the paragraph that its
// link will follow, rows for one place in queue order. The page's layout keeps room
// for the rows there, so that the text after them moves down.
void PageAttachmentAdding::placePlaceholders()
{
    // If setRoom makes the layout report a new size, documentSizeChanged calls this method again
    // from inside itself; the flag ends that loop.
    if (m_placing)
        return;
    m_placing = true;
    const auto done = qScopeGuard([this] { m_placing = false; });
    const QList<AttachmentPlaceholder *> shown = m_adder.shownPlaceholders();
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!shown.contains(it.key())) {
            if (it.value())
                it.value()->deleteLater();
            it = m_views.erase(it);
        } else {
            ++it;
        }
    }
    QWidget *viewport = m_view->viewport();
    const AttributedText &text = m_view->cycle().text();
    QTextDocument *document = m_view->document();
    // The block each row goes below (-1: above the first block) and its height.
    struct Row
    {
        AttachmentPlaceholderView *view = nullptr;
        int block = -1;
        int height = 0;
    };
    QList<Row> rows;
    QHash<int, double> room;
    for (AttachmentPlaceholder *placeholder : shown) {
        // operator[] adds a null pointer for a new placeholder, and a widget destroyed elsewhere
        // reads as null too, so both cases build a widget below.
        QPointer<AttachmentPlaceholderView> &view = m_views[placeholder];
        if (!view) {
            view = new AttachmentPlaceholderView(placeholder, m_view->cycle().style().zoom, viewport);
            view->show();
        }
        const qsizetype offset = m_adder.offsetOfPlaceholder(placeholder).value_or(0);
        const qsizetype end = AttachmentPlaceholders::placeFor(text, offset);
        // The character before the end belongs to the paragraph above the row, while the end
        // itself may already be in the next block: an end of 12 looks up character 11. An end of 0
        // has no paragraph above it and gives -1.
        const QTextBlock block = document->findBlock(int(std::max<qsizetype>(end - 1, 0)));
        const int number = end > 0 && block.isValid() ? block.blockNumber() : -1;
        const int height = view->sizeHint().height();
        rows.append({view, number, height});
        // Two rows of height 30 below one block ask for 2 × (30 + 6) = 72 pixels.
        room[number] += height + rowGap;
    }
    // The room is set before the rows are placed, since the block frames read below have to
    // include it.
    auto *layout = qobject_cast<PageLayout *>(document->documentLayout());
    if (layout)
        layout->setRoom(room);
    const int scroll = m_view->verticalScrollBar()->value();
    const int margin = int(document->documentMargin());
    QHash<int, int> stacked; // block number -> height of the rows placed there
    for (const Row &row : std::as_const(rows)) {
        const QTextBlock block = document->findBlockByNumber(std::max(row.block, 0));
        const QRectF frame = block.isValid() ? document->documentLayout()->blockBoundingRect(block) : QRectF();
        const int left = std::max(margin, int(frame.left()));
        const int width = std::max(120, viewport->width() - left - margin);
        // Below the block's lines, or in the room above the first block's.
        const int base = row.block >= 0 ? int(std::ceil(frame.bottom())) + rowGap / 2
                                        : int(frame.top() - room.value(-1)) + rowGap / 2;
        // With a block bottom of 100.2 the first row starts at 101 + 3 = 104, and a second one
        // below a row of height 30 at 140, both less the scroll offset.
        const int top = base + stacked.value(row.block) - scroll;
        stacked[row.block] += row.height + rowGap;
        row.view->setGeometry(left, top, width, row.height);
        row.view->raise();
    }
}

} // namespace Tarvel
