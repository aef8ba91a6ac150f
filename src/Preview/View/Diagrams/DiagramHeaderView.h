#pragma once

#include "Preview/PageText/PageAttachment.h"

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace Tarvel {

// The bar over a framed diagram block: the notation's name in capitals, "Edit Source"
// while the page takes edits, and a copy button for the source that confirms for
// 1.5 s. Every length follows the page zoom. Hosted by DiagramAttachmentView.
class DiagramHeaderView : public QWidget
{
    Q_OBJECT
public:
    explicit DiagramHeaderView(QWidget *parent = nullptr);
    void setBlock(const DiagramBlock &block);
    void setZoom(double zoom);

    QLabel *nameLabel() const { return m_name; }
    QToolButton *editButton() const { return m_edit; }
    QToolButton *copyButton() const { return m_copy; }
    bool copied() const { return m_copied; }
    // Puts the block's source on the clipboard and shows the confirmation.
    void copySource();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateParts();

    DiagramBlock m_block;
    double m_zoom = 1;
    bool m_copied = false;
    QHBoxLayout *m_row = nullptr;
    QLabel *m_name = nullptr;
    QToolButton *m_edit = nullptr;
    QToolButton *m_copy = nullptr;
};

} // namespace Tarvel
