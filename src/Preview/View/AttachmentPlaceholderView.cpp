/*
 * Shows the state of one placeholder as a row and passes clicks back to it. The constructor builds
 * every widget once; refresh() then only fills, shows and hides them, first at the end of
 * construction and again on each changed signal. The placeholder is not owned and may be destroyed
 * first: the pointer then reads null, clicks do nothing and the row keeps its last look. A click
 * does not alter the row directly but calls the placeholder's callback.
 */
#include "Preview/View/AttachmentPlaceholderView.h"

#include "Preview/Clipboard/AttachmentAdding.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace Tarvel {

AttachmentPlaceholderView::AttachmentPlaceholderView(AttachmentPlaceholder *placeholder, double zoom, QWidget *parent)
    : QFrame(parent)
    , m_placeholder(placeholder)
    , m_icon(new QLabel(this))
    , m_message(new QLabel(this))
    , m_progress(new QProgressBar(this))
    , m_cancel(new QPushButton(tr("Cancel"), this))
    , m_retry(new QPushButton(tr("Try Again"), this))
    , m_remove(new QPushButton(tr("Remove"), this))
{
    // Sizes are rounded to whole pixels: 9 at a zoom of 1.25 is 11.25 and becomes 11.
    const auto scaled = [zoom](double points) { return int(std::lround(points * zoom)); };
    setObjectName(QStringLiteral("attachmentPlaceholder"));
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setBackgroundRole(QPalette::AlternateBase);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(scaled(12), scaled(9), scaled(12), scaled(9));
    row->setSpacing(scaled(10));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(scaled(4));
    QFont font = m_message->font();
    // This gives 9.75 points at zoom 1 and 19.5 at zoom 2.
    font.setPointSizeF(13 * zoom * 0.75); // points of the page's 72-per-inch scale
    m_message->setFont(font);
    m_message->setTextFormat(Qt::PlainText);
    // Without an explicit minimum the label would insist on the full width of its text and push
    // the row wider.
    m_message->setMinimumWidth(1);
    column->addWidget(m_message);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(scaled(6));
    column->addWidget(m_progress);
    row->addLayout(column, 1);
    row->addSpacing(8);
    for (QPushButton *button : {m_cancel, m_retry, m_remove}) {
        // A click on a button leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Both are tested at the time of the click, as the placeholder may be gone by then or have
        // no callback set.
        if (m_placeholder && m_placeholder->onCancel)
            m_placeholder->onCancel();
    });
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (m_placeholder && m_placeholder->onRetry)
            m_placeholder->onRetry();
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        if (m_placeholder && m_placeholder->onRemove)
            m_placeholder->onRemove();
    });
    if (placeholder)
        connect(placeholder, &AttachmentPlaceholder::changed, this, &AttachmentPlaceholderView::refresh);
    refresh();
}

QString AttachmentPlaceholderView::message() const
{
    return m_placeholder ? m_placeholder->message() : QString();
}

QList<QPushButton *> AttachmentPlaceholderView::buttons() const
{
    QList<QPushButton *> shown;
    for (QPushButton *button : {m_cancel, m_retry, m_remove}) {
        // isHidden() tells only whether the button itself was hidden, so the list is right even
        // before the row appears on screen.
        if (!button->isHidden())
            shown.append(button);
    }
    return shown;
}

void AttachmentPlaceholderView::refresh()
{
    if (!m_placeholder)
        return;
    using Tag = AttachmentPlaceholder::State::Tag;
    const AttachmentPlaceholder::State state = m_placeholder->state();
    const bool failed = state.tag == Tag::failed;
    // The icon is as high as a line of the message and so grows with the zoom.
    const int side = m_message->fontMetrics().height();
    const QIcon icon = failed ? style()->standardIcon(QStyle::SP_MessageBoxWarning)
                              : QIcon::fromTheme(m_placeholder->isImage ? QStringLiteral("image-x-generic")
                                                                        : QStringLiteral("text-x-generic"));
    m_icon->setPixmap(icon.pixmap(side, side));
    const QString message = m_placeholder->message();
    // Cutting in the middle keeps both ends of the message readable, and the tool tip holds all of
    // it. The floor of 200 covers a label that has no real width yet.
    m_message->setText(m_message->fontMetrics().elidedText(message, Qt::ElideMiddle, std::max(m_message->width(), 200)));
    m_message->setToolTip(message);
    setAccessibleName(message);
    // A total of 0 shows no bar, since a range of 0 to 0 would turn it into a busy indicator.
    const bool copying = state.tag == Tag::copying && state.total >= 1;
    m_progress->setVisible(copying);
    if (copying) {
        // A bar of at most 2^31 steps: the counts go in kilobytes for larger files.
        const qint64 scale = state.total > std::numeric_limits<int>::max() ? 1024 : 1;
        // A file of 3 GiB gives 3145728 steps. The done count is capped at the total so that the
        // value stays in range.
        m_progress->setRange(0, int(state.total / scale));
        m_progress->setValue(int(std::min(state.done, state.total) / scale));
    }
    // Cancel stays in every state but failure, also when no bar is shown.
    m_cancel->setVisible(!failed);
    m_retry->setVisible(failed);
    m_remove->setVisible(failed);
}

} // namespace Tarvel
