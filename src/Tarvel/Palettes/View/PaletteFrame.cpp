/*
 * Draws a palette and turns its keys and clicks into model changes and into requests to open a row
 * or close. Typed text goes to the model as the query; the model's signals come back to rebuild
 * the row labels or move the highlight. Labels and model rows share their indexes, and
 * m_shownSelection remembers which index was last drawn as selected, so that a move can redraw
 * just the old and the new row.
 */
#include "Tarvel/Palettes/View/PaletteFrame.h"

#include "Tarvel/Toolbar/View/SymbolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace Tarvel {

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    return line;
}

// UTF-16 positions of the grapheme boundaries of text: boundaries[i] is where the
// i-th user-perceived character starts; the last entry is the text's length.
QList<qsizetype> graphemeStarts(const QString &text)
{
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // toNextBoundary() gives -1 when there is no further boundary, which ends the loop. An "e"
    // with a combining accent followed by "x" is 3 UTF-16 units and gives 0, 2, 3; an empty text
    // gives a single 0.
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        starts.append(at);
    starts.append(text.size());
    return starts;
}

} // namespace

PaletteFrame::PaletteFrame(PaletteModel *model, const QString &placeholder, const QStringList &footer,
                           bool showsPaths, QWidget *parent)
    : QFrame(parent)
    , m_model(model)
    , m_showsPaths(showsPaths)
{
    setObjectName(QStringLiteral("paletteFrame"));
    setAccessibleName(placeholder);
    setFixedWidth(640);
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *queryRow = new QHBoxLayout;
    queryRow->setContentsMargins(14, 12, 14, 12);
    queryRow->setSpacing(8);
    auto *glass = new QLabel(this);
    glass->setPixmap(symbolIcon(QStringLiteral("magnifyingglass")).pixmap(16, 16));
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("paletteQuery"));
    m_query->setPlaceholderText(placeholder);
    m_query->setFrame(false);
    QFont queryFont = m_query->font();
    queryFont.setPointSizeF(queryFont.pointSizeF() * 1.25);
    m_query->setFont(queryFont);
    // The filter sees a key before the field does, so the arrows and Return can act on the rows
    // while the text is being edited.
    m_query->installEventFilter(this);
    auto *esc = new QLabel(tr("Esc"), this);
    esc->setObjectName(QStringLiteral("paletteEscape"));
    QPalette secondary = esc->palette();
    secondary.setColor(QPalette::WindowText, secondary.color(QPalette::PlaceholderText));
    esc->setPalette(secondary);
    queryRow->addWidget(glass);
    queryRow->addWidget(m_query, 1);
    queryRow->addWidget(esc);
    layout->addLayout(queryRow);

    m_rowsDivider = divider(this);
    layout->addWidget(m_rowsDivider);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("paletteRows"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setMaximumHeight(420);
    m_rowsHost = new QWidget(m_scroll);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(6, 6, 6, 6);
    m_rowsLayout->setSpacing(0);
    m_scroll->setWidget(m_rowsHost);
    layout->addWidget(m_scroll);

    m_statusDivider = divider(this);
    layout->addWidget(m_statusDivider);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("paletteStatus"));
    m_status->setContentsMargins(14, 6, 14, 6);
    layout->addWidget(m_status);
    m_statusDivider->hide();
    m_status->hide();

    layout->addWidget(divider(this));
    auto *hints = new QLabel(footer.join(QStringLiteral(" · ")), this);
    hints->setObjectName(QStringLiteral("paletteFooter"));
    hints->setContentsMargins(14, 8, 14, 8);
    QFont small = hints->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hints->setFont(small);
    hints->setPalette(secondary);
    layout->addWidget(hints);

    // textEdited() reports the user's edits only; text set by code would not reach the model this
    // way.
    connect(m_query, &QLineEdit::textEdited, model, &PaletteModel::setQuery);
    connect(model, &PaletteModel::rowsChanged, this, &PaletteFrame::rebuildRows);
    connect(model, &PaletteModel::selectionChanged, this, &PaletteFrame::showSelection);
    // The model may have computed its rows before these connections were made, so the first ones
    // are drawn here.
    rebuildRows();
}

void PaletteFrame::setStatus(const std::optional<QString> &status)
{
    m_status->setText(status.value_or(QString()));
    // An empty status is not the same as none: it still shows the line and its divider.
    m_status->setVisible(status.has_value());
    m_statusDivider->setVisible(status.has_value());
}

QString PaletteFrame::emphasisedTitle(const PaletteRow &row, bool selected)
{
    const QString &title = row.title;
    const QList<qsizetype> starts = graphemeStarts(title);
    // The list holds one entry more than there are characters, which makes this count a valid end
    // position.
    const qsizetype characters = starts.size() - 1;
    QList<CharacterRange> ranges = row.matches;
    // The loop below goes through the title once from left to right, so the ranges must be in
    // order of their start. The row's own list stays as it was.
    std::sort(ranges.begin(), ranges.end(), [](const CharacterRange &a, const CharacterRange &b) { return a.start < b.start; });
    QString out;
    qsizetype cursor = 0;
    // Turns character positions into UTF-16 ones. Each piece is escaped on its own, after cutting,
    // so the ranges still count the characters of the plain title.
    const auto plain = [&](qsizetype from, qsizetype to) {
        out += title.mid(starts[from], starts[to] - starts[from]).toHtmlEscaped();
    };
    for (const CharacterRange &range : ranges) {
        // Leaves out ranges that are empty, run past the title or overlap one already drawn. After
        // 0 to 3, a range 2 to 5 is dropped whole, and its last two characters stay plain.
        if (range.start < cursor || range.end > characters || range.end <= range.start)
            continue;
        plain(cursor, range.start);
        // A selected row has the highlight colour as its background, where letters of the same
        // colour would vanish; bold alone marks them there.
        out += selected ? QStringLiteral("<b>") : QStringLiteral("<b style=\"color: palette(highlight);\">");
        plain(range.start, range.end);
        out += QStringLiteral("</b>");
        cursor = range.end;
    }
    // For "Page setup" with the range 5 to 8, the loop has written "Page " and a bold "set"; this
    // adds "up". Without ranges it writes the whole title.
    plain(cursor, characters);
    return out;
}

QString PaletteFrame::rowText(const PaletteRow &row, bool selected) const
{
    if (row.isHeader()) {
        // The "h-none" header is a sentence quoting the query, so it keeps its case. Upper-casing
        // comes before escaping, so that it cannot alter an escaped character.
        const QString title = row.id == u"h-none" ? row.title : row.title.toUpper();
        return title.toHtmlEscaped();
    }
    QString html = QStringLiteral("<table width=\"100%\"><tr>");
    if (!row.glyph.isEmpty())
        html += QStringLiteral("<td width=\"18\">%1</td>").arg(row.glyph.toHtmlEscaped());
    html += QStringLiteral("<td>") + emphasisedTitle(row, selected);
    QStringList second;
    if (!row.detail.isEmpty())
        second << row.detail.toHtmlEscaped();
    if (m_showsPaths && !row.path.isEmpty())
        second << QStringLiteral("<code>%1</code>").arg(row.path.toHtmlEscaped());
    if (!second.isEmpty())
        html += QStringLiteral("<br><small>%1</small>").arg(second.join(QStringLiteral("&nbsp;&nbsp;")));
    html += QStringLiteral("</td>");
    // The return sign is part of the text, which is why a change of selection has to set the
    // label's text again and not only its colours.
    if (selected)
        html += QStringLiteral("<td align=\"right\">↵</td>");
    return html + QStringLiteral("</tr></table>");
}

// Makes the number of labels equal to the number of rows, then resets what depends on the kind of
// row. Surplus labels go through deleteLater(), since a rebuild may start while one of them is
// still handling a mouse press.
void PaletteFrame::rebuildRows()
{
    if (!m_model)
        return;
    const QList<PaletteRow> &rows = m_model->rows();
    // Row views are kept and refilled: a keystroke costs no widget creation.
    while (m_rowLabels.size() > rows.size())
        m_rowLabels.takeLast()->deleteLater();
    while (m_rowLabels.size() < rows.size()) {
        auto *label = new QLabel(m_rowsHost);
        label->setObjectName(QStringLiteral("paletteRow"));
        label->setTextFormat(Qt::RichText);
        // Installed once per label; it stays in place when the label is reused for another row.
        label->installEventFilter(this);
        m_rowsLayout->addWidget(label);
        m_rowLabels.append(label);
    }
    const QFont base = m_rowsHost->font();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QLabel *label = m_rowLabels[i];
        // Lets the event filter get from a clicked label back to its row.
        label->setProperty("rowIndex", i);
        // Starts from the host's font each time, because a reused label may have shown a header
        // before.
        QFont font = base;
        if (rows[i].isHeader()) {
            label->setContentsMargins(8, 8, 8, 4);
            font.setWeight(rows[i].id == u"h-none" ? QFont::Normal : QFont::DemiBold);
            if (rows[i].id != u"h-none")
                font.setPointSizeF(base.pointSizeF() * 0.85);
        } else {
            label->setContentsMargins(8, 6, 8, 6);
        }
        label->setFont(font);
        // The label's text is rich text with a table around it, so assistive tools get the plain
        // title.
        label->setAccessibleName(rows[i].title);
    }
    // The labels may stand for other rows now, so the index drawn before means nothing until
    // fillRows() sets it again.
    m_shownSelection.reset();
    m_rowsDivider->setVisible(!rows.isEmpty());
    m_scroll->setVisible(!rows.isEmpty());
    fillRows();
}

void PaletteFrame::fillRows()
{
    const QList<PaletteRow> &rows = m_model->rows();
    // While the model announces new rows it still holds the selection made for the old ones. If
    // that changes afterwards, showSelection() moves the highlight.
    const std::optional<qsizetype> selection = m_model->selection();
    // Begins with the rows layout's top and bottom margins, 6 each. Three labels of 40 give 132;
    // twenty would give 812 and are held to 420, where scrolling takes over.
    int rowsHeight = 12;
    for (qsizetype i = 0; i < m_rowLabels.size() && i < rows.size(); ++i) {
        QLabel *label = m_rowLabels[i];
        // An empty selection equals no index, and a header is not highlighted even when the
        // selection points at it.
        const bool selected = selection == i && !rows[i].isHeader();
        label->setText(rowText(rows[i], selected));
        // Taken afresh from the host, which also clears the highlight left on a reused label.
        QPalette palette = m_rowsHost->palette();
        if (rows[i].isHeader())
            palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        if (selected) {
            palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
            palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
        }
        label->setPalette(palette);
        label->setAutoFillBackground(selected);
        // Measured after the text is set, since a second line makes the label taller.
        rowsHeight += label->sizeHint().height();
    }
    m_shownSelection = selection;
    m_scroll->setFixedHeight(std::min(rowsHeight, 420));
    if (selection && *selection >= 0 && *selection < m_rowLabels.size())
        m_scroll->ensureWidgetVisible(m_rowLabels[*selection], 0, 0);
    adjustSize();
}

void PaletteFrame::showSelection()
{
    if (!m_model)
        return;
    const QList<PaletteRow> &rows = m_model->rows();
    const std::optional<qsizetype> selection = m_model->selection();
    if (rows.size() != m_rowLabels.size())
        return; // the rows follow, and draw the selection with them
    // Only the two rows whose highlight changes are redrawn.
    for (std::optional<qsizetype> index : {m_shownSelection, selection}) {
        // Either index can be empty, or lie outside the rows after the list became shorter.
        if (!index || *index < 0 || *index >= rows.size())
            continue;
        QLabel *label = m_rowLabels[*index];
        const bool selected = selection == *index && !rows[*index].isHeader();
        label->setText(rowText(rows[*index], selected));
        QPalette palette = m_rowsHost->palette();
        if (selected) {
            palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
            palette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
        }
        label->setPalette(palette);
        label->setAutoFillBackground(selected);
    }
    m_shownSelection = selection;
    if (selection && *selection >= 0 && *selection < m_rowLabels.size())
        m_scroll->ensureWidgetVisible(m_rowLabels[*selection], 0, 0);
}

void PaletteFrame::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Needed at each showing: the row keys are handled only when they arrive at the query field.
    m_query->setFocus(Qt::OtherFocusReason);
}

bool PaletteFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true keeps a key from the field; keys not listed here fall through and edit the
    // text as usual.
    if (watched == m_query && event->type() == QEvent::KeyPress && m_model) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Down:
            m_model->moveSelection(1);
            return true;
        case Qt::Key_Up:
            m_model->moveSelection(-1);
            return true;
        case Qt::Key_Escape:
            Q_EMIT closeRequested();
            return true;
        // The keypad's Enter carries a keypad modifier of its own; the mask removes it, so both
        // keys report the same modifiers.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Acts on key repeat as well; with no row selected it only swallows the key.
            if (const PaletteRow *row = m_model->selectedRow())
                Q_EMIT openRequested(*row, key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
            return true;
        default:
            break;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && m_model) {
        // Only row labels count. A press in the query field, which is watched as well, goes on to
        // the field.
        if (auto *label = qobject_cast<QLabel *>(watched); label && m_rowLabels.contains(label)) {
            const qsizetype index = label->property("rowIndex").toLongLong();
            const QList<PaletteRow> &rows = m_model->rows();
            if (index >= 0 && index < rows.size() && !rows[index].isHeader()) {
                // Selecting comes before opening, so whoever handles the request already finds the
                // clicked row selected.
                m_model->setSelection(index);
                // A copy, because a handler of the signal may replace the model's rows, which the
                // reference above points to.
                const PaletteRow row = rows[index];
                Q_EMIT openRequested(row, static_cast<QMouseEvent *>(event)->modifiers()
                                              & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier));
            }
            // A press on a header ends here too, without selecting or opening anything.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace Tarvel
