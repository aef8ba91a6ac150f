#pragma once

#include "Platform/AttributedText.h"
#include "Platform/Scheduler.h"
#include "Preview/Editing/BlockRunDiff.h"
#include "Preview/Editing/ContainerShifts.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/PageText/PageStyle.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/EditOutcome.h"
#include "Preview/Session/PageSnapshot.h"
#include "Preview/Session/SourceTrim.h"
#include "Preview/Session/TextReplacement.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace Tarvel {

class PageHost;

// Told of every change of the shown text so a view can mirror it. Positions are
// UTF-16 units of PageEditCycle::text() after the change.
class PageTextSink
{
public:
    virtual ~PageTextSink() = default;
    // The whole text was replaced.
    virtual void textReset() = 0;
    // [location, location + removed) of the previous text became [location,
    // location + inserted). attachmentOnly: same characters, an attachment refreshed.
    virtual void textReplaced(qsizetype location, qsizetype removed, qsizetype inserted, bool attachmentOnly) = 0;
    // [location, location + inserted) was added at the end: more of a page shown
    // whose start alone was in.
    virtual void textExtended(qsizetype location, qsizetype inserted) { textReplaced(location, 0, inserted, false); }
    // Attributes (paragraph style, decoration position) of the range changed.
    virtual void textRestyled(qsizetype location, qsizetype length) = 0;
    virtual void selectionChanged(PageEditing::CharacterRange selection) = 0;
};

// The state of one shown page and the cycle of its edits, without widgets: the shown
// text (the view's text storage), the revision snapshot the rules read, the caret
// and selection kept as source offsets across renders, and the three roads of an
// edit (typing, local change, structural commit). Main thread only.
class PageEditCycle
{
public:
    enum class Key { newline, paragraphBreak, indent, outdent, backspace, deleteForward };

    explicit PageEditCycle(PageHost *host = nullptr);

    void setHost(PageHost *host) { m_host = host; }
    PageHost *host() const { return m_host; }
    void setSink(PageTextSink *sink) { m_sink = sink; }

    const AttributedText &text() const { return m_text; }
    const std::optional<PageText> &pageText() const { return m_pageText; }
    const PageStyle &style() const { return m_style; }
    const PageEditing::Style &editStyle() const { return m_editStyle; }
    void setEditStyle(const PageEditing::Style &style) { m_editStyle = style; }

    qint64 editedRevision() const { return m_editedRevision; }
    // The document revision the text shown was rendered from; -1 when not known.
    qint64 shownRevision() const { return m_shownRevision; }
    void setEditedRevision(qint64 revision) { m_editedRevision = revision; }
    std::optional<qsizetype> caretSourceOffset() const { return m_caretSourceOffset; }
    void setCaretSourceOffset(std::optional<qsizetype> offset) { m_caretSourceOffset = offset; }

    PageEditing::CharacterRange selection() const { return m_selection; }
    // The selection as the view's caret moves it; limited to the text.
    void setSelection(PageEditing::CharacterRange selection);

    bool editable() const { return m_editable; }
    void setEditable(bool editable) { m_editable = editable; }
    bool composing() const { return m_composing; }
    void setComposing(bool composing) { m_composing = composing; }

    // The snapshot that the rules read for the host's current bytes: the last render
    // when the bytes are still those, otherwise the bytes parsed once and kept.
    std::shared_ptr<const PageSnapshot> currentSnapshot();

    // Shows a rendered page. revision: the document revision it was made from (none
    // outside the edit cycle). Returns false when the render was ignored (older than
    // the last edit, or an input method is composing).
    bool show(const PageText &page, const PageStyle &style, bool replacing, std::optional<qint64> revision);
    bool show(const std::shared_ptr<const PageSnapshot> &snapshot, const PageStyle &style, bool replacing);

    // A long rest of a page that a show adds to the end of the shown text goes in in
    // slices of a few milliseconds on later turns of the event loop, text() holding
    // the start of the page until then; a show puts it all in at once otherwise.
    void setPutsRestInSlices(bool on);
    // While held, no slice of the rest goes in on a turn of the event loop; putRest()
    // still puts it all in. Released, the slices go on.
    void setRestSlicesHeld(bool held);
    // Whether text() holds the whole page shown last.
    bool holdsWholePage() const { return !m_rest; }
    // Puts what is left of the page shown last in now.
    void putRest();

    // The rules asked in order for a key at the selection: list rules, quote rules,
    // then ordinary editing.
    EditOutcome ruleForKey(Key key);
    // Typing text over the selection.
    EditOutcome ruleForText(const QString &text);
    // Carries out an outcome. Returns false for passed and refused.
    bool perform(const EditOutcome &outcome);

    // The structural road: trims the new source against oldBytes, reports it, renders
    // at once and shows the result with the caret restored. Returns the replacement
    // sent (none when there is no host).
    std::optional<ByteReplacement> commit(const ListEditing::Edit &edit, const QByteArray &oldBytes);
    // The local road: applies a change in place and reports its byte edit.
    bool apply(const PageEditing::Change &change);
    // Plain typing: the typed characters go in, the container's byte edit is reported.
    bool applyTyping(const PageEditing::Edit &edit, const QString &typed);
    void respaceCodeLines(qsizetype location, const QString &typed);

    // Attributes of a newly opened body paragraph at the current zoom.
    AttributedText::Attributes bodyTypingAttributes() const;

private:
    // The page bytes as the host holds them now.
    QByteArray editedBytes();
    // Typing over the selection inside code, and the keys there.
    EditOutcome codeText(const QString &text);
    EditOutcome codeKey(Key key);
    void commitLocalEdit(const ByteRange &range, const QByteArray &bytes, const QList<PageEditing::ContainerUpdate> &updates,
                         ContainerShifts &boxes, const QString &actionName, bool typing);
    void shiftTasks(const ByteRange &range, qsizetype newLength);
    // A second report, with the typing flag set, removing the footnote definitions
    // that an edit of bytes holding "^" left without a reference.
    void removeOrphanedFootnotes(const QByteArray &before, const QString &actionName);
    // Renders the host's bytes and shows them, the caret kept at its source offset.
    void showSavedBytes();
    bool show(const PageText &page, const PageStyle &style, bool replacing, std::optional<qint64> revision,
              const PageSnapshot::TextChange *change);
    // Replaces the blocks of the shown text that differ in built. change: how built
    // differs from the page text last shown, when known. Returns where the shown text
    // starts to differ from built in anything but its containers' and offsets' bytes
    // (0 when unknown).
    qsizetype replaceChangedBlocks(const AttributedText &built, const PageSnapshot::TextChange *change);
    // A code block shown with the characters of its render takes the render's look in
    // place (code typed in it coloured and numbered); false when it is to be replaced.
    bool takeCodeLook(const AttributedText &built, const BlockRunDiff::Replacement &replacement);
    // The last replacement reaching the ends of both texts, when it is long and the
    // shown text may hold only its start for a while: it is cut to its first block
    // runs and the rest kept to follow in slices.
    void deferRestOf(QList<BlockRunDiff::Replacement> &replacements, const AttributedText &built, qsizetype differs);
    void putRestSlice();
    // The rest is in: what a show does after its replacements.
    void finishRest();
    // Equal texts after a show's replacements: the shown one takes built's containers,
    // offsets and decorations from differs on.
    void retagFrom(const AttributedText &built, qsizetype differs);
    void restoreSelection(PageEditing::CharacterRange kept);
    void updateDecorationSpacing();
    void moveSelection(PageEditing::CharacterRange selection);
    // The container boxes of the shown text, kept between keystrokes: typing adds
    // no box, so the list is made again only when the text takes new runs.
    ContainerShifts &containerBoxes();

    PageHost *m_host = nullptr;
    PageTextSink *m_sink = nullptr;
    AttributedText m_text;
    std::optional<PageText> m_pageText;
    std::optional<ContainerShifts> m_boxes;
    PageStyle m_style;
    PageEditing::Style m_editStyle;
    std::shared_ptr<const PageSnapshot> m_snapshot;
    std::shared_ptr<const PageSnapshot> m_rendered; // the render last shown; the next one starts from it
    qint64 m_editedRevision = -1;
    qint64 m_shownRevision = -1;
    std::optional<qsizetype> m_caretSourceOffset;
    std::optional<qsizetype> m_selectionSourceAnchor;
    PageEditing::CharacterRange m_selection;
    bool m_editable = true;
    bool m_composing = false;
    bool m_editedSinceShow = false;
    bool m_editedBeforeShow = false;
    bool m_editedSinceReset = false; // since the last show of a whole page
    // The last Tab or Shift-Tab that the list rules answered: the page before and after
    // it, with the caret's source offset in each. The opposite key on the page it
    // left, on the same line, gives the page back as it was: the two keys undo each
    // other even where the bytes left cannot tell the item's own nested items from
    // the siblings it took in.
    struct ListShift
    {
        Key key;
        QByteArray before;
        QByteArray after;
        qsizetype beforeCaret = 0;
        qsizetype afterCaret = 0;
    };
    std::optional<ListShift> m_lastListShift;
    // The rest of a page shown whose start alone is in the shown text yet.
    struct Rest
    {
        AttributedText built; // the page text shown
        qsizetype next = 0; // what of built goes in next
        qsizetype differs = 0; // where the show found the texts to differ first
        TextReplacement::BoxCopies boxes;
    };
    bool m_putsRestInSlices = false;
    bool m_mayDeferRest = false; // while a show replaces blocks
    bool m_restSlicesHeld = false;
    void scheduleRestSlice();
    std::optional<Rest> m_rest;
    ScheduledTimer m_restSlice;
    std::optional<ListEditing::Edit> reverseListShift(Key key, const QByteArray &bytes, qsizetype caretByte) const;
};

} // namespace Tarvel
