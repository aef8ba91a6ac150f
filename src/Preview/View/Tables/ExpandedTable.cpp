/*
 * Builds the large view of one table, a bar of controls over a grid, stacked with a notice for
 * when there is no table. A control's handler only changes the shared model; the model's signals
 * call refresh, which reads the model and the table back into the controls and hands the grid a
 * new configuration. setTable joins the same path by storing the table and refreshing. What the
 * controls show is therefore set in refresh, which must be able to run at any time without
 * changing the model itself.
 */
#include "Preview/View/Tables/ExpandedTable.h"

#include "Preview/View/Tables/ExpandedTableView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Tarvel {

namespace {

// Makes a label quieter than its surroundings by fading the palette's own text colour, so it suits
// the palette in force when it is built. The font is scaled from the label's own: 10 points become
// 8.5.
QLabel *secondaryLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    QPalette palette = label->palette();
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(0.6f);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

} // namespace

ExpandedTable::ExpandedTable(std::shared_ptr<ExpandedTableModel> model, QWidget *parent)
    : QWidget(parent), m_model(std::move(model))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    m_stack = new QStackedLayout(this);

    m_unavailable = new QLabel(tr("This table is no longer on the page."), this);
    m_unavailable->setObjectName(QStringLiteral("expandedTableUnavailable"));
    m_unavailable->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_unavailable);

    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(20, 8, 20, 12);
    bar->setSpacing(10);
    m_filter = new QLineEdit(m_content);
    m_filter->setObjectName(QStringLiteral("expandedTableFilter"));
    m_filter->setPlaceholderText(tr("Filter rows"));
    m_filter->setAccessibleName(tr("Filter rows"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setMinimumWidth(140);
    m_filter->setMaximumWidth(260);
    bar->addWidget(m_filter);
    m_count = secondaryLabel(m_content);
    m_count->setObjectName(QStringLiteral("expandedTableCount"));
    // The label keeps the width its text asks for; the stretch added below takes the spare room of
    // the bar.
    m_count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    bar->addWidget(m_count);
    bar->addSpacing(10);
    bar->addStretch(1);

    m_fit = new QToolButton(m_content);
    m_fit->setText(tr("Fit to Window"));
    m_natural = new QToolButton(m_content);
    m_natural->setText(tr("Natural Width"));
    m_widths = new QButtonGroup(m_content);
    // Makes the two buttons one choice: checking one unchecks the other, and a click on the
    // checked one leaves it checked.
    m_widths->setExclusive(true);
    auto *widths = new QHBoxLayout;
    widths->setSpacing(0);
    for (QToolButton *button : {m_fit, m_natural}) {
        button->setCheckable(true);
        button->setAutoRaise(false);
        m_widths->addButton(button);
        widths->addWidget(button);
    }
    m_fit->setAccessibleDescription(tr("Column width"));
    m_natural->setAccessibleDescription(tr("Column width"));
    bar->addLayout(widths);

    m_freeze = new QCheckBox(tr("Freeze First Column"), m_content);
    bar->addWidget(m_freeze);

    auto *zoom = new QHBoxLayout;
    zoom->setSpacing(2);
    m_zoomOut = new QToolButton(m_content);
    m_zoomOut->setIcon(QIcon::fromTheme(QStringLiteral("zoom-out")));
    // Shown only where the icon theme has no such icon, since a tool button falls back to its
    // text.
    m_zoomOut->setText(QStringLiteral("−"));
    m_zoomOut->setAutoRaise(true);
    m_zoomOut->setToolTip(tr("Zoom Out (Ctrl+−)"));
    m_zoomOut->setAccessibleName(tr("Zoom Out"));
    m_zoomLabel = secondaryLabel(m_content);
    // Keeps the two zoom buttons in place when the zoom changes, as long as the text fits in this
    // width.
    m_zoomLabel->setMinimumWidth(38);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomIn = new QToolButton(m_content);
    m_zoomIn->setIcon(QIcon::fromTheme(QStringLiteral("zoom-in")));
    m_zoomIn->setText(QStringLiteral("+"));
    m_zoomIn->setAutoRaise(true);
    m_zoomIn->setToolTip(tr("Zoom In (Ctrl++)"));
    m_zoomIn->setAccessibleName(tr("Zoom In"));
    zoom->addWidget(m_zoomOut);
    zoom->addWidget(m_zoomLabel);
    zoom->addWidget(m_zoomIn);
    bar->addLayout(zoom);

    m_open = new QToolButton(m_content);
    m_open->setText(tr("Open in New Window"));
    m_open->setIcon(QIcon::fromTheme(QStringLiteral("window-new")));
    m_open->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_open->setToolTip(tr("Open this table in its own window — move it to another display or make it full screen"));
    // Stays hidden until setOnOpenInNewWindow brings a callback.
    m_open->hide();
    bar->addWidget(m_open);
    column->addLayout(bar);

    auto *area = new QVBoxLayout;
    area->setContentsMargins(20, 0, 20, 20);
    area->setSpacing(14);
    m_grid = new ExpandedTableView(m_content);
    m_grid->setModel(m_model);
    area->addWidget(m_grid, 1);
    m_noMatch = secondaryLabel(m_content);
    m_noMatch->setObjectName(QStringLiteral("expandedTableNoMatch"));
    m_noMatch->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_noMatch->hide();
    area->addWidget(m_noMatch);
    column->addLayout(area, 1);
    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_unavailable);

    // textEdited is sent for the user's typing and not for setText, so refresh can write the
    // filter into the field without setting it on the model again.
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &text) { m_model->setFilter(text); });
    // clicked, unlike toggled, is not sent when refresh calls setChecked.
    connect(m_fit, &QToolButton::clicked, this, [this] { m_model->setFitsToWindow(true); });
    connect(m_natural, &QToolButton::clicked, this, [this] { m_model->setFitsToWindow(false); });
    connect(m_freeze, &QCheckBox::toggled, this, [this](bool on) { m_model->setFreezesFirstColumn(on); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { m_model->zoomOut(); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { m_model->zoomIn(); });
    connect(m_open, &QToolButton::clicked, this, [this] {
        if (m_openInNewWindow)
            m_openInNewWindow();
    });
    connect(m_grid, &ExpandedTableView::escapePressed, this, &ExpandedTable::escapePressed);
    // Each of these changes runs the whole refresh. With this widget as the receiver, the
    // connections end with it even if another owner keeps the model alive.
    for (auto signal : {&ExpandedTableModel::filterChanged, &ExpandedTableModel::rowsRevisionChanged,
                        &ExpandedTableModel::fitsToWindowChanged, &ExpandedTableModel::freezesFirstColumnChanged,
                        &ExpandedTableModel::zoomChanged})
        connect(m_model.get(), signal, this, &ExpandedTable::refresh);
    refresh();
}

ExpandedTable::~ExpandedTable() = default;

void ExpandedTable::setTable(std::optional<RenderBlock::Table> table)
{
    // An equal table stops here and costs no refresh.
    if (table == m_table)
        return;
    m_table = std::move(table);
    refresh();
}

void ExpandedTable::setOpenLink(std::function<void(const RenderLink &)> openLink)
{
    m_grid->openLink = std::move(openLink);
}

void ExpandedTable::setOnOpenInNewWindow(std::function<void()> open)
{
    m_openInNewWindow = std::move(open);
    // An empty function hides the button again.
    m_open->setVisible(bool(m_openInNewWindow));
}

void ExpandedTable::setEditing(std::optional<ExpandedTableEditing> editing)
{
    m_grid->setEditing(std::move(editing));
}

void ExpandedTable::setOrdinal(qint64 ordinal)
{
    m_grid->ordinal = ordinal;
}

// Rows may be of uneven length, so the widest one counts: a header of 3 cells over rows of 2 and 5
// gives 5. Without body rows the answer is 0, whatever the header holds.
qint64 ExpandedTable::columnCount(const RenderBlock::Table &table)
{
    if (table.rows.isEmpty())
        return 0;
    qsizetype columns = table.header.size();
    for (const auto &row : table.rows)
        columns = std::max(columns, row.size());
    return columns;
}

QString ExpandedTable::countText(qint64 shown, qint64 total, qint64 columns)
{
    // %n carries the total and picks the plural form, while %1 stays open for the shown count. The
    // total decides the wording: "0 of 1 row", but "1 of 12 rows".
    const QString rows = total == 1 ? tr("%1 of %n row", nullptr, 1).arg(shown)
                                    : tr("%1 of %n rows", nullptr, int(total)).arg(shown);
    const QString columnText =
        columns == 1 ? tr("%n column", nullptr, 1) : tr("%n columns", nullptr, int(columns));
    return rows + QStringLiteral(" · ") + columnText;
}

void ExpandedTable::refresh()
{
    if (!m_table) {
        m_stack->setCurrentWidget(m_unavailable);
        return;
    }
    m_stack->setCurrentWidget(m_content);
    const ExpandedTableModel &model = *m_model;
    const QList<qint64> rows = model.visibleRows(*m_table);
    // setText moves the caret to the end, so the text is written only when it differs; while the
    // user types in the middle of the filter, the caret stays there.
    if (m_filter->text() != model.filter())
        m_filter->setText(model.filter());
    m_count->setText(countText(rows.size(), m_table->rows.size(), columnCount(*m_table)));
    (model.fitsToWindow() ? m_fit : m_natural)->setChecked(true);
    {
        // setChecked sends toggled when the state changes, and its handler writes to the model;
        // the blocker keeps refresh from setting what it has just read.
        const QSignalBlocker blocker(m_freeze);
        m_freeze->setChecked(model.freezesFirstColumn());
    }
    m_zoomLabel->setText(model.zoomLabel());
    m_zoomIn->setEnabled(model.canZoomIn());
    m_zoomOut->setEnabled(model.canZoomOut());
    m_noMatch->setVisible(rows.isEmpty());
    if (rows.isEmpty())
        m_noMatch->setText(tr("No rows match “%1”.").arg(model.filter()));
    // The grid gets the whole table and the indices of the visible rows, not a filtered copy, so
    // it can lead a shown row back to its place in the table.
    m_grid->apply({*m_table, rows, model.fitsToWindow(), model.freezesFirstColumn(), model.zoom()});
}

} // namespace Tarvel
