#pragma once

#include "Platform/Scheduler.h"
#include "Preview/Links/LinkEditorModel.h"
#include "Preview/Links/LinkHoverTracking.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <memory>
#include <optional>

class QClipboard;

namespace Tarvel {

class LinkPopover;
class PageTextView;

// The link popover and the link hover card of one page view, owned by the view.
// The popover searches the page's link targets and writes or changes a link; the card
// shows where a hovered link points, half a second after the pointer came to rest on
// it. Every change goes through the page view as one undoable edit. Ranges are
// characters of the view's text. Main thread only.
class LinkEditor final : public QObject
{
    Q_OBJECT
public:
    using CharacterRange = PageEditing::CharacterRange;

    explicit LinkEditor(PageTextView *view, Scheduler &scheduler = Scheduler::mainThread());
    ~LinkEditor() override;

    // The popover.

    // The insert-link command: the card of the link at the selection, else a new link
    // over the selection or at the caret. Beeps where no link can be made.
    void beginEditing();
    // "[[" was just typed: the popover opens to replace them by a link.
    void bracketsTyped();
    // Shows the popover for the model under range; takes the model.
    void present(std::unique_ptr<LinkEditorModel> model, CharacterRange range);
    // Ends the popover; restoring puts back the selection it was opened with.
    void close(bool restoreSelection);
    LinkEditorModel *model() const { return m_model.get(); }
    LinkPopover *popover() const;

    bool commit();
    void openLink();
    void changeLink();
    void editText();
    bool commitText();
    bool unlink();
    LinkEditorModel::LinkInfo describeLink(CharacterRange range, const QString &text,
                                           const std::optional<QString> &suffix,
                                           const std::optional<RenderLink> &link) const;

    // The hover card.

    // The page link under the pointer, or none.
    void setHovered(std::optional<CharacterRange> range);
    // The table-cell link under the pointer with its shown text and its rectangle in
    // the page view, or none.
    void hoverLink(const std::optional<RenderLink> &link, const QString &text, const QRect &rect);
    void closeHoverCard();
    // The link the card on screen shows; none without a card.
    const std::optional<LinkEditorModel::LinkInfo> &hoverInfo() const { return m_hoverInfo; }

    void editHoveredLink();
    void copyHoveredLink();
    void showHoveredLinkAsBlock();
    void openHoveredLink();
    void unlinkHoveredLink();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popoverDismissed(LinkPopover *popover);
    void showHoverCard(CharacterRange range);
    void showCellHoverCard(const RenderLink &link, const QString &text, const QRect &rect);
    void presentHoverCard(LinkEditorModel::LinkInfo info, bool editable, const QRect &rect);
    void closeUnlessPointerInCard();
    std::optional<LinkEditorModel::LinkInfo> existingLinkAt(qsizetype index) const;
    // The rectangle of the range's first line in the page view.
    QRect firstLineRect(CharacterRange range) const;

    QPointer<PageTextView> m_view;
    std::unique_ptr<LinkEditorModel> m_model;
    QPointer<LinkPopover> m_popover;
    std::optional<CharacterRange> m_savedSelection;
    bool m_committed = false;
    std::optional<LinkEditorModel::LinkInfo> m_hoverInfo;
    QPointer<LinkPopover> m_hoverPopover;
    QClipboard *m_clipboard;
    LinkHoverTracking m_tracking;
};

} // namespace Tarvel
