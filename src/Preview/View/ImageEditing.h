#pragma once

#include "Preview/Clipboard/AttachmentReceiver.h"
#include "Preview/Images/ImageMarkdown.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/View/ImageToolbarView.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QMimeData;
class QWidget;

namespace Tarvel {

class PageAttachment;
class PageImageView;
class PageTextView;

// The image toolbar's controller of one page view, which it installs itself on (a
// child of the view): it works out the image being edited from the selection, shows
// the toolbar next to it, and turns each choice into one edit of the page source (one
// undo step, committed through the view) or one call of the desktop. It never writes
// files: a replacement goes to the page's attachment adder. Offsets are UTF-8 bytes
// of the page source. Main thread only.
class ImageEditing : public QObject
{
    Q_OBJECT
public:
    explicit ImageEditing(PageTextView *view);
    ~ImageEditing() override;

    // The image being edited, worked out anew for every use.
    struct Current
    {
        std::shared_ptr<PageAttachment> attachment;
        qsizetype location = 0;
        RenderBlock::Image image;
        std::optional<ImageMarkdown> markdown; // none when the offset is unknown or no image is there
        qsizetype start = 0;
        QByteArray bytes;
        bool isEditable() const { return markdown && markdown->isEditable(); }
    };
    std::optional<Current> current() const;

    // The drag of a corner handle.
    struct Resize
    {
        std::shared_ptr<PageAttachment> attachment;
        QPointer<PageImageView> view;
        qsizetype start = 0;
        qsizetype location = 0;
        double column = 0;
        bool keepsHTML = false;
        ImageMarkdown::Width original;
        double share = 100;
        std::optional<double> pressedX;
        double startShare = 100;
        double direction = 1;
    };

    // The platform calls, replaceable by tests.
    std::function<void(const QUrl &)> openFile;   // its default application
    std::function<void(const QUrl &)> revealFile; // the file manager with the file selected
    std::function<void(QMenu *menu, QWidget *at)> presentMenu;
    // Shows a file panel (images only) and hands the chosen files on.
    std::function<void(std::function<void(QList<QUrl>)> chosen)> presentOpenPanel;
    // Asks for a program to open a file with; hands its path on.
    std::function<void(const QString &fileName, std::function<void(QString)> chosen)> chooseProgram;

    void updateToolbar();
    void hideToolbar();
    bool canResize() const;
    bool focusToolbar();
    void perform(ImageToolbarView::Action action);
    ImageToolbarView *toolbar() const { return m_toolbar; }
    QWidget *popup() const { return m_popup; }

    // Size.
    void applyWidth(const ImageMarkdown::Width &width);
    void copyImage();
    void openOriginal();
    // Alt text, caption, replace, locate.
    void showAltText();
    void setAlt(const QString &text);
    void toggleCaption();
    void beginCaption();
    void setCaption(const std::optional<QString> &text);
    void showReplace();
    void replaceFromPanel();
    void replaceFromPasteboard();
    void replaceImage(qsizetype start, const QByteArray &oldSource, const AttachmentSource &source);
    void locate();
    void relocate(qsizetype start, const QByteArray &oldSource, const QUrl &file);
    // The clipboard's first image data, image file or diagram file.
    std::optional<AttachmentSource> pasteSource() const;
    QMenu *openWithMenu(const QUrl &file);

    // The resize drag; points in the page view's viewport coordinates.
    bool beginResize(std::optional<QPointF> press);
    void dragResize(QPointF point);
    void endResize(bool cancelled);
    bool resizing() const { return m_resize.has_value(); }
    QLabel *resizeLabel() const;

    // Within 2 of 50, 75 or 100 gives that share; else the nearest multiple of 5,
    // kept between 10 and 100.
    static double snapShare(double share);
    // The share for a pointer at x after a press at pressedX, in a column.
    static double dragShare(double startShare, double pressedX, double x, double direction, double column);
    // The width a drag that ends at share writes: fit at full width in a column no
    // wider than the picture, else the percentage.
    static ImageMarkdown::Width resizedWidth(double share, std::optional<double> naturalWidth, double column);
    // "75 %", "33.5 %", "Original", "480 px", "Fit Width".
    static QString sizeText(const ImageMarkdown::Width &width, std::optional<double> naturalWidth);
    // The toolbar's frame: 8 below the image, above when there is room only there;
    // centred and kept 8 inside the visible area's sides.
    static QRectF toolbarFrame(const QRectF &image, const QRectF &visible, QSizeF size);
    // The pixel width of an image file; none when it cannot be read.
    static std::optional<double> pixelWidth(const QUrl &url);
    // Whether the source at start still holds the image whose source was oldSource.
    static bool holdsImage(const QByteArray &bytes, qsizetype start, const QByteArray &oldSource);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keepsHTML(const Current &current) const;
    void commitImageEdit(const QByteArray &bytes, const Current &current, const QString &actionName);
    void commitImageEdit(const QByteArray &bytes, qsizetype start, qsizetype location, bool firstOfRow,
                         const QString &actionName);
    std::optional<qsizetype> imageLocation(qsizetype start) const;
    void selectImageAt(qsizetype start);
    void showPopup(QWidget *popup, QWidget *anchor);
    void closePopup();
    void captionEnded(const std::optional<QString> &text);
    PageImageView *imageView(const PageAttachment &attachment) const;
    std::optional<QString> defaultAppName(const QString &mimeType);
    struct FileFacts
    {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        std::optional<double> pixelWidth;
        QString mimeType;
    };
    const FileFacts &fileFacts(const QUrl &url);

    QPointer<PageTextView> m_view;
    QPointer<ImageToolbarView> m_toolbar;
    QPointer<QWidget> m_popup;
    std::optional<Resize> m_resize;
    QPointer<QLabel> m_resizeLabel;
    QPointer<PageImageView> m_captionView; // the image whose caption is being typed
    std::shared_ptr<PageAttachment> m_captionAttachment;
    FileFacts m_facts; // of the last image file the toolbar showed
    QSet<QString> m_askedTypes; // types whose default application xdg-mime is asked for
};

} // namespace Tarvel
