/*
 * Shows one diagram block inside the page as a picture, a failure message above the source, or a
 * waiting text, and computes the height the page reserves for it. A changed block enters through
 * update(), which calls requestDrawing(); the answer arrives in showDrawing() or showFailure(),
 * which store the size or message in the attachment and ask the page for a new layout if it
 * changed. A generation number ties answers to the latest request. heightFor(), pictureRect() and
 * paintEvent() rely on the same measuring helpers and must stay in step, or content would be cut
 * off or leave gaps.
 */
#include "Preview/View/Diagrams/DiagramAttachmentView.h"

#include "Diagrams/DiagramCache/DiagramDrawing.h"
#include "Preview/View/Diagrams/DiagramBlockTexts.h"
#include "Preview/View/Diagrams/DiagramHeaderView.h"
#include "Preview/View/Diagrams/DiagramPicture.h"
#include "Preview/Editing/CodeEditing.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/View/PageTextView.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTimer>

#include <cmath>

namespace Tarvel {

namespace {

// A drawing that arrives within this time never shows the waiting text.
constexpr int placeholderDelayMs = 150;
// Typing restarts this wait, so a preview is drawn after a pause instead of at each key.
constexpr int previewDelayMs = 300;
// Caps the height that a long source can claim below a failure message.
constexpr int sourceLineLimit = 40;

// Shared by every view and not owned here; null selects DiagramDrawing::shared().
DiagramDrawing *drawingService = nullptr;

QFont messageFont(double zoom)
{
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(12 * zoom))));
    return font;
}

QFont sourceFont(double zoom)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, int(std::lround(12 * zoom))));
    font.setWeight(QFont::Normal);
    return font;
}

// Pieces between line breaks (LF, CR LF or CR), empty ones included, from 1 to 40.
int sourceLines(const QString &source)
{
    // An empty source counts as one line, and "a\r\nb\n" as three: the CR LF pair counts once and
    // the last break opens an empty line.
    int lines = 1;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (c == u'\r') {
            if (i + 1 < source.size() && source.at(i + 1) == u'\n')
                ++i;
            ++lines;
        } else if (c == u'\n') {
            ++lines;
        }
        if (lines >= sourceLineLimit)
            return sourceLineLimit;
    }
    return lines;
}

double messageHeight(const QString &message, double zoom, double width)
{
    const QFontMetricsF metrics(messageFont(zoom));
    // The box is practically unlimited in height, so only the width decides where the message
    // wraps.
    const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e9), Qt::TextWordWrap, message);
    return std::ceil(box.height());
}

double lineHeight(double zoom)
{
    // A tenth above the font's height, rounded up: a height of 15 gives 16.5 and so 17.
    return std::ceil(1.1 * QFontMetricsF(sourceFont(zoom)).height());
}

// Decides on the header and, through its height, where everything below starts. A preview has none
// even with chrome.
bool framed(const DiagramBlock &block)
{
    return block.chrome && !block.isPreview;
}

// Looks at chrome alone, so a preview with chrome keeps the wide inset although it has no header.
double insetOf(const DiagramBlock &block, double zoom)
{
    return (block.chrome ? 12 : 4) * zoom;
}

double headerOf(const DiagramBlock &block, double zoom)
{
    return framed(block) ? 30 * zoom : 0;
}

// The failure's body below the header: the message, 8 × zoom, then the source lines.
double failureBody(const DiagramBlock &block, const QString &message, double zoom, double width)
{
    // With chrome at zoom 1 and width 400 the message wraps at 376. If it is 15 high and three
    // source lines take 17 each, the body is 8 + 15 + 51 = 74.
    const double i = insetOf(block, zoom);
    return 8 * zoom + messageHeight(message, zoom, std::max(width - 2 * i, 40.0))
         + lineHeight(zoom) * sourceLines(block.source);
}

} // namespace

// Takes over a stored failure and a cached drawing at once, so a known diagram appears without
// waiting. A zoom of zero or less counts as 1, and an unknown notation is treated as mermaid.
DiagramAttachmentView::DiagramAttachmentView(const PageAttachment &attachment, QWidget *parent)
    : QWidget(parent), m_block(attachment.content.diagram), m_zoom(attachment.style.zoom > 0 ? attachment.style.zoom : 1),
      m_attachment(&attachment)
{
    m_notation = DiagramNotation::fromRawValue(m_block.notation).value_or(DiagramNotation::Case::mermaid);
    setAttribute(Qt::WA_NoSystemBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_failure = attachment.diagramFailure;
    rebuildHeader();
    const DiagramKey key = drawing().keyFor(m_notation, m_block.source, appearanceOf(this), 0);
    if (std::optional<DrawnDiagram> cached = drawing().cachedDrawing(key))
        showDrawing(*cached);
    updateAccessibility();
    // From here on attachment() asks the page whether this view is still the hosted one, and
    // relayout() no longer defers.
    m_constructing = false;
    // A block may become a preview when its source opens (its view is kept).
    if (PageTextView *view = page())
        connect(view->document(), &QTextDocument::contentsChanged, this, &DiagramAttachmentView::followSource,
                Qt::QueuedConnection);
}

DiagramAttachmentView::~DiagramAttachmentView() = default;

DiagramDrawing &DiagramAttachmentView::drawing()
{
    return drawingService ? *drawingService : DiagramDrawing::shared();
}

// Applies to all views at once. The pointer is kept as it is, so the service must outlive its use
// here; null goes back to the shared one.
void DiagramAttachmentView::setDrawing(DiagramDrawing *drawing)
{
    drawingService = drawing;
}

DiagramAppearance DiagramAttachmentView::appearanceOf(const QWidget *widget)
{
    const QPalette palette = widget ? widget->palette() : QPalette();
    // Judged by the text background: a lightness of 30 is dark, 255 is light.
    return palette.color(QPalette::Base).lightness() < 128 ? DiagramAppearance::dark : DiagramAppearance::light;
}

PageTextView *DiagramAttachmentView::page() const
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *view = qobject_cast<PageTextView *>(up))
            return view;
    }
    return nullptr;
}

// Null once the page no longer hosts this view for the attachment, so callers must test the result
// before reading or writing through it. With no page view above, the pointer from construction is
// returned unchecked.
const PageAttachment *DiagramAttachmentView::attachment() const
{
    // The page view holds the attachment for as long as this view is its hosted one;
    // while the view is being made it is not adopted yet.
    if (m_constructing)
        return m_attachment;
    PageTextView *view = page();
    if (!view)
        return m_attachment;
    return view->hostedView(m_attachment) == this ? m_attachment : nullptr;
}

// The attachment's state wins; the view's own copy serves once the attachment is out of reach.
std::optional<QString> DiagramAttachmentView::failure() const
{
    if (const PageAttachment *held = attachment())
        return held->diagramFailure;
    return m_failure;
}

double DiagramAttachmentView::inset() const
{
    return insetOf(m_block, m_zoom);
}

double DiagramAttachmentView::headerHeight() const
{
    return headerOf(m_block, m_zoom);
}

// Shrinks to the available width but never enlarges beyond the zoom. A drawing of 800 × 400 at
// zoom 1 with 600 available becomes 600 × 300.
QSizeF DiagramAttachmentView::pictureSize(QSizeF drawn, double zoom, double available)
{
    const double natural = zoom * drawn.width();
    if (available < natural)
        return QSizeF(available, zoom * drawn.height() * available / std::max(natural, 1.0));
    return QSizeF(natural, zoom * drawn.height());
}

// Static, so a height can be had before any view exists. A framed block with a drawing of 800 ×
// 400, zoom 1 and width 624 leaves 600 for the picture and gives 24 + 30 + 300 = 354.
double DiagramAttachmentView::heightFor(const PageAttachment &attachment, double width, DiagramAppearance appearance)
{
    const DiagramBlock &block = attachment.content.diagram;
    const double z = attachment.style.zoom > 0 ? attachment.style.zoom : 1;
    const double i = insetOf(block, z);
    const double header = headerOf(block, z);
    if (attachment.diagramFailure) {
        double picture = 0;
        // A failing preview keeps its last picture below the message. The margin of 24 × zoom
        // applies whatever the inset, and pictureRect() must use the same.
        if (block.isPreview && attachment.diagramSize)
            picture = i + pictureSize(*attachment.diagramSize, z, std::max(width - 24 * z, 20.0)).height();
        return 2 * i + header + failureBody(block, *attachment.diagramFailure, z, width) + picture;
    }
    if (!attachment.diagramSize) {
        const auto notation = DiagramNotation::fromRawValue(block.notation);
        if (notation) {
            const DiagramKey key = drawing().keyFor(*notation, block.source, appearance, 0);
            // The size is stored in the attachment although it is passed as const, so later calls
            // skip the cache lookup.
            if (std::optional<DrawnDiagram> cached = drawing().cachedDrawing(key))
                attachment.diagramSize = cached->size;
        }
    }
    if (!attachment.diagramSize)
        return 2 * i + header + 160 * z;
    return 2 * i + header + pictureSize(*attachment.diagramSize, z, std::max(width - 2 * i, 20.0)).height();
}

int DiagramAttachmentView::heightForWidth(int width) const
{
    if (const PageAttachment *held = attachment())
        return int(std::ceil(heightFor(*held, width, appearanceOf(this))));
    // Without the attachment: the view's own state.
    PageAttachment stand(PageAttachment::Content{}, PageStyle{});
    // A temporary attachment lets this case run through the same heightFor() as the normal one.
    stand.content.tag = PageAttachment::Content::Tag::diagram;
    stand.content.diagram = m_block;
    stand.style.zoom = m_zoom;
    stand.diagramFailure = m_failure;
    if (m_drawn)
        stand.diagramSize = m_drawn->size;
    return int(std::ceil(heightFor(stand, width, appearanceOf(this))));
}

QSize DiagramAttachmentView::sizeHint() const
{
    // A width of 0 or 1 is taken as not laid out yet.
    const int width = this->width() > 1 ? this->width() : int(640 * m_zoom);
    return QSize(width, heightForWidth(width));
}

// Hides QWidget::update(), which is why repaints in this class name the base class. The old
// picture stays up until the new answer arrives.
void DiagramAttachmentView::update(const DiagramBlock &block)
{
    if (block == m_block)
        return;
    // Must be worked out before m_block is overwritten, as it compares the old block with the new
    // one.
    const bool rebuild = block.notation != m_block.notation || framed(block) != framed(m_block);
    m_block = block;
    m_notation = DiagramNotation::fromRawValue(m_block.notation).value_or(DiagramNotation::Case::mermaid);
    if (rebuild)
        rebuildHeader();
    else if (m_header)
        m_header->setBlock(m_block);
    updateAccessibility();
    requestDrawing(m_block.isPreview ? previewDelayMs : 0);
}

void DiagramAttachmentView::rebuildHeader()
{
    delete m_header;
    m_header = nullptr;
    if (showsHeader()) {
        m_header = new DiagramHeaderView(this);
        m_header->setBlock(m_block);
        m_header->setZoom(m_zoom);
        m_header->setGeometry(0, 0, width(), int(std::ceil(headerHeight())));
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        m_header->show();
    }
    QWidget::update();
}

void DiagramAttachmentView::updateAccessibility()
{
    setAccessibleName(diagramDescription(m_notation));
    setAccessibleDescription(m_block.source);
}

// Makes this request the current one: raising the generation turns every earlier timer and answer
// into a no-op. The appearance is noted at once so that showEvent() and changeEvent() can tell
// whether a request for it was already made.
void DiagramAttachmentView::requestDrawing(int delayMs)
{
    const qint64 generation = ++m_generation;
    m_settled = false;
    const DiagramAppearance appearance = appearanceOf(this);
    m_drawingAppearance = appearance;
    const DiagramNotation notation = m_notation;
    const QString source = m_block.source;
    if (!m_drawn) {
        QTimer::singleShot(placeholderDelayMs, this, [this, generation] {
            // The wait may end after an answer, a failure or a newer request, and then there is
            // nothing to announce.
            if (generation == m_generation && !m_drawn && !failure()) {
                m_placeholder = true;
                QWidget::update();
            }
        });
    }
    const auto start = [this, generation, notation, source, appearance] {
        // Drops delayed requests before they reach the drawing service. With three edits 100 ms
        // apart, the first two find a newer generation here, and only the third is drawn, 300 ms
        // after it was made.
        if (generation != m_generation)
            return;
        drawing().draw(notation, source, appearance, 0, DiagramHost::Priority::visible, this,
                       [this, generation, notation](const DiagramResult &result) {
                           if (generation != m_generation)
                               return; // a newer request owns the view
                           if (const auto *drawn = std::get_if<DrawnDiagram>(&result)) {
                               showDrawing(*drawn);
                               showFailure(std::nullopt);
                           } else if (const auto text = diagramFailureText(std::get<DiagramFailure>(result), notation)) {
                               showFailure(*text);
                           } else {
                               // No drawing and no text to show: whatever the view displays stays,
                               // and only the waiting ends.
                               m_settled = true;
                               Q_EMIT settled();
                           }
                       });
    };
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, start);
    else
        start();
}

void DiagramAttachmentView::showDrawing(const DrawnDiagram &drawn)
{
    const PageAttachment *held = attachment();
    // Compared before the attachment is written. A drawing of the same size, say after a change of
    // appearance, needs a repaint but no new layout.
    const bool unchanged = held && held->diagramSize == drawn.size;
    m_drawn = drawn;
    if (held)
        held->diagramSize = drawn.size;
    // paintEvent() renders again only when the pixel size differs, so without this a new drawing
    // of equal size would still show the old image.
    m_picture = QImage();
    m_placeholder = false;
    m_settled = true;
    QWidget::update();
    if (!unchanged && held)
        relayout();
    Q_EMIT settled();
}

// None clears an earlier failure. A change alters the height, so the page is asked for a new
// layout.
void DiagramAttachmentView::showFailure(const std::optional<QString> &message)
{
    const PageAttachment *held = attachment();
    const bool changed = !held || held->diagramFailure != message;
    if (held)
        held->diagramFailure = message;
    m_failure = message;
    m_placeholder = false;
    m_settled = true;
    updateAccessibility();
    QWidget::update();
    if (changed && held)
        relayout();
    Q_EMIT settled();
}

void DiagramAttachmentView::relayout()
{
    // While the view is being made the page view is laying it out: it asks later.
    QPointer<DiagramAttachmentView> self(this);
    const auto ask = [self] {
        if (!self)
            return;
        // A view that the page has replaced asks for nothing.
        if (PageTextView *view = self->page(); view && self->attachment())
            view->hostedViewResized(self);
    };
    if (m_constructing)
        QTimer::singleShot(0, this, ask);
    else
        ask();
}

// Mirrors the sums in heightFor(). For a failing preview with chrome at zoom 1 and a body of 74,
// the picture starts at 12 + 74 + 12 = 98, and heightFor() adds a last 12 below it. Empty without
// a drawing, or when a block that is no preview has failed.
QRectF DiagramAttachmentView::pictureRect() const
{
    if (!m_drawn)
        return {};
    const double z = m_zoom;
    const double i = inset();
    const double top = i + headerHeight();
    const double w = width();
    if (const std::optional<QString> message = failure()) {
        if (!m_block.isPreview)
            return {};
        const double body = failureBody(m_block, *message, z, w);
        const QSizeF size = pictureSize(m_drawn->size, z, std::max(w - 24 * z, 20.0));
        return QRectF((w - size.width()) / 2, top + body + i, size.width(), size.height());
    }
    const QSizeF size = pictureSize(m_drawn->size, z, std::max(w - 2 * i, 20.0));
    return QRectF((w - size.width()) / 2, top, size.width(), size.height());
}

void DiagramAttachmentView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double z = m_zoom;
    const double i = inset();
    const double top = i + headerHeight();
    const QRectF bounds = QRectF(rect());
    if (showsHeader()) {
        QColor border = palette().color(QPalette::Text);
        border.setAlphaF(0.12);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards keeps the whole stroke, 1 wide and centred on its path, inside the
        // widget.
        painter.drawRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    const std::optional<QString> message = failure();
    const QRectF picture = pictureRect();
    if (!picture.isEmpty()) {
        // The image is kept at device resolution and made anew when the size or the screen's ratio
        // changes: 300 × 150 at ratio 2 is rendered as 600 × 300.
        const QSize pixels = (picture.size() * devicePixelRatioF()).toSize();
        if (m_picture.size() != pixels) {
            m_picture = DiagramPicture::render(m_drawn->pdf, pixels);
            m_picture.setDevicePixelRatio(devicePixelRatioF());
        }
        // Faded, because beside a failure the picture belongs to an earlier source.
        painter.setOpacity(message ? 0.4 : 1);
        painter.drawImage(picture.topLeft(), m_picture);
        painter.setOpacity(1);
    }
    if (message) {
        const double width = bounds.width() - 2 * i;
        const double m = messageHeight(*message, z, width);
        painter.setFont(messageFont(z));
        painter.setPen(QColor(0xff, 0x3b, 0x30));
        painter.drawText(QRectF(i, top, width, m), Qt::TextWordWrap, *message);
        painter.setFont(sourceFont(z));
        painter.setPen(palette().color(QPalette::Text));
        const double body = failureBody(m_block, *message, z, bounds.width());
        // What remains of the body after the message and the gap is the room counted for the
        // source, at most 40 lines.
        painter.drawText(QRectF(i, top + m + 8 * z, width, body - m - 8 * z), Qt::AlignLeft | Qt::AlignTop,
                         m_block.source);
    }
    if (m_placeholder && !m_drawn && !message) {
        const QString text = tr("Drawing…");
        painter.setFont(messageFont(z));
        painter.setPen(palette().color(QPalette::PlaceholderText));
        const double h = headerHeight();
        painter.drawText(QRectF(0, h, bounds.width(), bounds.height() - h), Qt::AlignCenter, text);
    }
}

void DiagramAttachmentView::resizeEvent(QResizeEvent *)
{
    // The header's place is set by hand, so it has to follow each change of width.
    if (m_header)
        m_header->setGeometry(0, 0, width(), int(std::ceil(headerHeight())));
}

void DiagramAttachmentView::followSource()
{
    // A preview draws the code above it as it is typed: edits inside code change the
    // page text in place, before any new render of the page.
    if (!m_block.isPreview)
        return;
    PageTextView *view = page();
    if (!view || !attachment())
        return;
    const AttributedText &text = view->cycle().text();
    std::optional<qsizetype> index;
    for (const auto &span : text.spans(PageAttribute::attachment)) {
        if (text.object<PageAttachment>(PageAttribute::attachment, span.start).get() == m_attachment) {
            index = span.start;
            break;
        }
    }
    if (!index)
        return;
    // The code ends just before the preview, or before the line break between them.
    std::optional<PageEditing::CharacterRange> run;
    // With the preview at 50 this tries 49, then 48, and stops at the first one inside a code box.
    // At the very start of the text the loop doesn't run.
    for (qsizetype at = *index - 1; at >= std::max<qsizetype>(0, *index - 2) && !run; --at) {
        if (const BoxPointer box = CodeEditing::codeBox(text, at, 0))
            run = PageEditing::containerRange(box, text, at);
    }
    if (!run)
        return;
    QString code = text.string().mid(run->location, run->length);
    // Drops a single closing line break; further empty lines remain part of the source.
    if (code.endsWith(u'\n'))
        code.chop(1);
    // Every change of the document leads here, so edits elsewhere in the page end at this test.
    if (code == m_block.source)
        return;
    DiagramBlock typed = m_block;
    typed.source = code;
    update(typed);
}

void DiagramAttachmentView::showEvent(QShowEvent *)
{
    // Entering the page: one request per appearance once a picture or failure is there.
    const bool answered = m_drawn || failure();
    // m_drawingAppearance is empty until the first request, so a view filled from the cache still
    // asks once when it is first shown.
    if (m_drawingAppearance == appearanceOf(this) && answered)
        return;
    if (m_drawingAppearance == appearanceOf(this) && !m_settled && m_generation > 0)
        return; // the request made for this appearance is still under way
    requestDrawing(0);
}

void DiagramAttachmentView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange)
        return;
    QWidget::update();
    // A hidden view asks for nothing now; showEvent() notices the different appearance when it is
    // shown again.
    if (isVisible() && m_drawingAppearance && *m_drawingAppearance != appearanceOf(this))
        requestDrawing(0);
}

} // namespace Tarvel
