#pragma once

#include "Preview/Images/ImageLayout.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/View/Diagrams/DiagramFileFooter.h"
#include "Preview/View/PageViewHooks.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace Tarvel {

class ImageCache;

// One image block: the picture scaled by its width rule (ImageLayout), its caption
// under it, or a box for a picture that is missing, remote or fails to load. The
// picture comes from the image cache; a result that arrives after the view was
// refreshed to another file, or after the view went, is dropped. Presses fall
// through to the page, which selects, drags and places the caret.
class PageImageView : public QWidget
{
    Q_OBJECT
public:
    enum class State { loading, shown, missing, remote, failed };
    enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

    PageImageView(const PageAttachment &attachment, ImageCache &cache, QWidget *parent = nullptr);
    void refresh(const PageAttachment &attachment);

    State state() const { return m_state; }
    const RenderBlock::Image &image() const { return m_image; }
    // The picture's rectangle, or the message box's, in the view's coordinates.
    QRectF contentRect() const;
    QRectF captionRect() const;
    QString message() const;

    // The selection frame, and the corner handles of an editable page.
    void setSelection(bool showsSelection, bool showsHandles);
    bool showsSelection() const { return m_showsSelection; }
    bool showsHandles() const { return m_showsHandles; }
    // The corner whose handle lies within 8 pixels of the point across and down.
    std::optional<Corner> corner(QPointF point) const;
    static Qt::CursorShape resizeCursor(Corner corner);

    // While set, the picture is laid out at this width instead of its Markdown width.
    void setLiveWidth(std::optional<ImageMarkdown::Width> width);
    std::optional<ImageMarkdown::Width> liveWidth() const { return m_liveWidth; }
    // The picture's own size once loaded; empty before.
    QSizeF naturalSize() const { return m_natural; }

    // Typing a caption in the field under the picture. The end runs once, with the
    // field's text (Return, Tab, focus leaving) or none (Escape).
    void beginCaptionEditing(std::function<void(std::optional<QString>)> onEnd);
    void endCaption(const std::optional<QString> &text);
    bool editingCaption() const { return bool(m_onCaptionEnd); }
    QLineEdit *captionField() const { return m_captionField; }
    // "Locate…" of a missing picture: lets the user pick its file anew.
    QPushButton *locateButton() const { return m_locate; }

    bool hasHeightForWidth() const override { return !m_inRow; }
    // The page's text column an image of a row takes its percent or pixel width of;
    // 0 until the page says.
    void setRowColumn(double width);
    double rowColumn() const { return m_rowColumn; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    // The page strip under a diagram file's picture, or null.
    DiagramFileFooter *diagramFooter() const { return m_diagramFooter; }

Q_SIGNALS:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ImageLayout::Input layoutInput(QSizeF bounds) const;
    void placeCaptionField();
    void placeLocateButton();
    void locate();
    void load();
    void loaded(const QImage &picture, QSizeF natural);
    double messageHeight() const;
    // A diagram file (drawio, BPMN) is drawn by the diagram files service instead.
    bool loadsDiagramFile() const;
    void loadDiagramFile(quint64 generation, bool cacheAllowed);
    int chosenDiagramPage() const;
    QString diagramSlotKey() const;
    void updateDiagramFooter();
    void placeDiagramFooter();
    double footerHeight() const;

    ImageCache &m_cache;
    RenderBlock::Image m_image;
    double m_zoom = 1;
    bool m_inRow = false;
    bool m_leading = false;
    State m_state = State::loading;
    QImage m_picture;
    QSizeF m_natural;
    quint64 m_generation = 0;
    std::optional<QString> m_diagramSlot;
    QPointer<DiagramFileFooter> m_diagramFooter;
    std::optional<QString> m_diagramFailure;
    bool m_diagramFile = false;
    bool m_showsSelection = false;
    bool m_showsHandles = false;
    std::optional<ImageMarkdown::Width> m_liveWidth;
    double m_rowColumn = 0;
    std::function<void(std::optional<QString>)> m_onCaptionEnd;
    QLineEdit *m_captionField = nullptr;
    QPushButton *m_locate = nullptr;
};

// A linked file as a chip: a red badge with the extension, the name and a line with
// the kind and size. Presses fall through to the page (caret, selection, opening).
class FileChipView : public QWidget
{
    Q_OBJECT
public:
    FileChipView(const RenderBlock::FileChip &chip, double zoom, QWidget *parent = nullptr);
    void refresh(const RenderBlock::FileChip &chip, double zoom);

    // "PDF document · 1.2 MB": the kind from the extension, the size when the file exists.
    static QString detail(const RenderBlock::FileChip &chip);
    // Up to four letters of the upper-cased extension.
    static QString badge(const RenderBlock::FileChip &chip);
    // The width the chip needs, at most 360z, rounded up to whole pixels.
    static double chipWidth(const RenderBlock::FileChip &chip, double zoom);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RenderBlock::FileChip m_chip;
    double m_zoom = 1;
    QString m_detail;
};

// A block that exists only in the source: front matter and HTML blocks as a bordered
// box with "Edit in Markdown", comments as one quiet line.
class LabelledBlockView : public QWidget
{
    Q_OBJECT
public:
    LabelledBlockView(const RenderBlock::Labelled &labelled, double zoom, std::function<void()> editInMarkdown,
                      QWidget *parent = nullptr);
    void refresh(const RenderBlock::Labelled &labelled, double zoom);
    QSize sizeHint() const override;
    // The box spans the text column.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }
    QPushButton *editButton() const { return m_edit; }
    QString title() const { return m_labelled.kind.caption(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButton();

    RenderBlock::Labelled m_labelled;
    double m_zoom = 1;
    QPushButton *m_edit = nullptr;
};

// The views of images, file chips, labelled blocks and tables; null for every other kind
// (the page's plain views stand in).
class MediaAttachmentViews : public AttachmentViewFactory
{
public:
    explicit MediaAttachmentViews(ImageCache &cache);
    QWidget *makeView(const PageAttachment &attachment, QWidget *parent) override;
    void refreshView(const PageAttachment &attachment, QWidget *view) override;
    // Code headers and tables: from a header measured once per look and from the
    // table's own layout.
    std::optional<QSizeF> sizeWithoutView(const PageAttachment &attachment, QWidget *parent,
                                          double columnWidth) override;

    // "Edit in Markdown" of a labelled block; the button is hidden while unset.
    std::function<void()> onEditInMarkdown;

private:
    ImageCache &m_cache;
};

} // namespace Tarvel
