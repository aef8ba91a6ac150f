/*
 * Builds the filter row and keeps its progress bar and clear button in step with the text. The
 * line edit holds the only copy of the query: typing, clearing and setQuery all end in its
 * textChanged signal, which runs refresh and then emits queryChanged. setIndexing reaches the same
 * refresh when the indexing state changes. Key events for the line edit pass through eventFilter
 * first, so that Escape can clear the text.
 */
#include "Tarvel/Window/View/FilterPagesField.h"

#include "Tarvel/Window/WindowPresentation.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QToolButton>

namespace Tarvel {

namespace {

// A rounded, faint backdrop in the text colour, as the row's background.
class FieldBackdrop final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Read from the palette on every paint, so the backdrop follows a change of colour scheme.
        QColor colour = palette().color(QPalette::WindowText);
        colour.setAlphaF(0.06);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(rect(), 7, 7);
    }
};

} // namespace

FilterPagesField::FilterPagesField(WindowPresentation *presentation, QWidget *parent)
    : QWidget(parent)
    , m_presentation(presentation)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 0, 12, 4);
    auto *backdrop = new FieldBackdrop(this);
    outer->addWidget(backdrop);

    auto *row = new QHBoxLayout(backdrop);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);

    m_icon = new QLabel(backdrop);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    QIcon filterIcon = QIcon::fromTheme(QStringLiteral("view-filter"));
    if (filterIcon.isNull())
        filterIcon = QIcon::fromTheme(QStringLiteral("edit-find"));
    m_icon->setPixmap(filterIcon.pixmap(iconSize, iconSize, QIcon::Disabled));
    m_icon->setAccessibleName(QString());
    row->addWidget(m_icon);

    m_edit = new QLineEdit(backdrop);
    m_edit->setFrame(false);
    // A plain field on the row's own backdrop.
    QPalette plain = m_edit->palette();
    plain.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(plain);
    m_edit->setPlaceholderText(tr("Filter pages"));
    m_edit->installEventFilter(this);
    row->addWidget(m_edit, 1);

    m_progress = new QProgressBar(backdrop);
    m_progress->setRange(0, 0); // spinning, no value
    m_progress->setTextVisible(false);
    m_progress->setMaximumSize(iconSize * 2, iconSize / 2 + 2);
    row->addWidget(m_progress);

    m_clear = new QToolButton(backdrop);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear"), style()->standardIcon(QStyle::SP_LineEditClearButton)));
    m_clear->setToolTip(tr("Clear the filter"));
    m_clear->setAccessibleName(tr("Clear the filter"));
    row->addWidget(m_clear);

    setAccessibleName(tr("Filter Pages"));

    // The row is refreshed before the signal goes out, so a listener that asks about the clear
    // button or progress bar sees the state for the new text.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        refresh();
        Q_EMIT queryChanged(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_edit->clear(); });
    if (m_presentation) {
        // Requests made before this connection are not replayed, so building the field never moves
        // the focus.
        connect(m_presentation, &WindowPresentation::filterFocusRequestChanged, this,
                [this] { m_edit->setFocus(Qt::OtherFocusReason); });
    }
    // The field starts empty, so this hides the progress bar and the clear button before the row
    // is first shown.
    refresh();
}

FilterPagesField::~FilterPagesField() = default;

QString FilterPagesField::query() const { return m_edit->text(); }

void FilterPagesField::setQuery(const QString &query)
{
    // QLineEdit::setText moves the cursor to the end even for equal text, so a query echoed back
    // while the user edits in the middle must not be set again.
    if (query != m_edit->text())
        m_edit->setText(query);
}

void FilterPagesField::setIndexing(const std::optional<IndexProgress> &progress)
{
    if (progress == m_indexing)
        return;
    m_indexing = progress;
    refresh();
}

// Tests the widget's own hidden flag rather than isVisible, which would be false whenever the
// window itself is not on screen.
bool FilterPagesField::isIndicatingProgress() const { return !m_progress->isHidden(); }
bool FilterPagesField::isClearButtonShown() const { return !m_clear->isHidden(); }

QString FilterPagesField::progressText() const
{
    if (!m_indexing)
        return {};
    const QLocale locale;
    // Both numbers go in with one arg call, in the default locale's format: 1200 of 3400 reads
    // “1,200 of 3,400” in US English.
    return tr("Indexing pages — %1 of %2; matches so far")
        .arg(locale.toString(m_indexing->done), locale.toString(m_indexing->total));
}

void FilterPagesField::refresh()
{
    const bool hasText = !m_edit->text().isEmpty();
    m_progress->setVisible(hasText && m_indexing.has_value());
    m_progress->setToolTip(progressText());
    m_progress->setAccessibleName(progressText());
    m_clear->setVisible(hasText);
}

bool FilterPagesField::eventFilter(QObject *watched, QEvent *event)
{
    // Qt offers a key as ShortcutOverride first; accepting that keeps a window shortcut from
    // taking it, and the key then arrives as a KeyPress.
    if (watched == m_edit && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Escape belongs to the field only while there is text to clear; an empty
            // field lets it go on to the window's own handlers.
            if (m_edit->text().isEmpty()) {
                event->ignore();
                return false;
            }
            event->accept();
            // Clear only on the KeyPress. Clearing on the override would leave the field empty
            // when the press follows, and the same Escape would then go on to the window.
            if (event->type() == QEvent::KeyPress)
                m_edit->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Tarvel
