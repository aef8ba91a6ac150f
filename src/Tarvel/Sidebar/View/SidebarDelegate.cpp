/*
 * Draws sidebar rows partly through the style and partly by hand. The style paints the selection
 * panel, the triangle and the icon, while the title is laid out here so that parts of it can carry
 * their own format. The static rectangle functions serve both painting and hit testing, which
 * keeps the buttons clickable where they are drawn. The view has to pass on hover, menu target,
 * drag and query through the setters, since painting reads them from the members.
 */
#include "Tarvel/Sidebar/View/SidebarDelegate.h"

#include "Tarvel/Sidebar/SidebarIndent.h"
#include "Tarvel/Sidebar/SidebarTitleMarks.h"
#include "Tarvel/Sidebar/View/SidebarModel.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QTextLayout>
#include <QTreeView>

namespace Tarvel {

namespace {

// Side of a button's clickable square; the icon is inset by 4 on each side and so gets 16.
constexpr int buttonSize = 24;

// Tries two theme names. The icon is null when the theme has neither, and paintButton relies on
// that to draw the glyph.
QIcon buttonIcon(const char *name, const char *fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), QIcon::fromTheme(QString::fromLatin1(fallback)));
}

} // namespace

SidebarDelegate::SidebarDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void SidebarDelegate::setHover(const QPersistentModelIndex &index, bool hasAdd)
{
    m_hover = index;
    m_hoverHasAdd = hasAdd;
}

// For a row whose right() is 299 this square starts at x 235 and ends at 258; the one of
// moreButtonRect runs from 261 to 284, so the two never overlap.
QRect SidebarDelegate::addButtonRect(const QRect &row)
{
    return QRect(row.right() - 40 - buttonSize, row.center().y() - buttonSize / 2, buttonSize, buttonSize);
}

QRect SidebarDelegate::moreButtonRect(const QRect &row)
{
    return QRect(row.right() - 14 - buttonSize, row.center().y() - buttonSize / 2, buttonSize, buttonSize);
}

QRect SidebarDelegate::disclosureRect(const QRect &row, int level)
{
    return QRect(row.left() + SidebarIndent::indentation(level), row.top(), SidebarIndent::perLevel, row.height());
}

// Root rows are level 0, so a page directly under the Pages group is level 1.
int SidebarDelegate::levelOf(const QModelIndex &index)
{
    int level = 0;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        ++level;
    return level;
}

// Meant for the row under the pointer: whether there is an add button is taken from the last
// setHover, not worked out from the row passed in.
SidebarDelegate::Button SidebarDelegate::buttonAt(const QRect &row, const QPoint &point) const
{
    if (moreButtonRect(row).contains(point))
        return Button::more;
    if (m_hoverHasAdd && addButtonRect(row).contains(point))
        return Button::add;
    return Button::none;
}

void SidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool hovered = index == m_hover;
    const bool selected = opt.state & QStyle::State_Selected;
    const bool isGroup = index.data(SidebarModel::IsGroupRole).toBool();
    const QString title = opt.text;
    // The title is taken out of the option so that the style draws the rest of the item without
    // it; it is painted further down with its own formats.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();

    // Opacity, pen, brush and font are changed freely below and undone by the single restore at
    // the end, so a return in between would leak them into the next row.
    painter->save();
    if (index == m_dragged)
        painter->setOpacity(0.4);
    // Selected rows already have the style's panel, and group rows get no highlight. The menu
    // target keeps its fill even when the pointer is elsewhere.
    if (!selected && !isGroup && (hovered || index == m_menuTarget)) {
        QColor fill = opt.palette.color(QPalette::Inactive, QPalette::Highlight);
        fill.setAlphaF(0.25);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(opt.rect.adjusted(10, 0, -10, 0), 6, 6);
    }
    // The indentation is drawn here: deep rows are compressed (SidebarIndent).
    const QRect row = opt.rect;
    const QRect disclosure = disclosureRect(row, levelOf(index));
    // The Pages group counts as having children too, so it has to be excluded by id to be drawn
    // without a triangle.
    if (index.data(SidebarModel::IDRole).toString() != SidebarIDs::pages() && index.model()->hasChildren(index)) {
        QStyleOption branch;
        branch.rect = disclosure;
        branch.palette = opt.palette;
        branch.state = QStyle::State_Children | QStyle::State_Item | (opt.state & QStyle::State_Enabled);
        if (const auto *tree = qobject_cast<const QTreeView *>(widget); tree && tree->isExpanded(index))
            branch.state |= QStyle::State_Open;
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, widget);
    }
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    // Moved only after the panel is painted, so that the panel spans the whole row while the icon
    // and the text start after the triangle.
    opt.rect.setLeft(disclosure.right() + 1);
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The title, leaving trailing room for the buttons of the hovered row.
    QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    const int room = hovered ? (m_hoverHasAdd ? 58 : 32) : 4;
    text.setRight(std::min(text.right(), row.right() - room));
    QFont font = opt.font;
    font.setBold(selected || isGroup);
    if (isGroup)
        font.setPointSizeF(font.pointSizeF() * 0.9);
    const QPalette::ColorGroup group = opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
    QColor textColor = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor secondary = opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
    if (selected)
        secondary.setAlphaF(0.75);
    if (index.data(SidebarModel::UnreadableRole).toBool())
        textColor = secondary;

    QString line = title;
    QList<QTextLayout::FormatRange> formats;
    const QString label = index.data(SidebarModel::MatchLabelRole).toString();
    // Starred rows and groups take no part in the filter and fall through to the other branch.
    // There a changed page gets its mark; a filtered row shows its match label instead.
    const bool filtered = !m_query.isEmpty() && !index.data(SidebarModel::IsStarredRowRole).toBool() && !isGroup;
    if (filtered) {
        // Ranges are in title units and need no shift, because the line begins with the title.
        for (const TitleRange &range : SidebarTitleMarks::highlights(title, m_query)) {
            QTextCharFormat format;
            format.setFontWeight(QFont::Bold);
            if (!selected)
                format.setForeground(opt.palette.color(group, QPalette::Link));
            formats.append({int(range.start), int(range.length), format});
        }
        if (!label.isEmpty()) {
            QTextCharFormat format;
            format.setForeground(secondary);
            line += QStringLiteral("  ") + label;
            formats.append({int(title.size()), int(line.size() - title.size()), format});
        }
    } else if (index.data(SidebarModel::ChangedOnDiskRole).toBool()) {
        QTextCharFormat format;
        format.setForeground(selected ? textColor : QColor(0xFF, 0x95, 0x00));
        line += QStringLiteral("  ●");
        // The dot is a single UTF-16 unit at the end: with the title "Notes" the line has 8 units
        // and the format covers unit 7.
        formats.append({int(line.size() - 1), 1, format});
    }
    // Built from the final font, bold and size included, since the widths measured here must agree
    // with the layout below.
    const QFontMetrics metrics(font);
    // Elide the title alone so that the marks after it stay visible.
    const int tailWidth = metrics.horizontalAdvance(line.mid(title.size()));
    const QString shown = metrics.elidedText(title, Qt::ElideRight, std::max(0, text.width() - tailWidth));
    if (shown != title) {
        const qsizetype cut = shown.size();
        line = shown + line.mid(title.size());
        // Formats after the title move left by what eliding removed: when a title of 20 units is
        // shown as 12, a label format starting at 20 moves to 12.
        for (QTextLayout::FormatRange &range : formats)
            if (range.start >= title.size())
                range.start -= int(title.size() - cut);
    }
    QTextLayout layout(line, font);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    // The extra width keeps the text from wrapping, as only this one line is created; the clip
    // below cuts off what exceeds the text rectangle.
    textLine.setLineWidth(text.width() + 1000);
    layout.endLayout();
    painter->setPen(textColor);
    const qreal y = text.top() + (text.height() - textLine.height()) / 2;
    painter->setClipRect(text);
    layout.draw(painter, QPointF(text.left(), y));
    // The buttons reach beyond the text rectangle, so its clip has to end before they are drawn.
    painter->setClipping(false);

    if (hovered) {
        // Without an icon theme the buttons fall back to their glyphs.
        auto paintButton = [&](const QIcon &icon, const QRect &rect, const QString &glyph) {
            if (!icon.isNull()) {
                icon.paint(painter, rect.adjusted(4, 4, -4, -4));
                return;
            }
            QFont bold = opt.font;
            bold.setBold(true);
            painter->setFont(bold);
            painter->setPen(opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
            painter->drawText(rect, Qt::AlignCenter, glyph);
        };
        paintButton(buttonIcon("view-more-horizontal-symbolic", "view-more-symbolic"), moreButtonRect(row),
                    QStringLiteral("…"));
        if (m_hoverHasAdd)
            paintButton(buttonIcon("list-add-symbolic", "list-add"), addButtonRect(row), QStringLiteral("+"));
    }
    painter->restore();
}

} // namespace Tarvel
