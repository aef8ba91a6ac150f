/*
 * Shows the model as a list of choices beside a preview of the bytes that would be saved, and
 * sends the user's choices back to the model. The flow is a loop: a control calls a setter, the
 * model emits changed, and refresh rewrites the texts and rebuilds both scroll areas from the
 * model's current state. No choice is kept in the widgets, so a rebuild loses none. Saving,
 * copying and cancelling are signals to the owner, and the sheet neither writes the page nor
 * closes itself. Conflicts can also be written by hand in a separate editor, whose bytes return as
 * a custom resolution.
 */
#include "Tarvel/Compare/View/CompareSheet.h"

#include "Tarvel/Compare/CompareInline.h"

#include "Tarvel/Compare/View/ConflictEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Tarvel {

namespace {

using Origin = BlockMerge::Origin;

// Maps the origin of a piece to its background in the preview. Hand-written text shares the user's
// highlight colour, so it reads as theirs. The undecided red is fainter than the other fills
// because pieceView adds an outline to it.
QColor originColour(Origin::Tag tag, const QPalette &palette)
{
    switch (tag) {
    case Origin::Tag::base:
        return Qt::transparent;
    case Origin::Tag::disk:
        return QColor(52, 199, 89, int(255 * 0.14));
    case Origin::Tag::mine:
    case Origin::Tag::custom: {
        QColor accent = palette.color(QPalette::Highlight);
        accent.setAlphaF(0.14f);
        return accent;
    }
    case Origin::Tag::undecided:
        return QColor(255, 59, 48, int(255 * 0.06));
    }
    return Qt::transparent;
}

// Writes a colour for a style sheet with its alpha, which the plain #rrggbb form would drop. The
// alpha is a fraction: a stored 35 of 255 comes out as about 0.137.
QString rgba(const QColor &colour)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF());
}

QLabel *textLabel(const QString &text, QWidget *parent, bool secondary = false)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Titles, summaries and page source are shown as they are; without this, QLabel would guess,
    // and text that looks like HTML would be rendered as markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Markdown shown as read: its inline styles rendered, its markers gone.
QLabel *markdownLabel(const QString &markdown, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("renderedMarkdown"));
    label->setWordWrap(true);
    // Set outright, so that QLabel doesn't have to guess from the text whether it is markup.
    label->setTextFormat(Qt::RichText);
    label->setText(CompareInline::html(markdown));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    QLabel *label = textLabel(text, parent, true);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

QString unitsText(const QList<BlockMerge::Unit> &units)
{
    QString text;
    for (const BlockMerge::Unit &unit : units)
        text += QString::fromUtf8(unit.bytes);
    // Blank lines at the ends would use up the few lines that an excerpt in a conflict row has
    // room for.
    return text.trimmed();
}

QFont monospaced()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace

// Builds the fixed parts once; whatever depends on the model's changing state is left empty here
// and filled by refresh. The final refresh therefore needs every widget to exist and has to stay
// at the end.
CompareSheet::CompareSheet(CompareModel *model, QWidget *parent)
    : QDialog(parent)
    , m_model(model)
    , m_explanation(textLabel({}, this, true))
    , m_notice(textLabel({}, this))
    , m_countHeading(captionLabel({}, this))
    , m_hint(textLabel({}, this, true))
    , m_help(textLabel({}, this, true))
    , m_mode(new QButtonGroup(this))
    , m_rows(new QScrollArea(this))
    , m_preview(new QScrollArea(this))
    , m_editBoth(new QPushButton(tr("Edit Both in Markdown…"), this))
    , m_primary(new QPushButton(this))
{
    setObjectName(QStringLiteral("compareSheet"));
    // Blocks the window the sheet belongs to, while other windows stay usable.
    setWindowModality(Qt::WindowModal);
    setFixedSize(960, 620);
    setWindowTitle(tr("Compare Versions — %1").arg(model->title()));

    auto *title = new QLabel(tr("Compare Versions — %1").arg(model->title()), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    m_explanation->setObjectName(QStringLiteral("compareExplanation"));
    m_notice->setObjectName(QStringLiteral("compareNotice"));
    m_notice->setMargin(8);
    m_notice->setStyleSheet(QStringLiteral("QLabel { border-radius: 6px; background: %1; }")
                                .arg(rgba(originColour(Origin::Tag::mine, palette()))));

    // The change list.
    auto *documentMode = new QRadioButton(tr("Document"), this);
    auto *markdownMode = new QRadioButton(tr("Markdown"), this);
    markdownMode->setObjectName(QStringLiteral("markdownModeButton"));
    // The ids carry the meaning: 0 is the rendered document, 1 the Markdown source, as the handler
    // below tests.
    m_mode->addButton(documentMode, 0);
    m_mode->addButton(markdownMode, 1);
    // Set before the handler is connected, so that showing the model's mode doesn't write it back
    // to the model.
    documentMode->setChecked(!model->showsMarkdown());
    markdownMode->setChecked(model->showsMarkdown());
    connect(m_mode, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // One switch toggles two buttons, the old one off and the new one on; acting on the second
        // alone calls the model once.
        if (on)
            m_model->setShowsMarkdown(id == 1);
    });
    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(documentMode);
    modeRow->addWidget(markdownMode);
    modeRow->addStretch(1);
    m_rows->setObjectName(QStringLiteral("compareRows"));
    // The content follows the width of the viewport, which is what lets the wrapped labels in the
    // rows break their lines.
    m_rows->setWidgetResizable(true);
    m_rows->setFrameShape(QFrame::NoFrame);
    auto *listColumn = new QWidget(this);
    listColumn->setFixedWidth(360);
    auto *list = new QVBoxLayout(listColumn);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    list->addLayout(modeRow);
    list->addWidget(m_countHeading);
    list->addWidget(m_rows, 1);
    list->addWidget(m_hint);

    // The result preview.
    m_preview->setObjectName(QStringLiteral("comparePreview"));
    m_preview->setWidgetResizable(true);
    m_preview->setBackgroundRole(QPalette::Base);
    auto *previewColumn = new QVBoxLayout;
    previewColumn->setSpacing(8);
    previewColumn->addWidget(captionLabel(tr("RESULT PREVIEW — WHAT WILL BE SAVED"), this));
    previewColumn->addWidget(m_preview, 1);
    previewColumn->addWidget(textLabel(tr("Green: from disk · Blue: yours · Red outline: needs a decision. The rest of "
                                          "the page is identical in both versions."),
                                       this, true));

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(16);
    columns->addWidget(listColumn);
    columns->addWidget(divider);
    columns->addLayout(previewColumn, 1);

    // The buttons.
    auto *saveCopy = new QPushButton(tr("Save My Version as a Copy…"), this);
    saveCopy->setObjectName(QStringLiteral("saveMyVersionCopyButton"));
    // Auto-default is off for this button and the other secondary ones, so that Return stays with
    // the primary button even when one of them has the focus.
    saveCopy->setAutoDefault(false);
    connect(saveCopy, &QPushButton::clicked, this, &CompareSheet::saveCopyRequested);
    m_editBoth->setObjectName(QStringLiteral("editBothButton"));
    m_editBoth->setAutoDefault(false);
    connect(m_editBoth, &QPushButton::clicked, this, &CompareSheet::editConflicts);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("compareCancelButton"));
    cancel->setAutoDefault(false);
    // Goes through reject, which QDialog also calls for Escape, so both ways out end in the same
    // signal.
    connect(cancel, &QPushButton::clicked, this, &CompareSheet::reject);
    m_primary->setObjectName(QStringLiteral("comparePrimaryButton"));
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, [this] {
        // Asked again at the click, so the action sent matches the choices as they stand now and
        // not as they were when the button was last drawn.
        const CompareModel::Primary primary = m_model->primary();
        if (primary.isEnabled())
            Q_EMIT saveRequested(primary);
    });
    m_help->setObjectName(QStringLiteral("primaryHelp"));
    m_help->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(8);
    buttonRow->addWidget(saveCopy);
    buttonRow->addWidget(m_editBoth);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_help, 2);
    buttonRow->addWidget(cancel);
    buttonRow->addWidget(m_primary);

    auto *bottomDivider = new QFrame(this);
    bottomDivider->setFrameShape(QFrame::HLine);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(title);
    layout->addWidget(m_explanation);
    layout->addWidget(m_notice);
    layout->addLayout(columns, 1);
    layout->addWidget(bottomDivider);
    layout->addLayout(buttonRow);

    connect(m_model, &CompareModel::changed, this, &CompareSheet::refresh);
    refresh();
}

void CompareSheet::reject()
{
    // Escape and Cancel ask the owner; the sheet never closes itself.
    Q_EMIT cancelRequested();
}

// Runs after each change of the model and once from the constructor. It compares nothing with the
// previous state: texts are set anew and both lists are thrown away and rebuilt, so a new field of
// the model needs no tracking here.
void CompareSheet::refresh()
{
    m_explanation->setText(m_model->explanation());
    m_notice->setText(m_model->notice().value_or(QString()));
    // Hiding the label also takes its space out of the layout, so no empty coloured box is left
    // when there is no notice.
    m_notice->setVisible(m_model->notice().has_value());
    m_countHeading->setText(tr("CHANGES SINCE THE LAST SAVE · %1").arg(m_model->countText().toUpper()));
    // Counts resolved conflicts too, so the hint and the edit button stay after the last decision
    // and a choice can still be rewritten.
    const bool hasConflicts = !m_model->merge().conflicts.isEmpty();
    m_hint->setText(hasConflicts ? tr("Overlapping changes are never combined automatically. Choose a version, or "
                                      "open both in Markdown to write it yourself.")
                                 : tr("These edits touch different blocks and were checked against the version both "
                                      "started from. Untick a change to leave it out."));
    m_editBoth->setVisible(hasConflicts);
    m_primary->setText(m_model->primaryTitle());
    m_primary->setEnabled(m_model->primary().isEnabled());
    m_help->setText(m_model->primaryHelp());

    // The old content may hold the control whose signal is running: it goes later.
    for (QScrollArea *area : {m_rows, m_preview}) {
        // Read before the content is taken out. Without it, ticking a box far down the list would
        // throw the user back to the top; if the new content is shorter, setValue limits the
        // position to the new range.
        const int position = area->verticalScrollBar()->value();
        // takeWidget gives up ownership, so the old content has to be deleted here. On the first
        // refresh there is none and it returns null.
        if (QWidget *old = area->takeWidget()) {
            old->hide();
            old->deleteLater();
        }
        area->setWidget(area == m_rows ? buildRows() : buildPreview());
        area->verticalScrollBar()->setValue(position);
    }
}

// Builds the left list: a row for each conflict first, then one for each one-sided or shared
// change. The caller's scroll area takes ownership of the returned widget, and the rows go with
// it.
QWidget *CompareSheet::buildRows()
{
    auto *content = new QWidget;
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    const QColor red(255, 59, 48);
    for (const BlockMerge::Conflict &conflict : m_model->merge().conflicts) {
        auto *row = new QFrame(content);
        row->setObjectName(QStringLiteral("conflictRow"));
        row->setProperty("conflictID", conflict.id);
        // The iterator points into the model's own hash and is valid while the row is built. The
        // handlers below outlive that, so they capture a copy of the id instead.
        const auto found = m_model->resolutions().constFind(conflict.id);
        const bool resolved = found != m_model->resolutions().constEnd();
        QColor outline = red;
        // An open conflict has the stronger outline; once decided it fades from 0.5 to 0.15.
        outline.setAlphaF(resolved ? 0.15f : 0.5f);
        // The selector names the row because QLabel is itself a QFrame: a plain QFrame rule would
        // draw the border around each label inside as well.
        row->setStyleSheet(QStringLiteral("QFrame#conflictRow { border: 1px solid %1; border-radius: 6px; }")
                               .arg(rgba(outline)));
        auto *stack = new QVBoxLayout(row);
        stack->setContentsMargins(8, 8, 8, 8);
        stack->setSpacing(6);
        QLabel *heading = textLabel(tr("%1 — changed in both").arg(conflict.section), row);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        stack->addWidget(heading);
        // Disk comes first in both the excerpts and the buttons. A side that has no units gives an
        // empty excerpt under its caption.
        for (const auto &[label, units] : {std::pair{tr("On disk"), conflict.disk}, std::pair{tr("Yours"), conflict.mine}}) {
            stack->addWidget(captionLabel(label, row));
            QLabel *excerpt = markdownLabel(unitsText(units), row);
            // Room for four lines and two spare pixels; longer passages are cut off here and can
            // be read in full in the preview or the editor.
            excerpt->setMaximumHeight(excerpt->fontMetrics().lineSpacing() * 4 + 2);
            stack->addWidget(excerpt);
        }
        auto *choice = new QHBoxLayout;
        auto *disk = new QPushButton(tr("Disk"), row);
        auto *mine = new QPushButton(tr("Mine"), row);
        disk->setObjectName(QStringLiteral("chooseDiskButton"));
        mine->setObjectName(QStringLiteral("chooseMineButton"));
        // Checkable so that the buttons can show which version is chosen. With no decision, or
        // with a hand-written one, neither is down.
        for (QPushButton *button : {disk, mine}) {
            button->setCheckable(true);
            button->setAutoDefault(false);
            choice->addWidget(button);
        }
        choice->addStretch(1);
        disk->setChecked(resolved && found->tag == BlockMerge::Resolution::Tag::disk);
        mine->setChecked(resolved && found->tag == BlockMerge::Resolution::Tag::mine);
        const QString id = conflict.id;
        // Connected to clicked, which setChecked doesn't emit, so showing the current choice is
        // never taken for a new one.
        connect(disk, &QPushButton::clicked, this, [this, id] { m_model->setResolution(id, BlockMerge::Resolution::makeDisk()); });
        connect(mine, &QPushButton::clicked, this, [this, id] { m_model->setResolution(id, BlockMerge::Resolution::makeMine()); });
        stack->addLayout(choice);
        // With neither button checked, this line is what tells a hand-written result from an open
        // conflict.
        if (resolved && found->tag == BlockMerge::Resolution::Tag::custom)
            stack->addWidget(textLabel(tr("Written in Markdown"), row, true));
        rows->addWidget(row);
    }
    for (const BlockMerge::Change &change : m_model->merge().changes) {
        auto *row = new QFrame(content);
        row->setObjectName(QStringLiteral("changeRow"));
        row->setProperty("changeID", change.id);
        QColor fill = originColour(change.side == BlockMerge::Side::mine ? Origin::Tag::mine : Origin::Tag::disk, palette());
        // Half the strength of the same colour in the preview: 0.14 becomes about 0.07.
        fill.setAlphaF(fill.alphaF() * 0.5f);
        row->setStyleSheet(QStringLiteral("QFrame#changeRow { background: %1; border-radius: 6px; }").arg(rgba(fill)));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        auto *check = new QCheckBox(row);
        check->setObjectName(QStringLiteral("changeCheckBox"));
        // Checked before toggled is connected. The other way round, building a ticked row would
        // call the model, and a change signal from there would start a refresh inside this one.
        check->setChecked(m_model->included().contains(change.id));
        const QString id = change.id;
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) { m_model->setChangeIncluded(id, on); });
        const QString side = change.side == BlockMerge::Side::disk ? tr("On disk")
            : change.side == BlockMerge::Side::mine                ? tr("Your edit")
                                                                   : tr("Both versions");
        auto *label = new QVBoxLayout;
        label->setSpacing(2);
        // Reads like "On disk · Setup" for a change in the section Setup.
        QLabel *name = textLabel(side + QLatin1Char(' ') + tr("· %1").arg(change.section), row);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        label->addWidget(name);
        QLabel *summary = textLabel(change.summary, row, true);
        // At most two lines of the summary are shown, with two spare pixels.
        summary->setMaximumHeight(summary->fontMetrics().lineSpacing() * 2 + 2);
        label->addWidget(summary);
        layout->addWidget(check, 0, Qt::AlignTop);
        layout->addLayout(label, 1);
        rows->addWidget(row);
    }
    // Takes the spare height, so that a short list stays at the top instead of spreading over the
    // area.
    rows->addStretch(1);
    return content;
}

// Shows the pieces in the order in which resultBytes joins them, so the preview and the saved page
// come from the same list.
QWidget *CompareSheet::buildPreview()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("previewContent"));
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(4);
    for (const BlockMerge::Piece &piece : m_model->pieces()) {
        // A piece of blank lines has no view; it is still part of the saved bytes.
        if (QWidget *view = pieceView(piece))
            stack->addWidget(view);
    }
    stack->addStretch(1);
    return content;
}

// Strips line ends from both ends but keeps spaces, because the indentation of the first line
// matters in code: "\n    x = 1\n\n" gives "    x = 1", where trimmed() would move the line to the
// left. A piece of which just spaces and tabs remain gives an empty text, which pieceView takes as
// nothing to show.
QString CompareSheet::pieceText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    const auto isLineEnd = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85)
            || c == QChar(0x0B) || c == QChar(0x0C);
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isLineEnd(text.at(start)))
        ++start;
    while (end > start && isLineEnd(text.at(end - 1)))
        --end;
    text = text.mid(start, end - start);
    for (QChar c : text) {
        // A tab is a control character in Unicode, not a space separator, so it is tested by
        // itself.
        if (!(c == u'\t' || c.category() == QChar::Separator_Space))
            return text;
    }
    return {};
}

// Splits a table's source into trimmed cells, line by line. The lines "| A | B |", "|---|---|" and
// "| 1 | 2 |" give two rows, A and B, then 1 and 2; the bars at the edges produce no cells because
// empty parts are skipped.
QList<QStringList> CompareSheet::tableRows(const QString &text)
{
    QList<QStringList> rows;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.contains(QLatin1String("---")))
            continue;
        QStringList cells;
        for (const QString &piece : line.split(u'|', Qt::SkipEmptyParts)) {
            const QString cell = piece.trimmed();
            if (!cell.isEmpty())
                cells.append(cell);
        }
        rows.append(cells);
    }
    return rows;
}

// Turns the word of a callout marker into its label: "NOTE" becomes "Note" and is then translated.
// A word outside the five below is shown capitalised but untranslated, so "MY HINT" becomes "My
// Hint".
QString CompareSheet::calloutMarkerLabel(const QString &word)
{
    QStringList words = word.split(u' ');
    for (QString &part : words)
        part = part.left(1).toUpper() + part.mid(1).toLower();
    const QString capitalised = words.join(u' ');
    // Each label has its own tr call because the translation tools collect literal strings and
    // can't see a variable's value.
    if (capitalised == QLatin1String("Note"))
        return tr("Note");
    if (capitalised == QLatin1String("Tip"))
        return tr("Tip");
    if (capitalised == QLatin1String("Important"))
        return tr("Important");
    if (capitalised == QLatin1String("Warning"))
        return tr("Warning");
    if (capitalised == QLatin1String("Caution"))
        return tr("Caution");
    return capitalised;
}

// Draws one piece of the result, or returns null when it has no visible text. The frame is made
// without a parent; it gets one when buildPreview adds it to its layout.
QWidget *CompareSheet::pieceView(const BlockMerge::Piece &piece)
{
    const QString text = pieceText(piece.bytes);
    if (text.isEmpty())
        return nullptr;
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("previewPiece"));
    // The style is left open here and closed after the outline, so both declarations fall under
    // the same named rule and don't reach the labels and frames inside.
    QString style = QStringLiteral("QFrame#previewPiece { background: %1; border-radius: 4px;")
                        .arg(rgba(originColour(piece.origin.tag, palette())));
    if (piece.origin.tag == Origin::Tag::undecided)
        style += QStringLiteral(" border: 1px solid rgba(255,59,48,0.6);");
    frame->setStyleSheet(style + QStringLiteral(" }"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 2, 4, 2);
    using K = MarkdownBlock::Kind::Tag;
    // A piece may have no kind. The empty optional then equals none of the kinds tested below, and
    // the piece falls through to the plain rendering at the end.
    const std::optional<K> kind = piece.kind ? std::optional<K>(piece.kind->tag) : std::nullopt;
    // In Markdown mode this branch takes pieces of every kind, so the renderings below apply to
    // the document mode alone. Code is shown as source in both modes.
    if (m_model->showsMarkdown() || kind == K::fencedCode || kind == K::indentedCode) {
        QLabel *label = textLabel(text, frame);
        label->setFont(monospaced());
        layout->addWidget(label);
    } else if (kind == K::heading) {
        // Takes the first line and removes the markers around it: "## Setup ##" becomes "Setup".
        // For a heading underlined with equals signs or hyphens, the first line is the text and
        // the underline is dropped.
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        QString line = lines.isEmpty() ? text : lines.constFirst();
        while (!line.isEmpty() && (line.front() == u'#' || line.front() == u' '))
            line.remove(0, 1);
        while (!line.isEmpty() && (line.back() == u'#' || line.back() == u' '))
            line.chop(1);
        QLabel *label = textLabel(line, frame);
        QFont font = label->font();
        font.setBold(true);
        // Level 1 is 1.4 times the normal size; the other levels differ from body text by their
        // weight. The kind is present here, since the branch tested it.
        if (piece.kind->level == 1)
            font.setPointSizeF(font.pointSizeF() * 1.4);
        label->setFont(font);
        layout->addWidget(label);
    } else if (kind == K::quote || kind == K::alert) {
        auto *quote = new QFrame(frame);
        quote->setObjectName(QStringLiteral("previewQuote"));
        quote->setStyleSheet(QStringLiteral("QFrame#previewQuote { border-left: 2px solid rgba(128,128,128,0.4); }"));
        auto *lines = new QVBoxLayout(quote);
        lines->setContentsMargins(8, 0, 0, 0);
        lines->setSpacing(2);
        // Each source line becomes a label of its own, so line breaks inside the quote are kept.
        for (QString line : text.split(u'\n')) {
            // Repeated for nested quotes: "> > text" becomes "> text" and then "text". The frame's
            // bar on the left stands for the removed signs, whatever the depth.
            while (line.startsWith(u'>'))
                line = line.mid(1).trimmed();
            if (line.isEmpty())
                continue;
            // For "[!NOTE]", seven characters long, mid(2, 4) is "NOTE". The two conditions need
            // at least three characters together, so the length passed is never negative.
            if (line.startsWith(QLatin1String("[!")) && line.endsWith(u']')) {
                QLabel *marker = textLabel(calloutMarkerLabel(line.mid(2, line.size() - 3)), quote);
                QFont bold = marker->font();
                bold.setBold(true);
                marker->setFont(bold);
                lines->addWidget(marker);
            } else {
                lines->addWidget(markdownLabel(line, quote));
            }
        }
        layout->addWidget(quote);
    } else if (kind == K::table) {
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(4);
        const QList<QStringList> rows = tableRows(text);
        for (int row = 0; row < rows.size(); ++row) {
            for (int column = 0; column < rows.at(row).size(); ++column) {
                // Cells are rendered one by one, so inline styles work inside a table. A row with
                // fewer cells than the others leaves its last columns empty.
                QLabel *cell = markdownLabel(rows.at(row).at(column), frame);
                QFont font = cell->font();
                // The first row is the header.
                font.setBold(row == 0);
                cell->setFont(font);
                grid->addWidget(cell, row, column, Qt::AlignLeft);
            }
        }
        // An extra empty column after the last one takes the spare width, which keeps the cells
        // packed at the left.
        grid->setColumnStretch(grid->columnCount(), 1);
        layout->addLayout(grid);
    } else {
        // Paragraphs, lists and the remaining kinds, as well as pieces without a kind, are
        // rendered as one label with inline styles.
        layout->addWidget(markdownLabel(text, frame));
    }
    return frame;
}

ConflictEditor *CompareSheet::conflictEditor() const
{
    return m_editor;
}

// Opens the editor for one conflict: the first open one, else the first of all, so that a decided
// conflict can be written again. Once its text is used that conflict counts as resolved, and the
// next press moves on to the next open one.
void CompareSheet::editConflicts()
{
    const QList<BlockMerge::Conflict> open = m_model->unresolved();
    // Calling constFirst on an empty list is not allowed, and without conflicts both lists are
    // empty.
    if (m_model->merge().conflicts.isEmpty())
        return;
    // A copy, because a new disk version can replace the model's merge while the editor is open.
    const BlockMerge::Conflict conflict = open.isEmpty() ? m_model->merge().conflicts.constFirst() : open.constFirst();
    // An editor left from an earlier press is replaced, so its text can't be used alongside the
    // new one.
    if (m_editor)
        m_editor->deleteLater();
    m_editor = new ConflictEditor(conflict, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    const QString id = conflict.id;
    // The bytes are stored under the id as a custom resolution; the model's change signal then
    // redraws the row and the preview.
    connect(m_editor, &ConflictEditor::used, this,
            [this, id](const QByteArray &bytes) { m_model->setResolution(id, BlockMerge::Resolution::makeCustom(bytes)); });
    // Returns at once; the result arrives later through the connection above, which therefore has
    // to be made first.
    m_editor->open();
}

} // namespace Tarvel
