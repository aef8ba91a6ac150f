/*
 * Makes and updates the widgets that stand for attachments in a page: a picture, a table or a
 * titled box. makeView() chooses the class by the content's tag, while refreshView() goes by the
 * class of the widget it is given, so a view has to be refreshed with content of the kind it was
 * made for. The constructors here end in the same refresh() that later updates use. That call
 * stores what sizeHint() reads and then tells the layout that the size may have changed.
 */
#include "Preview/View/AttachmentViews.h"

#include "Preview/PageText/PageAttachment.h"
#include "Preview/View/Tables/TableAttachmentView.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace Tarvel {

using Tag = PageAttachment::Content::Tag;

QWidget *PlainAttachmentViews::makeView(const PageAttachment &attachment, QWidget *parent)
{
    if (attachment.content.tag == Tag::image)
        return new ImageAttachmentView(attachment, parent);
    if (attachment.content.tag == Tag::table)
        return TableAttachmentView::forPage(attachment, parent);
    // Every other kind ends up here, dividers included.
    return new LabelledAttachmentView(attachment, parent);
}

void PlainAttachmentViews::refreshView(const PageAttachment &attachment, QWidget *view)
{
    // The cast yields null for a null pointer or another class, so a view of an unknown kind is
    // left as it is.
    if (auto *image = qobject_cast<ImageAttachmentView *>(view))
        image->refresh(attachment);
    else if (auto *labelled = qobject_cast<LabelledAttachmentView *>(view))
        labelled->refresh(attachment);
    else if (auto *table = qobject_cast<TableAttachmentView *>(view))
        table->refresh(attachment);
}

ImageAttachmentView::ImageAttachmentView(const PageAttachment &attachment, QWidget *parent) : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // sizeHint() adds the same 4 between picture and caption, so the two must change together.
    layout->setSpacing(4);
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_picture);
    layout->addWidget(m_caption);
    refresh(attachment);
}

void ImageAttachmentView::refresh(const PageAttachment &attachment)
{
    const RenderBlock::Image &image = attachment.content.image;
    const double zoom = attachment.style.zoom;
    QImage picture;
    // Only local files inside the folder are read; remote pictures stay boxes.
    if (image.url && image.url->isLocalFile() && !image.isMissing) {
        const QString path = image.url->toLocalFile();
        const QFileInfo info(path);
        // The limit is 64 MiB, exclusive. A larger file, like one that fails to decode, leaves the
        // picture null and gets the box below.
        if (info.isFile() && info.size() < 64 * 1024 * 1024) {
            QImageReader reader(path);
            // Turns the picture as its metadata asks before it is measured, so the width and
            // height below are those the reader sees.
            reader.setAutoTransform(true);
            picture = reader.read();
        }
    }
    if (!picture.isNull()) {
        const double natural = picture.width();
        const double width = std::max(1.0, image.displayWidth(640 * zoom, natural));
        // The height follows from the chosen width: a picture of 800 by 600 shown 640 wide becomes
        // 480 high. The width is at least 1.
        const QSize size(int(width), int(width * picture.height() / std::max(1, picture.width())));
        m_picture->setPixmap(QPixmap::fromImage(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        // An earlier refresh may have left the box's frame on this label.
        m_picture->setFrameShape(QFrame::NoFrame);
        m_size = size;
    } else {
        m_picture->setPixmap(QPixmap());
        m_picture->setFrameShape(QFrame::StyledPanel);
        m_picture->setText(image.alt.isEmpty() ? tr("Image not found") : tr("Image not found: %1").arg(image.alt));
        // The box has a fixed shape that follows the zoom: 360 by 135 at 1.5.
        m_size = QSize(int(240 * zoom), int(90 * zoom));
    }
    m_picture->setFixedSize(m_size);
    m_caption->setVisible(image.caption.has_value());
    m_caption->setText(image.caption.value_or(QString()));
    updateGeometry();
    adjustSize();
}

QSize ImageAttachmentView::sizeHint() const
{
    QSize size = m_size;
    // isVisibleTo() counts the caption even while the view itself is not on screen yet, when
    // isVisible() would still be false and the hint too low.
    if (m_caption->isVisibleTo(this))
        size.rheight() += 4 + m_caption->sizeHint().height();
    return size;
}

LabelledAttachmentView::LabelledAttachmentView(const PageAttachment &attachment, QWidget *parent) : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_label = new QLabel(this);
    m_label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(m_label);
    refresh(attachment);
}

QString LabelledAttachmentView::titleOf(const PageAttachment &attachment)
{
    const PageAttachment::Content &content = attachment.content;
    // Without a default case the compiler can warn when a new tag is not handled. The return at
    // the end serves values outside the enumeration.
    switch (content.tag) {
    case Tag::codeHeader: return content.language ? *content.language : tr("Code");
    case Tag::table: return QString();
    case Tag::image: return content.image->alt;
    case Tag::fileChip: return content.chip->name;
    case Tag::labelled:
        switch (content.labelled.kind.tag) {
        case RenderBlock::Labelled::Kind::Tag::frontMatter: return tr("Front matter");
        case RenderBlock::Labelled::Kind::Tag::html: return tr("HTML");
        case RenderBlock::Labelled::Kind::Tag::comment: return tr("Comment");
        }
        break;
    case Tag::divider: return QString();
    case Tag::diagram: return tr("Diagram");
    }
    return QString();
}

void LabelledAttachmentView::refresh(const PageAttachment &attachment)
{
    // A divider uses the same widget, with the label hidden and the frame drawn as a line. The
    // flag is kept because sizeHint() has no attachment to ask.
    m_divider = attachment.content.tag == Tag::divider;
    setFrameShape(m_divider ? QFrame::HLine : QFrame::StyledPanel);
    setFrameShadow(m_divider ? QFrame::Sunken : QFrame::Plain);
    m_label->setVisible(!m_divider);
    m_label->setText(titleOf(attachment));
    updateGeometry();
    adjustSize();
}

QSize LabelledAttachmentView::sizeHint() const
{
    if (m_divider)
        return QSize(640, 9);
    const QSize label = m_label->sizeHint();
    // The 16 and 8 are the layout's margins on both sides. A label of 100 by 15 gives 160 by 23,
    // as the width does not go below 160.
    return QSize(std::max(160, label.width() + 16), label.height() + 8);
}

} // namespace Tarvel
