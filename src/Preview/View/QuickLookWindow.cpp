/*
 * Previews one local file in a tool window that holds three child widgets, for a picture, a text
 * and a summary. The preview method hides all three, then tries a PDF page, an image, UTF-8 text
 * and finally name and size. A try that fails falls through to the next, and the one that succeeds
 * shows its widget and records its kind.
 */
#include "Preview/View/QuickLookWindow.h"

#include "Preview/View/Diagrams/DiagramPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

// Text when the bytes decode as UTF-8 and hold no NUL.
std::optional<QString> readableText(const QByteArray &bytes)
{
    // NUL is valid in UTF-8, so the decoder alone would accept binary data that contains it.
    if (bytes.contains('\0'))
        return std::nullopt;
    // Stateless makes an incomplete sequence at the end count as an error instead of being held
    // back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // A cut at the size bound may split the last character.
    if (decoder.hasError() && bytes.size() < QuickLookWindow::textLimit)
        return std::nullopt;
    return text;
}

} // namespace

QuickLookWindow::QuickLookWindow(QWidget *parent)
    : QWidget(parent, Qt::Tool), m_picture(new QLabel(this)), m_text(new QPlainTextEdit(this)),
      m_summary(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_summary->setAlignment(Qt::AlignCenter);
    // Without this the label could take a file name that contains tags for rich text.
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(m_picture);
    layout->addWidget(m_text);
    layout->addWidget(m_summary);
    resize(520, 420);
}

// The old content is hidden and the kind reset before the checks, so a false result leaves no
// earlier file on show, though the new url is still stored.
bool QuickLookWindow::preview(const QUrl &url)
{
    m_picture->hide();
    m_text->hide();
    m_summary->hide();
    m_shown = Shown::nothing;
    m_url = url;
    const QFileInfo info(url.toLocalFile());
    if (!url.isLocalFile() || !info.isFile())
        return false;
    setWindowTitle(info.fileName());

    // A PDF (a drawn diagram) shows its first page.
    if (info.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0 && info.size() <= pictureLimit) {
        QFile file(info.filePath());
        // The page is drawn in device pixels, 960 by 720 at a ratio of 2. Setting the same ratio
        // on the pixmap below brings it back to 480 by 360 on screen, but sharp.
        const QImage page = file.open(QIODevice::ReadOnly)
                                ? DiagramPicture::renderFitted(file.readAll(), QSize(480, 360) * devicePixelRatio())
                                : QImage();
        if (!page.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(page);
            pixmap.setDevicePixelRatio(devicePixelRatio());
            m_picture->setPixmap(pixmap);
            m_picture->show();
            m_shown = Shown::picture;
            return true;
        }
    }
    QImageReader reader(info.filePath());
    if (info.size() <= pictureLimit && reader.canRead()) {
        const QSize natural = reader.size();
        // The reader scales while decoding, which bounds the memory for large images: 6400 by 2400
        // is read as 1600 by 600 and then fitted to 480 by 180. A format that does not report its
        // size is read unscaled.
        if (natural.isValid() && (natural.width() > 1600 || natural.height() > 1200))
            reader.setScaledSize(natural.scaled(1600, 1200, Qt::KeepAspectRatio));
        const QImage picture = reader.read();
        if (!picture.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(picture);
            // Large pictures are fitted to the window; small ones keep their size.
            if (pixmap.width() > 480 || pixmap.height() > 360)
                pixmap = pixmap.scaled(480, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            m_picture->setPixmap(pixmap);
            m_picture->show();
            m_shown = Shown::picture;
            return true;
        }
    }
    QFile file(info.filePath());
    if (file.open(QIODevice::ReadOnly)) {
        if (const auto text = readableText(file.read(textLimit))) {
            m_text->setPlainText(*text);
            m_text->show();
            m_shown = Shown::text;
            return true;
        }
    }
    // This is also reached when the file cannot be opened, so an existing regular file gets at
    // least its name and size.
    m_summary->setText(info.fileName() + u'\n' + QLocale().formattedDataSize(info.size()));
    m_summary->show();
    m_shown = Shown::summary;
    return true;
}

} // namespace Tarvel
