/*
 * Lays out and paints a small floating toolbar and passes its clicks on. A click does nothing to
 * the page here: it calls onLevel, onStyle or onLink if that callback is set. What the buttons
 * show comes the other way, through setContext, which writes the level label and the check marks
 * without calling the callbacks back. The body and its shadow are drawn by paintEvent inside a
 * transparent margin, and resizeEvent cuts the mask to match, so the inset, the shadow sizes and
 * the mask numbers have to be changed together.
 */
#include "Preview/View/PageFormatBar.h"

#include "Preview/Render/InlineRun.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

namespace Tarvel {

namespace {

// The bar's rounded body stands this far inside the widget; the shadow falls there.
constexpr int outerInset = 10;
constexpr qreal cornerRadius = 10;

// The keys appear in the tooltip, as in "Bold (Ctrl+B)", and are not bound to the button here.
// Being checkable, a button flips its own mark when clicked, and that mark stands until the next
// setContext.
QToolButton *makeButton(QWidget *parent, const QString &text, const QString &name, const QKeySequence &keys = {})
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(keys.isEmpty() ? name
                                      : PageFormatBar::tr("%1 (%2)").arg(name, keys.toString(QKeySequence::NativeText)));
    button->setAccessibleName(name);
    // Without this a click would take the keyboard focus from the text being formatted.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setFixedSize(24, 24);
    return button;
}

} // namespace

PageFormatBar::PageFormatBar(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(false);
    setAccessibleName(tr("Text formatting"));
    auto *layout = new QHBoxLayout(this);
    // The margin is the 10 pixels up to the drawn body plus 4 of padding inside it, 14 on each
    // side.
    layout->setContentsMargins(outerInset + 4, outerInset + 4, outerInset + 4, outerInset + 4);
    layout->setSpacing(1);

    m_level = new QToolButton(this);
    m_level->setFocusPolicy(Qt::NoFocus);
    m_level->setAutoRaise(true);
    m_level->setPopupMode(QToolButton::InstantPopup);
    m_level->setAccessibleName(tr("Text style"));
    auto *levels = new QMenu(m_level);
    // The entries are added in level order, with 0 for the paragraph, because setContext takes an
    // action's index as its level.
    for (int level = 0; level <= 4; ++level) {
        QAction *action = levels->addAction(levelName(level));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, level] {
            if (onLevel)
                onLevel(level);
        });
    }
    m_level->setMenu(levels);
    layout->addWidget(m_level);

    m_bold = makeButton(this, tr("B"), tr("Bold"), QKeySequence(Qt::CTRL | Qt::Key_B));
    QFont bold = m_bold->font();
    bold.setBold(true);
    m_bold->setFont(bold);
    m_italic = makeButton(this, tr("I"), tr("Italic"), QKeySequence(Qt::CTRL | Qt::Key_I));
    QFont italic = m_italic->font();
    italic.setItalic(true);
    m_italic->setFont(italic);
    m_strikethrough = makeButton(this, tr("S"), tr("Strikethrough"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    QFont struck = m_strikethrough->font();
    struck.setStrikeOut(true);
    m_strikethrough->setFont(struck);
    m_code = makeButton(this, QStringLiteral("</>"), tr("Code"));
    const std::pair<QToolButton *, qint64> styles[] = {{m_bold, InlineRun::Style::strong},
                                                       {m_italic, InlineRun::Style::emphasis},
                                                       {m_strikethrough, InlineRun::Style::strikethrough},
                                                       {m_code, InlineRun::Style::code}};
    for (const auto &[button, bits] : styles) {
        layout->addWidget(button);
        // The init capture copies the value out of the structured binding, which a plain capture
        // may not name before C++20.
        connect(button, &QToolButton::clicked, this, [this, bits = bits] {
            if (onStyle)
                onStyle(bits);
        });
    }
    m_link = makeButton(this, tr("Link"), tr("Insert or Edit Link"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // The link is an action and not a style that is on or off, so it keeps no check mark.
    m_link->setCheckable(false);
    // The fixed 24 pixels from makeButton are too narrow for a word, so the width follows the
    // label, translated or not.
    m_link->setFixedSize(m_link->sizeHint().expandedTo(QSize(28, 24)));
    layout->addWidget(m_link);
    connect(m_link, &QToolButton::clicked, this, [this] {
        if (onLink)
            onLink();
    });
    setContext({});
}

void PageFormatBar::setLinkEditingAvailable(bool available)
{
    m_link->setEnabled(available);
    m_link->setToolTip(available ? tr("Insert or Edit Link")
                                 : tr("Not available yet — links are added in the page in a later version."));
}

QRectF PageFormatBar::bodyRect() const
{
    return QRectF(rect()).adjusted(outerInset, outerInset, -outerInset, -outerInset);
}

// Presses in the outer margin reach the page below: the mask keeps only the body
// and the near part of its shadow.
void PageFormatBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The widest shadow pass reaches 4 pixels past the body and lies 3 lower, so it ends 4 pixels
    // out at the sides and 7 below.
    setMask(QRegion(bodyRect().toAlignedRect().adjusted(-4, -3, 4, 7)));
}

// A rounded body with a faint border over a soft shadow, so the bar stands out from
// the page text it floats over.
void PageFormatBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF body = bodyRect();
    constexpr int steps = 8;
    // The passes go from wide to narrow and overlap, so the shadow darkens towards the body. The
    // alpha grows from 1 at i = 8 to 10 at i = 1.
    for (int i = steps; i >= 1; --i) {
        const qreal spread = i;
        painter.setBrush(QColor(0, 0, 0, int(0.18 * 255 * 2 / (steps + 1) * (steps + 1 - i) / steps)));
        painter.drawRoundedRect(body.translated(0, 3).adjusted(-spread / 2, -spread / 2, spread / 2, spread / 2),
                                cornerRadius + spread / 2, cornerRadius + spread / 2);
    }
    painter.setBrush(palette().color(QPalette::Window));
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.08f);
    painter.setPen(QPen(border, 1));
    // Half a pixel inwards puts the one pixel wide border on whole pixels instead of across two.
    painter.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

QString PageFormatBar::levelName(int level)
{
    if (level <= 0)
        return tr("Paragraph");
    // Levels above 4 share the last name: 6 gives "Heading 4".
    return tr("Heading %1").arg(std::min(level, 4));
}

void PageFormatBar::setContext(const PageEditing::Context &context)
{
    const qint64 level = context.level.value_or(0);
    m_level->setText(levelName(int(level)));
    const QList<QAction *> actions = m_level->menu()->actions();
    // Without a level the label still reads "Paragraph", but no entry is checked.
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setChecked(context.level && *context.level == i);
    m_level->setEnabled(context.setsParagraphStyle);
    m_bold->setChecked(context.styles.contains(InlineRun::Style::strong));
    m_italic->setChecked(context.styles.contains(InlineRun::Style::emphasis));
    m_strikethrough->setChecked(context.styles.contains(InlineRun::Style::strikethrough));
    m_code->setChecked(context.styles.contains(InlineRun::Style::code));
    // The label's width changes with the level; a new size also renews the mask through
    // resizeEvent.
    adjustSize();
}

} // namespace Tarvel
