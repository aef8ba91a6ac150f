#pragma once

#include "Preview/Clipboard/AttachmentAdding.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QWidget;

namespace Tarvel {

class AttachmentPlaceholderView;
class PageTextView;

// The attachment adder of one page text view, which it installs: files dropped on
// the page, files and pictures pasted, and the files chosen after Insert ▸ Image…
// and File… are copied in and linked; while a copy waits or runs, its placeholder row
// stands below the paragraph its link will follow. A child of the view.
class PageAttachmentAdding : public QObject, private AttachmentPage
{
    Q_OBJECT
public:
    // Shows a panel for choosing files (several, no folders; images and diagram
    // files only when imagesOnly) and hands the chosen ones on; nothing when closed.
    using OpenPanel = std::function<void(QWidget *parent, bool imagesOnly, std::function<void(QList<QUrl>)> chosen)>;

    explicit PageAttachmentAdding(PageTextView *view);
    ~PageAttachmentAdding() override;

    AttachmentAdder &adder() { return m_adder; }
    void setOpenPanel(OpenPanel panel) { m_openPanel = std::move(panel); }
    const OpenPanel &openPanel() const { return m_openPanel; }
    static void presentOpenPanel(QWidget *parent, bool imagesOnly, std::function<void(QList<QUrl>)> chosen);

    // Adds files at a source offset (inCell: into the table cell whose content ends
    // there); beeps when the page cannot take them.
    void addFiles(const QList<QUrl> &files, qsizetype offset, bool inCell);
    // The insert-image and insert-file commands: the panel, then the files at the
    // caret, or into the cell being edited.
    void insertFiles(bool imagesOnly);

    QList<AttachmentPlaceholderView *> placeholderViews() const;

private:
    std::optional<QByteArray> documentBytes() const override;
    std::optional<AttachmentContext> attachmentContext() const override;
    QString lineEnding() const override;
    void commit(const ListEditing::Edit &edit) override;
    void selectAttachment(qsizetype offset) override;
    void refreshAfterAttachmentEdit(bool placeholders) override;
    void placePlaceholders();
    void viewIsGoing();

    static constexpr int rowGap = 6;

    PageTextView *m_view;
    AttachmentAdder m_adder;
    OpenPanel m_openPanel;
    QHash<const AttachmentPlaceholder *, QPointer<AttachmentPlaceholderView>> m_views;
    bool m_placing = false;
};

} // namespace Tarvel
