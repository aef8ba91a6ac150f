/*
 * Shows a code block's header with its language and copy button, and the popup for choosing
 * another language. The controller settles which header is active from the hovered one, the
 * caret's one and whether the page is editable, and its signals make the headers redraw their
 * parts. An active header shows a button that opens the picker; other headers show a plain label.
 * A choice travels from the picker through the header to the controller, and a line number switch
 * goes to the controller and comes back to the open picker by signal.
 */
#include "Preview/View/CodeHeader.h"

#include "Preview/Commands/LanguagePicking.h"
#include "Preview/Highlighting/CodeLanguage.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/View/BlockChrome.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHash>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tarvel {

// The controller.

void CodeHeaderController::setActive(Attachment attachment)
{
    // The signal goes out on a real change only, as listening headers rebuild their parts on it.
    // The field is set first, so they read the new value.
    if (m_active == attachment)
        return;
    m_active = attachment;
    Q_EMIT activeChanged();
}

void CodeHeaderController::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    // The active header is settled before editableChanged goes out, so listeners see both values
    // in agreement. The hovered and caret headers are kept while the page is not editable and
    // count again once it is.
    updateActive();
    Q_EMIT editableChanged();
}

void CodeHeaderController::setShowsLineNumbers(bool shows)
{
    if (m_showsLineNumbers == shows)
        return;
    m_showsLineNumbers = shows;
    Q_EMIT showsLineNumbersChanged();
}

void CodeHeaderController::setHovered(Attachment attachment)
{
    m_hovered = attachment;
    updateActive();
}

void CodeHeaderController::setCaretHeader(Attachment attachment)
{
    m_caretHeader = attachment;
    updateActive();
}

void CodeHeaderController::updateActive()
{
    // A hovered header that left the text (its page was drawn anew) no longer counts.
    if (m_hovered && !holds(m_hovered))
        m_hovered = nullptr;
    // Hover wins over the caret: with the caret in block A and the pointer on B's header, B is
    // active, and A again once the pointer leaves.
    setActive(!m_editable ? nullptr : m_hovered ? m_hovered : m_caretHeader);
}

// The header.

namespace {

QFont sized(QFont font, double points, QFont::Weight weight)
{
    // Qt takes only point sizes above zero, which a very small zoom could miss.
    font.setPointSizeF(std::max(1.0, points));
    font.setWeight(weight);
    return font;
}

} // namespace

CodeHeaderView::CodeHeaderView(const PageAttachment &attachment, CodeHeaderController *controller, QWidget *parent)
    : QWidget(parent), m_attachment(&attachment), m_controller(controller)
{
    m_row = new QHBoxLayout(this);
    m_languageButton = new QToolButton(this);
    m_languageButton->setAutoRaise(true);
    m_languageButton->setToolTip(tr("Language"));
    m_languageButton->setAccessibleName(tr("Language"));
    m_languageButton->setCursor(Qt::PointingHandCursor);
    connect(m_languageButton, &QToolButton::clicked, this, &CodeHeaderView::openPicker);
    m_languageLabel = new QLabel(this);
    m_copyButton = new QToolButton(this);
    m_copyButton->setAutoRaise(true);
    m_copyButton->setCursor(Qt::PointingHandCursor);
    connect(m_copyButton, &QToolButton::clicked, this, &CodeHeaderView::copyCode);
    m_row->addWidget(m_languageButton);
    m_row->addWidget(m_languageLabel);
    m_row->addStretch(1);
    m_row->addWidget(m_copyButton);
    // Without a controller the header is a plain label with a copy button, the form
    // inactiveSizeHint measures.
    if (m_controller) {
        connect(m_controller, &CodeHeaderController::activeChanged, this, &CodeHeaderView::updateParts);
        connect(m_controller, &CodeHeaderController::editableChanged, this, &CodeHeaderView::updateParts);
    }
    // Comes last because refresh uses the row, the buttons and the label made above.
    refresh(attachment);
}

// The language and code are copied, while the attachment is kept as a pointer that also tells the
// controller which block this header stands for. Call this when another attachment object takes
// over, or the controller will no longer match the header to its block.
void CodeHeaderView::refresh(const PageAttachment &attachment)
{
    m_attachment = &attachment;
    m_language = attachment.content.language;
    m_code = attachment.content.text;
    m_zoom = attachment.style.zoom;
    const double z = m_zoom;
    // Fractions are cut off: at zoom 1.25 the side margins are 17 (from 17.5), the top 10 and the
    // bottom 2 (from 2.5).
    m_row->setContentsMargins(int(14 * z), int(8 * z), int(14 * z), int(2 * z));
    m_row->setSpacing(int(6 * z));
    const QFont label = sized(font(), 11 * z, QFont::DemiBold);
    m_languageButton->setFont(label);
    m_languageLabel->setFont(label);
    m_copyButton->setFont(sized(font(), 12 * z, QFont::Normal));
    m_copyButton->setIconSize(QSize(int(16 * z), int(14 * z)));
    updateParts();
    updateGeometry();
}

std::optional<QString> CodeHeaderView::languageWord() const
{
    return CodeLanguage::firstInfoWord(m_language);
}

// A known language shows its proper name, an unknown word is shown as written, and no word at all
// gives "Plain Text".
QString CodeHeaderView::displayName() const
{
    const auto word = languageWord();
    if (const auto language = CodeLanguage::named(word))
        return language->name;
    return word ? *word : QCoreApplication::translate("Tarvel::LanguagePicker", "Plain Text");
}

// While the picker is open the pointer leaves the header, which may end its being active.
// m_choosing keeps the button in place until the choice is over.
bool CodeHeaderView::canChooseLanguage() const
{
    return m_controller && m_controller->editable() && m_controller->holds(m_attachment)
        && (m_controller->active() == m_attachment || m_choosing);
}

void CodeHeaderView::updateParts()
{
    const bool chooses = canChooseLanguage();
    // Taken from the header's own palette, not from the children's. secondaryInk sets the alpha
    // rather than multiplying it, so reading the changed palette again for the third colour, or
    // running this again, makes nothing fainter.
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, secondaryInk(palette));
    palette.setColor(QPalette::WindowText, secondaryInk(palette));
    palette.setColor(QPalette::Text, secondaryInk(palette));
    m_languageButton->setPalette(palette);
    m_languageLabel->setPalette(palette);
    m_copyButton->setPalette(palette);
    m_languageButton->setVisible(chooses);
    m_languageLabel->setVisible(!chooses);
    m_languageButton->setText(displayName() + QStringLiteral(" ▾"));
    m_languageButton->setAccessibleDescription(displayName());
    m_languageLabel->setText(languageWord().value_or(QString()).toUpper());
    const QIcon icon = QIcon::fromTheme(m_copied ? QStringLiteral("object-select") : QStringLiteral("edit-copy"));
    m_copyButton->setIcon(icon);
    // If the icon theme lacks the picture, a character stands in for it and the button changes to
    // text style.
    m_copyButton->setText(icon.isNull() ? (m_copied ? QStringLiteral("✓") : QStringLiteral("⧉")) : QString());
    m_copyButton->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    const QString copyLabel = m_copied ? tr("Copied") : tr("Copy code");
    m_copyButton->setToolTip(copyLabel);
    m_copyButton->setAccessibleName(copyLabel);
    update();
}

void CodeHeaderView::copyCode()
{
    // The controller's current code is preferred while it holds the block; otherwise the copy made
    // by the last refresh is used.
    std::optional<QString> text;
    if (m_controller && m_controller->holds(m_attachment))
        text = m_controller->currentCode(m_attachment);
    auto *data = new QMimeData;
    data->setText(text.value_or(m_code));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    m_copied = true;
    updateParts();
    // Each copy ends its own confirmation; an earlier one ends it first.
    QTimer::singleShot(1500, this, [this] {
        m_copied = false;
        updateParts();
    });
}

void CodeHeaderView::openPicker()
{
    if (!canChooseLanguage())
        return;
    // Set before the picker shows, since the popup can make the pointer leave this header and
    // updateParts would then hide the button it hangs from.
    m_choosing = true;
    auto *picker = new LanguagePicker(languageWord(), m_controller && m_controller->showsLineNumbers(),
                                      m_controller && m_controller->canToggleLineNumbers(), this);
    m_picker = picker;
    connect(picker, &LanguagePicker::chosen, this, &CodeHeaderView::choose);
    if (m_controller) {
        connect(picker, &LanguagePicker::lineNumbersToggled, m_controller, [controller = m_controller] {
            controller->toggleLineNumbers();
        });
        // With the picker as receiver, the connection ends when the picker is deleted, so the
        // captured pointer is not used after that.
        connect(m_controller, &CodeHeaderController::showsLineNumbersChanged, picker,
                [picker, controller = m_controller] { picker->setShowsLineNumbers(controller->showsLineNumbers()); });
    }
    // Sent for every way the picker goes away, so a dismissal without a choice also ends the
    // choosing state.
    connect(picker, &LanguagePicker::closed, this, [this] {
        m_choosing = false;
        updateParts();
    });
    // The picker has not been shown yet, so its size must be settled before the placing below uses
    // it.
    picker->adjustSize();
    QPoint at = m_languageButton->mapToGlobal(QPoint(0, m_languageButton->height()));
    if (const QScreen *screen = m_languageButton->screen()) {
        const QRect area = screen->availableGeometry();
        // On a screen from 0 to 1919 a picker 220 wide starts at 1699 at most. The inner max keeps
        // the upper bound from falling below the lower one on a screen narrower than the picker.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - picker->width())));
        // Too little room below puts the picker above the button: with the button's top at 1000
        // and a picker 300 high, it starts at 700.
        if (at.y() + picker->height() > area.bottom())
            at.setY(m_languageButton->mapToGlobal(QPoint(0, 0)).y() - picker->height());
    }
    picker->move(at);
    picker->show();
    picker->filterField()->setFocus(Qt::PopupFocusReason);
}

void CodeHeaderView::choose(const std::optional<QString> &word)
{
    m_choosing = false;
    if (m_picker)
        m_picker->close();
    // The header may go with the page text the choice rebuilds: the call comes last.
    QPointer<CodeHeaderController> controller = m_controller;
    // Copied to locals so that nothing after the controller's call touches this header.
    const PageAttachment *attachment = m_attachment;
    updateParts();
    // The block may have left the text while the picker was open, so it is checked once more.
    if (controller && controller->holds(attachment))
        controller->chooseLanguage(attachment, word);
}

int CodeHeaderView::heightForWidth(int) const
{
    return sizeHint().height();
}

QSize CodeHeaderView::sizeHint() const
{
    const QSize row = m_row->sizeHint();
    // At least 160 wide at zoom 1, so 240 at zoom 1.5, even for a short language word.
    return QSize(std::max(row.width(), int(160 * m_zoom)), row.height());
}

// Gives the size of a header without a live one, measuring a temporary header once and remembering
// the result. The key holds what the size depends on: zoom, font, style, screen resolution and
// language word. The code text is left out because it does not affect the size. Anything new that
// changes the header's size must join the key, or stale sizes come back.
QSize CodeHeaderView::inactiveSizeHint(const PageAttachment &attachment, QWidget *parent)
{
    static QHash<QString, QSize> measured;
    const QFont font = parent ? parent->font() : QApplication::font();
    const QString word = CodeLanguage::firstInfoWord(attachment.content.language).value_or(QString()).toUpper();
    const QString key = QString::number(attachment.style.zoom, 'g', 17) + u'\x1f' + font.key() + u'\x1f'
                      + QString::number(quintptr(parent ? parent->style() : QApplication::style()))
                      + u'\x1f' + QString::number(parent ? parent->logicalDpiY() : 0) + u'\x1f' + word;
    if (const auto found = measured.constFind(key); found != measured.constEnd())
        return *found;
    // A local that is never shown; its destructor takes it out of the parent again.
    const CodeHeaderView header(attachment, nullptr, parent);
    const QSize size = header.sizeHint();
    // Emptying the table at 256 entries bounds its growth; sizes still in use are measured again
    // when next asked for.
    if (measured.size() >= 256)
        measured.clear();
    measured.insert(key, size);
    return size;
}

void CodeHeaderView::paintEvent(QPaintEvent *)
{
    paintHeaderBar(*this);
}

void CodeHeaderView::enterEvent(QEnterEvent *event)
{
    if (m_controller)
        m_controller->setHovered(m_attachment);
    QWidget::enterEvent(event);
}

void CodeHeaderView::leaveEvent(QEvent *event)
{
    // Only the active header may clear the hover, so a late leave event cannot undo the hover of a
    // header entered since.
    if (m_controller && m_controller->active() == m_attachment)
        m_controller->setHovered(nullptr);
    QWidget::leaveEvent(event);
}

// The picker.

LanguagePicker::LanguagePicker(const std::optional<QString> &current, bool showsLineNumbers,
                               bool canToggleLineNumbers, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_current(current)
{
    // The picker deletes itself on closing, also when a click outside dismisses it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(220);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    m_filter = new QLineEdit(this);
    m_filter->setPlaceholderText(tr("Language"));
    // The field keeps the focus while the list takes none, so the arrow and Enter keys are caught
    // here and passed to the list.
    m_filter->installEventFilter(this);
    m_list = new QListWidget(this);
    m_list->setFixedHeight(220);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_lineNumbers = new QCheckBox(tr("Show Line Numbers"), this);
    m_showsLineNumbers = showsLineNumbers;
    m_lineNumbers->setChecked(showsLineNumbers);
    m_lineNumbers->setEnabled(canToggleLineNumbers);
    if (!canToggleLineNumbers)
        m_lineNumbers->setToolTip(tr("Line numbers can't be switched in this view."));
    layout->addWidget(m_filter);
    layout->addWidget(m_list);
    layout->addWidget(divider);
    layout->addWidget(m_lineNumbers);
    // Filling clears the list and its selection, so the first row is highlighted again afterwards.
    connect(m_filter, &QLineEdit::textChanged, this, [this] {
        fill();
        highlight(0);
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { chooseRow(m_list->row(item)); });
    // The new state comes back through the header: the box keeps the old one.
    connect(m_lineNumbers, &QCheckBox::clicked, this, [this] {
        // setChecked sends toggled but not clicked, so neither this reset nor setShowsLineNumbers
        // sets off another switch.
        m_lineNumbers->setChecked(m_showsLineNumbers);
        Q_EMIT lineNumbersToggled();
    });
    fill();
    highlight(0);
}

void LanguagePicker::setShowsLineNumbers(bool shows)
{
    m_showsLineNumbers = shows;
    m_lineNumbers->setChecked(shows);
}

void LanguagePicker::fill()
{
    m_list->clear();
    const QIcon check = QIcon::fromTheme(QStringLiteral("object-select"));
    for (const LanguagePicking::Row &row : LanguagePicking::rows(m_filter->text())) {
        const bool current = LanguagePicking::isCurrent(row, m_current);
        auto *item = new QListWidgetItem(row.title, m_list);
        // With a theme icon the current row gets the tick as its icon; without one the tick goes
        // in front of its title.
        if (!check.isNull())
            item->setIcon(current ? check : QIcon());
        else if (current)
            item->setText(QStringLiteral("✓ ") + row.title);
        item->setData(Qt::UserRole, row.word ? QVariant(*row.word) : QVariant());
        item->setData(Qt::UserRole + 1, current);
    }
}

void LanguagePicker::highlight(int row)
{
    // The number is stored even if the list is empty; chooseRow then relies on finding no row for
    // it.
    m_highlighted = row;
    if (row >= 0 && row < m_list->count()) {
        m_list->setCurrentRow(row);
        m_list->scrollToItem(m_list->item(row));
    }
}

void LanguagePicker::chooseRow(int row)
{
    // The row number is looked up in rows made from the same filter text as the list. This holds
    // because every change of that text refills the list.
    const auto picked = LanguagePicking::chosen(LanguagePicking::rows(m_filter->text()), row);
    if (!picked)
        return;
    // A row without a word passes on an empty optional, not an empty string.
    Q_EMIT chosen(picked->word);
}

bool LanguagePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_filter && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        // Returning true keeps the key from the field. Other keys go through to it and change the
        // filter.
        case Qt::Key_Down: highlight(int(LanguagePicking::moved(m_highlighted, m_list->count(), 1))); return true;
        case Qt::Key_Up: highlight(int(LanguagePicking::moved(m_highlighted, m_list->count(), -1))); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: chooseRow(m_highlighted); return true;
        default: break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void LanguagePicker::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Sent on hiding rather than from chooseRow, so the header also hears of a picker dismissed
    // without a choice.
    Q_EMIT closed();
}

} // namespace Tarvel
