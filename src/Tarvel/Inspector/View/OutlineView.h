#pragma once

#include "Tarvel/Inspector/OutlinePanel.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QKeyEvent;

namespace Tarvel {

class OutlineList;

// The heading list of the selected page: a filter field, the headings indented by
// level with disclosure chevrons, the current heading highlighted, keyboard walking,
// and, where the owner allows it, moving a heading's section by dragging its row or
// from its context menu. It keeps only its filter, keyboard row and chosen row; the
// outline, the collapsed headings, the current heading and every action are the
// owner's. Main thread only.
class OutlineView final : public QWidget
{
    Q_OBJECT

public:
    // Data of the list's items.
    enum Role {
        rowRole = Qt::UserRole + 1, // the outline row; -1 for the end drop zone
        relativeLevelRole,
        levelRole,
        hasChildrenRole,
        expandedRole,
        highlightedRole,
        dropTargetRole,
    };

    // The chosen row keeps the highlight this long while the page scrolls to it.
    static constexpr qint64 chosenHoldMilliseconds = 600;

    explicit OutlineView(OutlinePanel *owner, QWidget *parent = nullptr);
    ~OutlineView() override;

    QLineEdit *filterField() const { return m_filter; }
    QListWidget *list() const;
    // The list's item of an outline row; none when the row is not shown.
    int itemOfRow(qsizetype row) const;

    // What a dragged row carries: its index as decimal text.
    static QMimeData *dragData(qsizetype row);
    // A drop of `data` on `target` (none: the end zone); false when refused.
    bool acceptSectionDrop(const QMimeData *data, std::optional<qsizetype> target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class OutlineList;

    QList<qsizetype> visibleRows() const;
    // The keyboard row, else the chosen row, else the current heading.
    std::optional<qsizetype> highlightedRow() const;
    void ownerChanged();
    void rebuild();
    void choose(qsizetype row);
    bool handleTreeKey(QKeyEvent *event);
    void toggle(qsizetype row, bool allAtLevel);
    void showContextMenu(const QPoint &position);
    bool isFiltering() const;
    void refreshHighlight();
    void scrollToHighlight();

    QPointer<OutlinePanel> m_owner;
    OutlinePanel::Inputs m_inputs;
    QLineEdit *m_filter = nullptr;
    OutlineList *m_list = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_help = nullptr;
    std::optional<qsizetype> m_keyboardRow;
    std::optional<qsizetype> m_chosenRow;
    QElapsedTimer m_chosenAt; // invalid until a row is chosen
    std::optional<qsizetype> m_shownHighlight;
};

} // namespace Tarvel
