/*
 * Builds the insert menu's popup content and keeps it in step with the model. Typing in the field
 * goes to the model first and then to the controller, while the model's two change signals come
 * back to resize, repaint and scroll the list. The rows are one painted widget, and painting, hit
 * testing and scrolling all read the same computed line list, so they agree on where a row is.
 * Keyboard focus stays in the field: an event filter turns Up, Down and Return into model or
 * controller calls. Model and controller are held weakly and checked before use, since the menu
 * can outlive either of them.
 */
#include "Preview/View/Links/InsertMenuView.h"

#include "Preview/Links/InsertMenuModel.h"
#include "Preview/View/Links/InsertMenuController.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace Tarvel {

namespace {

constexpr int menuWidth = 320;
constexpr int rowHeight = 32;
constexpr int headerHeight = 26;
constexpr int listPadding = 4;
// Taller content scrolls inside the list instead of growing the popup.
constexpr int maximumListHeight = 300;

// Items without a callout, and callout values outside the named cases, take the palette's
// placeholder colour, so they follow the current theme while the callout colours are fixed.
QColor tint(const InsertMenu::Item &item, const QPalette &palette)
{
    using T = InsertMenu::MarkdownCalloutTint;
    if (!item.callout)
        return palette.color(QPalette::PlaceholderText);
    switch (*item.callout) {
    case T::note: return QColor(0x0a, 0x84, 0xff);
    case T::tip: return QColor(0x30, 0xb0, 0x50);
    case T::important: return QColor(0xaf, 0x52, 0xde);
    case T::warning: return QColor(0xff, 0x9f, 0x0a);
    case T::caution: return QColor(0xff, 0x3b, 0x30);
    }
    return palette.color(QPalette::PlaceholderText);
}

QFont sizedFont(QFont font, double points, int weight = QFont::Normal)
{
    font.setPointSizeF(points);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

// The sections' headers and rows, painted from the model; a press on a row chooses it.
class InsertMenuRows final : public QWidget
{
public:
    // The callback receives a row's flat index. The rows take no focus, so a press on one leaves
    // the keyboard in the field.
    InsertMenuRows(InsertMenuView *menu, std::function<void(int)> chosen)
        : QWidget(menu), m_menu(menu), m_chosen(std::move(chosen))
    {
        setFocusPolicy(Qt::NoFocus);
    }

    // Headers and rows top to bottom: the flat index of a row, -1 for a header.
    struct Line
    {
        QRect rect;
        // Counts rows across section borders without counting headers: with sections of 2 and 3
        // rows the second section starts at index 2. The model's highlighted index is compared
        // with this number.
        int index = -1;
        QString header;
        InsertMenu::Item item;
    };

    // Rebuilt from the model on each call, so no cached geometry can go stale when the sections
    // change. The first header starts at y 4 and its first row at 4 + 26 = 30; the next row
    // follows at 62. The width is the widget's current one. Without a model the list is empty.
    QList<Line> lines() const
    {
        QList<Line> lines;
        const InsertMenuModel *model = m_menu->model();
        if (!model)
            return lines;
        int y = listPadding;
        int index = 0;
        for (const InsertMenu::Section &section : model->sections()) {
            lines.append({QRect(0, y, width(), headerHeight), -1, section.title.toUpper(), {}});
            y += headerHeight;
            for (const InsertMenu::Item &item : section.items) {
                lines.append({QRect(0, y, width(), rowHeight), index++, {}, item});
                y += rowHeight;
            }
        }
        return lines;
    }

    // Has to add up to the same height that lines() lays out, plus the bottom padding, or the last
    // rows would be cut off. Two sections with 5 rows in total give 5 * 32 + 2 * 26 + 8 = 220.
    int contentHeight() const
    {
        const InsertMenuModel *model = m_menu->model();
        return model ? int(rowHeight * model->items().size() + headerHeight * model->sections().size())
                           + 2 * listPadding
                     : 0;
    }

    QSize sizeHint() const override { return QSize(menuWidth, contentHeight()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const InsertMenuModel *model = m_menu->model();
        if (!model)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &colours = palette();
        for (const Line &line : lines()) {
            if (line.index < 0) {
                painter.setFont(sizedFont(font(), 7.5, QFont::DemiBold));
                painter.setPen(colours.color(QPalette::PlaceholderText));
                painter.drawText(line.rect.adjusted(12, 6, -12, 0), Qt::AlignLeft | Qt::AlignVCenter, line.header);
                continue;
            }
            const bool highlighted = line.index == model->highlighted();
            // The highlight is inset by 4 on both sides, but a press is tested against the full
            // line, so the margin beside it reacts too.
            const QRect label = line.rect.adjusted(4, 0, -4, 0);
            if (highlighted) {
                QPainterPath back;
                back.addRoundedRect(label, 6, 6);
                painter.fillPath(back, colours.color(QPalette::Highlight));
            }
            const QColor ink = highlighted ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::Text);
            const QColor itemTint = tint(line.item, colours);
            // A 24 pixel square with 4 above and below fills the 32 of a row, so rowHeight can't
            // change alone without moving the badge off centre.
            const QRect badge(label.left() + 8, label.top() + 4, 24, 24);
            QColor badgeFill = highlighted ? QColor(255, 255, 255) : itemTint;
            badgeFill.setAlphaF(highlighted ? 0.22 : 0.14);
            QPainterPath badgePath;
            badgePath.addRoundedRect(badge, 6, 6);
            painter.fillPath(badgePath, badgeFill);
            painter.setFont(sizedFont(font(), 8, QFont::DemiBold));
            painter.setPen(highlighted ? QColor(Qt::white) : itemTint);
            painter.drawText(badge, Qt::AlignCenter, line.item.glyph);
            // From here the text is laid out from the right: the hint takes its full width first
            // and the title gets what remains. At a width of 320 this starts at 307; a hint 30
            // wide moves it to 269, which leaves the title 269 - 35 - 11 = 223.
            int right = label.right() - 8;
            if (!line.item.hint.isEmpty()) {
                QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                mono.setPointSizeF(8.5);
                painter.setFont(mono);
                QColor hintInk = highlighted ? QColor(255, 255, 255) : colours.color(QPalette::PlaceholderText);
                if (highlighted)
                    hintInk.setAlphaF(0.8);
                painter.setPen(hintInk);
                // Measured after setFont, because the painter's metrics follow its current font.
                const int hintWidth = painter.fontMetrics().horizontalAdvance(line.item.hint);
                painter.drawText(QRect(right - hintWidth, label.top(), hintWidth, label.height()),
                                 Qt::AlignRight | Qt::AlignVCenter, line.item.hint);
                right -= hintWidth + 8;
            }
            painter.setFont(font());
            painter.setPen(ink);
            // A long hint could push the remaining width below zero, so it stops at 0 and the
            // title is elided to fit.
            const QRect title(badge.right() + 11, label.top(), std::max(0, right - badge.right() - 11), label.height());
            painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(line.item.title, Qt::ElideRight, title.width()));
        }
    }

    // Headers carry index -1 and are skipped, so a press on one, or on the padding, does nothing.
    // The handler returns straight after the callback, which may lead to the menu being closed.
    void mousePressEvent(QMouseEvent *event) override
    {
        for (const Line &line : lines()) {
            if (line.index >= 0 && line.rect.contains(event->position().toPoint())) {
                m_chosen(line.index);
                return;
            }
        }
    }

private:
    InsertMenuView *m_menu;
    std::function<void(int)> m_chosen;
};

InsertMenuView::InsertMenuView(InsertMenuController *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setFixedWidth(menuWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setFont(sizedFont(m_field->font(), 10.5));
    m_field->setTextMargins(12, 9, 12, 9);
    m_field->setAccessibleName(tr("Insert block — type to filter"));
    m_field->installEventFilter(this);
    // textEdited fires for the user's edits and not for setText(), so filling the field in
    // setModel() does not loop back here. The model has to hold the new text before the controller
    // is told, since fieldChanged() acts on the state after the edit.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_model)
            return;
        m_model->setField(text);
        if (m_controller)
            m_controller->fieldChanged();
    });
    layout->addWidget(m_field);

    const auto divider = [this] {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };
    layout->addWidget(divider());

    // The pressed row is highlighted first because choose() takes no index: it inserts whatever
    // the model has highlighted.
    m_rows = new InsertMenuRows(this, [this](int index) {
        if (!m_model)
            return;
        m_model->setHighlighted(index);
        if (m_controller)
            m_controller->choose();
    });
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the rows widget follow the viewport's width; its minimum height, set in
    // sectionsChanged(), is what makes the list scroll.
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_rows);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll);

    // Shown in place of the list when no item matches; sectionsChanged() toggles the two so that
    // one of them is visible at a time.
    m_empty = new QWidget(this);
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(12, 12, 12, 12);
    emptyLayout->setSpacing(4);
    m_emptyTitle = new QLabel(m_empty);
    m_emptyTitle->setTextFormat(Qt::PlainText);
    emptyLayout->addWidget(m_emptyTitle);
    auto *emptyNote = new QLabel(tr("Return inserts the text as typed. Esc closes the menu and keeps it."), m_empty);
    emptyNote->setWordWrap(true);
    emptyNote->setFont(sizedFont(emptyNote->font(), 8.5));
    emptyNote->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(emptyNote);
    layout->addWidget(m_empty);

    layout->addWidget(divider());
    auto *hints = new QHBoxLayout;
    hints->setContentsMargins(12, 6, 12, 6);
    hints->setSpacing(12);
    const auto hint = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setFont(sizedFont(label->font(), 8));
        label->setForegroundRole(QPalette::PlaceholderText);
        return label;
    };
    hints->addWidget(hint(tr("↑↓ Choose")));
    hints->addWidget(hint(tr("↵ Insert")));
    hints->addStretch(1);
    hints->addWidget(hint(tr("esc Close")));
    layout->addLayout(hints);
}

// Accepts null, which empties the field and leaves the empty state showing. The closing
// sectionsChanged() call is needed because the model's signals report later changes, not the
// content it already has.
void InsertMenuView::setModel(InsertMenuModel *model)
{
    m_model = model;
    m_field->setText(model ? model->field() : QString());
    if (model) {
        connect(model, &InsertMenuModel::sectionsChanged, this, &InsertMenuView::sectionsChanged);
        connect(model, &InsertMenuModel::highlightedChanged, this, &InsertMenuView::highlightChanged);
    }
    sectionsChanged();
}

InsertMenuModel *InsertMenuView::model() const
{
    return m_model;
}

QWidget *InsertMenuView::rows() const
{
    return m_rows;
}

// The 220 of two sections with 5 rows is used as it is; 10 rows in two sections need 380 and are
// held at 300.
int InsertMenuView::listHeight() const
{
    return std::min(m_rows->contentHeight(), maximumListHeight);
}

// Searches the freshly computed lines, so the result fits the current sections and width. An index
// past the last row gives an invalid rectangle, which highlightChanged() checks for before
// scrolling.
QRect InsertMenuView::rowRect(int index) const
{
    for (const InsertMenuRows::Line &line : m_rows->lines()) {
        if (line.index == index)
            return line.rect;
    }
    return {};
}

void InsertMenuView::focusField()
{
    m_field->setFocus(Qt::PopupFocusReason);
    m_field->deselect();
    m_field->end(false);
    // The popup's activation may select the field's text again: the caret goes back
    // after the "/" so the next key extends the query.
    QPointer<QLineEdit> field = m_field;
    // Popup activation can arrive late, so the check runs again after 0, 50 and 150 ms. It acts
    // only if the text is selected at that moment. The field is also the timers' context object,
    // so they lapse if it is destroyed first.
    for (int delay : {0, 50, 150}) {
        QTimer::singleShot(delay, m_field, [field] {
            if (field && field->hasSelectedText())
                field->end(false);
        });
    }
}

// Runs before the field sees a key. Returning true consumes Return, Enter, Up and Down even when
// the model or controller is gone, so the line edit never acts on them; other keys go on to the
// field as usual.
bool InsertMenuView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_controller)
                m_controller->choose();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (m_model)
                m_model->move(key->key() == Qt::Key_Down ? 1 : -1);
            // Down moves the highlight by 1 and Up by -1; what happens at the ends of the list is
            // up to the model.
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Visibility, heights and highlight are all derived from the model again here, so it can be called
// at any time, also without a model, which counts as empty.
void InsertMenuView::sectionsChanged()
{
    const bool empty = !m_model || m_model->items().isEmpty();
    m_scroll->setVisible(!empty);
    m_empty->setVisible(empty);
    if (m_model)
        m_emptyTitle->setText(tr("No blocks match “%1”.").arg(m_model->query()));
    m_scroll->setFixedHeight(listHeight());
    // The scroll area is capped at listHeight(), but the rows keep their full height. Without this
    // minimum the resizable scroll area could squeeze them to the viewport and there would be
    // nothing to scroll.
    m_rows->setMinimumHeight(m_rows->contentHeight());
    m_rows->update();
    highlightChanged();
}

void InsertMenuView::highlightChanged()
{
    m_rows->update();
    if (!m_model)
        return;
    // Scrolls by the row's centre with half its height as margin, so the whole row comes into
    // view. The first row covers y 30 to 61: centre 45 and margin 16 keep 29 to 61 visible.
    const QRect row = rowRect(m_model->highlighted());
    if (row.isValid())
        m_scroll->ensureVisible(row.center().x(), row.center().y(), 0, row.height() / 2);
}

} // namespace Tarvel
