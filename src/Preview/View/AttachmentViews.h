#pragma once

#include "Preview/View/PageViewHooks.h"

#include <QFrame>

class QLabel;

namespace Tarvel {

// The view's own widgets for attachments no subsystem draws yet: a picture of a
// local image file, the table view, and a labelled box for everything else.
class PlainAttachmentViews : public AttachmentViewFactory
{
public:
    QWidget *makeView(const PageAttachment &attachment, QWidget *parent) override;
    void refreshView(const PageAttachment &attachment, QWidget *view) override;
};

// A picture scaled to its display width, or a box naming a missing picture.
class ImageAttachmentView : public QFrame
{
    Q_OBJECT
public:
    explicit ImageAttachmentView(const PageAttachment &attachment, QWidget *parent = nullptr);
    void refresh(const PageAttachment &attachment);
    QSize sizeHint() const override;

private:
    QLabel *m_picture = nullptr;
    QLabel *m_caption = nullptr;
    QSize m_size;
};

// A box with a title line: code headers, diagrams, file chips and labelled
// blocks until their own views exist; a divider is a thin line.
class LabelledAttachmentView : public QFrame
{
    Q_OBJECT
public:
    explicit LabelledAttachmentView(const PageAttachment &attachment, QWidget *parent = nullptr);
    void refresh(const PageAttachment &attachment);
    QSize sizeHint() const override;

    static QString titleOf(const PageAttachment &attachment);

private:
    QLabel *m_label = nullptr;
    bool m_divider = false;
};

} // namespace Tarvel
