#pragma once

#include "Preview/Clipboard/MarkdownClipboard.h"
#include "Preview/Clipboard/MixedTableSelection.h"

#include <QObject>
#include <QPoint>

#include <optional>

class QMouseEvent;

namespace Tarvel {

class PageTextView;
class TableAttachmentView;

// The page view's selection that runs from its text into a rectangle of one table's
// cells: made by a text drag that enters a table or a cell drag that leaves it;
// copied, cut, deleted or typed over as one. Main thread only.
class PageMixedSelection final : public QObject
{
    Q_OBJECT
public:
    explicit PageMixedSelection(PageTextView &view);

    const std::optional<MixedTableSelection> &current() const { return m_mixed; }

    // A cell drag of the table went more than 8 points past its top or bottom edge:
    // the text from the table to the pointer and the cells from anchor to the
    // table's corner that way are selected. False when the table is not found.
    bool extendCellDragIntoText(qint64 ordinal, TableCellPosition anchor, QPoint windowPoint);
    // The cell drag came back into the table.
    void endCellDragInText(qint64 ordinal);

    // The view's own mouse gestures, after the text edit handled them.
    void pressed(QMouseEvent *event);
    void dragged(QMouseEvent *event);
    void released(QMouseEvent *event);
    // The view's selection changed.
    void selectionChanged();

    // Deletes the text part and empties the cells as one "Delete" edit, then types
    // typed (when not empty) as a typing edit of its own. False without a mixed
    // selection or its table; true when handled, also by a beep.
    bool deleteSelection(const QString &typed);
    // The cells' texts and the text part's Markdown, as blocks; none without a mixed
    // selection.
    std::optional<MarkdownClipboard::Copied> copied() const;

private:
    std::optional<qsizetype> tableCharacter(qint64 ordinal) const;
    std::optional<std::pair<qint64, TableCellPosition>> cellUnder(QPoint viewportPoint) const;
    void select(qsizetype anchor, qsizetype position);
    void set(std::optional<MixedTableSelection> mixed);
    void showCells(const std::optional<MixedTableSelection> &mixed) const;

    PageTextView &m_view;
    std::optional<MixedTableSelection> m_mixed;
    // The text range selected for the cells.
    PageEditing::CharacterRange m_range;
    bool m_settingMixed = false;
    // A left-button press on the view's own text: a text drag may follow.
    bool m_selecting = false;
    std::optional<qsizetype> m_dragAnchor;
};

} // namespace Tarvel
