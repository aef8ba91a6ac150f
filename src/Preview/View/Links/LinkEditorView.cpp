/*
 * Draws a LinkEditorModel as widgets and turns input into calls on it and on the LinkEditor.
 * rebuild() replaces the current pane by the one for the model's mode; it runs at construction and
 * whenever the model reports a new mode or target. Inside the search pane, fillResults() remakes
 * the rows when the sections change and showHighlight() marks the current one. Typing goes to the
 * model, whose signals come back to refresh the fields, while Return and the buttons call the
 * editor. Both objects are held by QPointer, so the handlers test them before use.
 */
#include "Preview/View/Links/LinkEditorView.h"

#include "Preview/View/Links/LinkEditor.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

using Mode = LinkEditorModel::Mode;
using Kind = LinkEditorModel::Target::Kind;

// Both form rows of the search pane give their label this width, so the text field and the link
// target start at the same x.
constexpr int labelWidth = 56;
constexpr int sectionHeaderHeight = 24;
constexpr int resultsLimit = 260;

// Works on a copy, so the caller's font is untouched. The factor is relative to that font: 0.88 of
// 10 pt gives 8.8 pt.
QFont sized(QFont font, double factor, bool bold = false)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    if (bold)
        font.setWeight(QFont::DemiBold);
    return font;
}

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A palette role rather than a fixed colour lets the label follow the theme.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A label that shortens its one line in the middle.
class MiddleElidedLabel final : public QLabel
{
public:
    explicit MiddleElidedLabel(QWidget *parent) : QLabel(parent) {}
    // The full text is kept apart because text() holds the shortened form; shortening that again
    // on a later resize would lose characters for good.
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(QString());
        elide();
    }
    const QString &fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Elides from the full text again, so a label that grew shows more of it.
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, std::max(width(), 1))); }
    QString m_full;
};

// A null icon is a valid answer: headings have none, and the icon theme may lack the others.
// paintEvent() then draws a character in its place.
QIcon iconFor(LinkEditorModel::Item::Kind kind)
{
    switch (kind) {
    case LinkEditorModel::Item::Kind::web: return QIcon::fromTheme(QStringLiteral("applications-internet"));
    case LinkEditorModel::Item::Kind::page:
    case LinkEditorModel::Item::Kind::file: return QIcon::fromTheme(QStringLiteral("text-x-generic"));
    case LinkEditorModel::Item::Kind::heading: return {};
    }
    return {};
}

} // namespace

LinkResultRow::LinkResultRow(LinkEditorModel::Item item, QWidget *parent) : QWidget(parent), m_item(std::move(item))
{
    setFixedHeight(height);
    setCursor(Qt::ArrowCursor);
    // The row paints its own text, which assistive tools can't read, so title and subtitle are
    // given to them here.
    setAccessibleName(m_item.title);
    setAccessibleDescription(m_item.subtitle);
}

QSize LinkResultRow::sizeHint() const
{
    return {LinkEditorView::width - 8, height};
}

void LinkResultRow::setHighlighted(bool highlighted)
{
    // showHighlight() calls this on every row at each move; the early return keeps unchanged rows
    // from repainting.
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

// Lays out icon, title and subtitle by hand, the title first and the subtitle in what is left. In
// a row 352 wide the inner box runs from 12 to 340, the icon ends at 28 and the text starts at 36,
// which leaves 304. A title of 200 then leaves 304 - 200 - 8 = 96 for the subtitle; a title of 296
// or more leaves no room and the subtitle is dropped.
void LinkResultRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 0, -4, 0);
    const QPalette &colours = palette();
    const QColor text = m_highlighted ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::Text);
    QColor secondary = m_highlighted ? colours.color(QPalette::HighlightedText) : colours.color(QPalette::PlaceholderText);
    if (m_highlighted) {
        secondary.setAlphaF(0.8f);
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        painter.fillPath(path, colours.color(QPalette::Highlight));
    }
    const QRectF inner = box.adjusted(8, 5, -8, -5);
    const QRectF iconBox(inner.left(), inner.center().y() - 8, 16, 16);
    const QIcon icon = iconFor(m_item.kind);
    if (!icon.isNull()) {
        icon.paint(&painter, iconBox.toRect(), Qt::AlignCenter, m_highlighted ? QIcon::Selected : QIcon::Normal);
    } else {
        painter.setPen(secondary);
        // Reached for headings, and for the other kinds when the theme has no icon.
        painter.drawText(iconBox, Qt::AlignCenter,
                         m_item.kind == LinkEditorModel::Item::Kind::heading ? QStringLiteral("#") : QStringLiteral("↗"));
    }
    const double textLeft = iconBox.right() + 8;
    const QFont subtitleFont = sized(font(), 0.88);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const QFontMetricsF titleMetrics(font());
    const double room = inner.right() - textLeft;
    const double titleWidth = std::min(titleMetrics.horizontalAdvance(m_item.title), room);
    const double subtitleRoom = std::max(0.0, room - titleWidth - 8);
    painter.setPen(text);
    // The extra pixel absorbs rounding, so a title that just fits isn't elided.
    painter.drawText(QRectF(textLeft, inner.top(), titleWidth + 1, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(m_item.title, Qt::ElideRight, titleWidth + 1));
    if (subtitleRoom > 0 && !m_item.subtitle.isEmpty()) {
        painter.setFont(subtitleFont);
        painter.setPen(secondary);
        painter.drawText(QRectF(inner.right() - subtitleRoom, inner.top(), subtitleRoom, inner.height()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(m_item.subtitle, Qt::ElideMiddle, subtitleRoom));
    }
}

// Chooses on the press, not the release. The signal is the last thing done with the row, since its
// handler goes on to commit the link.
void LinkResultRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT chosen();
        return;
    }
    QWidget::mousePressEvent(event);
}

LinkEditorView::LinkEditorView(LinkEditorModel *model, LinkEditor *editor, QWidget *parent)
    : QWidget(parent), m_model(model), m_editor(editor)
{
    setObjectName(QStringLiteral("linkEditorView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(model, &LinkEditorModel::modeChanged, this, &LinkEditorView::rebuild);
    // A new target needs a whole rebuild because the search pane has its Text row for some target
    // kinds and not for others.
    connect(model, &LinkEditorModel::targetChanged, this, &LinkEditorView::rebuild);
    connect(model, &LinkEditorModel::sectionsChanged, this, &LinkEditorView::fillResults);
    connect(model, &LinkEditorModel::highlightedChanged, this, &LinkEditorView::showHighlight);
    connect(model, &LinkEditorModel::queryChanged, this, [this] {
        // The model's query is usually the text just typed. Setting it again would move the cursor
        // to the end and clear the undo history, so the field is written only when the two differ.
        if (m_search && m_model && m_search->text() != m_model->query())
            m_search->setText(m_model->query());
        if (m_model && m_noResults)
            m_noResults->setText(m_model->query().isEmpty() ? tr("No recent pages") : tr("No pages or headings match"));
    });
    connect(model, &LinkEditorModel::textChanged, this, [this] {
        if (m_text && m_model && m_text->text() != m_model->text())
            m_text->setText(m_model->text());
    });
    rebuild();
}

// Must agree with the layout in fillResults(): a row is 29 high plus 1 of spacing, a header 23
// plus 1, and the margins are 4 above and 4 below. Five rows under one title give 150 + 24 + 8 =
// 182; nine untitled rows give 278, which is cut to 260 and scrolls.
int LinkEditorView::resultsHeight(qsizetype rows, qsizetype titledSections)
{
    return int(std::min<qsizetype>(30 * rows + sectionHeaderHeight * titledSections + 8, resultsLimit));
}

QPushButton *LinkEditorView::button(const QString &title) const
{
    for (QPushButton *button : findChildren<QPushButton *>()) {
        // A replaced pane stays a child until the event loop deletes it, so a title may be found
        // twice; the ancestor test accepts just the button in the current pane.
        if (button->text() == title && m_shown && m_shown->isAncestorOf(button))
            return button;
    }
    return nullptr;
}

// Drops the old pane and builds the one for the current mode. The mode is read afresh, so a signal
// that changed nothing simply gives an equal pane.
void LinkEditorView::rebuild()
{
    if (!m_model)
        return;
    // These point into the pane about to go. Null is also how the signal handlers and
    // fillResults() know that the new mode has no such part.
    m_search = m_text = nullptr;
    m_resultsBox = nullptr;
    m_results = nullptr;
    m_noResults = nullptr;
    m_linksTo = nullptr;
    m_rows.clear();
    if (m_shown) {
        // Deletion waits for the event loop because this can run inside a signal from a button of
        // that very pane. Hiding it first takes it out of the layout's size meanwhile.
        m_shown->hide();
        m_shown->deleteLater();
    }
    switch (m_model->mode()) {
    case Mode::search: m_shown = makeSearch(); break;
    case Mode::card: m_shown = makeCard(); break;
    case Mode::editText: m_shown = makeEditText(); break;
    }
    layout()->addWidget(m_shown);
    // A card is as wide as its content. Both limits are reset because setFixedWidth(), used for
    // the other modes, had set both.
    if (m_model->mode() == Mode::card)
        setMinimumWidth(0), setMaximumWidth(QWIDGETSIZE_MAX);
    else
        setFixedWidth(width);
    // The field takes the focus once the popover is on screen.
    QPointer<QLineEdit> field = m_model->mode() == Mode::search ? m_search : m_model->mode() == Mode::editText ? m_text : nullptr;
    if (field) {
        // The field is also the timer's context object, so a rebuild that deletes it before the
        // timer fires cancels the call.
        QTimer::singleShot(0, field, [field] {
            if (field)
                field->setFocus(Qt::PopupFocusReason);
        });
    }
}

// Builds the search field, the result list, the Text and Links to rows and the hints, top to
// bottom. The widgets that later updates need are stored in members, which fillResults() at the
// end relies on.
QWidget *LinkEditorView::makeSearch()
{
    auto *pane = new QWidget(this);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 10, 10, 10);
    searchRow->setSpacing(8);
    auto *glass = new QLabel(pane);
    const QIcon find = QIcon::fromTheme(QStringLiteral("edit-find"));
    if (!find.isNull())
        glass->setPixmap(find.pixmap(16, 16, QIcon::Disabled));
    else
        glass->setText(QStringLiteral("⌕"));
    glass->setForegroundRole(QPalette::PlaceholderText);
    m_search = new QLineEdit(pane);
    m_search->setObjectName(QStringLiteral("linkSearchField"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(m_model->placeholder());
    m_search->setAccessibleName(tr("Search pages, headings or a web address"));
    m_search->setText(m_model->query());
    // Up, Down and Tab are taken in eventFilter() before the line edit handles them, so the list
    // can be steered while typing goes on.
    m_search->installEventFilter(this);
    // textEdited fires for the user's edits but not for setText(), so the refresh on queryChanged
    // doesn't loop back into the model.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setQuery(text);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_editor)
            m_editor->commit();
    });
    searchRow->addWidget(glass);
    searchRow->addWidget(m_search, 1);
    column->addLayout(searchRow);
    column->addWidget(divider(pane));

    m_resultsBox = new QWidget(pane);
    auto *resultsLayout = new QVBoxLayout(m_resultsBox);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_results = new QScrollArea(m_resultsBox);
    m_results->setObjectName(QStringLiteral("linkResults"));
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setWidgetResizable(true);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the focus in the search field when the list is clicked or scrolled; the arrow keys
    // work from there.
    m_results->setFocusPolicy(Qt::NoFocus);
    m_noResults = secondaryLabel(QString(), m_resultsBox);
    m_noResults->setContentsMargins(10, 10, 10, 10);
    m_noResults->setText(m_model->query().isEmpty() ? tr("No recent pages") : tr("No pages or headings match"));
    resultsLayout->addWidget(m_results);
    resultsLayout->addWidget(m_noResults);
    column->addWidget(m_resultsBox);
    column->addWidget(divider(pane));

    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(10, 10, 10, 10);
    fields->setSpacing(6);
    const QFont fieldFont = sized(font(), 0.92);
    // For a destination there is no Text row. m_text then stays null, and Tab in eventFilter() has
    // nowhere to go.
    if (m_model->target().kind != Kind::destination) {
        auto *textRow = new QHBoxLayout;
        textRow->setSpacing(10);
        QLabel *label = secondaryLabel(tr("Text"), pane);
        label->setFont(fieldFont);
        label->setFixedWidth(labelWidth);
        m_text = new QLineEdit(pane);
        m_text->setObjectName(QStringLiteral("linkTextField"));
        m_text->setFrame(false);
        m_text->setFont(fieldFont);
        m_text->setPlaceholderText(tr("Uses the page title"));
        m_text->setText(m_model->text());
        connect(m_text, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (m_model)
                m_model->setText(text);
        });
        connect(m_text, &QLineEdit::returnPressed, this, [this] {
            if (m_editor)
                m_editor->commit();
        });
        textRow->addWidget(label);
        textRow->addWidget(m_text, 1);
        fields->addLayout(textRow);
    }
    auto *linksRow = new QHBoxLayout;
    linksRow->setSpacing(10);
    QLabel *linksLabel = secondaryLabel(tr("Links to"), pane);
    linksLabel->setFont(fieldFont);
    linksLabel->setFixedWidth(labelWidth);
    auto *linksTo = new MiddleElidedLabel(pane);
    linksTo->setObjectName(QStringLiteral("linkLinksTo"));
    linksTo->setFont(fieldFont);
    // An explicit minimum replaces the label's own, which is the width of its text. Without it a
    // long target would widen the pane instead of being elided.
    linksTo->setMinimumWidth(1);
    m_linksTo = linksTo;
    linksRow->addWidget(linksLabel);
    linksRow->addWidget(linksTo, 1);
    fields->addLayout(linksRow);
    column->addLayout(fields);

    auto *hints = new QHBoxLayout;
    hints->setContentsMargins(10, 0, 10, 8);
    hints->setSpacing(12);
    for (const QString &hint : m_model->hints()) {
        QLabel *label = secondaryLabel(hint, pane);
        label->setFont(sized(font(), 0.85));
        hints->addWidget(label);
    }
    hints->addStretch();
    column->addLayout(hints);

    // Comes last because it fills m_results, m_noResults and, through showHighlight(), m_linksTo.
    fillResults();
    return pane;
}

// Remakes the whole list from the model's sections. Outside the search pane m_results is null and
// a change of sections is ignored.
void LinkEditorView::fillResults()
{
    if (!m_model || !m_results)
        return;
    // setWidget() below deletes the old list with its rows, so their pointers are forgotten first.
    m_rows.clear();
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("linkResultList"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(1);
    qsizetype titled = 0;
    for (const LinkEditorModel::Section &section : m_model->sections()) {
        if (!section.title.isEmpty()) {
            ++titled;
            QLabel *header = secondaryLabel(section.title, list);
            header->setFont(sized(font(), 0.85, true));
            header->setContentsMargins(10, 6, 10, 0);
            // One less than the constant, as the layout's spacing of 1 makes up the rest.
            header->setFixedHeight(sectionHeaderHeight - 1);
            rows->addWidget(header);
        }
        for (const LinkEditorModel::Item &item : section.items) {
            auto *row = new LinkResultRow(item, list);
            // The item is captured by value, so the handler doesn't depend on the section it was
            // read from.
            connect(row, &LinkResultRow::chosen, this, [this, item] { clicked(item); });
            rows->addWidget(row);
            m_rows.append(row);
        }
    }
    // Takes up spare height, so that a short list keeps its rows at the top.
    rows->addStretch();
    m_results->setWidget(list);
    const bool any = !m_rows.isEmpty();
    // The list and the message take turns: with no rows the list is hidden and its height left
    // alone.
    m_results->setVisible(any);
    m_noResults->setVisible(!any);
    if (any)
        m_results->setFixedHeight(resultsHeight(m_rows.size(), titled));
    // New rows start unhighlighted, and the target line may still show an item of the old list.
    showHighlight();
}

// Brings the rows and the Links to line in step with the model. Rows are matched by comparing
// items, not by position, so section headers need no counting.
void LinkEditorView::showHighlight()
{
    if (!m_model)
        return;
    const std::optional<LinkEditorModel::Item> highlighted = m_model->highlightedItem();
    for (LinkResultRow *row : m_rows)
        row->setHighlighted(highlighted && row->item() == *highlighted);
    // The cast holds because makeSearch() is where m_linksTo gets its widget, a MiddleElidedLabel.
    // In the other modes it is null and the line is skipped.
    if (auto *linksTo = static_cast<MiddleElidedLabel *>(m_linksTo))
        linksTo->setFullText(highlighted ? highlighted->linksTo : QStringLiteral("—"));
}

// commit() takes no item, so the pressed one is first made the model's highlight, by its index in
// items().
void LinkEditorView::clicked(const LinkEditorModel::Item &item)
{
    if (!m_model)
        return;
    const QList<LinkEditorModel::Item> items = m_model->items();
    if (const qsizetype index = items.indexOf(item); index >= 0)
        m_model->setHighlighted(int(index));
    if (m_editor)
        m_editor->commit();
}

QWidget *LinkEditorView::makeCard()
{
    auto *pane = new QWidget(this);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    // An empty pane rather than null, since rebuild() adds whatever it gets to the layout.
    if (!m_model->link())
        return pane;
    const LinkEditorModel::LinkInfo &link = *m_model->link();
    // Makes a button that calls one method of the editor. The pointer type takes methods returning
    // void; unlink() returns bool and so gets its own lambda below.
    const auto addButton = [this, pane](QBoxLayout *row, const QString &title, void (LinkEditor::*action)()) {
        auto *button = new QPushButton(title, pane);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, action] {
            if (m_editor)
                (m_editor->*action)();
        });
        row->addWidget(button);
        return button;
    };
    const auto unlink = [this] {
        if (m_editor)
            m_editor->unlink();
    };
    auto *buttons = new QHBoxLayout;
    // A broken link offers a new destination or removal, but neither Open nor Edit Text.
    if (link.isBroken) {
        auto *title = new QLabel(tr("“%1” can’t be found").arg(link.text), pane);
        title->setFont(sized(font(), 1.0, true));
        auto *message = secondaryLabel(tr("It was moved or deleted outside Tarvel. The link text stays as it is."), pane);
        message->setWordWrap(true);
        column->addWidget(title);
        column->addWidget(message);
        // The destination of a reference link is written elsewhere on the page, so it can't be
        // changed from here; the button stays visible but disabled.
        addButton(buttons, tr("Choose New Destination…"), &LinkEditor::changeLink)->setEnabled(!link.isReference);
        auto *remove = new QPushButton(tr("Remove Link"), pane);
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, unlink);
        buttons->addWidget(remove);
    } else {
        auto *title = new QLabel(link.title, pane);
        title->setFont(sized(font(), 1.0, true));
        column->addWidget(title);
        if (!link.subtitle.isEmpty()) {
            auto *subtitle = secondaryLabel(link.subtitle, pane);
            subtitle->setFont(sized(font(), 0.92));
            subtitle->setWordWrap(true);
            column->addWidget(subtitle);
        }
        buttons->setSpacing(6);
        addButton(buttons, tr("Open"), &LinkEditor::openLink);
        QPushButton *change = addButton(buttons, tr("Change Destination…"), &LinkEditor::changeLink);
        change->setEnabled(!link.isReference);
        if (link.isReference)
            change->setToolTip(tr("This link is defined elsewhere on the page — edit it in Markdown"));
        addButton(buttons, tr("Edit Text"), &LinkEditor::editText);
        auto *remove = new QPushButton(tr("Remove Link"), pane);
        remove->setAutoDefault(false);
        connect(remove, &QPushButton::clicked, this, unlink);
        buttons->addWidget(remove);
    }
    column->addLayout(buttons);
    return pane;
}

// Edits the text in the model as it is typed; the page changes on commitText(), from Return or
// Done. Cancel closes the popover and restores the selection.
QWidget *LinkEditorView::makeEditText()
{
    auto *pane = new QWidget(this);
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    QLabel *label = secondaryLabel(tr("Text"), pane);
    label->setFont(sized(font(), 0.92));
    m_text = new QLineEdit(pane);
    m_text->setObjectName(QStringLiteral("linkTextField"));
    m_text->setText(m_model->text());
    connect(m_text, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_model)
            m_model->setText(text);
    });
    connect(m_text, &QLineEdit::returnPressed, this, [this] {
        if (m_editor)
            m_editor->commitText();
    });
    column->addWidget(label);
    column->addWidget(m_text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(tr("Cancel"), pane);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_editor)
            m_editor->close(true);
    });
    auto *done = new QPushButton(tr("Done"), pane);
    done->setAutoDefault(false);
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, [this] {
        if (m_editor)
            m_editor->commitText();
    });
    buttons->addWidget(cancel);
    buttons->addWidget(done);
    column->addLayout(buttons);
    return pane;
}

// Returning true consumes the key, so the line edit never sees it. Anything other than a key press
// in the search field goes to the base class.
bool LinkEditorView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_search || event->type() != QEvent::KeyPress || !m_model)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Down: m_model->moveHighlight(1); return true;
    case Qt::Key_Up: m_model->moveHighlight(-1); return true;
    case Qt::Key_Tab:
        // Without a Text row the key is passed on and gets its usual handling.
        if (m_model->target().kind == Kind::destination || !m_text)
            return false;
        m_text->setFocus(Qt::TabFocusReason);
        return true;
    default: return QWidget::eventFilter(watched, event);
    }
}

// Receives the keys that the focused child left unhandled.
void LinkEditorView::keyPressEvent(QKeyEvent *event)
{
    // Escape while a link's text is edited is its Cancel; elsewhere it closes the popover.
    if (m_model && m_model->mode() == Mode::editText && event->key() == Qt::Key_Escape) {
        // Accepting stops the key from travelling on to the parent widgets, which could act on it
        // as well.
        event->accept();
        if (m_editor)
            m_editor->close(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace Tarvel
