#pragma once

#include "Preview/Editing/PageEditing.h"
#include "Preview/Links/LinkTargets.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/Session/PageEditCycle.h"
#include "Preview/View/PageViewHooks.h"

#include <QTextEdit>

#include <functional>
#include <memory>


namespace Tarvel {

class CodeHeaderController;
class InsertMenuController;
class LinkEditor;
class ListMarkerLabels;
class OffscreenViews;
class PageHost;
class PageCommands;
class PageDecorations;
class PageInput;
class PageMixedSelection;
class PageTableHost;
class TableAttachmentView;
class TableController;
struct PageSnapshot;

// Shows one rendered page and carries its edits to the host. The text lives in the
// edit cycle (PageEditCycle); the QTextDocument mirrors it and is never changed
// other than through it: keys, input method commits, paste, drop and cut all enter
// one checking path. The document's own undo is off. Main thread only.
class PageTextView : public QTextEdit
{
    Q_OBJECT
public:
    explicit PageTextView(QWidget *parent = nullptr);
    ~PageTextView() override;

    void setHost(PageHost *host);
    PageHost *host() const;
    PageEditCycle &cycle();
    const PageEditCycle &cycle() const;
    PageViewHooks &hooks();
    // Attachments and the clipboard: deletions, copy, cut, paste, Quick Look.
    PageInput &input();

    // Widgets of attachments; the view's plain widgets when none is set. Not owned.
    void setAttachmentViewFactory(AttachmentViewFactory *factory);

    // Shows a rendered page; false when it was ignored (stale revision, composing).
    bool show(const std::shared_ptr<const PageSnapshot> &snapshot, const PageStyle &style, bool replacing);
    bool show(const PageText &pageText, const PageStyle &style, bool replacing, std::optional<qint64> revision);

    // The structural and local roads, for commands of other subsystems.
    void commit(const ListEditing::Edit &edit);
    void apply(const PageEditing::Change &change);
    // Carries out an outcome of the edit rules or a command; a refusal beeps. True
    // when the page changed.
    bool perform(const EditOutcome &outcome);
    // A view that shows long pages as they come writes a new page's text into its
    // document in slices: the first viewport at once, the rest on later turns of the
    // event loop (off by default: the whole text is written at once). Edits, input,
    // commands and finds write the rest first.
    void setMirrorsInSlices(bool on);
    bool isMirrorComplete() const;
    // While held, the slices wait: no turn of the event loop writes the page's text
    // into the document (input and completeMirror() still write it). Released, they go on.
    void holdMirrorSlices(bool held);
    // Writes the rest of the page's text into the document now.
    void completeMirror();
    // The text edit's finds, over the whole page.
    bool find(const QString &text, QTextDocument::FindFlags options = QTextDocument::FindFlags());
    bool find(const QRegularExpression &expression, QTextDocument::FindFlags options = QTextDocument::FindFlags());

    // The page's commands, context menu, drag and drop, spelling and selection tint.
    PageCommands &commands();
    // What the code block headers of this page share.
    CodeHeaderController *codeHeaders() const;
    // Runs the command a menu or toolbar message names: the page's commands and cut,
    // copy, paste and select all. False for a name the page does not answer.
    Q_INVOKABLE bool performCommand(const QByteArray &name);

    // What links on the shown page can point to, set by the host; empty until then.
    void setLinkTargets(LinkTargets targets);
    const LinkTargets &linkTargets() const;
    // The link popover and hover card of this view, made on first use.
    LinkEditor &linkEditor();
    // The "/" insert menu of this view, made on first use.
    InsertMenuController &insertMenu();
    // Text typed at the selection through the page's input rules, as by keys.
    void typeText(const QString &text);

    // Follows a link of the page or of a table cell: same-page anchors and footnotes
    // scroll, broken links beep, the rest go to the host's onLink.
    void followLink(const RenderLink &link, Qt::KeyboardModifiers modifiers);
    // Wires a placed table view to the page (column width, page width, expanding)
    // and answers its frame: widened around the same centre in page-width mode.
    QRect configureTableView(TableAttachmentView &table, const PageAttachment &attachment, const QRect &frame);
    bool isTablePageWidth(const QString &identity) const;
    void toggleTablePageWidth(const QString &identity);

    // The controller of the page's tables (cell editor, line selection, table
    // commands), made on first use.
    TableController &tableController();
    // How the tables of this page meet their controller, made with it.
    PageTableHost &tableHost();
    // The selection that runs from the page's text into a table's cells.
    PageMixedSelection &mixedSelection();
    // Set on the nested view of a cell editor: the controller that owns it, which its
    // table commands and pastes of cells go to.
    void setCellController(TableController *controller);
    TableController *cellController() const;
    // Opens cell (row, column) of the table an insertion or paste just put at the
    // caret; selectsAll: with its whole text selected.
    void openInsertedTable(qint64 row, qint64 column, bool selectsAll);

    // A file drop onto a table cell at a viewport point: where the cell's content
    // ends in the source and the cell's frame in the viewport. None outside a cell,
    // in a cell editor, on a read-only page or without bytes.
    struct CellDrop
    {
        qsizetype offset = 0;
        QRect frame;
    };
    std::optional<CellDrop> dropCellAt(QPoint viewportPoint);
    // Where the content of the cell being edited by this page's table controller
    // ends in the source; none with no cell editor open.
    std::optional<qsizetype> editedCellEnd();
    // On the page view that hosts a cell editor: files or a copied image pasted in
    // the editor go into the edited cell. False when the paste is not of those.
    bool pasteIntoEditedCell(const QMimeData *source);
    // For a cell editor view, the page view whose cell it edits; null otherwise.
    PageTextView *cellEditorHost() const;

    // The widget hosted for an attachment object of the shown text, or null.
    QWidget *hostedView(const PageAttachment *attachment) const;
    // A hosted view's size changed (a picture arrived): its character is laid out again.
    void hostedViewResized(QWidget *view);
    const PageDecorations &decorations() const;
    // Which hosted views are placed and which are kept offscreen for reuse.
    const OffscreenViews &offscreenViews() const;
    // The list markers shown beside block attachments that open a list item.
    const ListMarkerLabels &listMarkers() const;
    // Places the hosted views over the viewport now (normally after each layout).
    void placeAttachmentViews();
    // Shows where a jump landed: a rounded tint behind the paragraph at the source
    // offset that fades away within a second and a half.
    void flashParagraph(qsizetype sourceOffset);
    bool isFlashing() const;
    // The host's action for the note under the title, "Rename File and Update Links…",
    // shown while the action is set and the page can be edited; none removes it at once.
    void setTitleNote(std::function<void()> action);
    // Space left and right of the text column, outside the viewport; the view's
    // background fills it.
    void setColumnMargins(int left, int right);
    QMargins columnMargins() const;

public Q_SLOTS:
    // Hides the text edit's own cut, which would change the document behind the edit
    // cycle: the selection is copied, then deleted through the edit rules.
    void cut();

Q_SIGNALS:
    // The view is going: its parts are still there. Helpers parented to the view that
    // reach into its parts go at this signal, before the view's own parts do.
    void aboutToBeDestroyed();
    // A key or input was refused: the page beeps.
    void refused();
    // A rendered page was shown.
    void textShown();
    // The hosted views of the visible part were placed (after a layout or a scroll).
    void attachmentViewsPlaced();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool forwardFileDrag(QDropEvent *event);
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent *event) override;

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Tarvel
