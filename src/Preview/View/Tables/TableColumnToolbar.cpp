/*
 * Shows a floating bar of commands for one table column and draws its soft shadow on a sibling
 * widget beneath it. The root view holds the bar's state: apply copies its name, alignment and
 * delete permission into the widgets, while clicks go through send to its perform callback. The
 * callback may replace that state through setRootView or end the bar through dismiss, so send
 * touches no member after calling it. Moves, resizes, showing and hiding of the bar are passed on
 * to the shadow, which must share the bar's parent to be stacked under it.
 */
#include "Preview/View/Tables/TableColumnToolbar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

namespace Tarvel {

using Action = TableColumnToolbarView::Action;
using Shown = RenderBlock::Table::Alignment;

namespace {

// Qt asks installed factories by class name, namespace included. Returning null leaves other
// objects to the remaining factories, while the bar is reported with the tool bar role.
QAccessibleInterface *toolbarAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("Tarvel::TableColumnToolbarHost"))
        if (auto *host = qobject_cast<TableColumnToolbarHost *>(object))
            return new QAccessibleWidget(host, QAccessible::ToolBar);
    return nullptr;
}

QFont sized(QFont font, double points)
{
    font.setPointSizeF(points);
    return font;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedSize(1, 16);
    return line;
}

// Without a focus policy a click leaves keyboard focus where it was, so using the bar does not
// take it from the widget being worked in.
QToolButton *button(QWidget *parent)
{
    auto *made = new QToolButton(parent);
    made->setAutoRaise(true);
    made->setFocusPolicy(Qt::NoFocus);
    return made;
}

QIcon alignmentIcon(Shown alignment)
{
    switch (alignment) {
    case Shown::leading: return QIcon::fromTheme(QStringLiteral("format-justify-left"));
    case Shown::center: return QIcon::fromTheme(QStringLiteral("format-justify-center"));
    case Shown::trailing: return QIcon::fromTheme(QStringLiteral("format-justify-right"));
    }
    return {};
}

// The visible bar inside its margin. The shadow can use the same function because followShadow
// gives it the bar's geometry.
QRectF barRect(const QWidget &host)
{
    const int m = TableColumnToolbarHost::margin;
    return QRectF(host.rect()).adjusted(m, m, -m, -m);
}

} // namespace

TableColumnToolbarHost::TableColumnToolbarHost(TableColumnToolbarView root, QWidget *parent)
    : QWidget(parent), m_root(std::move(root))
{
    // A static initialiser runs once per process, so further bars do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(toolbarAccessible);
        return true;
    }();
    (void)installed;
    setObjectName(QStringLiteral("columnToolbar"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(sized(font(), 12.5));
    // Made on the parent, not on the bar: a child would be painted above the bar's own background
    // and clipped by the mask set in resizeEvent.
    m_shadow = new TableColumnToolbarShadow(parent);

    m_title = new QLabel(this);
    m_title->setFont(sized(font(), 11.5));
    m_title->setForegroundRole(QPalette::PlaceholderText);
    m_title->setMaximumWidth(180);
    m_align = button(this);
    m_align->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_alignMenu = new QMenu(this);
    // The group is exclusive by default, so choosing one alignment unchecks the previous one.
    auto *alignments = new QActionGroup(this);
    // Pairs the alignment the bar displays with the one the command carries, since they are
    // separate enums. The action's data keeps the first, for apply to compare; its handler sends
    // the second.
    const std::pair<Shown, MarkdownTable::Alignment> choices[] = {
        {Shown::leading, MarkdownTable::Alignment::left},
        {Shown::center, MarkdownTable::Alignment::center},
        {Shown::trailing, MarkdownTable::Alignment::right}};
    for (const auto &[shown, alignment] : choices) {
        QAction *toggle = m_alignMenu->addAction(alignmentTitle(shown));
        toggle->setCheckable(true);
        toggle->setData(int(shown));
        alignments->addAction(toggle);
        connect(toggle, &QAction::triggered, this, [this, alignment = alignment] { send(Action::aligned(alignment)); });
    }
    m_sort = button(this);
    m_sort->setText(tr("Sort A→Z"));
    m_sort->setToolTip(tr("Sorts whole rows, keeps the header row, undoable"));
    connect(m_sort, &QToolButton::clicked, this, [this] { send({Action::Tag::sort}); });
    m_insertRight = button(this);
    m_insertRight->setText(tr("Insert Column Right"));
    connect(m_insertRight, &QToolButton::clicked, this, [this] { send({Action::Tag::insertRight}); });
    m_more = button(this);
    m_more->setText(QStringLiteral("\u22EF"));
    m_more->setToolTip(tr("Insert Column Left · Clear Contents · Delete Column"));
    m_more->setAccessibleName(tr("More column actions"));
    m_moreMenu = new QMenu(this);
    connect(m_moreMenu->addAction(tr("Insert Column Left")), &QAction::triggered, this,
            [this] { send({Action::Tag::insertLeft}); });
    connect(m_moreMenu->addAction(tr("Clear Contents")), &QAction::triggered, this,
            [this] { send({Action::Tag::clear}); });
    m_deleteColumn = m_moreMenu->addAction(tr("Delete Column"));
    connect(m_deleteColumn, &QAction::triggered, this, [this] { send({Action::Tag::deleteColumn}); });
    // The menus open without a nested event loop.
    for (const auto &[opener, menu] : {std::pair{m_align, m_alignMenu}, std::pair{m_more, m_moreMenu}}) {
        connect(opener, &QToolButton::clicked, this, [opener = opener, menu = menu] {
            menu->popup(opener->mapToGlobal(QPoint(0, opener->height())));
        });
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(margin + 4, margin + 4, margin + 4, margin + 4);
    row->setSpacing(2);
    row->addSpacing(6);
    row->addWidget(m_title);
    row->addSpacing(8);
    // Gaps of neighbours add up: 2 after the divider and 4 before the alignment button make 6,
    // besides the row's own spacing.
    const auto spaced = [row](QWidget *item, int around) {
        row->addSpacing(around);
        row->addWidget(item);
        row->addSpacing(around);
    };
    spaced(divider(this), 2);
    spaced(m_align, 4);
    spaced(m_sort, 4);
    spaced(m_insertRight, 4);
    spaced(divider(this), 2);
    row->addWidget(m_more);
    setFixedHeight(barHeight + 2 * margin);
    // Comes last because it writes to the labels, buttons and actions created above.
    apply();
}

// The shadow belongs to the parent widget, so it would outlive a bar destroyed on its own.
TableColumnToolbarHost::~TableColumnToolbarHost()
{
    delete m_shadow.data();
}

QString TableColumnToolbarHost::alignmentTitle(Shown alignment)
{
    switch (alignment) {
    case Shown::leading: return tr("Align Left");
    case Shown::center: return tr("Align Center");
    case Shown::trailing: return tr("Align Right");
    }
    return {};
}

// Button handlers read the root view at the time of the click, so replacing it needs no new
// connections.
void TableColumnToolbarHost::setRootView(TableColumnToolbarView root)
{
    m_root = std::move(root);
    apply();
}

void TableColumnToolbarHost::apply()
{
    const QString title = tr("Column “%1”").arg(m_root.name);
    // The limit equals the label's maximum width; the full name stays available in the tooltip and
    // the accessible name.
    m_title->setText(m_title->fontMetrics().elidedText(title, Qt::ElideRight, 180));
    m_title->setToolTip(title);
    m_align->setIcon(alignmentIcon(m_root.alignment));
    m_align->setText(alignmentTitle(m_root.alignment) + QStringLiteral(" \u25BE"));
    // setChecked does not emit triggered, so showing the current alignment sends no command.
    for (QAction *toggle : m_alignMenu->actions())
        toggle->setChecked(toggle->data().toInt() == int(m_root.alignment));
    m_deleteColumn->setEnabled(m_root.canDelete);
    setAccessibleName(tr("Column %1").arg(m_root.name));
    // A new name or alignment changes the needed width. This resizes to the size hint, so a width
    // given earlier through place may be lost.
    adjustSize();
}

void TableColumnToolbarHost::send(Action action)
{
    // A copy: the command may give the bar a new root view or dismiss it.
    const std::function<void(Action)> perform = m_root.perform;
    if (perform)
        perform(action);
}

void TableColumnToolbarHost::place(const QRect &frame)
{
    if (geometry() != frame)
        setGeometry(frame);
    // Raising comes before followShadow, which then puts the shadow directly under the bar.
    raise();
    followShadow();
}

// Deletion waits for the event loop because a command started by one of the bar's own buttons may
// call this. Clearing perform makes send do nothing until then.
void TableColumnToolbarHost::dismiss()
{
    hide();
    m_root.perform = nullptr;
    deleteLater();
}

void TableColumnToolbarHost::followShadow()
{
    if (!m_shadow)
        return;
    // stackUnder works between siblings only. setParent also hides the widget, so visibility is
    // set afterwards.
    if (m_shadow->parentWidget() != parentWidget())
        m_shadow->setParent(parentWidget());
    m_shadow->setGeometry(geometry());
    m_shadow->setVisible(isVisible());
    m_shadow->stackUnder(this);
}

void TableColumnToolbarHost::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only the bar takes clicks; its margin belongs to whatever lies beneath.
    setMask(QRegion(barRect(*this).toRect()));
    followShadow();
}

void TableColumnToolbarHost::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    followShadow();
}

void TableColumnToolbarHost::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followShadow();
}

void TableColumnToolbarHost::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hiding a widget does not hide its sibling.
    if (m_shadow)
        m_shadow->hide();
}

void TableColumnToolbarHost::mousePressEvent(QMouseEvent *event)
{
    // A press on the bar between its buttons stays on the bar.
    event->accept();
}

void TableColumnToolbarHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bar;
    bar.addRoundedRect(barRect(*this), 10, 10);
    painter.fillPath(bar, palette().color(QPalette::Window));
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.08f);
    QPainterPath inner;
    // The pen is 1 wide and centred on its path, so an inset of 0.5 keeps the outline within the
    // fill; the radius shrinks from 10 to 9.5 to stay concentric.
    inner.addRoundedRect(barRect(*this).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(inner);
}

TableColumnToolbarShadow::TableColumnToolbarShadow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("columnToolbarShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void TableColumnToolbarShadow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Black at 0.18 spread over 8 points, 3 points down: rings of fading tint.
    const QRectF bar = barRect(*this).translated(0, 3);
    constexpr int steps = 8;
    // Goes from the largest shape to the smallest. These are filled shapes, not hollow rings, so
    // tints pile up inwards: alpha is about 0.0056 at i = 8 and 0.045 at i = 1, and all eight
    // together give roughly 0.19 in the middle.
    for (int i = steps; i >= 1; --i) {
        QColor tint(0, 0, 0);
        tint.setAlphaF(float(0.18 / steps * (steps + 1 - i) / steps * 2));
        QPainterPath ring;
        // The radius grows with the outset, keeping the corners concentric: 18 at i = 8, 11 at i =
        // 1.
        ring.addRoundedRect(bar.adjusted(-i, -i, i, i), 10 + i, 10 + i);
        painter.fillPath(ring, tint);
    }
}

} // namespace Tarvel
