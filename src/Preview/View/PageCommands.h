#pragma once

#include "Preview/Commands/PageCommand.h"
#include "Preview/Commands/InputTargets.h"
#include "Preview/Commands/PageMenus.h"

#include <QKeySequence>
#include <QObject>
#include <QHash>
#include <QPalette>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMenu;
class QWidget;

namespace Tarvel {

class PageTextView;
class PageFormatBar;
class PageSpelling;

// Titles and shortcuts of the page's commands, as the window's command catalog has
// them. A title or shortcut left empty falls back to the page's own.
class PageCommandLabels
{
public:
    virtual ~PageCommandLabels() = default;
    virtual QString title(PageCommand command) const = 0;
    virtual QKeySequence shortcut(PageCommand command) const = 0;
};

// What the commands hand on to subsystems built elsewhere; unset does nothing.
struct PageCommandHooks
{
    // An arrow key moved the caret onto a table: its cell (row 0 is the header row)
    // opens for editing with the caret at the end of its text.
    std::function<void(qint64 ordinal, qint64 row, qint64 column)> onOpenTableCell;
    // Files dropped at a source offset of the page, to copy in and link; inCell: the
    // offset ends a table cell's content and the links go into the cell.
    std::function<void(const QList<QUrl> &files, qsizetype offset, bool inCell)> onAddAttachments;
    // Opens the link editor for the selection.
    std::function<void(PageEditing::CharacterRange selection)> onEditLink;
    // Reveals a file in the desktop's file manager.
    std::function<void(const QUrl &file)> onShowInFolder;
    // The host reads the editing context (menus, formatting controls).
    std::function<void(const PageEditing::Context &context)> onEditingContext;
};

// The page's commands, reachable from keys, menus, the selection format bar and
// the callout title controls; the context menu, drag and drop, spelling marks and
// the selection tint of one page text view. Owned by the view. Main thread only.
class PageCommands : public QObject
{
    Q_OBJECT
public:
    explicit PageCommands(PageTextView *view);
    ~PageCommands() override;

    void setLabels(const PageCommandLabels *labels);
    QString title(PageCommand command) const;
    QKeySequence shortcut(PageCommand command) const;
    PageCommandHooks &hooks() { return m_hooks; }

    // Runs a command as one undo step; a refused command beeps. True when the page changed.
    bool run(PageCommand command);
    // The callout title controls, for the callout whose title line holds titleCharacter.
    bool runCallout(CalloutAction action, qsizetype titleCharacter, MarkdownBlock::AlertType type);
    // The type menu of the callout whose title line holds titleCharacter; null for none.
    QMenu *makeCalloutMenu(qsizetype titleCharacter, QWidget *parent);

    // The type buttons on the title lines of the page's callouts.
    QList<QWidget *> calloutButtons() const;

    // A short-lived notice at the bottom of the page with an Undo button; a new one
    // replaces the one shown. Gone after four seconds, on Undo or on the next edit.
    void showUndoNotice(const QString &message);
    QWidget *undoNotice() const;

    // Keys, before the view's own handling: true when taken.
    bool handleKey(QKeyEvent *event);
    // After the text edit moved the caret for a key.
    void afterMove(QKeyEvent *event);

    // Computes the editing context and reports it when it changed; places the format bar.
    void reportEditingContext();
    const std::optional<PageEditing::Context> &editingContext() const { return m_report.last(); }

    // The context menu for a point of the viewport.
    QMenu *makeContextMenu(const QPoint &viewportPoint, QWidget *parent);

    // Drags of files from outside; other drags are left to the text edit (false).
    bool dragEnter(QDragEnterEvent *event);
    bool dragMove(QDragMoveEvent *event);
    bool dragLeave();
    bool drop(QDropEvent *event);
    // Where a drop at a viewport height would go; none inside code or a table.
    std::optional<DropTarget> dropTargetAt(double viewportY, bool refusesInside);
    bool tracksDrag() const { return m_dropBlocks.has_value(); }

    // Spelling marks; none without a checker.
    void setSpellChecker(std::shared_ptr<const SpellChecker> checker);

    // The floating bar over selected text.
    void setShowsFormatBar(bool shows);
    QWidget *formatBar() const;

    // Paints the selection as extra selections, leaving attachment characters out.
    void paintSelectionTint();

Q_SIGNALS:
    void editingContextChanged(const Tarvel::PageEditing::Context &context);
    // Shift-Tab where no list or code takes it: the focus goes to the sidebar.
    void leaveForSidebar();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearNativeSelection();
    PageCommandInput input() const;
    void takeSelection();
    bool perform(const EditOutcome &outcome);
    void refuse();
    void beginLinkEditing();
    void moveFocusToSidebar();
    void updateFormatBar(const PageEditing::Context &context);
    void placeDropLine(std::optional<double> viewportY);
    void placeDropCell(std::optional<QRect> frame);
    QList<DropBlock> measureDropBlocks() const;
    void scheduleCalloutButtons();
    void placeCalloutButtons();

    PageTextView *m_view;
    const PageCommandLabels *m_labels = nullptr;
    std::optional<QHash<int, PageCommand>> m_keys; // the shortcuts, made on first use
    PageCommandHooks m_hooks;
    EditingContextReport m_report;
    bool m_showsFormatBar = false;
    QPointer<PageFormatBar> m_formatBar;
    std::optional<PageEditing::CharacterRange> m_formatBarDismissed;
    // The diagram whose source Escape closed, selected once the page shows it drawn.
    std::optional<qint64> m_diagramToSelect;
    std::optional<QList<DropBlock>> m_dropBlocks;
    qsizetype m_frontMatterEnd = 0;
    QPointer<QWidget> m_dropLine;
    QPointer<QWidget> m_dropCell;
    QPointer<QWidget> m_undoNotice;
    struct CalloutButton
    {
        std::shared_ptr<const AttributeObject> title; // kept alive while its button is
        QPointer<QWidget> button;
    };
    QHash<const AttributeObject *, CalloutButton> m_calloutButtons;
    bool m_calloutButtonsScheduled = false;
    PageSpelling *m_spelling = nullptr;
    bool m_paintingTint = false;
    QPalette m_tint; // the selection colours of the view's palette
    QList<QPointer<QWidget>> m_tintedViews;
};

} // namespace Tarvel
