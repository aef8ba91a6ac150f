/*
 * Carries out the edits on the image selected in the page: size, alt text, caption, replacement,
 * copying and opening. Actions start from current(), which turns the selection, or the caption
 * being edited, into the image's place in the text and in the Markdown bytes. ImageMarkdown makes
 * new bytes from these, and commitImageEdit() commits them and selects the image again.
 * updateToolbar() follows the view's selection, cursor and placement signals. A resize drag keeps
 * its own state in m_resize from beginResize() to endResize() and changes the page's bytes only at
 * the end.
 */
#include "Preview/View/ImageEditing.h"

#include "MarkdownCore/LinkTarget.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Clipboard/AttachmentLookups.h"
#include "Preview/Clipboard/MediaPasteboard.h"
#include "Preview/Editing/ImageRows.h"
#include "Preview/Images/DesktopApps.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Pointer/LinkSafety.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/AltTextForm.h"
#include "Preview/View/Diagrams/DiagramFiles.h"
#include "Preview/View/Diagrams/DiagramPicture.h"
#include "Preview/View/MediaViews.h"
#include "Preview/View/PageAttachmentAdding.h"
#include "Preview/View/PageCommands.h"
#include "Preview/View/PageInput.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"
#include "Preview/View/ReplaceForm.h"

#include "Workspace/AttachmentPaths.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace Tarvel {

namespace A = PageAttribute;
using Tag = PageAttachment::Content::Tag;
using Width = ImageMarkdown::Width;
using Size = ImageToolbarView::Size;

namespace {

// Whole values print without a fraction, others with up to 12 significant digits: 75.0 gives 75
// and 62.5 gives 62.5.
QString numberText(double value)
{
    if (value == std::floor(value))
        return QString::number(qint64(value));
    return QString::number(value, 'g', 12);
}

bool isDiagramFile(const QString &name)
{
    return AttachmentPaths::isDiagramFile(name);
}

} // namespace

ImageEditing::ImageEditing(PageTextView *view) : QObject(view), m_view(view)
{
    setObjectName(QStringLiteral("imageEditing"));
    openFile = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    revealFile = [view](const QUrl &url) {
        // The hook is looked up at each call, so one set after this object was built still counts.
        // Without it the folder that holds the file is opened.
        if (view->commands().hooks().onShowInFolder)
            view->commands().hooks().onShowInFolder(url);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(url.toLocalFile()).absolutePath()));
    };
    presentMenu = [](QMenu *menu, QWidget *at) {
        menu->popup(at ? at->mapToGlobal(QPoint(0, at->height() + 4)) : QCursor::pos());
    };
    presentOpenPanel = [view](std::function<void(QList<QUrl>)> chosen) {
        // Looked up when the panel is wanted, since the adding object may be attached to the view
        // later than this one; without it the default panel is used.
        if (auto *adding = view->findChild<PageAttachmentAdding *>())
            adding->openPanel()(view, true, std::move(chosen));
        else
            PageAttachmentAdding::presentOpenPanel(view, true, std::move(chosen));
    };
    chooseProgram = [view](const QString &fileName, std::function<void(QString)> chosen) {
        auto *dialog = new QFileDialog(view->window(), tr("Choose an app to open %1").arg(fileName),
                                       QStringLiteral("/usr/bin"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setLabelText(QFileDialog::Accept, tr("Open"));
        dialog->setWindowModality(Qt::WindowModal);
        // Only an accepted file calls back. A dismissed dialog never calls chosen, so callers must
        // not wait for an answer.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen = std::move(chosen)](const QString &file) {
            chosen(file);
        });
        dialog->open();
    };
    connect(view, &QTextEdit::selectionChanged, this, &ImageEditing::updateToolbar);
    connect(view, &QTextEdit::cursorPositionChanged, this, &ImageEditing::updateToolbar);
    connect(view, &PageTextView::attachmentViewsPlaced, this, &ImageEditing::updateToolbar);
    // The filter sees the view's key presses before the view does, which eventFilter() needs in
    // order to take Tab and Escape.
    view->installEventFilter(this);
}

ImageEditing::~ImageEditing()
{
    // A popup is a widget and cannot be a child of this plain QObject, so it does not go with it
    // by itself.
    delete m_popup.data();
}

// Resolves the image that an action applies to, or none if the page cannot be edited or no single
// image is meant. The result is a snapshot: its bytes, start and markdown belong together and are
// out of date after a commit. markdown stays empty where the image's text could not be found or
// parsed, which is why callers ask isEditable() before they dereference it.
std::optional<ImageEditing::Current> ImageEditing::current() const
{
    if (!m_view || !m_view->cycle().editable() || m_view->isReadOnly() || !m_view->cycle().host())
        return std::nullopt;
    const AttributedText &text = m_view->cycle().text();
    Current current;
    // While a caption is edited the cursor is collapsed and selects nothing, so the image is found
    // by its attachment instead. Its place is looked up each time because the text may have
    // shifted.
    if (m_captionAttachment) {
        const std::optional<qsizetype> at = PageLookups::locationOfAttachment(text, m_captionAttachment.get());
        if (!at)
            return std::nullopt;
        current.location = *at;
        current.attachment = m_captionAttachment;
    } else {
        const QTextCursor cursor = m_view->textCursor();
        // An image is one character of the page text, so a selection from 12 to 13 means the
        // attachment at 12. A longer selection that includes an image does not count.
        if (cursor.selectionEnd() - cursor.selectionStart() != 1)
            return std::nullopt;
        current.location = cursor.selectionStart();
        if (current.location < 0 || current.location >= text.length())
            return std::nullopt;
        current.attachment = text.object<PageAttachment>(A::attachment, current.location);
    }
    if (!current.attachment || current.attachment->content.tag != Tag::image)
        return std::nullopt;
    current.image = current.attachment->content.image;
    current.bytes = m_view->cycle().host()->documentBytes();
    const std::optional<qint64> offset = sourceOffsetAtCharacter(current.location, text);
    if (!offset)
        return std::nullopt;
    // An image with no offset of its own may use the offset of its character's source only if it
    // stands alone. In a row that offset does not tell which of the images is meant, so there
    // markdown stays empty and start is only the fallback offset.
    std::optional<qint64> own = PageLookups::mediaSourceOffset(text, current.location);
    if (!own && !current.attachment->inRow)
        own = offset;
    if (own) {
        current.start = qsizetype(*own);
        current.markdown = ImageMarkdown::parse(current.bytes, current.start);
        // The parser may find the image after the offset it was given; start then moves to the
        // image itself, which later edits and comparisons rely on.
        if (current.markdown)
            current.start = current.markdown->range.start;
    } else {
        current.start = qsizetype(*offset);
    }
    return current;
}

// Gives null when the attachment has no hosted view at the moment or the view is of another kind,
// so callers must check it.
PageImageView *ImageEditing::imageView(const PageAttachment &attachment) const
{
    return m_view ? qobject_cast<PageImageView *>(m_view->hostedView(&attachment)) : nullptr;
}

bool ImageEditing::canResize() const
{
    const std::optional<Current> image = current();
    return image && image->isEditable() && !image->image.isMissing;
}

// The toolbar.

QRectF ImageEditing::toolbarFrame(const QRectF &image, const QRectF &visible, QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    // The toolbar goes 8 below the image, or above it if it does not fit below and does fit above.
    // With the image from 100 to 300, the visible part from 0 to 320 and a height of 36, below
    // would end at 344, so y becomes 100 - 8 - 36 = 56. If neither side has room it stays below.
    double y = image.bottom() + 8;
    if (visible.bottom() < y + h && visible.top() <= image.top() - 8 - h)
        y = image.top() - 8 - h;
    double x = image.center().x() - w / 2;
    // Centred under the image, then kept 8 inside the visible part. For a visible width of 400, a
    // toolbar of 300 and an image centred at 350, x goes from 200 to 92. The left margin wins when
    // the toolbar is wider than the visible part.
    x = std::max(x, visible.left() + 8);
    x = std::min(x, std::max(visible.right() - w - 8, visible.left() + 8));
    return QRectF(std::round(x), std::round(y), w, h);
}

std::optional<double> ImageEditing::pixelWidth(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    // The reader is asked for the declared size only and no picture is decoded. A format that
    // cannot tell its size gives none. The width is the stored one, before any rotation.
    QImageReader reader(url.toLocalFile());
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0)
        return std::nullopt;
    return double(size.width());
}

QString ImageEditing::sizeText(const Width &width, std::optional<double> naturalWidth)
{
    switch (width.tag) {
    case Width::Tag::percent: return numberText(width.value) + QStringLiteral(" %");
    case Width::Tag::pixels:
        // A width in pixels that equals the picture's own is shown as the original size; without a
        // known natural width the number is shown.
        if (naturalWidth && *naturalWidth == width.value)
            return ImageToolbarView::sizeChoiceTitle(Size::original);
        return tr("%1 px").arg(numberText(width.value));
    case Width::Tag::fit: return ImageToolbarView::sizeChoiceTitle(Size::fit);
    }
    return {};
}

// Brings the toolbar in line with the selected image: hides it if there is nothing to act on, else
// fills in its state, creates it on first use and places it. It runs on every selection, cursor
// and placement signal, so the costly parts are kept in fileFacts() and defaultAppName().
void ImageEditing::updateToolbar()
{
    if (!m_view)
        return;
    const std::optional<Current> image = current();
    if (!image) {
        hideToolbar();
        return;
    }
    QWidget *hosted = m_view->hostedView(image->attachment.get());
    // The toolbar stays away during a resize drag, which is why beginResize() sets m_resize before
    // it calls this. The hosted view must be a direct child of the viewport, because its geometry
    // is used below as viewport coordinates.
    if (image->image.isMissing || m_resize || !hosted || !hosted->isVisible()
        || hosted->parentWidget() != m_view->viewport()) {
        hideToolbar();
        return;
    }
    const std::optional<QUrl> url = image->image.url;
    const std::optional<double> natural = url ? fileFacts(*url).pixelWidth : std::nullopt;
    // The width written in the Markdown comes first; the one held by the page's image serves when
    // the text could not be parsed.
    const Width width = image->markdown ? image->markdown->width : image->image.width;
    ImageToolbarView::State state;
    state.sizeTitle = ImageToolbarView::tr("Size: %1").arg(sizeText(width, natural));
    switch (width.tag) {
    case Width::Tag::percent:
        // Only 75 and 50 have a choice of their own. At 60 none is marked, while the title still
        // says 60 %.
        state.size = width.value == 75 ? std::optional(Size::seventyFive)
                   : width.value == 50 ? std::optional(Size::half)
                                       : std::nullopt;
        break;
    case Width::Tag::pixels:
        state.size = natural && *natural == width.value ? std::optional(Size::original) : std::nullopt;
        break;
    case Width::Tag::fit: state.size = Size::fit; break;
    }
    state.hasCaption = image->image.caption.has_value();
    state.isEditable = image->isEditable();
    // With a URL the answer is whether it is a local file that exists; without one, only a remote
    // image can be opened.
    state.canOpen = url ? url->isLocalFile() && QFileInfo::exists(url->toLocalFile()) : image->image.isRemote;
    // The name comes from the URL or the destination, and falls back to what follows the last
    // slash of the destination when that gives nothing.
    state.fileName = url ? url->fileName() : QUrl(image->image.destination).fileName();
    if (state.fileName.isEmpty())
        state.fileName = image->image.destination.section(u'/', -1);
    if (url && url->isLocalFile())
        state.appName = defaultAppName(fileFacts(*url).mimeType);
    state.opensWithMenu = url && isDiagramFile(url->fileName()) && !DiagramFiles::isPlainPicture(*url);
    if (!m_toolbar) {
        // The toolbar is a child of the viewport and not of this object, so its callbacks can be
        // called after this object is gone and check for that.
        const QPointer<ImageEditing> self(this);
        m_toolbar = new ImageToolbarView(
            [self](ImageToolbarView::Action action) {
                if (self)
                    self->perform(action);
            },
            m_view->viewport());
        m_toolbar->onEscape = [self] {
            if (!self || !self->m_view)
                return;
            self->closePopup();
            self->m_view->setFocus(Qt::OtherFocusReason);
        };
    }
    m_toolbar->setState(state);
    // Asked after setState(), since the titles set there can change how wide the toolbar wants to
    // be.
    const QSize size = m_toolbar->sizeHint();
    if (m_toolbar->size() != size)
        m_toolbar->resize(size);
    const QRect frame =
        toolbarFrame(QRectF(hosted->geometry()), QRectF(m_view->viewport()->rect()), QSizeF(size)).toAlignedRect();
    if (m_toolbar->geometry() != frame)
        m_toolbar->setGeometry(frame);
    m_toolbar->show();
    m_toolbar->raise();
}

// xdg-mime runs beside the event loop; the toolbar is refreshed once it answers.
const ImageEditing::FileFacts &ImageEditing::fileFacts(const QUrl &url)
{
    // Read again only when the file changed: the toolbar is refreshed on every scroll.
    const QFileInfo info(url.toLocalFile());
    const QDateTime modified = info.lastModified();
    // Facts of one file are kept. Selecting an image of another file overwrites them, and a
    // reference returned earlier then shows the new file, so callers read what they need at once.
    if (m_facts.path != info.filePath() || m_facts.modified != modified || m_facts.size != info.size()) {
        m_facts.path = info.filePath();
        m_facts.modified = modified;
        m_facts.size = info.size();
        m_facts.pixelWidth = pixelWidth(url);
        m_facts.mimeType = DesktopApps::mimeTypeOf(info.filePath());
    }
    return m_facts;
}

// Returns the name of the default application if it is known by now, and otherwise starts one
// query for it and returns none. When the query ends, updateToolbar() comes back here and finds
// the remembered answer.
std::optional<QString> ImageEditing::defaultAppName(const QString &mimeType)
{
    // The outer optional tells whether the type was looked up before, the inner one whether an
    // application was found. A known lack of one therefore returns none without asking again.
    if (const auto known = DesktopApps::knownDefault(mimeType))
        return *known ? std::optional((*known)->name) : std::nullopt;
    const QString program = DesktopApps::xdgMimeProgram();
    if (program.isEmpty()) {
        DesktopApps::rememberDefault(mimeType, std::nullopt);
        const auto known = DesktopApps::knownDefault(mimeType).value_or(std::nullopt);
        return known ? std::optional(known->name) : std::nullopt;
    }
    // The toolbar may be refreshed many times while the query runs; this keeps it to one process
    // for each type.
    if (m_askedTypes.contains(mimeType))
        return std::nullopt;
    m_askedTypes.insert(mimeType);
    auto *process = new QProcess(this);
    connect(process, &QProcess::finished, this, [this, process, mimeType](int code, QProcess::ExitStatus status) {
        const QString id = QString::fromUtf8(process->readAllStandardOutput()).trimmed();
        process->deleteLater();
        // Stored before the refresh below, which would otherwise still find the type unknown. A
        // failed exit or an empty answer is remembered as no default.
        DesktopApps::rememberDefault(mimeType, code == 0 && status == QProcess::NormalExit && !id.isEmpty()
                                                   ? std::optional(id)
                                                   : std::nullopt);
        m_askedTypes.remove(mimeType);
        updateToolbar();
    });
    connect(process, &QProcess::errorOccurred, this, [this, process, mimeType](QProcess::ProcessError error) {
        // A process that did not start never emits finished(), so this case is completed here.
        // After a crash finished() does follow, and handling both would complete the query twice.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        DesktopApps::rememberDefault(mimeType, std::nullopt);
        m_askedTypes.remove(mimeType);
        updateToolbar();
    });
    process->start(program, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    return std::nullopt;
}

void ImageEditing::hideToolbar()
{
    if (!m_toolbar)
        return;
    // Focus is moved while the toolbar is still visible. Hiding a widget that holds the focus
    // would let Qt pass it on to some other widget.
    if (m_view && m_toolbar->isAncestorOf(QApplication::focusWidget()))
        m_view->setFocus(Qt::OtherFocusReason);
    m_toolbar->hide();
    closePopup();
}

bool ImageEditing::focusToolbar()
{
    // Refreshed first so that the answer fits the present selection; a toolbar left hidden by this
    // means there is nothing to focus.
    updateToolbar();
    if (!m_toolbar || !m_toolbar->isVisible())
        return false;
    m_toolbar->sizeButton()->setFocus(Qt::TabFocusReason);
    return m_toolbar->sizeButton()->hasFocus() || QApplication::focusWidget() == m_toolbar->sizeButton();
}

bool ImageEditing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Plain Tab with an image selected goes to the toolbar. The key is consumed only if the
        // toolbar really took the focus, otherwise the view handles it as usual.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && current())
            return focusToolbar();
        // Escape during a drag puts the old width back and goes no further.
        if (key->key() == Qt::Key_Escape && m_resize) {
            endResize(true);
            return true;
        }
    }
    return false;
}

// Actions.

void ImageEditing::perform(ImageToolbarView::Action action)
{
    using T = ImageToolbarView::Action::Tag;
    // An open caption field is closed with its present text before any other action, since that
    // text may itself change the page. For the caption button this is all the press does. Other
    // actions run on a later turn of the event loop, where they read the image anew through
    // current().
    if (m_captionView && m_captionView->editingCaption()) {
        m_captionView->endCaption(m_captionView->captionField()->text());
        if (action.tag == T::caption)
            return;
        const QPointer<ImageEditing> self(this);
        QTimer::singleShot(0, this, [self, action] {
            if (self)
                self->perform(action);
        });
        return;
    }
    switch (action.tag) {
    case T::size:
        switch (action.size) {
        case Size::fit: applyWidth(Width::fit()); break;
        case Size::seventyFive: applyWidth(Width::percent(75)); break;
        case Size::half: applyWidth(Width::percent(50)); break;
        case Size::original: {
            const std::optional<Current> image = current();
            // The original size is written as a number of pixels, so it must be readable from a
            // local file. For a remote image, or a file whose size cannot be read, there is a beep
            // and the width stays.
            const std::optional<double> natural =
                image && image->image.url ? pixelWidth(*image->image.url) : std::nullopt;
            if (!natural) {
                PageSound::beep();
                return;
            }
            applyWidth(Width::pixels(*natural));
            break;
        }
        }
        break;
    case T::altText: showAltText(); break;
    case T::caption: toggleCaption(); break;
    case T::replace: showReplace(); break;
    case T::openOriginal: openOriginal(); break;
    case T::removeFromPage:
        if (const std::optional<Current> image = current(); image && m_view)
            m_view->input().removeAttachment(image->location, false);
        break;
    case T::showInFinder:
        if (const std::optional<Current> image = current(); image && image->image.url && image->image.url->isLocalFile())
            revealFile(*image->image.url);
        break;
    case T::copyImage: copyImage(); break;
    }
}

// Tells whether the image belongs to a row written as an HTML block, for which setWidth() is told
// to keep the HTML. It parses the whole page, so the resize drag asks once at its start and keeps
// the answer.
bool ImageEditing::keepsHTML(const Current &current) const
{
    if (!current.attachment->inRow || !m_view)
        return false;
    const std::optional<qint64> offset = sourceOffsetAtCharacter(current.location, m_view->cycle().text());
    if (!offset)
        return false;
    const MarkdownDocument document(current.bytes, false);
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.range.start == *offset)
            return block.kind.tag == MarkdownBlock::Kind::Tag::htmlBlock;
    }
    return false;
}

// Works out whether the image opens its row and hands on to the other overload. With row images at
// characters 10, 11 and 12 and plain text at 9, only 10 is the first. The text must be read here,
// before the commit changes it.
void ImageEditing::commitImageEdit(const QByteArray &bytes, const Current &current, const QString &actionName)
{
    const AttributedText &text = m_view->cycle().text();
    bool firstOfRow = false;
    if (current.attachment->inRow) {
        const auto before = current.location > 0 ? text.object<PageAttachment>(A::attachment, current.location - 1)
                                                 : nullptr;
        firstOfRow = !before || !before->inRow;
    }
    commitImageEdit(bytes, current.start, current.location, firstOfRow, actionName);
}

// Commits the new bytes and selects the image again. start is a position in the new bytes too, so
// an edit passed in must leave the image beginning at the same byte; otherwise no image is found
// there and the selection is not restored.
void ImageEditing::commitImageEdit(const QByteArray &bytes, qsizetype start, qsizetype, bool firstOfRow,
                                   const QString &actionName)
{
    if (!m_view)
        return;
    ListEditing::Edit edit;
    // Only for the first image of a row is the text joined with the image that follows it. This
    // works on the bytes already edited, before they are committed.
    edit.bytes = firstOfRow ? ImageRows::joinWithNextImage(bytes, start) : bytes;
    edit.caret = start;
    edit.actionName = actionName;
    // The commit comes before the selection, because selectImageAt() looks the image up in the
    // page text and bytes as they are after the edit.
    m_view->commit(edit);
    selectImageAt(start);
    updateToolbar();
}

// The way back from a byte offset to a character of the page text, by the same rule for offsets as
// in current(). It walks through the attachments and returns the first image that matches, or
// none.
std::optional<qsizetype> ImageEditing::imageLocation(qsizetype start) const
{
    if (!m_view)
        return std::nullopt;
    const AttributedText &text = m_view->cycle().text();
    const QByteArray bytes = m_view->cycle().host() ? m_view->cycle().host()->documentBytes() : QByteArray();
    for (const auto &span : text.spans(A::attachment)) {
        for (qsizetype index = span.start; index < span.end; ++index) {
            const auto attachment = text.object<PageAttachment>(A::attachment, index);
            if (!attachment || attachment->content.tag != Tag::image)
                continue;
            std::optional<qint64> own = PageLookups::mediaSourceOffset(text, index);
            if (!own && !attachment->inRow)
                own = sourceOffsetAtCharacter(index, text);
            if (!own)
                continue;
            // The image's text may stand after blanks at the offset.
            const std::optional<ImageMarkdown> image = ImageMarkdown::parse(bytes, qsizetype(*own));
            // Both forms of start are accepted. If the recorded offset is 40 and the image's text
            // begins at 42 after two blanks, 40 and 42 both find it.
            if (*own == start || (image && image->range.start == start))
                return index;
        }
    }
    return std::nullopt;
}

// Selects exactly the image's one character, the form in which current() recognises it. If the
// image is not found the selection stays as it is.
void ImageEditing::selectImageAt(qsizetype start)
{
    const std::optional<qsizetype> index = imageLocation(start);
    if (!index)
        return;
    QTextCursor cursor(m_view->document());
    // characterCount() includes the final block end, so the last valid cursor position is one
    // less. Clamping keeps the cursor valid if the document holds less than the page text.
    const int last = m_view->document()->characterCount() - 1;
    cursor.setPosition(std::clamp(int(*index), 0, last));
    cursor.setPosition(std::clamp(int(*index + 1), 0, last), QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
}

void ImageEditing::applyWidth(const Width &width)
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable())
        return;
    const std::optional<QByteArray> bytes =
        ImageMarkdown::setWidth(*image->markdown, width, keepsHTML(*image), image->bytes);
    // Choosing the width the image already has gives the same bytes, and then nothing is
    // committed.
    if (bytes && *bytes != image->bytes)
        commitImageEdit(*bytes, *image, tr("Resize Image"));
}

// Puts the image's file on the clipboard together with its picture, so that both file managers and
// image editors can paste it. It beeps and leaves the clipboard alone if there is no local file or
// the picture cannot be read.
void ImageEditing::copyImage()
{
    const std::optional<Current> image = current();
    if (!image || !image->image.url || !image->image.url->isLocalFile()) {
        PageSound::beep();
        return;
    }
    const QUrl url = *image->image.url;
    // A diagram file copies its drawing of the chosen page: PDF, and PNG at twice its size.
    if (!image->image.isMissing && DiagramNotation::forFileName(url.fileName()) && !DiagramFiles::isPlainPicture(url)) {
        // Without a remembered choice of page the first one, 0, is taken.
        const int page = image->attachment && image->attachment->diagramSlot
                           ? DiagramFiles::pageChoice(*image->attachment->diagramSlot).value_or(0)
                           : 0;
        // Only a drawing already in the cache is copied; nothing is drawn for the copy, and a beep
        // tells that there is none yet.
        const std::optional<DiagramFiles::Loaded> drawn = DiagramFiles::shared().cached(url, page);
        if (!drawn) {
            PageSound::beep();
            return;
        }
        auto data = std::make_unique<QMimeData>();
        data->setUrls({url});
        data->setData(QStringLiteral("application/pdf"), drawn->drawing.pdf);
        // The PNG is an extra. If it cannot be made, the URL and the PDF are still copied.
        if (const std::optional<QByteArray> png = DiagramPicture::png(drawn->drawing.pdf, drawn->drawing.size, 2))
            data->setData(QStringLiteral("image/png"), *png);
        QApplication::clipboard()->setMimeData(data.release());
        return;
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        PageSound::beep();
        return;
    }
    // Reads at most 256 MiB, so a huge file does not fill the memory; what was read is then all
    // the decoder gets.
    const QByteArray bytes = file.read(256LL * 1024 * 1024);
    auto data = std::make_unique<QMimeData>();
    data->setUrls({*image->image.url});
    QBuffer input;
    input.setData(bytes);
    QImageReader reader(&input);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        PageSound::beep();
        return;
    }
    QByteArray png;
    // A PNG file is passed on byte for byte, which keeps what decoding and saving again could
    // lose. Other formats are converted, as image/png is what gets offered.
    if (reader.format() == "png") {
        png = bytes;
    } else {
        QBuffer output(&png);
        output.open(QIODevice::WriteOnly);
        picture.save(&output, "PNG");
    }
    data->setData(QStringLiteral("image/png"), png);
    data->setImageData(picture);
    // The clipboard takes ownership of the data, hence release().
    QApplication::clipboard()->setMimeData(data.release());
}

void ImageEditing::openOriginal()
{
    const std::optional<Current> image = current();
    if (!image || !m_view)
        return;
    // Without a local file only a remote image with an http or https address is handed to
    // openFile(). Anything else is ignored without a beep.
    if (!image->image.url || !image->image.url->isLocalFile()) {
        const QUrl remote(image->image.destination);
        if (image->image.isRemote && remote.isValid()
            && (remote.scheme() == QLatin1String("https") || remote.scheme() == QLatin1String("http")))
            openFile(remote);
        return;
    }
    const QUrl url = *image->image.url;
    // For a diagram file the user chooses the application from a menu. It hangs from the toolbar's
    // button, or opens at the mouse pointer if there is no toolbar.
    if (!image->image.isMissing && isDiagramFile(url.fileName()) && !DiagramFiles::isPlainPicture(url)) {
        presentMenu(openWithMenu(url), m_toolbar ? m_toolbar->openButton() : nullptr);
        return;
    }
    // Only a file of the folder that is neither a program nor a launcher opens.
    const std::optional<AttachmentContext> &context = m_view->input().attachmentContext();
    if (!context || localFileRefusal(url.toLocalFile(), context->rootPath) != LinkAction::Refusal::none) {
        PageSound::beep();
        return;
    }
    openFile(url);
}

// The resize drag.

QLabel *ImageEditing::resizeLabel() const
{
    return m_resizeLabel;
}

// Rounds a dragged share to one that is easy to hit: 48.5 becomes 50, 62 becomes 60 and 63 becomes
// 65. The result stays within 10 and 100, so 4 gives 10 and 130 gives 100.
double ImageEditing::snapShare(double share)
{
    for (double mark : {50.0, 75.0, 100.0}) {
        if (std::abs(share - mark) <= 2)
            return mark;
    }
    const double stepped = std::round(share / 5) * 5;
    return std::clamp(stepped, 10.0, 100.0);
}

// The pointer's way counts twice because a centred image grows on both sides. From 40 %, 30 pixels
// outwards in a column of 600 add 30 * 2 / 600 * 100 = 10, giving 50 %. direction is -1 for the
// left half, where moving left makes the image larger. A column below 1 counts as 1, so there is
// no division by zero.
double ImageEditing::dragShare(double startShare, double pressedX, double x, double direction, double column)
{
    return startShare + (x - pressedX) * direction * 2 / std::max(column, 1.0) * 100;
}

Width ImageEditing::resizedWidth(double share, std::optional<double> naturalWidth, double column)
{
    // A full column is written as fit unless it is wider than the picture. With a picture of 1200
    // in a column of 700 the result is fit; with one of 500 it stays 100 percent, since that is
    // wider than the picture itself.
    if (share >= 100 && (!naturalWidth || column <= *naturalWidth))
        return Width::fit();
    return Width::percent(share);
}

// Starts a drag and records all it needs, so that the later steps do not depend on the selection.
// With a press point the drag goes by the distance moved from there; without one, dragResize()
// goes by the pointer's distance from the image's middle. Returns false, with nothing changed, if
// the image cannot be resized or is not on screen.
bool ImageEditing::beginResize(std::optional<QPointF> press)
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable() || image->image.isMissing)
        return false;
    PageImageView *view = imageView(*image->attachment);
    if (!view)
        return false;
    Resize resize;
    resize.attachment = image->attachment;
    resize.view = view;
    resize.start = image->start;
    resize.location = image->location;
    // 100 % of an image in a row is the page's text column, else the view's width.
    resize.column = image->attachment->inRow && view->rowColumn() > 0 ? view->rowColumn() : view->width();
    const double picture = view->contentRect().width();
    // The drag starts from the size actually shown: a picture 300 wide in a column of 600 starts
    // at 50. It is not rounded here.
    resize.share = resize.startShare = resize.column > 0 ? picture / resize.column * 100 : 100;
    resize.keepsHTML = keepsHTML(*image);
    resize.original = image->markdown->width;
    if (press) {
        resize.pressedX = press->x();
        // The press is in the coordinates of the view's parent. Which half of the image it falls
        // in decides which way makes the image larger.
        const QPointF inView = *press - QPointF(view->pos());
        resize.direction = inView.x() >= view->width() / 2.0 ? 1 : -1;
    }
    m_resize = resize;
    closePopup();
    updateToolbar();
    return true;
}

// Shows the width for the pointer's place in the view and in a small label, without touching the
// page's bytes. It does nothing unless a drag has begun and the image's view still exists.
void ImageEditing::dragResize(QPointF point)
{
    if (!m_resize || !m_view || !m_resize->view)
        return;
    Resize &resize = *m_resize;
    double raw = 100;
    if (resize.pressedX) {
        raw = dragShare(resize.startShare, *resize.pressedX, point.x(), resize.direction, resize.column);
    } else if (resize.column > 0) {
        const double middle = resize.view->geometry().center().x();
        // Measured from the middle, so half the width is known: 150 pixels away in a column of 600
        // gives 150 * 2 / 600 * 100 = 50 %.
        raw = std::abs(point.x() - middle) * 2 / resize.column * 100;
    }
    const double share = snapShare(raw);
    if (!m_resizeLabel) {
        m_resizeLabel = new QLabel(m_view->viewport());
        m_resizeLabel->setObjectName(QStringLiteral("resizeLabel"));
        m_resizeLabel->setAlignment(Qt::AlignCenter);
        // The label follows close to the pointer and must not take the mouse events of the drag.
        m_resizeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_resizeLabel->setStyleSheet(QStringLiteral(
            "QLabel { color: white; background: rgba(0, 0, 0, 184); border-radius: 5px; font-weight: 500; }"));
    }
    m_resizeLabel->setText(numberText(share) + QStringLiteral(" %"));
    m_resizeLabel->adjustSize();
    m_resizeLabel->resize(m_resizeLabel->width() + 12, m_resizeLabel->height() + 4);
    m_resizeLabel->move((point + QPointF(12, 12)).toPoint());
    m_resizeLabel->show();
    m_resizeLabel->raise();
    // Several pointer positions round to the same share; the page is laid out again only when the
    // share changes.
    if (share != resize.share) {
        resize.share = share;
        resize.view->setLiveWidth(Width::percent(share));
        m_view->hostedViewResized(resize.view);
    }
}

// Ends the drag and writes the new width, or only restores the view if the drag was cancelled or
// changed nothing. The live width is taken off in each case, so that the view again shows what the
// page says.
void ImageEditing::endResize(bool cancelled)
{
    if (!m_resize || !m_view)
        return;
    const Resize resize = *m_resize;
    // Cleared before anything else runs: updateToolbar() hides the toolbar as long as a drag is
    // recorded, and a second call must find nothing left to end.
    m_resize.reset();
    if (m_resizeLabel)
        m_resizeLabel->hide();
    if (resize.view)
        resize.view->setLiveWidth(std::nullopt);
    std::optional<double> natural;
    // The view's own size is used if it has one; otherwise the width is read from the file. If
    // both fail, resizedWidth() gets none and takes 100 % as fit.
    if (resize.view && resize.view->naturalSize().width() > 0)
        natural = resize.view->naturalSize().width();
    else if (resize.attachment->content.image->url)
        natural = pixelWidth(*resize.attachment->content.image->url);
    const Width result = resizedWidth(resize.share, natural, resize.column);
    const bool same = result == resize.original;
    const auto restore = [&] {
        if (resize.view)
            m_view->hostedViewResized(resize.view);
        updateToolbar();
    };
    if (cancelled || same || !m_view->cycle().host()) {
        restore();
        return;
    }
    const QByteArray bytes = m_view->cycle().host()->documentBytes();
    // Parsed again from the present bytes, because those seen at the start of the drag may have
    // changed since. If no image is found at the recorded start, the old width is shown again.
    const std::optional<ImageMarkdown> markdown = ImageMarkdown::parse(bytes, resize.start);
    const std::optional<QByteArray> changed =
        markdown ? ImageMarkdown::setWidth(*markdown, result, resize.keepsHTML, bytes) : std::nullopt;
    if (!changed || *changed == bytes) {
        restore();
        return;
    }
    const AttributedText &text = m_view->cycle().text();
    // The same test as in commitImageEdit(), made from the recorded place because the drag does
    // not rely on the selection.
    bool firstOfRow = false;
    if (resize.attachment->inRow) {
        const auto before = resize.location > 0 ? text.object<PageAttachment>(A::attachment, resize.location - 1)
                                                : nullptr;
        firstOfRow = !before || !before->inRow;
    }
    commitImageEdit(*changed, resize.start, resize.location, firstOfRow, tr("Resize Image"));
}

// Popups.

void ImageEditing::closePopup()
{
    if (m_popup) {
        QWidget *popup = m_popup;
        // Cleared before close(), so that anything that closing sets off finds no popup and does
        // not close it twice. Deletion is put off with deleteLater() because the forms call this
        // from their own callbacks, which must be able to return.
        m_popup = nullptr;
        popup->close();
        popup->deleteLater();
    }
}

// Takes over the popup, closing the one before, and shows it 4 below the anchor. If the anchor is
// missing or hidden the popup is kept but not shown, and goes with the next closePopup() or with
// this object.
void ImageEditing::showPopup(QWidget *popup, QWidget *anchor)
{
    closePopup();
    m_popup = popup;
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->adjustSize();
    if (!anchor || !anchor->isVisible())
        return;
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    popup->move(at);
    popup->show();
    popup->activateWindow();
}

void ImageEditing::showAltText()
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable())
        return;
    const QPointer<ImageEditing> self(this);
    auto *form = new AltTextForm(
        image->markdown->alt,
        [self](const QString &text) {
            if (!self || !self->m_view)
                return;
            self->closePopup();
            QString line = text;
            // The alt text is kept on one line: a line break typed in the form becomes a space.
            line.replace(u'\n', u' ');
            self->setAlt(line);
            self->m_view->setFocus(Qt::OtherFocusReason);
        },
        [self] {
            if (!self || !self->m_view)
                return;
            self->closePopup();
            self->m_view->setFocus(Qt::OtherFocusReason);
        },
        m_view);
    showPopup(form, m_toolbar ? m_toolbar->altButton() : nullptr);
}

void ImageEditing::setAlt(const QString &text)
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable())
        return;
    if (const auto bytes = ImageMarkdown::setAlt(*image->markdown, text, image->bytes); bytes && *bytes != image->bytes)
        commitImageEdit(*bytes, *image, tr("Change Alt Text"));
}

// An image with a caption loses it at once. One without gets an open field, and the page changes
// only when captionEnded() receives a text.
void ImageEditing::toggleCaption()
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable())
        return;
    if (image->image.caption)
        setCaption(std::nullopt);
    else
        beginCaption();
}

void ImageEditing::beginCaption()
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable())
        return;
    PageImageView *view = imageView(*image->attachment);
    if (!view)
        return;
    // Set before the cursor moves below. That move drops the selection and sends signals to
    // updateToolbar(), which from now on finds the image through this attachment.
    m_captionAttachment = image->attachment;
    m_captionView = view;
    const QPointer<ImageEditing> self(this);
    view->beginCaptionEditing([self](const std::optional<QString> &text) {
        if (self)
            self->captionEnded(text);
    });
    // The open field changes the height of the image's view, so the page has to make room for it
    // before the field gets the focus.
    m_view->hostedViewResized(view);
    QTextCursor cursor(m_view->document());
    cursor.setPosition(int(image->location));
    m_view->setTextCursor(cursor);
    view->captionField()->setFocus(Qt::OtherFocusReason);
}

// Called by the view when the caption field closes, with the text, or with none if no change is
// wanted. A second call finds no attachment and returns.
void ImageEditing::captionEnded(const std::optional<QString> &text)
{
    if (!m_view || !m_captionAttachment)
        return;
    // Must come before the attachment is cleared, since with the collapsed cursor it is the only
    // way to find the image.
    const std::optional<Current> image = current();
    const std::shared_ptr<PageAttachment> attachment = m_captionAttachment;
    m_captionAttachment.reset();
    if (m_captionView)
        m_view->hostedViewResized(m_captionView);
    m_captionView = nullptr;
    // Selects the image again before the caption is written: setCaption() calls current() itself,
    // and with the attachment cleared that goes by the selection.
    if (const auto at = PageLookups::locationOfAttachment(m_view->cycle().text(), attachment.get())) {
        QTextCursor cursor(m_view->document());
        cursor.setPosition(int(*at));
        cursor.setPosition(int(*at + 1), QTextCursor::KeepAnchor);
        m_view->setTextCursor(cursor);
    }
    if (image && image->isEditable()) {
        // Only a real change is written. With the caption "Cat", the text " Cat " is trimmed and
        // changes nothing, blanks alone remove the caption, and no text at all leaves it. Blanks
        // on an image without a caption do nothing.
        const QString trimmed = text ? text->trimmed() : QString();
        if (text && !trimmed.isEmpty() && std::optional<QString>(trimmed) != image->image.caption)
            setCaption(trimmed);
        else if (text && trimmed.isEmpty() && image->image.caption)
            setCaption(std::nullopt);
    }
    m_view->setFocus(Qt::OtherFocusReason);
    updateToolbar();
}

// The caption is stored as the image's title in the Markdown. No text and empty text both remove
// it, and the name of the action follows from that.
void ImageEditing::setCaption(const std::optional<QString> &text)
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable())
        return;
    const bool removes = !text || text->isEmpty();
    if (const auto bytes = ImageMarkdown::setTitle(*image->markdown, removes ? std::nullopt : text, image->bytes);
        bytes && *bytes != image->bytes)
        commitImageEdit(*bytes, *image, removes ? tr("Remove Caption") : tr("Change Caption"));
}

// Replace and locate.

bool ImageEditing::holdsImage(const QByteArray &bytes, qsizetype start, const QByteArray &oldSource)
{
    // Used after a file panel, while which the page could have been edited. The image must still
    // begin at the same byte and have the same source text; a parse that had to move on to a later
    // start is refused.
    const std::optional<ImageMarkdown> image = ImageMarkdown::parse(bytes, start);
    return image && image->isEditable() && image->range.start == start && image->source.toUtf8() == oldSource;
}

// Picks what a paste would put in the image's place, the most faithful form first: a local image
// or diagram file, then PNG bytes as they are, then any other picture converted to PNG. Files of
// other kinds are passed over, so a text file followed by a photo gives the photo.
std::optional<AttachmentSource> ImageEditing::pasteSource() const
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!m_view || !data)
        return std::nullopt;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && (AttachmentPaths::isImage(url.fileName()) || isDiagramFile(url.fileName())))
            return AttachmentSource{AttachmentSource::Tag::file, url, {}};
    }
    if (data->hasFormat(QStringLiteral("image/png")))
        return AttachmentSource{AttachmentSource::Tag::imageData, {}, data->data(QStringLiteral("image/png"))};
    if (data->hasImage()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (qvariant_cast<QImage>(data->imageData()).save(&buffer, "PNG"))
            return AttachmentSource{AttachmentSource::Tag::imageData, {}, png};
    }
    return std::nullopt;
}

void ImageEditing::showReplace()
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable())
        return;
    const QString fileName = image->image.url ? image->image.url->fileName() : image->image.destination.section(u'/', -1);
    const QPointer<ImageEditing> self(this);
    auto *form = new ReplaceForm(
        fileName, pasteSource().has_value(),
        [self] {
            if (self)
                self->replaceFromPanel();
        },
        [self] {
            if (self)
                self->replaceFromPasteboard();
        },
        m_view);
    showPopup(form, m_toolbar ? m_toolbar->replaceButton() : nullptr);
}

void ImageEditing::replaceFromPanel()
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable())
        return;
    closePopup();
    // The panel answers later, when the selection may be elsewhere, so the image is remembered by
    // its start and source text and not by a Current.
    const qsizetype start = image->start;
    const QByteArray oldSource = image->markdown->source.toUtf8();
    const QPointer<ImageEditing> self(this);
    presentOpenPanel([self, start, oldSource](const QList<QUrl> &files) {
        if (self && !files.isEmpty())
            self->replaceImage(start, oldSource, AttachmentSource{AttachmentSource::Tag::file, files.front(), {}});
    });
}

void ImageEditing::replaceFromPasteboard()
{
    const std::optional<Current> image = current();
    const std::optional<AttachmentSource> source = pasteSource();
    if (!image || !image->isEditable() || !source) {
        PageSound::beep();
        return;
    }
    closePopup();
    replaceImage(image->start, image->markdown->source.toUtf8(), *source);
}

void ImageEditing::replaceImage(qsizetype start, const QByteArray &oldSource, const AttachmentSource &source)
{
    if (!m_view)
        return;
    auto *adding = m_view->findChild<PageAttachmentAdding *>();
    // The old source goes along with the start so that the adder can tell which image was meant. A
    // missing helper, a missing folder context or a refusal by the adder ends in a beep, with the
    // focus left where it is.
    if (!adding || !m_view->input().attachmentContext() || !adding->adder().replace(start, oldSource, source)) {
        PageSound::beep();
        return;
    }
    m_view->setFocus(Qt::OtherFocusReason);
}

// Lets the user point to the file of an image, as replaceFromPanel() does, but ends in relocate(),
// which links to a file already in the folder instead of adding it.
void ImageEditing::locate()
{
    const std::optional<Current> image = current();
    if (!image || !image->isEditable() || !m_view->input().attachmentContext()) {
        PageSound::beep();
        return;
    }
    const qsizetype start = image->start;
    const QByteArray oldSource = image->markdown->source.toUtf8();
    const QPointer<ImageEditing> self(this);
    presentOpenPanel([self, start, oldSource](const QList<QUrl> &files) {
        if (self && !files.isEmpty())
            self->relocate(start, oldSource, files.front());
    });
}

void ImageEditing::relocate(qsizetype start, const QByteArray &oldSource, const QUrl &file)
{
    if (!m_view || !m_view->cycle().host())
        return;
    const std::optional<AttachmentContext> context = m_view->input().attachmentContext();
    if (!context)
        return;
    // A file outside the folder has no path relative to it and is put in as a replacement. For one
    // inside, only the link is rewritten.
    const std::optional<QString> path = MediaPasteboard::folderRelativePath(file.toLocalFile(), context->rootPath);
    if (!path) {
        replaceImage(start, oldSource, AttachmentSource{AttachmentSource::Tag::file, file, {}});
        return;
    }
    const QByteArray bytes = m_view->cycle().host()->documentBytes();
    // The page may have changed while the panel was open: only the same image is rewritten.
    if (!holdsImage(bytes, start, oldSource))
        return;
    const std::optional<ImageMarkdown> markdown = ImageMarkdown::parse(bytes, start);
    // The link is written relative to the page, from the file's path within the folder.
    const QString destination = LinkTarget::relativeDestination(context->pageID, *path, std::nullopt, std::nullopt);
    const std::optional<QByteArray> changed = ImageMarkdown::replacingSource(*markdown, destination, bytes);
    if (!changed || *changed == bytes)
        return;
    // Looked up before the commit, while start and the page text still belong to the same state.
    // If the image is not found, the edit goes ahead without joining the row.
    const std::optional<qsizetype> location = imageLocation(start);
    bool firstOfRow = false;
    if (location) {
        const AttributedText &text = m_view->cycle().text();
        const auto attachment = text.object<PageAttachment>(A::attachment, *location);
        const auto before = *location > 0 ? text.object<PageAttachment>(A::attachment, *location - 1) : nullptr;
        firstOfRow = attachment && attachment->inRow && (!before || !before->inRow);
    }
    commitImageEdit(*changed, start, location.value_or(0), firstOfRow, tr("Locate Image"));
}

// Open with.

QMenu *ImageEditing::openWithMenu(const QUrl &file)
{
    // Builds the menu for a diagram file. It deletes itself when closed, so the caller shows it
    // once and keeps no pointer. The actions capture copies of the file and its path.
    auto *menu = new QMenu(m_view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<ImageEditing> self(this);
    const QString path = file.toLocalFile();
    // The web editor is not offered for .bpmn files, and the list of applications below depends on
    // the same answer.
    const bool bpmn = path.endsWith(QLatin1String(".bpmn"), Qt::CaseInsensitive);
    if (!bpmn) {
        QAction *web = menu->addAction(QIcon::fromTheme(QStringLiteral("applications-internet")),
                                       tr("Edit in draw.io (%1)").arg(DiagramFiles::webEditorName()));
        connect(web, &QAction::triggered, this, [self, file] {
            if (self)
                DiagramFiles::openInWebEditor(file, self->m_view);
        });
        menu->addSeparator();
    }
    for (const DesktopApps::DiagramApp &row : DesktopApps::diagramApps(bpmn)) {
        QAction *item = nullptr;
        // An installed application gets an entry that starts it with the file; for one that is not
        // installed the entry opens its site instead.
        if (const std::optional<DesktopApp> app = DesktopApps::installedApp(row)) {
            item = menu->addAction(QIcon::fromTheme(app->icon), row.name);
            connect(item, &QAction::triggered, this, [app = *app, path] {
                if (!DesktopApps::launch(app, path))
                    PageSound::beep();
            });
        } else {
            item = menu->addAction(QIcon::fromTheme(QStringLiteral("go-down")), tr("Get %1…").arg(row.name));
            const QUrl site(row.site);
            connect(item, &QAction::triggered, this, [self, site] {
                if (self && site.isValid())
                    self->openFile(site);
            });
        }
        if (row.needs)
            item->setToolTip(*row.needs);
    }
    menu->addSeparator();
    // The toolbar has asked for the default application already; the menu does not wait.
    const std::optional<DesktopApp> byDefault =
        DesktopApps::knownDefault(DesktopApps::mimeTypeOf(path)).value_or(std::nullopt);
    QAction *defaultItem = byDefault ? menu->addAction(QIcon::fromTheme(byDefault->icon),
                                                       tr("Default App") + QStringLiteral(" — ") + byDefault->name)
                                     : menu->addAction(tr("Default App"));
    connect(defaultItem, &QAction::triggered, this, [self, file] {
        if (self)
            self->openFile(file);
    });
    menu->addSeparator();
    connect(menu->addAction(tr("Other…")), &QAction::triggered, this, [self, path] {
        if (!self)
            return;
        // The chooser may answer after the menu is gone, so the callback holds its own copy of the
        // path. An empty choice is passed over without a beep.
        self->chooseProgram(QFileInfo(path).fileName(), [path](const QString &program) {
            if (!program.isEmpty() && !DesktopApps::launchProgram(program, path))
                PageSound::beep();
        });
    });
    return menu;
}

} // namespace Tarvel
