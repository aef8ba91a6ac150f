/*
 * Keeps one button in step with the title of an editable page. The owner passes an action to
 * setAction and calls place after layout; place alone shows the button, creating it the first time
 * it is needed. The button is a child of the viewport, so its position has the scroll offset taken
 * off and must be placed again after scrolling.
 */
#include "Preview/View/TitleNote.h"

#include "Preview/PageText/PageText.h"
#include "Preview/View/PageLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>

namespace Tarvel {

TitleNote::TitleNote(QTextEdit *view) : QObject(view), m_view(view) {}

TitleNote::~TitleNote() = default;

bool TitleNote::setAction(std::function<void()> action)
{
    // Functions can't be compared, so only going from empty to set or back counts; swapping one
    // action for another returns false.
    const bool changes = bool(action) != bool(m_action);
    m_action = std::move(action);
    if (!m_action && m_button)
        m_button->hide();
    return changes;
}

QToolButton *TitleNote::makeButton()
{
    auto *button = new QToolButton(m_view->viewport());
    button->setObjectName(QStringLiteral("titleNote"));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setText(tr("Rename File and Update Links…"));
    button->setAccessibleName(button->text());
    button->setToolTip(tr("The title no longer matches the file name"));
    QFont font = button->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    button->setFont(font);
    // Drawn as a link: the link colour, no frame until the pointer is over it.
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button->setPalette(palette);
    // The action is looked up at the click, so a replaced one takes effect without reconnecting.
    connect(button, &QToolButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    return button;
}

void TitleNote::place(const AttributedText &text)
{
    const auto hide = [this] {
        if (m_button)
            m_button->hide();
    };
    if (!m_action || m_view->isReadOnly())
        return hide();
    const auto &titles = text.spans(PageAttribute::title);
    if (titles.empty())
        return hide();
    const QTextBlock block = m_view->document()->findBlock(int(titles.begin()->start));
    const QTextLayout *lines = PageLayout::ownLines(block);
    // Without laid-out lines there is no edge to place against, so the note stays hidden until a
    // later call.
    if (!lines || lines->lineCount() == 0)
        return hide();
    if (!m_button)
        m_button = makeButton();
    const QTextLine first = lines->lineAt(0);
    const QTextLine last = lines->lineAt(lines->lineCount() - 1);
    const QPointF origin = m_view->document()->documentLayout()->blockBoundingRect(block).topLeft();
    const QPoint scroll(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
    const QSize size = m_button->sizeHint();
    // The last line gives the height, so a wrapped title is cleared: block top 20, line at 30,
    // height 30 give 81, and with a scroll of 50 the button sits at 31.
    const QPointF topLeft(origin.x() + first.x() - 1, origin.y() + last.y() + last.height() + 1);
    const QRect frame = QRectF(topLeft - QPointF(scroll), size).toAlignedRect();
    if (m_button->geometry() != frame)
        m_button->setGeometry(frame);
    m_button->show();
}

} // namespace Tarvel
