#pragma once

#include "Diagrams/DiagramAppearance.h"
#include "Diagrams/DrawnDiagram.h"
#include "Platform/DiagramNotation.h"
#include "Preview/PageText/PageAttachment.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace Tarvel {

class DiagramDrawing;
class DiagramHeaderView;
class PageTextView;

// A fenced diagram drawn in the page: "Drawing…" while it waits (shown only after
// 0.15 s), the drawn PDF as a picture at the screen's scale, or the failure in red
// above the source. Each request bumps a generation; only the newest request's
// answer changes the view. The attachment keeps the drawn size and the failure, so
// that a view made again for it takes its height at once. Main thread only.
class DiagramAttachmentView : public QWidget
{
    Q_OBJECT
public:
    DiagramAttachmentView(const PageAttachment &attachment, QWidget *parent = nullptr);
    ~DiagramAttachmentView() override;

    // The block of a page built again; a different one is drawn anew (after 0.3 s
    // for a preview, where typing goes on).
    using QWidget::update;
    void update(const DiagramBlock &block);

    const DiagramBlock &block() const { return m_block; }
    DiagramNotation notation() const { return m_notation; }
    const std::optional<DrawnDiagram> &drawn() const { return m_drawn; }
    std::optional<QString> failure() const;
    bool showsPlaceholder() const { return m_placeholder; }
    bool showsHeader() const { return m_block.chrome && !m_block.isPreview; }
    DiagramHeaderView *header() const { return m_header; }
    // The picture as shown last, at the screen's scale; null before a drawing.
    QImage picture() const { return m_picture; }
    // Requests made so far; a settled view has had the answer to its newest one.
    qint64 generation() const { return m_generation; }
    bool isSettled() const { return m_settled; }
    // The page view hosting this view, or null.
    PageTextView *page() const;
    // The attachment while its page view still holds it.
    const PageAttachment *attachment() const;

    // The height for an offered width: the header, the insets and the picture scaled
    // down to fit, the failure and up to 40 lines of source, or 160 × zoom of room
    // while nothing is known. Reads the attachment's recorded size, else the memory
    // cache (recording a hit).
    static double heightFor(const PageAttachment &attachment, double width, DiagramAppearance appearance);
    // The picture's size inside an offered width: scaled down to fit, never up.
    static QSizeF pictureSize(QSizeF drawn, double zoom, double available);

    // Light or dark for this widget's palette.
    static DiagramAppearance appearanceOf(const QWidget *widget);
    // The drawing service; tests give their own. Not owned.
    static DiagramDrawing &drawing();
    static void setDrawing(DiagramDrawing *drawing);

    // Starts a drawing of the current block, after the delay (ms).
    void requestDrawing(int delayMs = 0);
    void showDrawing(const DrawnDiagram &drawn);
    void showFailure(const std::optional<QString> &message);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A drawing or a failure was shown (also a cached one).
    void settled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void followSource();
    void rebuildHeader();
    void updateAccessibility();
    void relayout();
    double inset() const;
    double headerHeight() const;
    QRectF pictureRect() const;

    DiagramBlock m_block;
    DiagramNotation m_notation = DiagramNotation::Case::mermaid;
    double m_zoom = 1;
    const PageAttachment *m_attachment = nullptr;
    DiagramHeaderView *m_header = nullptr;
    qint64 m_generation = 0;
    std::optional<DiagramAppearance> m_drawingAppearance;
    std::optional<DrawnDiagram> m_drawn;
    std::optional<QString> m_failure; // the view's own copy, for when the attachment is gone
    bool m_placeholder = false;
    bool m_settled = false;
    bool m_constructing = true;
    QImage m_picture;
};

} // namespace Tarvel
