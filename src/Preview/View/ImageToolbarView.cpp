/*
 * Draws the floating image bar and turns its clicks into Action values for one callback. A State
 * comes in through setState, which stores it and has apply build a new size menu and refresh the
 * buttons' texts, tooltips, checks and enabled flags. The constructor ends with the same apply, so
 * the default State is shown from the start. A click leaves the stored State alone: it changes
 * only when the owner calls setState. Escape on a button goes to the bar's onEscape, and Tab
 * circles among the buttons.
 */
#include "Preview/View/ImageToolbarView.h"

#include <QAccessible>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace Tarvel {

ToolbarButton::ToolbarButton(QWidget *parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void ToolbarButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (onEscape)
            onEscape();
        event->accept();
        return;
    }
    QToolButton::keyPressEvent(event);
}

void ToolbarButton::changeEvent(QEvent *event)
{
    // A disabled parent also causes this event, and isEnabled counts the parents in, so the policy
    // matches whether the button can really be used.
    if (event->type() == QEvent::EnabledChange)
        setFocusPolicy(isEnabled() ? Qt::StrongFocus : Qt::NoFocus);
    QToolButton::changeEvent(event);
}

namespace {

QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedSize(1, 16);
    return line;
}

} // namespace

ImageToolbarView::ImageToolbarView(std::function<void(Action)> perform, QWidget *parent)
    : QFrame(parent)
    , m_perform(std::move(perform))
    , m_size(new ToolbarButton(this))
    , m_alt(new ToolbarButton(this))
    , m_caption(new ToolbarButton(this))
    , m_replace(new ToolbarButton(this))
    , m_open(new ToolbarButton(this))
    , m_more(new ToolbarButton(this))
    , m_moreMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("imageToolbar"));
    setAccessibleName(tr("Image"));
    // Leaves the filling to paintEvent, so the corners outside its rounded outline stay unpainted.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 46));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 3);
    setGraphicsEffect(shadow);
    // The default title in State is an untranslated literal; the translated one has to be in place
    // before apply below shows it.
    m_state.sizeTitle = tr("Size: %1").arg(sizeChoiceTitle(Size::fit));

    // Turns null once the bar is destroyed, so a callback that captured it does nothing instead of
    // reaching a dead bar.
    QPointer<ImageToolbarView> self(this);
    const auto sender = [self](Action action) {
        return [self, action] {
            if (self && self->m_perform)
                self->m_perform(action);
        };
    };
    m_size->setToolTip(tr("Fit Width · 75 % · 50 % · Original size"));
    m_size->setAccessibleName(tr("Size"));
    m_more->setToolTip(tr("Remove from Page (keeps the file) · Show in Folder · Copy Image"));
    m_more->setAccessibleName(tr("More image actions"));
    m_more->setText(QStringLiteral("\u22EF"));
    // The menus open without a nested event loop (a button's own menu would run one).
    const auto popUp = [this](QToolButton *button, QMenu *const &menu) {
        // Holds the menu member by reference, not its present value: m_sizeMenu is still null
        // here, and apply replaces it with a new object later. A copied pointer would go stale.
        connect(button, &QToolButton::clicked, this, [button, &menu] {
            if (menu)
                menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
    };
    popUp(m_size, m_sizeMenu);
    popUp(m_more, m_moreMenu);
    // Filled once, since no entry depends on the State; m_more also stays enabled when the image
    // is not editable.
    const std::pair<QString, Action::Tag> more[] = {{tr("Remove from Page"), Action::Tag::removeFromPage},
                                                    {tr("Show in Folder"), Action::Tag::showInFinder},
                                                    {tr("Copy Image"), Action::Tag::copyImage}};
    for (const auto &[title, tag] : more)
        connect(m_moreMenu->addAction(title), &QAction::triggered, this, sender({tag}));

    m_alt->setText(tr("Alt Text…"));
    m_caption->setText(tr("Caption"));
    m_caption->setCheckable(true);
    m_replace->setText(tr("Replace…"));
    m_open->setText(tr("Open Original"));
    connect(m_alt, &QToolButton::clicked, this, sender({Action::Tag::altText}));
    connect(m_caption, &QToolButton::clicked, this, [this, send = sender({Action::Tag::caption})] {
        // The look follows the state, not the click.
        m_caption->setChecked(m_state.hasCaption);
        // Sent after the reset, so a setState made during the action has the last word on the
        // check mark.
        send();
    });
    connect(m_replace, &QToolButton::clicked, this, sender({Action::Tag::replace}));
    connect(m_open, &QToolButton::clicked, this, sender({Action::Tag::openOriginal}));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(2);
    row->addWidget(m_size);
    row->addWidget(separator(this));
    row->addWidget(m_alt);
    row->addWidget(m_caption);
    row->addWidget(separator(this));
    row->addWidget(m_replace);
    row->addWidget(m_open);
    row->addWidget(m_more);
    // The bar's onEscape is looked up at the key press, so it can be set or changed after
    // construction.
    for (ToolbarButton *button : ring()) {
        button->onEscape = [self] {
            if (self && self->onEscape)
                self->onEscape();
        };
    }
    // Needs all the buttons and the translated title, and creates the first size menu.
    apply();
}

QString ImageToolbarView::sizeChoiceTitle(Size size)
{
    switch (size) {
    case Size::fit: return tr("Fit Width");
    case Size::seventyFive: return QStringLiteral("75 %");
    case Size::half: return QStringLiteral("50 %");
    case Size::original: return tr("Original");
    }
    return {};
}

void ImageToolbarView::setState(const State &state)
{
    // Skipping an equal state also spares a size menu that is open, which apply would replace.
    if (state == m_state)
        return;
    m_state = state;
    apply();
}

void ImageToolbarView::apply()
{
    QPointer<ImageToolbarView> self(this);
    auto *menu = new QMenu(this);
    menu->addSection(m_state.sizeTitle);
    for (Size size : {Size::fit, Size::seventyFive, Size::half, Size::original}) {
        QAction *item = menu->addAction(sizeChoiceTitle(size));
        item->setCheckable(true);
        // With no size in the State none of the four compares equal, so no item is checked.
        item->setChecked(m_state.size == size);
        connect(item, &QAction::triggered, this, [self, size] {
            if (self && self->m_perform)
                self->m_perform(Action::sized(size));
        });
    }
    // The old menu may be the one whose item is being handled right now, when the action leads to
    // setState, so it is deleted only after control returns to the event loop.
    if (m_sizeMenu)
        m_sizeMenu->deleteLater();
    m_sizeMenu = menu;
    m_size->setText(m_state.sizeTitle);
    // setChecked does not emit clicked, so showing a state never sends an action back.
    m_caption->setChecked(m_state.hasCaption);
    // Open is left out because it depends on canOpen alone: an image whose source cannot be edited
    // can still be opened.
    for (ToolbarButton *button : {m_size, m_alt, m_caption, m_replace})
        button->setEnabled(m_state.isEditable);
    static const QString elsewhere = tr("This image’s link is defined elsewhere on the page — edit it in Markdown");
    if (m_state.isEditable) {
        m_size->setToolTip(tr("Fit Width · 75 % · 50 % · Original size"));
        m_alt->setToolTip(QString());
        m_caption->setToolTip(tr("Show caption under the image"));
        m_replace->setToolTip(QString());
    } else {
        for (ToolbarButton *button : {m_size, m_alt, m_caption, m_replace})
            button->setToolTip(elsewhere);
    }
    m_open->setEnabled(m_state.canOpen);
    m_open->setText(m_state.opensWithMenu ? tr("Open With…") : tr("Open Original"));
    // Both values go into one arg call, so a file name that contains "%2" is not taken for the
    // place of the app name.
    if (m_state.opensWithMenu)
        m_open->setToolTip(tr("Choose an app to open %1 (Space for Quick Look)").arg(m_state.fileName));
    else
        m_open->setToolTip(tr("Open %1 in %2 (Space for Quick Look)")
                               .arg(m_state.fileName, m_state.appName.value_or(tr("its default app"))));
    // The texts change the width the buttons need; resizing now means the bar has its new size
    // when setState returns.
    adjustSize();
}

// The order is that of the row on screen, which makes Tab move from left to right.
QList<ToolbarButton *> ImageToolbarView::ring() const
{
    return {m_size, m_alt, m_caption, m_replace, m_open, m_more};
}

// Tab pressed in a button arrives here because a child widget passes the focus change up to its
// parent.
bool ImageToolbarView::focusNextPrevChild(bool next)
{
    const QList<ToolbarButton *> controls = ring();
    qsizetype at = controls.indexOf(qobject_cast<ToolbarButton *>(focusWidget()));
    // With no focused button the start is chosen so that the first step lands on an end: forwards
    // from 5 to 0, backwards from 0 to 5.
    if (at < 0)
        at = next ? controls.size() - 1 : 0;
    // Goes on for a full circle, so the last candidate is the starting button itself. Twice the
    // size is added to keep the sum positive before the remainder: one step back from 0 among 6
    // buttons gives (0 - 1 + 12) % 6 = 5.
    for (qsizetype step = 1; step <= controls.size(); ++step) {
        const qsizetype index = (at + (next ? step : -step) + controls.size() * 2) % controls.size();
        if (controls[index]->isEnabled() && controls[index]->isVisible()) {
            controls[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    // Also true when no button can take the focus, so that Tab does not leave the bar.
    return true;
}

void ImageToolbarView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void ImageToolbarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // The inset of half a pixel keeps the border inside the widget: at a width of 100 it runs from
    // 0.5 to 99.5.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor border = palette().color(QPalette::Text);
    border.setAlphaF(0.18);
    painter.setPen(QPen(border, 0.5));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawPath(outline);
}

} // namespace Tarvel
