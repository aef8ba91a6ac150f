/*
 * Builds a strip that starts hidden and is filled in two independent steps: colour and text
 * through setContent, buttons through clearButtons and addButton. The button row ends in a
 * stretch, and the code that adds, counts and clears buttons relies on that last item being there.
 * The tint is worked out again from the parent's palette when the content or the palette changes,
 * and the minimum height from the width when the content or the size changes.
 */
#include "Tarvel/Compare/View/BannerFrame.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace Tarvel {

const QColor BannerFrame::red(0xff, 0x3b, 0x30);
const QColor BannerFrame::orange(0xff, 0x95, 0x00);

namespace {

constexpr int messageLines = 4;
constexpr int messageWidth = 720;

// The warning sign drawn in one colour at full strength.
QPixmap tintedSign(const QStyle *style, const QColor &colour, int size)
{
    QPixmap sign = style->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size);
    QPainter painter(&sign);
    // SourceIn keeps the alpha of the sign's pixels and replaces their colour, so the shape stays
    // and the style's own colours go.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(sign.rect(), colour);
    return sign;
}

} // namespace

BannerFrame::BannerFrame(const QString &titleName, const QString &messageName, QWidget *parent)
    : QFrame(parent)
    , m_icon(new QLabel(this))
    , m_title(new QLabel(this))
    , m_message(new QLabel(this))
    , m_buttons(new QHBoxLayout)
{
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    m_icon->setAlignment(Qt::AlignTop);
    m_title->setObjectName(titleName);
    m_title->setWordWrap(true);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    m_message->setObjectName(messageName);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    m_message->setMaximumWidth(messageWidth);
    m_message->setMaximumHeight(QFontMetrics(m_message->font()).lineSpacing() * messageLines);
    m_message->setForegroundRole(QPalette::PlaceholderText);

    auto *content = new QVBoxLayout;
    content->setSpacing(6);
    content->addWidget(m_title);
    // In a row with a stretch, so that the height for a width counts the message's own
    // narrower width.
    auto *messageRow = new QHBoxLayout;
    messageRow->setContentsMargins(0, 0, 0, 0);
    messageRow->addWidget(m_message, 1);
    messageRow->addStretch(0);
    content->addLayout(messageRow);
    // Buttons are inserted before this stretch, so count() is one more than the number of buttons.
    m_buttons->addStretch(1);
    content->addSpacing(2);
    content->addLayout(m_buttons);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addLayout(content, 1);

    // Return and the keypad's Enter are different keys to Qt, so each has its own shortcut.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &BannerFrame::pressFirstButton);
    }
    hide();
}

void BannerFrame::setContent(const QColor &colour, const QString &title, const QString &message)
{
    m_colour = colour;
    m_title->setText(title);
    m_message->setText(message);
    // The sign is as tall as one line of the bold title.
    const int size = QFontMetrics(m_title->font()).height();
    m_icon->setPixmap(tintedSign(style(), colour, size));
    applyTint();
    fitHeight();
}

QPushButton *BannerFrame::addButton(const QString &objectName, const QString &text)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    m_buttons->insertWidget(m_buttons->count() - 1, button);
    // One button and the stretch: this is the first.
    if (m_buttons->count() == 2)
        button->setDefault(true);
    return button;
}

void BannerFrame::clearButtons()
{
    // Stops at the stretch. takeAt hands the item over, so it is deleted here; the widget is
    // hidden at once because deleteLater leaves it in place until the event loop runs.
    while (m_buttons->count() > 1) {
        QLayoutItem *item = m_buttons->takeAt(0);
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
}

void BannerFrame::pressFirstButton()
{
    if (m_buttons->count() < 2)
        return;
    // When the first button is disabled the key does nothing; the next button is not tried.
    auto *first = qobject_cast<QPushButton *>(m_buttons->itemAt(0)->widget());
    if (first && first->isEnabled())
        first->click();
}

void BannerFrame::applyTint()
{
    // No colour is set before the first setContent.
    if (!m_colour.isValid())
        return;
    // A translucent fill over the window colour, as one opaque colour, taken from the
    // parent's palette so that a change of appearance tints anew.
    const QColor window = parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                         : QPalette().color(QPalette::Window);
    constexpr double alpha = 0.08;
    // For red over a white window, green goes from 255 to int(59 * 0.08 + 255 * 0.92) = 239 and
    // blue to 238.
    const auto mix = [&](int a, int b) { return int(a * alpha + b * (1 - alpha)); };
    QPalette tinted = palette();
    tinted.setColor(QPalette::Window, QColor(mix(m_colour.red(), window.red()), mix(m_colour.green(), window.green()),
                                             mix(m_colour.blue(), window.blue())));
    // setPalette sends a PaletteChange straight back to changeEvent; the flag keeps that from
    // calling applyTint again.
    m_tinting = true;
    setPalette(tinted);
    m_tinting = false;
}

void BannerFrame::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_tinting)
        applyTint();
}

// A window's layout gives the strip its size hint, in which wrapped text counts as one
// short line; the strip asks for the height its text needs at its width instead.
void BannerFrame::fitHeight()
{
    const int needed = heightForWidth(width());
    // A new minimum can resize the strip and lead back here; at the same width the two heights are
    // then equal and the calls end.
    if (needed > 0 && needed != minimumHeight())
        setMinimumHeight(needed);
}

void BannerFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    fitHeight();
}

void BannerFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace Tarvel
