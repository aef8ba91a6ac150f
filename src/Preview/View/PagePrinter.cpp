#include "Preview/View/PagePrinter.h"

#include "Preview/View/Diagrams/DiagramAttachmentView.h"
#include "Preview/View/Diagrams/DiagramFiles.h"
#include "Preview/View/DocumentMirror.h"
#include "Preview/View/ImageCache.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PageDecorations.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/CellImages.h"
#include "Preview/View/Tables/TableAttachmentView.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QPainter>
#include <QPrinter>
#include <QSet>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace Tarvel {

namespace A = PageAttribute;

namespace {

constexpr qsizetype titleWindow = 400;

// A widget the user works with rather than reads.
bool isControl(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
        || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
        || qobject_cast<const QAbstractSlider *>(widget);
}

// Local picture files of the page's image attachments that are not missing.
struct PrintedPicture
{
    QString path;
    int page = 0; // the page chosen in the window for a diagram file
};

QList<PrintedPicture> printedPictures(const PageText &text)
{
    QList<PrintedPicture> pictures;
    QSet<QString> seen;
    const AttributedText &string = text.string;
    string.enumerate(A::attachment, 0, string.length(), [&](const AttributeValue *value, qsizetype, qsizetype) {
        const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
        const auto attachment = object ? std::dynamic_pointer_cast<PageAttachment>(*object) : nullptr;
        if (!attachment || attachment->content.tag != PageAttachment::Content::Tag::image)
            return;
        const RenderBlock::Image &image = attachment->content.image;
        if (image.isMissing || image.isRemote || !image.url || !image.url->isLocalFile())
            return;
        const QString path = image.url->toLocalFile();
        const int page = attachment->diagramSlot ? DiagramFiles::pageChoice(*attachment->diagramSlot).value_or(0) : 0;
        const QString key = path + u'#' + QString::number(page);
        if (!seen.contains(key)) {
            seen.insert(key);
            pictures.append({path, page});
        }
    });
    return pictures;
}

// Local picture files shown in the cells of the page's tables.
QList<QUrl> cellPictureURLs(const PageText &text)
{
    QList<QUrl> urls;
    QSet<QString> seen;
    const auto collect = [&](const QList<InlineRun> &cell) {
        for (const InlineRun &run : cell)
            if (run.image && run.image->isLocalFile() && !seen.contains(run.image->toLocalFile())) {
                seen.insert(run.image->toLocalFile());
                urls.append(*run.image);
            }
    };
    const AttributedText &string = text.string;
    string.enumerate(A::attachment, 0, string.length(), [&](const AttributeValue *value, qsizetype, qsizetype) {
        const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
        const auto attachment = object ? std::dynamic_pointer_cast<PageAttachment>(*object) : nullptr;
        if (!attachment || attachment->content.tag != PageAttachment::Content::Tag::table)
            return;
        for (const auto &cell : attachment->content.table->header)
            collect(cell);
        for (const auto &row : attachment->content.table->rows)
            for (const auto &cell : row)
                collect(cell);
    });
    return urls;
}

// The bottoms of the laid-out lines of the document, in document coordinates.
QList<double> lineBottoms(QTextDocument &document)
{
    QList<double> bottoms;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout *lines = block.layout();
        if (!lines || lines->lineCount() == 0) {
            bottoms.append(box.bottom());
            continue;
        }
        for (int i = 0; i < lines->lineCount(); ++i)
            bottoms.append(box.top() + lines->lineAt(i).rect().bottom());
        bottoms.append(box.bottom());
    }
    std::sort(bottoms.begin(), bottoms.end());
    return bottoms;
}

} // namespace

QList<double> pageBreaks(const QList<double> &bottoms, double pageHeight)
{
    QList<double> breaks;
    if (bottoms.isEmpty() || pageHeight <= 0)
        return breaks;
    const double total = bottoms.last();
    double top = 0;
    auto next = bottoms.cbegin();
    while (top < total) {
        const double limit = top + pageHeight;
        if (limit >= total) {
            breaks.append(total);
            break;
        }
        // The last line bottom that still fits on this page.
        next = std::upper_bound(next, bottoms.cend(), limit);
        double end = next == bottoms.cbegin() ? limit : *(next - 1);
        if (end <= top + 0.5)
            end = limit; // one line taller than a page: cut it
        breaks.append(end);
        top = end;
    }
    return breaks;
}

PagePrint::PagePrint(const PageText &text, ImageCache &images, QObject *parent)
    : QObject(parent), m_views(std::make_unique<MediaAttachmentViews>(images)),
      m_view(std::make_unique<PageTextView>()), m_title(jobTitle(text))
{
    // Light whatever the application's appearance.
    QPalette light;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    light.setColor(QPalette::WindowText, Qt::black);
    m_view->setPalette(light);
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setReadOnly(true);
    m_view->setAttachmentViewFactory(m_views.get());
    m_view->resize(600, 1000);
    m_view->QWidget::show();
    // The PDF's links.
    DocumentMirror::setKeepsLinkTargets(*m_view->document(), true);
    PageStyle style;
    style.zoom = 1;
    style.codeLineNumbers = false;
    style.appearance = PageAppearance::light;
    m_view->show(text, style, true, std::nullopt);

    for (const auto &[path, page] : printedPictures(text)) {
        const QUrl url = QUrl::fromLocalFile(path);
        if (DiagramNotation::forFileName(url.fileName()) && !DiagramFiles::isPlainPicture(url)) {
            // Drawn by the diagram files service, the page chosen in the window; the
            // views' own loads join this one.
            if (DiagramFiles::shared().cached(url, page))
                continue;
            ++m_pendingPictures;
            DiagramFiles::shared().load(url, page, this, [this](const DiagramFiles::Outcome &) { pictureAnswered(); });
            continue;
        }
        if (images.cached(path))
            continue;
        ++m_pendingPictures;
        images.request(path, this, [this](const ImageCache::Result &) { pictureAnswered(); });
    }
    // Cell pictures still decoding: their tables measure again when they are drawn.
    CellImages &cellImages = CellImages::shared();
    for (const QUrl &url : cellPictureURLs(text)) {
        if (cellImages.image(url) || !cellImages.isDecoding(url))
            continue;
        m_pendingCellPictures.insert(url.toLocalFile());
        ++m_pendingPictures;
    }
    if (!m_pendingCellPictures.isEmpty())
        connect(&cellImages, &CellImages::drawn, this, [this](const QUrl &url) {
            if (m_pendingCellPictures.remove(url.toLocalFile()))
                pictureAnswered();
        });
    requestDiagrams();
}

void PagePrint::requestDiagrams()
{
    // The whole text is laid out, so that every diagram has its view, and each view
    // not drawn yet is asked now: the printout waits for the drawings like pictures.
    QTextDocument &document = *m_view->document();
    document.documentLayout()->blockBoundingRect(document.lastBlock());
    const AttributedText &string = m_view->cycle().text();
    string.enumerate(A::attachment, 0, string.length(), [&](const AttributeValue *value, qsizetype, qsizetype) {
        const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
        const auto *attachment = object ? dynamic_cast<const PageAttachment *>(object->get()) : nullptr;
        if (!attachment || attachment->content.tag != PageAttachment::Content::Tag::diagram)
            return;
        auto *view = qobject_cast<DiagramAttachmentView *>(m_view->hostedView(attachment));
        if (!view || view->isSettled())
            return;
        ++m_pendingPictures;
        connect(view, &DiagramAttachmentView::settled, this, &PagePrint::pictureAnswered, Qt::SingleShotConnection);
        view->requestDrawing(0);
    });
}

PagePrint::~PagePrint() = default;

void PagePrint::whenReady(std::function<void()> ready)
{
    m_ready = std::move(ready);
    m_waiting = true;
    if (m_pendingPictures == 0) {
        QTimer::singleShot(0, this, &PagePrint::finishWait);
        return;
    }
    const int limit = std::min(msPerPendingPicture * m_pendingPictures, maxWaitMs);
    QTimer::singleShot(limit, this, &PagePrint::finishWait);
}

void PagePrint::pictureAnswered()
{
    if (--m_pendingPictures == 0 && m_waiting)
        // After the views' own answers for the same pictures.
        QTimer::singleShot(0, this, &PagePrint::finishWait);
}

void PagePrint::finishWait()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    if (auto ready = std::move(m_ready))
        ready();
}

bool PagePrint::paint(QPrinter &printer)
{
    if (!m_title.isEmpty())
        printer.setDocName(m_title);
    // The view is laid out in screen units; the printer's page is scaled to them.
    const QRectF paper = printer.pageLayout().paintRect(QPageLayout::Inch);
    const double dpi = m_view->logicalDpiX();
    const int width = std::max(1, int(std::floor(paper.width() * dpi)));
    const double pageHeight = paper.height() * dpi;

    m_view->resize(width, 1000);
    QTextDocument &document = *m_view->document();
    document.setTextWidth(m_view->viewport()->width());
    const QTextBlock last = document.lastBlock();
    document.documentLayout()->blockBoundingRect(last); // the whole text laid out
    const QList<double> bottoms = lineBottoms(document);
    const double total = std::max(1.0, std::ceil(document.documentLayout()->documentSize().height()));
    m_view->resize(width, int(total));
    m_view->placeAttachmentViews();

    QList<double> breaks = pageBreaks(bottoms, pageHeight);
    if (breaks.isEmpty())
        breaks.append(total);

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The text is drawn by the document itself, so that it stays text in a PDF; the
    // hosted views (pictures, tables) are drawn over it where they are placed.
    PageDecorations decorations;
    decorations.measure(document, m_view->cycle().text());
    const QPalette palette = m_view->palette();
    // Only the views of attachments that show the page's content: the page's controls
    // (block handles, kind menus, a code block's header with its language field) are
    // no part of the printout.
    QList<QWidget *> hosted;
    const AttributedText &string = m_view->cycle().text();
    string.enumerate(A::attachment, 0, string.length(), [&](const AttributeValue *value, qsizetype, qsizetype) {
        const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
        const auto *attachment = object ? dynamic_cast<const PageAttachment *>(object->get()) : nullptr;
        if (!attachment || attachment->content.tag == PageAttachment::Content::Tag::codeHeader)
            return;
        QWidget *view = m_view->hostedView(attachment);
        if (view && view->isVisible() && !hosted.contains(view))
            hosted.append(view);
    });
    // Controls inside the printed views (buttons, fields, menus) are hidden while the
    // pages are drawn, and shown again afterwards.
    QList<QPointer<QWidget>> hiddenControls;
    for (QWidget *view : std::as_const(hosted)) {
        for (QWidget *child : view->findChildren<QWidget *>()) {
            if (child->isVisibleTo(view) && isControl(child)) {
                child->hide();
                hiddenControls.append(child);
            }
        }
    }
    const auto restoreControls = qScopeGuard([&] {
        for (const QPointer<QWidget> &control : std::as_const(hiddenControls))
            if (control)
                control->show();
    });
    const double scale = printer.resolution() / dpi;
    double top = 0;
    for (qsizetype page = 0; page < breaks.size(); ++page) {
        if (page > 0 && !printer.newPage()) {
            painter.end();
            return false;
        }
        const double bottom = breaks[page];
        const QRectF slice(0, top, width, bottom - top);
        painter.save();
        painter.scale(scale, scale);
        painter.translate(0, -top);
        painter.setClipRect(slice);
        decorations.paintBehind(painter, slice, palette);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = palette;
        // Lines that only touch the slice belong to the neighbouring page.
        context.clip = slice.adjusted(0, 0.5, 0, -0.5);
        context.cursorPosition = -1;
        document.documentLayout()->draw(&painter, context);
        decorations.paintOver(painter, slice, palette);
        for (QWidget *view : std::as_const(hosted)) {
            const QRect frame = view->geometry();
            if (!frame.intersects(slice.toAlignedRect()))
                continue;
            // Tables draw themselves, so that their cells stay text in a PDF.
            if (auto *table = qobject_cast<TableAttachmentView *>(view)) {
                painter.save();
                painter.translate(frame.topLeft());
                table->paintTable(painter);
                painter.restore();
            } else {
                view->render(&painter, frame.topLeft(), QRegion(), QWidget::DrawChildren);
            }
        }
        painter.restore();
        top = bottom;
    }
    return painter.end();
}

bool PagePrint::writePDF(const QString &path, const QPageLayout &layout)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(layout);
    printer.setDocName(m_title);
    return paint(printer);
}

QString PagePrint::jobTitle(const PageText &text)
{
    const AttributedText &string = text.string;
    QString title;
    bool found = false;
    string.enumerate(A::sourceBlock, 0, std::min(string.length(), titleWindow),
                     [&](const AttributeValue *, qsizetype start, qsizetype length) {
                         if (found)
                             return;
                         // Attachments stand in the text as object characters, not as text.
                         const QString trimmed = string.string()
                                                     .mid(start, length)
                                                     .remove(QChar::ObjectReplacementCharacter)
                                                     .trimmed();
                         if (trimmed.isEmpty())
                             return;
                         found = true;
                         title = trimmed.section(QLatin1Char('\n'), 0, 0);
                     });
    return title;
}

} // namespace Tarvel
