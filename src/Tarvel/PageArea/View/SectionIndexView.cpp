/*
 * Builds a section's page as a heading followed by one flat button per entry, or by two lines of
 * text when there are no entries. Every call to setSection discards the previous widgets and fills
 * the same column again. Clicks are passed on as entryActivated with the entry's id and the
 * modifiers held.
 */
#include "Tarvel/PageArea/View/SectionIndexView.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tarvel {

SectionIndexView::SectionIndexView(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("sectionIndex"));
    m_column->setContentsMargins(48, 28, 48, 48);
    m_column->setSpacing(2);
}

void SectionIndexView::setSection(const QString &title, const QList<TreeNode> &entries)
{
    // Spacing and stretch items have no widget, so only the item itself is freed for them.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    m_column->addWidget(heading);
    m_column->addSpacing(18);

    if (entries.isEmpty()) {
        auto *none = new QLabel(tr("No pages in %1 yet").arg(title), this);
        none->setTextFormat(Qt::PlainText);
        auto *hint = new QLabel(tr("Pages you create here appear in the sidebar."), this);
        hint->setEnabled(false);
        m_column->addWidget(none);
        m_column->addWidget(hint);
    }
    for (const TreeNode &entry : entries) {
        auto *row = new QToolButton(this);
        row->setText(entry.title);
        // A section that has a page of its own gets the file icon, like a page; only one without
        // gets the folder icon.
        const bool folder = entry.kind == TreeNode::Kind::section && !entry.hasSectionPage();
        row->setIcon(style()->standardIcon(folder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon));
        row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        row->setAutoRaise(true);
        row->setCursor(Qt::PointingHandCursor);
        // The id is copied into the handler, which outlives the entries passed in.
        connect(row, &QToolButton::clicked, this, [this, id = entry.id] {
            Q_EMIT entryActivated(id, QApplication::keyboardModifiers());
        });
        m_column->addWidget(row, 0, Qt::AlignLeft);
    }
    // Takes up the spare height so that the rows stay together at the top.
    m_column->addStretch(1);
}

} // namespace Tarvel
