/*
 * Recomputes the whole row from three stored values: the block, the zoom and the copied flag. The
 * setters, the copy button and each show end in updateParts(), so the setters may come in either
 * order. The page and the attachment are not stored here but asked of parentWidget() at the moment
 * of use, so under a parent that is not a DiagramAttachmentView the edit button stays hidden.
 */
#include "Preview/View/Diagrams/DiagramHeaderView.h"

#include "Preview/View/BlockChrome.h"
#include "Preview/View/Diagrams/DiagramActions.h"
#include "Preview/View/Diagrams/DiagramAttachmentView.h"
#include "Preview/View/Diagrams/DiagramBlockTexts.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace Tarvel {

DiagramHeaderView::DiagramHeaderView(QWidget *parent) : QWidget(parent)
{
    m_row = new QHBoxLayout(this);
    m_name = new QLabel(this);
    m_edit = new QToolButton(this);
    m_edit->setAutoRaise(true);
    m_edit->setText(tr("Edit Source"));
    m_edit->setCursor(Qt::PointingHandCursor);
    m_edit->setFocusPolicy(Qt::NoFocus);
    // The view and its page are looked up again at the click, since either may have changed after
    // the button was last shown.
    connect(m_edit, &QToolButton::clicked, this, [this] {
        auto *view = qobject_cast<DiagramAttachmentView *>(parentWidget());
        if (view && view->page())
            DiagramActions::revealSource(*view->page(), view->attachment());
    });
    m_copy = new QToolButton(this);
    m_copy->setAutoRaise(true);
    m_copy->setCursor(Qt::PointingHandCursor);
    m_copy->setFocusPolicy(Qt::NoFocus);
    connect(m_copy, &QToolButton::clicked, this, &DiagramHeaderView::copySource);
    m_row->addWidget(m_name);
    m_row->addStretch(1);
    m_row->addWidget(m_edit);
    m_row->addWidget(m_copy);
    // Comes last because it sets fonts, margins and icon size on the widgets made above, and then
    // fills them through updateParts().
    setZoom(1);
}

void DiagramHeaderView::setBlock(const DiagramBlock &block)
{
    m_block = block;
    updateParts();
}

void DiagramHeaderView::setZoom(double zoom)
{
    // Zero, negative and NaN zooms fall back to 1. The int casts below cut fractions: at 1.25 the
    // margin is 17 (from 17.5) and the spacing 12 (from 12.5).
    m_zoom = zoom > 0 ? zoom : 1;
    const double z = m_zoom;
    m_row->setContentsMargins(int(14 * z), 0, int(14 * z), 0);
    m_row->setSpacing(int(10 * z));
    m_name->setFont(pixelSizedFont(font(), 11 * z, QFont::DemiBold));
    m_edit->setFont(pixelSizedFont(font(), 11 * z, QFont::Normal));
    m_copy->setFont(pixelSizedFont(font(), 12 * z, QFont::Normal));
    m_copy->setIconSize(QSize(int(16 * z), int(14 * z)));
    updateParts();
}

void DiagramHeaderView::showEvent(QShowEvent *)
{
    // Whether the page takes edits can change without a setter being called here, so it is asked
    // again on showing.
    updateParts();
}

void DiagramHeaderView::updateParts()
{
    QPalette quiet = palette();
    // A label takes its ink from WindowText and a tool button from ButtonText, so one palette with
    // these roles replaced serves both.
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        quiet.setColor(role, secondaryInk(palette()));
    m_name->setPalette(quiet);
    m_copy->setPalette(quiet);
    // A raw value that is no known notation leaves the name empty.
    const auto notation = DiagramNotation::fromRawValue(m_block.notation);
    m_name->setText(notation ? diagramDisplayName(*notation).toUpper() : QString());
    // "Edit Source" only while the page view takes edits and still holds the block.
    auto *view = qobject_cast<DiagramAttachmentView *>(parentWidget());
    const bool editable = view && view->page() && view->attachment() && DiagramActions::isEditable(*view->page());
    m_edit->setVisible(editable);
    const QIcon icon = QIcon::fromTheme(m_copied ? QStringLiteral("object-select") : QStringLiteral("edit-copy"));
    m_copy->setIcon(icon);
    // A theme without the icon gives a null QIcon; a character then stands in for it, and the
    // button style has to switch to text to show it.
    m_copy->setText(icon.isNull() ? (m_copied ? QStringLiteral("✓") : QStringLiteral("⧉")) : QString());
    m_copy->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    const QString label = m_copied ? tr("Copied") : tr("Copy");
    m_copy->setToolTip(label);
    m_copy->setAccessibleName(label);
    update();
}

void DiagramHeaderView::copySource()
{
    DiagramActions::copySource(m_block.source);
    m_copied = true;
    updateParts();
    // With this as context, the timer does not fire into a header that has been destroyed
    // meanwhile.
    QTimer::singleShot(1500, this, [this] {
        m_copied = false;
        updateParts();
    });
}

void DiagramHeaderView::paintEvent(QPaintEvent *)
{
    paintHeaderBar(*this);
}

} // namespace Tarvel
