/*
 * Makes, measures and draws the widgets that stand in the page for blocks that are not text:
 * pictures, diagram files, file chips and labelled blocks, with a factory that also hands out the
 * code header, table and diagram views. The factory picks a class by the attachment's tag and
 * later refreshes the same widget with new content. A picture goes from refresh() to load(), which
 * sets a state and may start a request; the answer comes back through loaded(), which has the page
 * lay the widget out again. State, natural size and zoom then decide both the measured height and
 * what is painted.
 */
#include "Preview/View/MediaViews.h"

#include "Preview/View/CodeHeader.h"
#include "Preview/View/Diagrams/DiagramAttachmentView.h"
#include "Preview/View/Diagrams/DiagramFileFooter.h"
#include "Preview/View/Diagrams/DiagramFiles.h"
#include "Preview/View/Diagrams/DiagramNotices.h"
#include "Preview/View/Diagrams/DiagramPicture.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"

#include "Preview/Images/ImageLayout.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/View/ImageCache.h"
#include "Preview/View/ImageEditing.h"
#include "Preview/Session/PageEditCycle.h"
#include "Platform/AttributedText.h"
#include <QTextCursor>
#include "Preview/View/PageTextView.h"
#include "Preview/View/Tables/TableAttachmentView.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace Tarvel {

using Tag = PageAttachment::Content::Tag;

namespace {

QFont sized(const QFont &base, double pointSize, QFont::Weight weight = QFont::Normal)
{
    QFont font(base);
    // Qt takes only point sizes above zero, so a tiny zoom ends at 1: 7 points at a zoom of 0.1
    // would be 0.7.
    font.setPointSizeF(std::max(1.0, pointSize));
    font.setWeight(weight);
    return font;
}

QColor secondary(const QPalette &palette)
{
    return palette.color(QPalette::PlaceholderText);
}

QColor quietFill(const QPalette &palette)
{
    QColor fill = palette.color(QPalette::Text);
    fill.setAlphaF(0.06);
    return fill;
}

// The page view that hosts a widget, so that it lays the widget's character out again.
void relayout(QWidget *view)
{
    // The widget's direct parent need not be the page view, so the search climbs until it meets
    // one. Outside a page view nothing happens.
    for (QWidget *up = view->parentWidget(); up; up = up->parentWidget()) {
        if (auto *page = qobject_cast<PageTextView *>(up)) {
            page->hostedViewResized(view);
            return;
        }
    }
}

} // namespace

// The image view.

PageImageView::PageImageView(const PageAttachment &attachment, ImageCache &cache, QWidget *parent)
    : QWidget(parent), m_cache(cache)
{
    // Qt does not fill the background, so the page shows through around the rounded picture and
    // beside it.
    setAttribute(Qt::WA_NoSystemBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth(), and the height of a picture
    // depends on its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    refresh(attachment);
    // A diagram file changed on disk is drawn again.
    connect(&DiagramNotices::instance(), &DiagramNotices::filesMayHaveChanged, this, [this] {
        // The cache is passed over, since it would give back the drawing that has just been found
        // stale. The raised generation also drops a request still under way.
        if (m_diagramFile && m_image.url && DiagramFiles::shared().isStale(*m_image.url, chosenDiagramPage()))
            loadDiagramFile(++m_generation, false);
    });
}

// Takes over a new version of the attachment while keeping the loaded picture when the file is the
// same. Both comparisons must be made before m_image is overwritten. The missing and remote flags
// count as part of the file, so a picture that turns up again at the same address is loaded. A
// generation of 0 marks the first call, which must load even if the fields happen to match.
void PageImageView::refresh(const PageAttachment &attachment)
{
    const RenderBlock::Image &image = attachment.content.image;
    const bool sameFile = image.url == m_image.url && image.isMissing == m_image.isMissing
                       && image.isRemote == m_image.isRemote && m_generation > 0;
    // A new width or caption band in a view kept across renders: its character is laid
    // out again once the page text is in place.
    const bool resized = m_generation > 0
                      && (image.width != m_image.width || image.caption.has_value() != m_image.caption.has_value());
    m_image = image;
    m_diagramSlot = attachment.diagramSlot;
    // Every measure is multiplied by the zoom, so a zoom of zero or less is taken as 1.
    m_zoom = attachment.style.zoom > 0 ? attachment.style.zoom : 1;
    m_inRow = attachment.inRow;
    m_leading = attachment.leading;
    setAccessibleName(image.alt.isEmpty() ? tr("Image") : image.alt);
    if (!sameFile)
        load();
    placeLocateButton();
    // The call is queued on this view, so it is dropped if the view is deleted first.
    if (resized)
        QMetaObject::invokeMethod(this, [this] { relayout(this); }, Qt::QueuedConnection);
    updateGeometry();
    update();
}

// Chooses the state for m_image and starts a request where one is needed. Remote and missing
// pictures end at once, a diagram file goes its own way, and any other file comes from the cache
// now or through loaded() later.
void PageImageView::load()
{
    // A new generation drops whatever an earlier request still brings.
    const quint64 generation = ++m_generation;
    // The old picture and its size go first, so that neither is measured or painted under the new
    // state.
    m_picture = QImage();
    m_natural = QSizeF();
    if (m_image.isRemote) {
        m_state = State::remote;
        return;
    }
    if (m_image.isMissing || !m_image.url || !m_image.url->isLocalFile()) {
        m_state = State::missing;
        return;
    }
    const QString path = m_image.url->toLocalFile();
    // The footer exists only for diagram files, so the flag must be settled before the footer is
    // updated.
    m_diagramFile = loadsDiagramFile();
    updateDiagramFooter();
    if (m_diagramFile) {
        loadDiagramFile(generation, true);
        return;
    }
    // A cached picture is in place before this returns, so refresh() measures it straight away and
    // no placeholder appears.
    if (std::optional<ImageCache::Result> hit = m_cache.cached(path)) {
        m_state = State::shown;
        m_picture = hit->image;
        m_natural = hit->pointSize;
        return;
    }
    m_state = State::loading;
    // A size known from before gives the placeholder the picture's own proportions, so the text
    // below need not move when the picture arrives.
    m_natural = m_cache.knownSize(path).value_or(QSizeF());
    m_cache.request(path, this, [this, generation](const ImageCache::Result &result) {
        // A request made as generation 3 is ignored once another load has raised the number to 4.
        if (generation != m_generation)
            return;
        loaded(result.image, result.pointSize);
    });
}

bool PageImageView::loadsDiagramFile() const
{
    // The file name only suggests a diagram; a file that turned out to be a plain picture is
    // loaded as one despite its name.
    return m_image.url && DiagramNotation::forFileName(m_image.url->fileName())
        && !DiagramFiles::isPlainPicture(*m_image.url);
}

QString PageImageView::diagramSlotKey() const
{
    // Without a slot of its own the key is made from the file's URL, so the URL must be set then.
    return m_diagramSlot ? *m_diagramSlot : DiagramFiles::slotName(*m_image.url, 0);
}

int PageImageView::chosenDiagramPage() const
{
    return m_diagramSlot ? DiagramFiles::pageChoice(*m_diagramSlot).value_or(0) : 0;
}

// The height that the page strip adds below the picture. heightForWidth() adds it and
// contentRect() takes it off again, so the two must agree; in a row there is no strip and it is 0.
double PageImageView::footerHeight() const
{
    return m_diagramFooter && !m_inRow ? m_diagramFooter->stripHeight() : 0;
}

void PageImageView::updateDiagramFooter()
{
    const auto notation = m_diagramFile ? DiagramNotation::forFileName(m_image.url->fileName()) : std::nullopt;
    if (!notation || m_inRow) {
        delete m_diagramFooter;
        return;
    }
    // The footer is made once and kept across refreshes, while its two callbacks are set anew each
    // time because the file may have changed.
    if (!m_diagramFooter) {
        m_diagramFooter = new DiagramFileFooter(*notation, m_zoom, this);
        m_diagramFooter->show();
    }
    const QUrl url = *m_image.url;
    // The choice is stored before the load, because loadDiagramFile() reads the page number back
    // from it.
    m_diagramFooter->choose = [this](int page) {
        DiagramFiles::setPageChoice(diagramSlotKey(), page);
        if (m_diagramFile)
            loadDiagramFile(++m_generation, true);
        updateGeometry();
        update();
    };
    m_diagramFooter->edit = [this, url] { DiagramFiles::openInWebEditor(url, this); };
    placeDiagramFooter();
}

void PageImageView::placeDiagramFooter()
{
    if (!m_diagramFooter)
        return;
    const QRectF picture = contentRect();
    const double z = m_zoom;
    // The strip is as wide as the picture but at least 360 × zoom, and never wider than the view:
    // a picture 200 wide in a view of 640 gets a strip of 360 starting at 140, or at 0 when
    // leading.
    const double width = std::min<double>(this->width(), std::max(picture.width(), 360 * z));
    const double x = m_leading ? 0 : (this->width() - width) / 2;
    m_diagramFooter->setGeometry(QRectF(x, picture.bottom(), width, footerHeight()).toAlignedRect());
}

// Shows the chosen page of the diagram file, from the cache if allowed, else by a request. The
// caller raises m_generation and passes the new value in, which is what the answer is later
// checked against. m_image.url must be set.
void PageImageView::loadDiagramFile(quint64 generation, bool cacheAllowed)
{
    const QUrl url = *m_image.url;
    const int page = chosenDiagramPage();
    // Handles the three answers a load can bring: a drawing, a failure with a message, or the
    // finding that the file holds no diagram.
    const auto apply = [this](const DiagramFiles::Outcome &outcome) {
        if (const auto *drawn = std::get_if<DiagramFiles::Loaded>(&outcome)) {
            if (m_diagramFooter)
                m_diagramFooter->setPages(drawn->notation, drawn->info.pages, drawn->page);
            m_diagramFailure.reset();
            // Drawn at twice its size, so that it stays sharp on a HiDPI screen and in print.
            const QSize pixels = (drawn->drawing.size * 2 * m_zoom).toSize().expandedTo(QSize(1, 1));
            // The pixels follow the zoom but the natural size does not, since the layout applies
            // the zoom itself: a drawing of 300 by 200 at zoom 1.5 is rendered at 900 by 600 and
            // still reported as 300 by 200.
            loaded(DiagramPicture::render(drawn->drawing.pdf, pixels), drawn->drawing.size);
        } else if (const auto *failure = std::get_if<DiagramFiles::Failure>(&outcome)) {
            // With the page list known another page can still be chosen.
            if (m_diagramFooter && failure->info)
                m_diagramFooter->setPages(failure->notation, failure->info->pages, failure->page);
            m_diagramFailure = failure->message;
            // The null picture makes loaded() choose the failed state, for which message() then
            // returns the failure stored above.
            loaded(QImage(), QSizeF());
        } else {
            // No diagram after all: an ordinary picture from now on.
            m_diagramFile = false;
            m_diagramFailure.reset();
            delete m_diagramFooter;
            // load() raises the generation and decides afresh whether the file is a diagram.
            load();
        }
    };
    if (cacheAllowed) {
        if (std::optional<DiagramFiles::Loaded> hit = DiagramFiles::shared().cached(url, page)) {
            m_state = State::shown;
            m_natural = hit->drawing.size;
            m_picture = DiagramPicture::render(hit->drawing.pdf,
                                               (hit->drawing.size * 2 * m_zoom).toSize().expandedTo(QSize(1, 1)));
            if (m_diagramFooter)
                m_diagramFooter->setPages(hit->notation, hit->info.pages, hit->page);
            placeDiagramFooter();
            return;
        }
    }
    m_state = State::loading;
    // The size of an earlier drawing of this page, where there is one, holds the space while the
    // new one is made.
    m_natural = DiagramFiles::lastSize(url, page).value_or(QSizeF());
    DiagramFiles::shared().load(url, page, this, [this, generation, page, apply](const DiagramFiles::Outcome &outcome) {
        // A newer load, or another page chosen meanwhile, owns the view.
        if (generation != m_generation || page != chosenDiagramPage())
            return;
        apply(outcome);
    });
}

// Ends a load: a null picture means failure, anything else is shown. State and size are set before
// the footer is placed, since its position follows from contentRect(). The signal goes out last,
// when the view is complete and the page has been told of the new size.
void PageImageView::loaded(const QImage &picture, QSizeF natural)
{
    m_state = picture.isNull() ? State::failed : State::shown;
    m_picture = picture;
    m_natural = picture.isNull() ? QSizeF() : natural;
    placeDiagramFooter();
    updateGeometry();
    update();
    relayout(this);
    Q_EMIT pictureChanged();
}

double PageImageView::messageHeight() const
{
    // The missing box is taller because it has room for a second line with the alt text: 64
    // against 44 at zoom 1, 96 against 66 at 1.5.
    return (m_state == State::missing ? 64 : 44) * m_zoom;
}

// The one source of layout values for contentRect(), captionRect() and heightForWidth(), so that
// measuring and painting agree. A live width goes before the written one, and a caption being
// edited takes its band even when the picture has none yet.
ImageLayout::Input PageImageView::layoutInput(QSizeF bounds) const
{
    return {m_liveWidth.value_or(m_image.width), bounds, m_natural, m_image.caption.has_value() || editingCaption(),
            m_inRow, m_leading, m_zoom};
}

void PageImageView::setRowColumn(double width)
{
    // Differences under half a pixel are ignored, so that rounding in the layout does not set off
    // another round of it.
    if (std::abs(width - m_rowColumn) < 0.5)
        return;
    m_rowColumn = width;
    // The column only enters the size hint of a picture in a row; elsewhere it is just remembered.
    if (m_inRow)
        updateGeometry();
}

// Sets a width that stands in for the written one without changing m_image; an empty value goes
// back to the written width.
void PageImageView::setLiveWidth(std::optional<ImageMarkdown::Width> width)
{
    if (width == m_liveWidth)
        return;
    m_liveWidth = width;
    updateGeometry();
    update();
}

// Opens a field over the caption band, filled with the present caption. onEnd receives the text
// when editing is finished and an empty optional when it is cancelled. The field is created at the
// first use and reused afterwards.
void PageImageView::beginCaptionEditing(std::function<void(std::optional<QString>)> onEnd)
{
    if (!m_captionField) {
        m_captionField = new QLineEdit(this);
        m_captionField->setObjectName(QStringLiteral("captionField"));
        m_captionField->setAlignment(Qt::AlignHCenter);
        m_captionField->setFrame(false);
        m_captionField->setPlaceholderText(tr("Caption"));
        m_captionField->setAccessibleName(tr("Caption"));
        // The filter sees Escape, Tab and Return before the field does.
        m_captionField->installEventFilter(this);
        // This signal also comes when the field loses the focus, so clicking elsewhere keeps the
        // typed text.
        connect(m_captionField, &QLineEdit::editingFinished, this, [this] {
            if (m_captionField)
                endCaption(m_captionField->text());
        });
    }
    m_onCaptionEnd = std::move(onEnd);
    m_captionField->setText(m_image.caption.value_or(QString()));
    updateGeometry();
    placeCaptionField();
    m_captionField->show();
    update();
}

// Ends caption editing once, however many signals arrive. Hiding the field can take its focus and
// raise editingFinished again; by then the callback is gone and the second call returns at the
// top.
void PageImageView::endCaption(const std::optional<QString> &text)
{
    if (!m_onCaptionEnd)
        return;
    const auto end = std::move(m_onCaptionEnd);
    // A moved-from std::function is not sure to be empty, so it is cleared explicitly.
    m_onCaptionEnd = nullptr;
    if (m_captionField)
        m_captionField->hide();
    updateGeometry();
    update();
    // Called last and from a local copy, so the callback finds the field hidden and may start
    // another edit.
    end(text);
}

bool PageImageView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_captionField && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape) {
            endCaption(std::nullopt);
            return true;
        }
        // Return is consumed here: the field would pass it on to the page.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Returning true keeps the key from the field, so Tab does not move the focus and
            // Return does not raise editingFinished as well.
            endCaption(m_captionField->text());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PageImageView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages these children, so each is placed by hand whenever the size changes.
    placeDiagramFooter();
    placeCaptionField();
    placeLocateButton();
}

void PageImageView::placeLocateButton()
{
    // The button belongs to the missing state only and is left out in a row. It is created when
    // first needed and merely hidden later.
    const bool shown = m_state == State::missing && !m_inRow;
    if (shown && !m_locate) {
        m_locate = new QPushButton(tr("Locate…"), this);
        m_locate->setObjectName(QStringLiteral("locateButton"));
        // Without focus of its own the button leaves the keyboard with the page when it is
        // clicked.
        m_locate->setFocusPolicy(Qt::NoFocus);
        connect(m_locate, &QPushButton::clicked, this, &PageImageView::locate);
    }
    if (!m_locate)
        return;
    m_locate->setVisible(shown);
    if (!shown)
        return;
    const QRectF box = contentRect();
    const QSize size = m_locate->sizeHint();
    // With the box ending at 640, zoom 1 and a button 80 wide, the button starts at 628 - 80 =
    // 548.
    m_locate->setGeometry(int(box.right() - 12 * m_zoom) - size.width(), int(box.center().y()) - size.height() / 2,
                          size.width(), size.height());
}

// The page view selects this picture's character and asks its image controller.
void PageImageView::locate()
{
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        auto *page = qobject_cast<PageTextView *>(up);
        if (!page)
            continue;
        auto *editing = page->findChild<ImageEditing *>();
        const AttributedText &text = page->cycle().text();
        for (const auto &span : text.spans(PageAttribute::attachment)) {
            const auto attachment = text.object<PageAttachment>(PageAttribute::attachment, span.start);
            // The view does not know its place in the text, so the attachments are searched for
            // the one whose hosted view is this widget.
            if (!attachment || page->hostedView(attachment.get()) != this)
                continue;
            page->setFocus(Qt::OtherFocusReason);
            QTextCursor cursor(page->document());
            cursor.setPosition(int(span.start));
            // An attachment takes one character, so the selection runs from span.start to the
            // position after it, for example 12 to 13.
            cursor.setPosition(int(span.start + 1), QTextCursor::KeepAnchor);
            page->setTextCursor(cursor);
            if (editing)
                editing->locate();
            return;
        }
        // The search ends at the nearest page view, even when none of its attachments matches.
        return;
    }
}

void PageImageView::placeCaptionField()
{
    if (m_captionField)
        m_captionField->setGeometry(captionRect().adjusted(0, 2, 0, -2).toAlignedRect());
}

// The area of the picture or of its message box, in the view's own coordinates. Painting, the
// corner test, the footer and the button all start from it. For a message box 300 high overall,
// with a strip of 30 and a caption band of 26 at zoom 1, the area is 244 high.
QRectF PageImageView::contentRect() const
{
    // A diagram file's page strip sits between the picture and the caption.
    const QSizeF bounds(width(), std::max(0.0, height() - footerHeight()));
    ImageLayout::Input input = layoutInput(bounds);
    if (m_state != State::shown && m_state != State::loading) {
        // Message boxes take the picture area, inset in a row.
        const double band = input.captionBand ? 26 * m_zoom : 0;
        QRectF area(0, 0, width(), std::max(0.0, bounds.height() - band));
        return m_inRow ? area.adjusted(6 * m_zoom, 0, -6 * m_zoom, 0) : area;
    }
    return ImageLayout::compute(input).picture;
}

QRectF PageImageView::captionRect() const
{
    // The layout is computed as if the strip were not there, and the caption then moves down by
    // its height: one found at 250 with a strip of 30 lands at 280.
    const double strip = footerHeight();
    ImageLayout::Input input = layoutInput(QSizeF(width(), std::max(0.0, height() - strip)));
    return ImageLayout::compute(input).caption.translated(0, strip);
}

// The text for the states that show words instead of a picture; it is empty while loading and when
// shown. A diagram's own failure message goes before the general one.
QString PageImageView::message() const
{
    switch (m_state) {
    case State::remote:
        return tr("Remote image · %1").arg(m_image.alt.isEmpty() ? m_image.destination : m_image.alt);
    case State::failed:
        if (m_diagramFailure)
            return *m_diagramFailure;
        return tr("Can’t load image · %1").arg(m_image.destination);
    case State::missing: return tr("%1 can’t be found").arg(m_image.fileName());
    case State::loading:
    case State::shown: break;
    }
    return QString();
}

void PageImageView::setSelection(bool showsSelection, bool showsHandles)
{
    // Handles need a selection, so asking for handles alone shows nothing. The values are adjusted
    // before the comparison, which avoids a needless repaint.
    showsHandles = showsHandles && showsSelection;
    if (showsSelection == m_showsSelection && showsHandles == m_showsHandles)
        return;
    m_showsSelection = showsSelection;
    m_showsHandles = showsHandles;
    update();
}

// Finds the handle under a point, and finds none while the handles are hidden. The reach is 8
// pixels each way at every zoom: for a corner at (100, 50) the point (108, 42) counts and (109,
// 50) does not. On a very small picture the areas overlap and the first corner in the list wins.
std::optional<PageImageView::Corner> PageImageView::corner(QPointF point) const
{
    if (!m_showsHandles)
        return std::nullopt;
    const QRectF frame = contentRect();
    const std::pair<Corner, QPointF> corners[] = {{Corner::topLeft, frame.topLeft()},
                                                  {Corner::topRight, frame.topRight()},
                                                  {Corner::bottomLeft, frame.bottomLeft()},
                                                  {Corner::bottomRight, frame.bottomRight()}};
    for (const auto &[name, at] : corners) {
        if (std::abs(point.x() - at.x()) <= 8 && std::abs(point.y() - at.y()) <= 8)
            return name;
    }
    return std::nullopt;
}

Qt::CursorShape PageImageView::resizeCursor(Corner corner)
{
    // Opposite corners move along the same diagonal, so two cursor shapes serve all four.
    return corner == Corner::topLeft || corner == Corner::bottomRight ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
}

// The height for a given width, rounded up so that the last row of pixels is not cut. Message
// boxes have a fixed height whatever the width: a missing picture with a caption and no strip
// takes 64 + 26 = 90 at zoom 1. Pictures, shown or loading, take theirs from the layout.
int PageImageView::heightForWidth(int width) const
{
    const bool box = m_state != State::shown && m_state != State::loading;
    ImageLayout::Input input = layoutInput(QSizeF(width, 0));
    if (box)
        return int(std::ceil(messageHeight() + (input.captionBand ? 26 * m_zoom : 0) + footerHeight()));
    return int(std::ceil(ImageLayout::heightFor(input) + footerHeight()));
}

QSize PageImageView::sizeHint() const
{
    if (m_inRow) {
        // A cell of a row: the picture's own width up to a third of a page column, or
        // its percent or pixel width of the page's text column.
        double natural = m_natural.width() > 0 ? std::min(m_natural.width(), 220 * m_zoom) : 180 * m_zoom;
        const ImageMarkdown::Width rule = m_liveWidth.value_or(m_image.width);
        if (m_rowColumn > 0 && rule.tag != ImageMarkdown::Width::Tag::fit) {
            const double column = m_rowColumn;
            const double wanted = rule.tag == ImageMarkdown::Width::Tag::percent ? column * rule.value / 100 : rule.value;
            // Taking 12 × zoom off the column leaves room for the insets added below. In a column
            // of 600, 50 percent gives 300, while 100 percent gives 588 and with its insets fills
            // the 600.
            natural = std::max(1.0, std::min({wanted, column, column - 12 * m_zoom}));
        }
        const double width = natural + 12 * m_zoom;
        // The height keeps the proportions: 400 by 300 shown 200 wide is 150 high. Until the size
        // is known the height of a message box stands in.
        const double height = m_natural.width() > 0 ? m_natural.height() * natural / m_natural.width() : messageHeight();
        return QSize(int(std::ceil(width)), int(std::ceil(height + (m_image.caption ? 26 * m_zoom : 0))));
    }
    // Outside a row this width is only a starting value; the height is the one that belongs to it.
    const int width = int(640 * m_zoom);
    return QSize(width, heightForWidth(width));
}

void PageImageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF content = contentRect();
    switch (m_state) {
    case State::shown: {
        QPainterPath clip;
        clip.addRoundedRect(content, 6, 6);
        // The clip rounds the corners of the picture. It is lifted again below, because the
        // selection frame and the handles reach outside this area.
        painter.setClipPath(clip);
        if (m_diagramFile)
            painter.fillRect(content, Qt::white); // diagram files are drawn for a light page
        painter.drawImage(content, m_picture);
        painter.setClipping(false);
        break;
    }
    case State::loading:
        painter.setPen(Qt::NoPen);
        painter.setBrush(quietFill(palette()));
        painter.drawRoundedRect(content, 6, 6);
        break;
    case State::missing: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(quietFill(palette()));
        painter.drawRoundedRect(content, 8 * m_zoom, 8 * m_zoom);
        // The width of the button is kept free, so that a long file name is shortened before it
        // runs underneath.
        const double button = m_locate && m_locate->isVisible() ? m_locate->width() + 8 : 0;
        const QRectF text = content.adjusted(38 * m_zoom, 0, -12 * m_zoom - button, 0);
        const bool hasAlt = !m_image.alt.isEmpty();
        const double titleHeight = 18 * m_zoom;
        const double altHeight = hasAlt ? 16 * m_zoom : 0;
        // Centres the lines as one block: with alt text it is 18 + 16 + 2 = 36 high at zoom 1 and
        // starts 18 above the middle, without it 9 above.
        const double top = content.center().y() - (titleHeight + altHeight + (hasAlt ? 2 * m_zoom : 0)) / 2;
        painter.setPen(palette().color(QPalette::Text));
        painter.setFont(sized(font(), 10 * m_zoom, QFont::Medium));
        // The metrics are those of the font set just before, so the font must be set before the
        // text is shortened.
        painter.drawText(QRectF(text.left(), top, text.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(message(), Qt::ElideMiddle, int(text.width())));
        if (hasAlt) {
            painter.setPen(secondary(palette()));
            painter.setFont(sized(font(), 9 * m_zoom));
            const QString alt = tr("Alt text: “%1”").arg(m_image.alt);
            painter.drawText(QRectF(text.left(), top + titleHeight + 2 * m_zoom, text.width(), altHeight),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(alt, Qt::ElideRight, int(text.width())));
        }
        // The picture sign: a framed landscape.
        const QRectF icon(content.left() + 12 * m_zoom, top + titleHeight / 2 - 8 * m_zoom, 18 * m_zoom, 16 * m_zoom);
        painter.setPen(QPen(secondary(palette()), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(icon, 2, 2);
        painter.drawLine(QPointF(icon.left() + 2, icon.bottom() - 3), QPointF(icon.center().x(), icon.center().y()));
        painter.drawLine(QPointF(icon.center().x(), icon.center().y()), QPointF(icon.right() - 2, icon.bottom() - 3));
        break;
    }
    case State::remote:
    case State::failed:
        if (m_state == State::failed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(quietFill(palette()));
            painter.drawRoundedRect(content, 6, 6);
        }
        // A diagram file that failed to draw says why in red.
        painter.setPen(m_diagramFailure ? QColor(0xff, 0x3b, 0x30) : secondary(palette()));
        painter.setFont(sized(font(), 9 * m_zoom));
        painter.drawText(content.adjusted(16 * m_zoom, 0, -16 * m_zoom, 0), Qt::AlignCenter | Qt::TextWordWrap,
                         message());
        break;
    }
    if (m_showsSelection) {
        // The page view's own highlight is cleared for its selection tint, so the
        // accent comes from the application.
        const QColor accent = QApplication::palette(this).color(QPalette::Active, QPalette::Highlight);
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        // The frame is drawn one pixel outside the picture, with a radius one larger so that the
        // curves run parallel.
        painter.drawRoundedRect(content.adjusted(-1, -1, 1, 1), 7, 7);
        if (m_showsHandles) {
            painter.setPen(QPen(accent, 1.5));
            painter.setBrush(Qt::white);
            // Each handle is 9 pixels square and centred on its corner, so it lies inside the area
            // that corner() accepts.
            for (QPointF at : {content.topLeft(), content.topRight(), content.bottomLeft(), content.bottomRight()})
                painter.drawRoundedRect(QRectF(at - QPointF(4.5, 4.5), QSizeF(9, 9)), 2, 2);
        }
    }
    // While the caption is edited the field stands in this place, and the old text must not show
    // behind it.
    if (m_image.caption && !editingCaption()) {
        painter.setPen(secondary(palette()));
        painter.setFont(sized(font(), 10 * m_zoom));
        const QRectF caption = captionRect();
        painter.drawText(caption, Qt::AlignHCenter | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(*m_image.caption, Qt::ElideRight, int(caption.width())));
    }
}

// The file chip.

FileChipView::FileChipView(const RenderBlock::FileChip &chip, double zoom, QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    refresh(chip, zoom);
}

void FileChipView::refresh(const RenderBlock::FileChip &chip, double zoom)
{
    m_chip = chip;
    m_zoom = zoom > 0 ? zoom : 1;
    // Building this text asks the file system for the size, so it is kept for painting instead of
    // being made at every repaint.
    m_detail = detail(chip);
    // A problem with the link takes the place of the usual hint.
    setToolTip(chip.link.problem ? *chip.link.problem : tr("Open %1").arg(chip.name));
    setAccessibleName(chip.name + QStringLiteral(", ") + m_detail);
    updateGeometry();
    update();
}

QString FileChipView::badge(const RenderBlock::FileChip &chip)
{
    // Only the part after the last dot counts, cut to four letters: notes.markdown gives MARK,
    // a.tar.gz gives GZ, and a name without a dot gives nothing.
    return QFileInfo(chip.url.path()).suffix().toUpper().left(4);
}

// The second line of the chip: the kind, and the size when the file is local and exists. A PDF of
// 1,200,000 bytes reads "PDF document · 1.2 MB" in English; a file that is not there shows the
// kind alone.
QString FileChipView::detail(const RenderBlock::FileChip &chip)
{
    const QString extension = QFileInfo(chip.url.path()).suffix().toUpper();
    const QString kind = extension.isEmpty() ? tr("File") : tr("%1 document").arg(extension);
    if (chip.url.isLocalFile()) {
        const QFileInfo info(chip.url.toLocalFile());
        if (info.isFile())
            return kind + QStringLiteral(" · ") + QLocale().formattedDataSize(info.size(), 1, QLocale::DataSizeSIFormat);
    }
    return kind;
}

double FileChipView::chipWidth(const RenderBlock::FileChip &chip, double zoom)
{
    // No widget is at hand here, so the application's default font is measured.
    const QFont base;
    const double name = QFontMetricsF(sized(base, 10 * zoom, QFont::Medium)).horizontalAdvance(chip.name);
    const double line = QFontMetricsF(sized(base, 9 * zoom)).horizontalAdvance(detail(chip));
    // The parts are the two side margins of 8, the badge of 30, the gap of 10, the longer line and
    // 4 to spare. A line of 100 makes 160 at zoom 1, and painting then has 104 for it. Beyond 360
    // × zoom the name is shortened instead.
    return std::min(360 * zoom, std::ceil(16 * zoom + 30 * zoom + 10 * zoom + std::max(name, line) + 4));
}

QSize FileChipView::sizeHint() const
{
    return QSize(int(std::ceil(chipWidth(m_chip, m_zoom))), int(std::ceil(52 * m_zoom)));
}

void FileChipView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double z = m_zoom;
    const QRectF chip = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(quietFill(palette()));
    painter.drawRoundedRect(chip, 8, 8);
    const QColor red(0xd7, 0x37, 0x2f);
    // The badge keeps its size and is centred in the height, while the text starts 10 × zoom after
    // its right edge.
    const QRectF badgeBox(8 * z, (height() - 36 * z) / 2, 30 * z, 36 * z);
    QColor tint = red;
    tint.setAlphaF(0.12);
    painter.setBrush(tint);
    painter.drawRoundedRect(badgeBox, 4, 4);
    painter.setPen(red);
    painter.setFont(sized(font(), 7 * z, QFont::Bold));
    painter.drawText(badgeBox.adjusted(0, 0, 0, -5 * z), Qt::AlignHCenter | Qt::AlignBottom, badge(m_chip));
    const double textLeft = badgeBox.right() + 10 * z;
    const QRectF text(textLeft, 8 * z, width() - textLeft - 8 * z, height() - 16 * z);
    painter.setPen(palette().color(QPalette::Text));
    painter.setFont(sized(font(), 10 * z, QFont::Medium));
    // Taken after the font is set; the name's height also decides where the detail line starts.
    const QFontMetricsF nameMetrics(painter.font());
    painter.drawText(QRectF(text.left(), text.top(), text.width(), nameMetrics.height()), Qt::AlignLeft,
                     nameMetrics.elidedText(m_chip.name, Qt::ElideMiddle, text.width()));
    painter.setPen(secondary(palette()));
    painter.setFont(sized(font(), 9 * z));
    painter.drawText(QRectF(text.left(), text.top() + nameMetrics.height() + 1, text.width(), text.height()),
                     Qt::AlignLeft, m_detail);
}

// The labelled block.

LabelledBlockView::LabelledBlockView(const RenderBlock::Labelled &labelled, double zoom,
                                     std::function<void()> editInMarkdown, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    m_edit = new QPushButton(tr("Edit in Markdown"), this);
    m_edit->setFlat(true);
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setFocusPolicy(Qt::NoFocus);
    m_edit->setVisible(bool(editInMarkdown));
    if (editInMarkdown)
        connect(m_edit, &QPushButton::clicked, this, [editInMarkdown] { editInMarkdown(); });
    // refresh() does not receive the callback, so the button remembers whether it has one. The
    // property must be set before the first refresh, which reads it.
    m_edit->setProperty("hasAction", bool(editInMarkdown));
    refresh(labelled, zoom);
}

void LabelledBlockView::refresh(const RenderBlock::Labelled &labelled, double zoom)
{
    m_labelled = labelled;
    m_zoom = zoom > 0 ? zoom : 1;
    const bool comment = labelled.kind.tag == RenderBlock::Labelled::Kind::Tag::comment;
    setToolTip(comment ? tr("An HTML comment; visible in Markdown") : QString());
    // One view can change between a comment and another block, so the button's visibility is
    // decided at each refresh.
    m_edit->setVisible(!comment && m_edit->property("hasAction").toBool());
    m_edit->setFont(sized(font(), 9.5 * m_zoom));
    // The button's width depends on its font, and its place on that width, so font, size and
    // position must follow in this order.
    m_edit->adjustSize();
    placeButton();
    updateGeometry();
    update();
}

void LabelledBlockView::placeButton()
{
    // In a view 640 wide at zoom 1, a button of 120 is moved to 640 - 12 - 120 = 508.
    m_edit->move(int(width() - 12 * m_zoom - m_edit->width()), (height() - m_edit->height()) / 2);
}

void LabelledBlockView::resizeEvent(QResizeEvent *)
{
    placeButton();
}

// A comment takes one small line with little space around it. Other blocks are as high as the text
// or the button, whichever is higher, plus 18 × zoom; the button counts even while hidden.
QSize LabelledBlockView::sizeHint() const
{
    const bool comment = m_labelled.kind.tag == RenderBlock::Labelled::Kind::Tag::comment;
    const QFontMetricsF metrics(sized(font(), (comment ? 8.5 : 10) * m_zoom));
    if (comment)
        return QSize(int(640 * m_zoom), int(std::ceil(metrics.height() + 4 * m_zoom)));
    const double height = std::max(metrics.height(), double(m_edit->sizeHint().height())) + 18 * m_zoom;
    return QSize(int(640 * m_zoom), int(std::ceil(height)));
}

void LabelledBlockView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool comment = m_labelled.kind.tag == RenderBlock::Labelled::Kind::Tag::comment;
    if (!comment) {
        QColor border = palette().color(QPalette::Mid);
        painter.setPen(QPen(border, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    painter.setPen(secondary(palette()));
    painter.setFont(sized(font(), (comment ? 8.5 : 10) * m_zoom));
    const double inset = comment ? 0 : 12 * m_zoom;
    // The text ends 6 × zoom before the button, so with the button at 508 it stops at 502; without
    // a button it runs to the inset.
    const double right = m_edit->isVisible() ? m_edit->x() - 6 * m_zoom : width() - inset;
    painter.drawText(QRectF(inset, 0, right - inset, height()), Qt::AlignLeft | Qt::AlignVCenter, title());
}

// The factory.

MediaAttachmentViews::MediaAttachmentViews(ImageCache &cache) : m_cache(cache) {}

// Creates the widget for an attachment, as a child of parent. A tag without a view here gives
// nullptr, so the caller must check. The Markdown callback is handed over at this moment, so it
// has to be set before labelled blocks are made.
QWidget *MediaAttachmentViews::makeView(const PageAttachment &attachment, QWidget *parent)
{
    const double zoom = attachment.style.zoom;
    switch (attachment.content.tag) {
    case Tag::image: return new PageImageView(attachment, m_cache, parent);
    case Tag::fileChip: return new FileChipView(attachment.content.chip, zoom, parent);
    case Tag::labelled: return new LabelledBlockView(attachment.content.labelled, zoom, onEditInMarkdown, parent);
    case Tag::codeHeader: {
        // A header hosted in a page view takes that view's shared controller.
        auto *page = parent ? qobject_cast<PageTextView *>(parent->parentWidget()) : nullptr;
        return new CodeHeaderView(attachment, page ? page->codeHeaders() : nullptr, parent);
    }
    case Tag::table: return TableAttachmentView::forPage(attachment, parent);
    case Tag::diagram: return new DiagramAttachmentView(attachment, parent);
    default: return nullptr;
    }
}

// Measures a code header or a table without creating its widget. An empty answer means the size
// can't be told this way and the view itself must be asked. Without a column width the natural
// size is returned.
std::optional<QSizeF> MediaAttachmentViews::sizeWithoutView(const PageAttachment &attachment, QWidget *parent,
                                                            double columnWidth)
{
    // Both views take the whole column, their heights following its width.
    const int width = columnWidth > 0 ? int(columnWidth) : 0;
    // Rounded down like the integer width, so a column of 640.7 is measured and reported as 640.
    const double across = columnWidth > 0 ? std::floor(columnWidth) : 0;
    switch (attachment.content.tag) {
    case Tag::codeHeader: {
        // The active header shows a button in place of its word: its view measures it.
        auto *page = parent ? qobject_cast<PageTextView *>(parent->parentWidget()) : nullptr;
        if (page && page->codeHeaders() && page->codeHeaders()->active() == &attachment)
            return std::nullopt;
        const QSize hint = CodeHeaderView::inactiveSizeHint(attachment, parent);
        return width > 0 ? QSizeF(across, hint.height()) : QSizeF(hint);
    }
    case Tag::table: {
        const QSize size = TableAttachmentView::sizeFor(attachment, parent, width);
        return width > 0 ? QSizeF(across, size.height()) : QSizeF(size);
    }
    default: return std::nullopt;
    }
}

// Gives an existing view its new content. The branch follows the widget's class and not the
// attachment's tag, so the attachment must be of the kind the view was made for. Other widgets,
// and null, are left alone.
void MediaAttachmentViews::refreshView(const PageAttachment &attachment, QWidget *view)
{
    if (auto *image = qobject_cast<PageImageView *>(view))
        image->refresh(attachment);
    else if (auto *chip = qobject_cast<FileChipView *>(view))
        chip->refresh(attachment.content.chip, attachment.style.zoom);
    else if (auto *labelled = qobject_cast<LabelledBlockView *>(view))
        labelled->refresh(attachment.content.labelled, attachment.style.zoom);
    else if (auto *header = qobject_cast<CodeHeaderView *>(view))
        header->refresh(attachment);
    else if (auto *table = qobject_cast<TableAttachmentView *>(view))
        table->refresh(attachment);
    else if (auto *diagram = qobject_cast<DiagramAttachmentView *>(view))
        diagram->update(attachment.content.diagram);
}

} // namespace Tarvel
