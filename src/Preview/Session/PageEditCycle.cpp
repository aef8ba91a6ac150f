#include "Preview/Session/PageEditCycle.h"

#include "Platform/PageBytes.h"
#include "Platform/SliceTurns.h"
#include "Preview/Editing/BlockDeletion.h"
#include "Preview/Editing/CodeEditing.h"
#include "Preview/Editing/BlockRunDiff.h"
#include "Preview/Editing/Footnotes.h"
#include "Preview/Editing/Headings.h"
#include "Preview/Editing/ListAutoformat.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/ListKeys.h"
#include "Preview/Editing/PageReturn.h"
#include "Preview/Editing/PageTyping.h"
#include "Preview/Editing/QuoteEditing.h"
#include "Preview/PageText/BoxOfType.h"
#include "Preview/Session/DecorationSpacing.h"
#include "Preview/Session/MediaLines.h"
#include "Preview/Session/PageHost.h"
#include "Preview/Session/PendingListItem.h"
#include "Preview/Session/PendingParagraphs.h"
#include "Preview/Session/TextReplacement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>

namespace Tarvel {

namespace A = PageAttribute;
using PageEditing::CharacterRange;

namespace {

// Freeing a page's parse, blocks and text takes as long as a good part of making
// them (tens of milliseconds on a 1 MB page): what an edit or a new render leaves
// behind goes once the event loop is back, after the caret is shown, and then on a
// thread of the global pool, as renders are made on one, so that no turn of the loop
// waits for it. Without an event loop it goes at once.
void releaseLater(std::shared_ptr<const void> held)
{
    if (!held || held.use_count() > 1 || !QCoreApplication::instance())
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [held = std::move(held)]() mutable {
        QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
    });
}

// Runs slice after delay on a turn of the event loop of its own among the loop's
// slices, trying again after the pause until it gets one; handle holds the timer.
void scheduleInTurn(ScheduledTimer &handle, const void *who, qint64 delay, std::function<void()> slice)
{
    handle = Scheduler::mainThread().after(delay, [&handle, who, slice = std::move(slice)]() mutable {
        if (!SliceTurns::mainThread().mayRun(who)) {
            scheduleInTurn(handle, who, SliceTurns::pauseMilliseconds, std::move(slice));
            return;
        }
        slice();
    });
}

// A replacement that ends the page and is longer than this many characters goes in in
// slices; the first one takes this many, the later ones take steps of restStep for
// restSliceNanoseconds at most, rounded up to the end of a block run.
constexpr qsizetype restSliceMinimum = 32 * 1024;
constexpr qsizetype firstRestLength = 8 * 1024;
constexpr qsizetype restStep = 4 * 1024;
constexpr qint64 restSliceNanoseconds = 3'000'000;

// Boxes that never change, told apart by what they hold: the shown text may hold the
// page text's in place of equal ones of its own.
bool sameImmutableBox(const QString &, const AttributeValue &a, const AttributeValue &b)
{
    const auto *x = std::get_if<std::shared_ptr<AttributeObject>>(&a);
    const auto *y = std::get_if<std::shared_ptr<AttributeObject>>(&b);
    if (!x || !y || !*x || !*y)
        return false;
    const AttributeObject *p = x->get();
    const AttributeObject *q = y->get();
    if (const auto *offset = dynamic_cast<const SourceOffsetBox *>(p)) {
        const auto *other = dynamic_cast<const SourceOffsetBox *>(q);
        return other && other->offset == offset->offset;
    }
    if (const auto *source = dynamic_cast<const LinkSourceBox *>(p))
        return dynamic_cast<const LinkSourceBox *>(q) && source->isEqual(q);
    if (const auto *atom = dynamic_cast<const AtomBox *>(p)) {
        const auto *other = dynamic_cast<const AtomBox *>(q);
        return other && other->source == atom->source;
    }
    if (const auto *title = dynamic_cast<const CalloutTitle *>(p)) {
        const auto *other = dynamic_cast<const CalloutTitle *>(q);
        return other && other->type == title->type;
    }
    return false;
}

} // namespace

PageEditCycle::PageEditCycle(PageHost *host) : m_host(host) {}

void PageEditCycle::setSelection(CharacterRange selection)
{
    const qsizetype location = std::clamp<qsizetype>(selection.location, 0, m_text.length());
    m_selection = {location, std::clamp<qsizetype>(selection.length, 0, m_text.length() - location)};
}

void PageEditCycle::moveSelection(CharacterRange selection)
{
    setSelection(selection);
    if (m_sink)
        m_sink->selectionChanged(m_selection);
}

ContainerShifts &PageEditCycle::containerBoxes()
{
    if (!m_boxes)
        m_boxes.emplace(PageEditing::containerBoxes(m_text));
    return *m_boxes;
}

std::shared_ptr<const PageSnapshot> PageEditCycle::currentSnapshot()
{
    const QByteArray bytes = m_host ? m_host->documentBytes() : QByteArray();
    // Implicit sharing makes the usual case a pointer comparison.
    if (m_snapshot && (m_snapshot->bytes.constData() == bytes.constData() || m_snapshot->bytes == bytes))
        return m_snapshot;
    m_snapshot = PageSnapshot::parse(bytes, m_host ? m_host->revision() : -1, m_snapshot);
    return m_snapshot;
}

AttributedText::Attributes PageEditCycle::bodyTypingAttributes() const
{
    ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = PageStyle::lineHeightMultiple;
    paragraph.spacingAfter = 14 * m_style.zoom;
    return {{A::font, FontCache::systemFont(15 * m_style.zoom, FontWeight::regular)},
            {A::foregroundColor, SemanticColor::label(m_style.appearance)},
            {A::paragraphStyle, paragraph}};
}

// Showing a page.

bool PageEditCycle::show(const std::shared_ptr<const PageSnapshot> &snapshot, const PageStyle &style, bool replacing)
{
    if (!snapshot || !show(snapshot->pageText, style, replacing, snapshot->revision))
        return false;
    // The render shown before may be the last holder of a big page (a long table's
    // cells): it goes once the event loop is back, as an edit's leftovers do.
    std::shared_ptr<const PageSnapshot> before = std::exchange(m_snapshot, snapshot);
    m_rendered = snapshot->rendered ? snapshot : nullptr;
    releaseLater(std::move(before));
    return true;
}

bool PageEditCycle::show(const PageText &page, const PageStyle &style, bool replacing, std::optional<qint64> revision)
{
    return show(page, style, replacing, revision, nullptr);
}

bool PageEditCycle::show(const PageText &page, const PageStyle &style, bool replacing, std::optional<qint64> revision,
                         const PageSnapshot::TextChange *change)
{
    if (revision && *revision < m_editedRevision)
        return false;
    if (replacing && m_composing)
        return false;
    // A rest still to come is of the page shown before: this page's blocks are
    // compared with the start in, and what differs comes from this one.
    m_restSlice.cancel();
    m_rest.reset();
    m_shownRevision = revision.value_or(-1);
    const bool styleChanged = style.zoom != m_style.zoom || style.codeLineNumbers != m_style.codeLineNumbers
                           || style.diagramChrome != m_style.diagramChrome || style.appearance != m_style.appearance;
    m_style = style;
    m_editedBeforeShow = m_editedSinceShow;
    m_boxes.reset();
    // Edits shift the container boxes of the shown text in place: it takes them from
    // a copy of its own, never from the page given, which may be a snapshot's. A
    // whole page is copied; an incremental show copies the boxes of the blocks it
    // replaces as it takes them in.
    const bool incremental = replacing && !styleChanged && m_pageText && !m_text.isEmpty();
    if (!incremental) {
        // The same page shown again in a new style keeps its selection in the source.
        std::optional<qint64> selectionStart;
        std::optional<qint64> selectionEnd;
        if (replacing && styleChanged && m_pageText && !m_text.isEmpty()) {
            selectionStart = sourceOffsetForCharacterIndex(m_selection.location, m_editStyle, m_text);
            selectionEnd = sourceOffsetForCharacterIndex(m_selection.location + m_selection.length, m_editStyle, m_text);
        }
        PageText shown = page;
        m_text = shown.string;
        m_selection = {};
        if (selectionStart) {
            const std::optional<qsizetype> start = characterIndexForSourceOffset(*selectionStart, m_editStyle, m_text);
            const std::optional<qsizetype> end =
                selectionEnd ? characterIndexForSourceOffset(*selectionEnd, m_editStyle, m_text) : start;
            if (start && end && *start <= *end && *end <= m_text.length())
                m_selection = {*start, *end - *start};
        }
        if (m_sink)
            m_sink->textReset();
        updateDecorationSpacing();
        if (m_sink)
            m_sink->selectionChanged(m_selection);
        m_pageText = std::move(shown);
        m_editedSinceReset = false;
    } else {
        const PageText &shown = page;
        CharacterRange kept = m_selection;
        // View-only paragraphs are not in the render: they are cut out before the
        // blocks are compared and put back at their source offsets afterwards.
        const auto notify = [this](qsizetype location, qsizetype removed, qsizetype inserted) {
            if (m_sink)
                m_sink->textReplaced(location, removed, inserted, false);
        };
        const QList<PendingParagraphs::Paragraph> pending =
            PendingParagraphs::cut(m_text, kept.location, kept.length, notify);
        // Only the start of the page is put in now when the rest could wait: no
        // view-only paragraph nor caret needs to find its place in it.
        m_mayDeferRest = m_putsRestInSlices && pending.isEmpty() && !m_caretSourceOffset && QCoreApplication::instance();
        const qsizetype differs = replaceChangedBlocks(shown.string, change);
        m_mayDeferRest = false;
        if (m_text.length() == shown.string.length() && !shown.string.isEmpty())
            retagFrom(shown.string, differs);
        const std::optional<qsizetype> pendingCaret =
            PendingParagraphs::reinsert(pending, m_text, shown.string.length(), kept.location, notify);
        if (pendingCaret) {
            m_caretSourceOffset.reset();
            m_selectionSourceAnchor.reset();
            moveSelection({std::min(*pendingCaret, m_text.length()), 0});
        } else {
            restoreSelection(kept);
        }
        updateDecorationSpacing();
        // Not edited since the whole page was shown, the text is mostly the new page
        // text's: it holds that text's runs instead of equal ones of its own, until it
        // is edited (the first edit copies them, as after a whole show).
        if (!m_editedSinceReset && !m_rest)
            m_text.shareStorage(page.string, sameImmutableBox);
        // Its links, tasks and block runs are read; the containers are the shown text's.
        PageText held;
        held.string = page.string;
        held.links = page.links;
        held.tasks = page.tasks;
        held.plainCode = page.plainCode;
        m_pageText = std::move(held);
    }
    m_rendered.reset();
    m_editedSinceShow = false;
    if (m_rest)
        scheduleRestSlice();
    return true;
}

void PageEditCycle::retagFrom(const AttributedText &built, qsizetype differs)
{
    TextReplacement::retagEqualLengthText(m_text, built, differs);
    const auto decorations = built.spans(A::decoration);
    auto span = std::upper_bound(decorations.begin(), decorations.end(), differs,
                                 [](qsizetype at, const AttributedText::SpanRef &run) { return at < run.end; });
    for (; span != decorations.end(); ++span) {
        if (DecorationSpacing::setDecoration(m_text, sharedBoxOfType<BlockDecoration>(span->value), span->start,
                                             span->length())
            && m_sink)
            m_sink->textRestyled(span->start, span->length());
    }
}

void PageEditCycle::setPutsRestInSlices(bool on)
{
    m_putsRestInSlices = on;
    if (!on)
        putRest();
}

void PageEditCycle::setRestSlicesHeld(bool held)
{
    m_restSlicesHeld = held;
    if (held) {
        m_restSlice.cancel();
        SliceTurns::mainThread().leave(this);
    } else if (m_rest && !m_restSlice.isActive()) {
        scheduleRestSlice();
    }
}

void PageEditCycle::scheduleRestSlice()
{
    if (!m_restSlicesHeld)
        scheduleInTurn(m_restSlice, this, 0, [this] {
            putRestSlice();
            SliceTurns::mainThread().ran(this);
            if (!m_rest)
                SliceTurns::mainThread().leave(this);
        });
}

void PageEditCycle::deferRestOf(QList<BlockRunDiff::Replacement> &replacements, const AttributedText &built,
                                qsizetype differs)
{
    BlockRunDiff::Replacement &last = replacements.last();
    if (last.newLength <= restSliceMinimum || last.oldLocation + last.oldLength != m_text.length()
        || last.newLocation + last.newLength != built.length() || m_selection.end() > last.oldLocation)
        return;
    const qsizetype cut = BlockRunDiff::blockRunAt(built, last.newLocation + firstRestLength - 1).second;
    if (cut <= last.newLocation || cut >= built.length())
        return;
    last.newLength = cut - last.newLocation;
    m_rest = Rest{built, cut, differs, {}};
}

void PageEditCycle::putRestSlice()
{
    if (!m_rest)
        return;
    QElapsedTimer clock;
    clock.start();
    // The view hears of the slice once: it looks at the whole page for each change.
    const qsizetype at = m_text.length();
    const qsizetype length = m_rest->built.length();
    while (m_rest->next < length && (clock.nsecsElapsed() < restSliceNanoseconds || !m_putsRestInSlices)) {
        const qsizetype from = m_rest->next;
        const qsizetype until = std::min(from + restStep, length);
        const qsizetype end = std::max(BlockRunDiff::blockRunAt(m_rest->built, until - 1).second, until);
        TextReplacement::appendFrom(m_text, m_rest->built, from, end - from, m_rest->boxes);
        m_rest->next = end;
    }
    m_boxes.reset();
    const bool done = m_rest->next >= length;
    const bool appended = m_text.length() != at;
    if (m_sink && appended)
        m_sink->textExtended(at, m_text.length() - at);
    if (!m_rest)
        return;
    // What the whole page takes once it is in (a pass over all of it) goes on a turn of
    // its own, not on the one of the rest's last part.
    if (!done || (appended && m_putsRestInSlices)) {
        scheduleRestSlice();
        return;
    }
    finishRest();
}

void PageEditCycle::putRest()
{
    if (!m_rest)
        return;
    m_restSlice.cancel();
    const bool slices = std::exchange(m_putsRestInSlices, false);
    putRestSlice();
    m_putsRestInSlices = slices;
}

void PageEditCycle::finishRest()
{
    m_restSlice.cancel();
    SliceTurns::mainThread().leave(this);
    const Rest rest = std::move(*m_rest);
    m_rest.reset();
    // Edited meanwhile, the text waits for the render of its edit to be retagged.
    if (!m_editedSinceShow && m_text.length() == rest.built.length())
        retagFrom(rest.built, rest.differs);
    updateDecorationSpacing();
    if (m_editedSinceReset || m_editedSinceShow)
        return;
    if (!m_putsRestInSlices) {
        m_text.shareStorage(rest.built, sameImmutableBox);
        return;
    }
    // Put in in slices, the text takes the render's storage on a turn of its own (that
    // is a pass over the whole page too), and the render's text goes on a pool thread.
    scheduleInTurn(m_restSlice, this, 0, [this, built = rest.built]() mutable {
        if (!m_editedSinceReset && !m_editedSinceShow)
            m_text.shareStorage(built, sameImmutableBox);
        SliceTurns::mainThread().ran(this);
        SliceTurns::mainThread().leave(this);
        QThreadPool::globalInstance()->start([built = std::move(built)]() mutable { built = AttributedText(); });
    });
}

qsizetype PageEditCycle::replaceChangedBlocks(const AttributedText &built, const PageSnapshot::TextChange *change)
{
    const bool pageTextStands = !m_editedBeforeShow && m_pageText && m_pageText->string.length() == m_text.length();
    const AttributedText &old = pageTextStands ? m_pageText->string : m_text;
    // Known to differ only inside the change, the texts are compared from the block
    // run before it to the one after it: the runs outside are equal, and the diff of
    // the whole runs would step over them to the same replacements.
    qsizetype windowStart = 0;
    qsizetype oldEnd = old.length();
    qsizetype newEnd = built.length();
    if (pageTextStands && change && change->changedStart <= change->changedEnd
        && change->changedStart <= change->previousChangedEnd && change->previousChangedEnd <= old.length()
        && change->changedEnd <= built.length()
        && old.length() - change->previousChangedEnd == built.length() - change->changedEnd) {
        const qsizetype start = change->changedStart;
        const auto runStart = [start](const AttributedText &text) {
            return start == 0 ? 0 : BlockRunDiff::blockRunAt(text, start - 1).first;
        };
        const auto runEnd = [](const AttributedText &text, qsizetype end) {
            return end >= text.length() ? text.length() : BlockRunDiff::blockRunAt(text, end).second;
        };
        const qsizetype oldWindowEnd = runEnd(old, change->previousChangedEnd);
        const qsizetype newWindowEnd = runEnd(built, change->changedEnd);
        // Equal texts around the change have their run edges in the same places.
        if (runStart(old) == runStart(built)
            && oldWindowEnd - change->previousChangedEnd == newWindowEnd - change->changedEnd) {
            windowStart = runStart(old);
            oldEnd = oldWindowEnd;
            newEnd = newWindowEnd;
        }
    }
    const QList<BlockRunDiff::Run> oldRuns = BlockRunDiff::collectBlockRuns(old, windowStart, oldEnd);
    const QList<BlockRunDiff::Run> newRuns = BlockRunDiff::collectBlockRuns(built, windowStart, newEnd);
    QList<BlockRunDiff::Replacement> replacements;
    BlockRunDiff::diffBlockRuns(oldRuns, 0, oldRuns.size(), newRuns, 0, newRuns.size(), oldEnd, newEnd,
                                replacements);
    replacements.removeIf([&](const BlockRunDiff::Replacement &replacement) {
        return takeCodeLook(built, replacement);
    });
    if (replacements.isEmpty())
        return windowStart;
    if (m_mayDeferRest)
        deferRestOf(replacements, built, windowStart);
    TextReplacement::applyReplacements(
        m_text, BlockRunDiff::reversedReplacements(replacements), built,
        [this](qsizetype location, qsizetype removed, qsizetype inserted, bool attachmentOnly) {
            if (m_sink)
                m_sink->textReplaced(location, removed, inserted, attachmentOnly);
        },
        m_rest ? &m_rest->boxes : nullptr);
    return windowStart;
}

bool PageEditCycle::takeCodeLook(const AttributedText &built, const BlockRunDiff::Replacement &replacement)
{
    const qsizetype length = replacement.oldLength;
    if (length == 0 || replacement.newLength != length)
        return false;
    const auto holdsCode = [length](const AttributedText &text, qsizetype at) {
        bool code = false;
        text.enumerate(A::container, at, length, [&](const AttributeValue *value, qsizetype, qsizetype) {
            const auto *box = value ? boxOfType<const TextContainerBox>(*value) : nullptr;
            code = code || (box && box->held().kind.tag == TextContainer::Kind::Tag::code);
        });
        return code;
    };
    if (QStringView(m_text.string()).sliced(replacement.oldLocation, length)
            != QStringView(built.string()).sliced(replacement.newLocation, length)
        || !holdsCode(m_text, replacement.oldLocation) || !holdsCode(built, replacement.newLocation))
        return false;
    const std::optional<TextReplacement::TakenLook> taken =
        TextReplacement::takeLookOfEqualText(m_text, replacement.oldLocation, built, replacement.newLocation, length);
    if (!taken)
        return false;
    if (m_sink) {
        // The view writes again only the characters drawn differently.
        for (const auto &[start, end] : taken->drawn)
            m_sink->textReplaced(start, end - start, end - start, false);
        if (!taken->undrawn.isEmpty())
            m_sink->textRestyled(taken->undrawn.first().first,
                                 taken->undrawn.last().second - taken->undrawn.first().first);
    }
    return true;
}

void PageEditCycle::restoreSelection(CharacterRange kept)
{
    std::optional<qsizetype> caret;
    if (m_caretSourceOffset)
        caret = characterIndexForSourceOffset(*m_caretSourceOffset, m_editStyle, m_text);
    if (!caret) {
        const qsizetype location = std::min(kept.location, m_text.length());
        moveSelection({location, std::min(kept.length, m_text.length() - location)});
        return;
    }
    m_caretSourceOffset.reset();
    const qsizetype c = std::min(*caret, m_text.length());
    std::optional<qsizetype> anchor;
    if (m_selectionSourceAnchor)
        anchor = characterIndexForSourceOffset(*m_selectionSourceAnchor, m_editStyle, m_text);
    m_selectionSourceAnchor.reset();
    if (anchor) {
        const qsizetype a = std::min(*anchor, m_text.length());
        moveSelection({std::min(a, c), std::abs(a - c)});
    } else {
        moveSelection({c, 0});
    }
}

void PageEditCycle::updateDecorationSpacing()
{
    const QList<DecorationSpacing::Restyled> restyled = DecorationSpacing::update(m_text, m_style.zoom);
    if (!m_sink)
        return;
    for (const DecorationSpacing::Restyled &range : restyled)
        m_sink->textRestyled(range.location, range.length);
}

// The rules.

EditOutcome PageEditCycle::ruleForKey(Key key)
{
    const auto snapshot = currentSnapshot();
    const QByteArray &bytes = snapshot->bytes;
    const qsizetype caret = m_selection.location;
    const qsizetype length = m_selection.length;

    std::optional<ListEditing::Key> listKey;
    std::optional<QuoteEditing::Key> quoteKey;
    switch (key) {
    case Key::newline: listKey = ListEditing::Key::newline; quoteKey = QuoteEditing::Key::newline; break;
    case Key::paragraphBreak: listKey = ListEditing::Key::paragraphBreak; break;
    case Key::indent: listKey = ListEditing::Key::indent; break;
    case Key::outdent: listKey = ListEditing::Key::outdent; break;
    case Key::backspace:
        listKey = ListEditing::Key::backspaceAtStart;
        quoteKey = QuoteEditing::Key::backspaceAtStart;
        break;
    case Key::deleteForward:
        listKey = ListEditing::Key::deleteAtEnd;
        quoteKey = QuoteEditing::Key::deleteAtEnd;
        break;
    }
    if (!m_editable)
        return key == Key::indent || key == Key::outdent ? EditOutcome::passed() : EditOutcome::refused();

    // Inside code the code rules decide; the list and quote rules never see the key.
    const bool inCode = !m_composing && CodeEditing::codeBox(m_text, caret, length);
    if (inCode && key != Key::backspace && key != Key::deleteForward)
        return codeKey(key);
    if (inCode && key == Key::backspace && length == 0) {
        if (auto edit = CodeEditing::deleteEmptyCodeBlock(m_text, caret, editedBytes()))
            return EditOutcome::makeStructural(*edit);
    }

    // Return beside an image or table in a quote or callout opens a line inside it:
    // after the attachment, then before it.
    if ((key == Key::newline || key == Key::paragraphBreak) && length == 0) {
        const AttributedText::Attributes body = bodyTypingAttributes();
        for (const bool after : {true, false}) {
            if (auto change = MediaLines::openLineBesideMedia(caret, after, m_text, bytes, m_editStyle, body))
                return EditOutcome::makeChange(*change);
        }
    }

    // Deleting a selection is ordinary editing whatever the blocks.
    const bool deletesSelection = (key == Key::backspace || key == Key::deleteForward) && length > 0;
    const bool shiftsItem = (key == Key::indent || key == Key::outdent) && length == 0;
    std::optional<qint64> caretByte;
    if (shiftsItem) {
        caretByte = sourceOffsetForCharacterIndex(caret, m_editStyle, m_text);
        if (caretByte) {
            if (std::optional<ListEditing::Edit> reverse = reverseListShift(key, bytes, *caretByte)) {
                m_lastListShift = ListShift{key, bytes, reverse->bytes, qsizetype(*caretByte), reverse->caret};
                return EditOutcome::makeStructural(*reverse);
            }
        }
    }
    if (listKey && !deletesSelection && !inCode) {
        const ListEditing::Outcome outcome =
            ListEditing::handleKey(*listKey, m_text, caret, length, *snapshot->document, m_editStyle);
        if (outcome.tag == ListEditing::Outcome::Tag::edit) {
            const ListEditing::Edit &edit = outcome.edit;
            if (shiftsItem && caretByte && !edit.pendingItem && !edit.paragraphAfter && !edit.paragraphInQuote)
                m_lastListShift = ListShift{key, bytes, edit.bytes, qsizetype(*caretByte), edit.caret};
            return EditOutcome::makeStructural(edit);
        }
        if (outcome.tag == ListEditing::Outcome::Tag::refused)
            return EditOutcome::refused();
    }
    if (quoteKey && !deletesSelection && !inCode) {
        const QuoteEditing::Outcome outcome =
            QuoteEditing::handleKey(*quoteKey, m_text, caret, length, bytes, m_editStyle);
        switch (outcome.tag) {
        case QuoteEditing::Outcome::Tag::edit: return EditOutcome::makeStructural(outcome.edit);
        case QuoteEditing::Outcome::Tag::change: return EditOutcome::makeChange(outcome.change);
        case QuoteEditing::Outcome::Tag::refused: return EditOutcome::refused();
        case QuoteEditing::Outcome::Tag::notInQuote: break;
        }
    }

    switch (key) {
    case Key::newline:
    case Key::paragraphBreak: {
        if (key == Key::newline && length == 0) {
            if (auto edit = CodeEditing::fenceLineToCodeBlock(m_text, caret, bytes, m_editStyle))
                return EditOutcome::makeStructural(*edit);
        }
        const PageEditing::ChangeResult result = PageEditing::splitContainer(
            m_text, caret, length, bytes, m_editStyle, PageEditing::typingAttributes(m_text, caret));
        if (const auto *change = std::get_if<PageEditing::Change>(&result))
            return EditOutcome::makeChange(*change);
        return EditOutcome::refused();
    }
    case Key::indent:
    case Key::outdent: return EditOutcome::passed();
    case Key::backspace:
    case Key::deleteForward: {
        CharacterRange range = m_selection;
        if (range.isEmpty()) {
            if (key == Key::backspace) {
                if (caret == 0)
                    return EditOutcome::refused();
                const bool pair = caret >= 2 && m_text.string().at(caret - 1).isLowSurrogate()
                               && m_text.string().at(caret - 2).isHighSurrogate();
                range = {caret - (pair ? 2 : 1), pair ? 2 : 1};
            } else {
                if (caret >= m_text.length())
                    return EditOutcome::refused();
                const bool pair = caret + 1 < m_text.length() && m_text.string().at(caret).isHighSurrogate()
                               && m_text.string().at(caret + 1).isLowSurrogate();
                range = {caret, pair ? 2 : 1};
            }
        }
        const CharacterRange saved = m_selection;
        m_selection = range;
        EditOutcome outcome = ruleForText(QString());
        m_selection = saved;
        return outcome;
    }
    }
    return EditOutcome::passed();
}

EditOutcome PageEditCycle::ruleForText(const QString &text)
{
    if (!m_editable)
        return EditOutcome::refused();
    const CharacterRange range = m_selection;
    if (CodeEditing::codeBox(m_text, range.location, range.length))
        return codeText(text);
    const PageEditing::EditResult result = PageEditing::editReplacing(m_text, range.location, range.length, text, m_editStyle);
    if (const auto *edit = std::get_if<PageEditing::Edit>(&result))
        return EditOutcome::makeTyping(*edit, text);
    if (range.length > 0) {
        const auto snapshot = currentSnapshot();
        const PageEditing::ChangeResult joined =
            PageEditing::joinContainers(m_text, range.location, range.length, text, snapshot->bytes, m_editStyle);
        if (const auto *change = std::get_if<PageEditing::Change>(&joined)) {
            // The joined text keeps the look of the blocks it came from: the page is
            // shown again from the bytes the join wrote.
            EditOutcome outcome = EditOutcome::makeChange(*change);
            outcome.rendersAfter = true;
            return outcome;
        }
        // Only a range that runs from one block or text into another: a marker or a
        // line break deleted inside one block never takes the block with it.
        const qsizetype last = range.end() - 1;
        const BoxPointer firstBox = PageEditing::boxAt(m_text, range.location);
        const BoxPointer lastBox = PageEditing::boxAt(m_text, last);
        const bool spansBlocks = sourceOffsetAtCharacter(range.location, m_text) != sourceOffsetAtCharacter(last, m_text)
                              || (firstBox && lastBox && firstBox != lastBox);
        if (spansBlocks) {
            if (auto edit = PageEditing::deleteAcrossBlocks(m_text, range.location, range.length, text,
                                                            snapshot->bytes, m_editStyle))
                return EditOutcome::makeStructural(*edit);
        }
    }
    return EditOutcome::refused();
}

bool PageEditCycle::perform(const EditOutcome &outcome)
{
    switch (outcome.tag) {
    case EditOutcome::Tag::passed:
    case EditOutcome::Tag::refused: return false;
    case EditOutcome::Tag::structural: {
        std::shared_ptr<const PageSnapshot> before = currentSnapshot();
        const bool committed = commit(outcome.structural, before->bytes).has_value();
        releaseLater(std::move(before));
        return committed;
    }
    case EditOutcome::Tag::change: {
        if (!apply(outcome.change))
            return false;
        if (outcome.rendersAfter)
            showSavedBytes();
        return true;
    }
    case EditOutcome::Tag::typing: {
        if (!applyTyping(outcome.typing, outcome.typed))
            return false;
        if (outcome.caretAfter)
            moveSelection({std::clamp<qsizetype>(*outcome.caretAfter, 0, m_text.length()), 0});
        return true;
    }
    }
    return false;
}

QByteArray PageEditCycle::editedBytes()
{
    // Typing in code needs the bytes alone: a page is not parsed for each key.
    return m_host ? m_host->documentBytes() : currentSnapshot()->bytes;
}

EditOutcome PageEditCycle::codeText(const QString &text)
{
    const CharacterRange range = m_selection;
    const QByteArray bytes = editedBytes();
    if (auto edit = CodeEditing::edit(m_text, range, text, bytes, m_editStyle))
        return EditOutcome::makeTyping(*edit, CodeEditing::shownLineBreaks(text));
    if (range.length > 0) {
        if (auto edit = PageEditing::deleteAcrossBlocks(m_text, range.location, range.length, text, bytes, m_editStyle))
            return EditOutcome::makeStructural(*edit);
    }
    return EditOutcome::refused();
}

EditOutcome PageEditCycle::codeKey(Key key)
{
    const qsizetype caret = m_selection.location;
    const bool atCaret = m_selection.isEmpty();
    switch (key) {
    case Key::newline:
    case Key::paragraphBreak:
        if (atCaret) {
            const QByteArray bytes = editedBytes();
            const auto edit = key == Key::paragraphBreak
                                ? CodeEditing::leaveCodeBlock(m_text, caret, bytes)
                                : CodeEditing::fenceIndentedCode(m_text, caret, bytes, m_editStyle);
            if (edit)
                return EditOutcome::makeStructural(*edit);
        }
        return codeText(QStringLiteral("\n"));
    case Key::indent: return codeText(QStringLiteral("\t"));
    case Key::outdent: {
        const auto level = atCaret ? CodeEditing::outdentRange(m_text, caret) : std::nullopt;
        if (!level)
            return EditOutcome::refused();
        const CharacterRange saved = m_selection;
        m_selection = *level;
        EditOutcome outcome = codeText(QString());
        m_selection = saved;
        if (outcome.tag == EditOutcome::Tag::typing)
            outcome.caretAfter = caret >= level->end() ? caret - level->length : level->location;
        return outcome;
    }
    case Key::backspace:
    case Key::deleteForward: break;
    }
    return EditOutcome::refused();
}

std::optional<ListEditing::Edit> PageEditCycle::reverseListShift(Key key, const QByteArray &bytes,
                                                                 qsizetype caretByte) const
{
    if (!m_lastListShift || m_lastListShift->key == key || m_lastListShift->after != bytes)
        return std::nullopt;
    const ListShift &last = *m_lastListShift;
    // The caret must stand on the line the last shift left it on; it keeps its place
    // in that line's text.
    if (caretByte < PageBytes::lineStart(last.afterCaret, bytes)
        || caretByte > PageBytes::lineContentEnd(last.afterCaret, bytes))
        return std::nullopt;
    ListEditing::Edit edit;
    edit.bytes = last.before;
    edit.caret = std::clamp<qsizetype>(last.beforeCaret + (caretByte - last.afterCaret), 0, last.before.size());
    edit.actionName = QStringLiteral("Typing");
    return edit;
}

// The three roads.

std::optional<ByteReplacement> PageEditCycle::commit(const ListEditing::Edit &edit, const QByteArray &oldBytes)
{
    m_editedSinceReset = true;
    const QByteArray newBytes = Footnotes::removeOrphanedDefinitions(oldBytes, edit.bytes);
    const ByteReplacement replacement = trimmedReplacement(oldBytes, newBytes);
    if (!m_host)
        return std::nullopt;
    m_editedRevision = m_host->edit(replacement.range, replacement.bytes, edit.actionName, false);
    const std::shared_ptr<const PageSnapshot> rendered = m_host->renderFrom(newBytes, m_rendered);
    if (!rendered)
        return replacement;
    m_caretSourceOffset = edit.caret;
    m_selectionSourceAnchor = edit.anchor;
    const PageSnapshot::TextChange *change =
        m_rendered && rendered->textChange && rendered->textChange->from == m_rendered.get() ? &*rendered->textChange
                                                                                              : nullptr;
    if (!show(rendered->pageText, m_style, true, m_editedRevision, change))
        return replacement;
    m_rendered = rendered->rendered ? rendered : nullptr;
    if (rendered->bytes == m_host->documentBytes())
        m_snapshot = rendered;
    if (edit.caretCharacters)
        moveSelection({std::min(m_selection.location + *edit.caretCharacters, m_text.length()), 0});

    // The follow-up: the first step that yields a change.
    if (edit.pendingItem) {
        if (auto change = PendingListItem::change(m_selection.location, m_text, edit.pendingItem->byte,
                                                  edit.pendingItem->prefix, m_style.nestingIndent())) {
            apply(*change);
            if (edit.caretBelowPending) {
                const qsizetype end = m_text.paragraphRange(m_selection.location).second;
                moveSelection({std::min(end, m_text.length()), 0});
            }
            return replacement;
        }
    }
    if (edit.paragraphInQuote) {
        if (auto change = QuoteEditing::openQuoteLine(m_selection.location, edit.caret, *edit.paragraphInQuote, m_text)) {
            apply(*change);
            return replacement;
        }
    }
    if (edit.paragraphAfter) {
        if (auto change = PageEditing::openParagraph(m_selection.location, m_text, m_host->documentBytes(),
                                                     bodyTypingAttributes()))
            apply(*change);
    }
    return replacement;
}

bool PageEditCycle::apply(const PageEditing::Change &change)
{
    const bool replaces = !change.characters.isEmpty() || !change.text.isEmpty();
    if (change.characters.location < 0 || change.characters.end() > m_text.length())
        return false;
    if (replaces && !m_editable) {
        updateDecorationSpacing();
        return false;
    }
    containerBoxes();
    // The boxes as they were before the change, which moves them.
    ContainerShifts boxes = std::move(*m_boxes);
    m_boxes.reset();
    m_editedSinceReset = true;
    const CharacterRange selection = PageEditing::applyToText(change, m_text);
    if (replaces && m_sink)
        m_sink->textReplaced(change.characters.location, change.characters.length, change.text.length(), false);
    moveSelection(selection);
    if (change.changesSource()) {
        commitLocalEdit(change.byteRange, change.replacement, change.updates, boxes, change.actionName, false);
        if (!change.selection)
            m_caretSourceOffset = sourceOffsetForCharacterIndex(m_selection.location, m_editStyle, m_text);
    }
    updateDecorationSpacing();
    return true;
}

bool PageEditCycle::applyTyping(const PageEditing::Edit &edit, const QString &typed)
{
    const CharacterRange characters = edit.characters;
    if (characters.location < 0 || characters.end() > m_text.length())
        return false;
    ContainerShifts &boxes = containerBoxes();
    m_editedSinceReset = true;
    AttributedText inserted(typed, PageEditing::linkTypingAttributes(m_text, characters.location, std::nullopt));
    // The typed characters join their container as they come in: set after the
    // replacement, the container's run would be split there and joined again.
    if (edit.container && !typed.isEmpty())
        inserted.setAttribute(A::container, std::shared_ptr<AttributeObject>(edit.container), 0, typed.size());
    m_text.replaceCharacters(characters.location, characters.length, inserted);
    if (m_sink)
        m_sink->textReplaced(characters.location, characters.length, typed.size(), false);
    const bool inCode = edit.container && edit.container->held().kind.tag == TextContainer::Kind::Tag::code;
    if (inCode)
        respaceCodeLines(characters.location, typed);
    moveSelection({characters.location + typed.size(), 0});
    commitLocalEdit(edit.byteRange, edit.replacement, {PageEditing::ContainerUpdate{edit.container, edit.updated}},
                    boxes, QStringLiteral("Typing"), true);
    // The typed prefix and shortcut rules, for text typed at a caret: a list marker,
    // then "> ", then heading marks or a closing inline marker.
    if (characters.isEmpty() && !typed.isEmpty() && m_selection.isEmpty() && !m_composing && m_host && !inCode) {
        const qsizetype caret = m_selection.location;
        const QByteArray bytes = m_host->documentBytes();
        if (auto list = ListEditing::autoformat(m_text, caret, bytes, m_editStyle))
            commit(*list, bytes);
        else if (auto quote = QuoteEditing::quoteShortcut(m_text, caret, bytes, m_editStyle))
            commit(*quote, bytes);
        else if (auto shortcut = PageEditing::typedShortcut(m_text, caret, m_editStyle)) {
            // A new heading leaves its characters as they were: it is shown as saved.
            if (apply(*shortcut) && shortcut->characters.length > 0 && shortcut->text.isEmpty())
                showSavedBytes();
        }
    }
    return true;
}

// A line break typed in code splits a line that may be its block's first or last,
// whose style holds the block's space before or after it; a removed one joins two
// lines. Code lines have no space of their own: a line keeps the space before its
// first part and the space after its last.
void PageEditCycle::respaceCodeLines(qsizetype location, const QString &typed)
{
    const auto restyle = [this](qsizetype start, qsizetype end, ParagraphStyle style) {
        m_text.setAttribute(A::paragraphStyle, SharedParagraphStyle(style), start, end - start);
        if (m_sink)
            m_sink->textRestyled(start, end - start);
    };
    // The line holding the edit's start: joined, it holds two lines' styles.
    const auto [start, end] = m_text.length() > 0 ? m_text.paragraphRange(std::min(location, m_text.length() - 1))
                                                   : std::pair<qsizetype, qsizetype>{0, 0};
    if (start < end) {
        const ParagraphStyle *first = m_text.value<ParagraphStyle>(A::paragraphStyle, start);
        const ParagraphStyle *last = m_text.value<ParagraphStyle>(A::paragraphStyle, end - 1);
        if (first && last && *first != *last) {
            ParagraphStyle joined = *first;
            joined.spacingAfter = last->spacingAfter;
            restyle(start, end, joined);
        }
    }
    const auto isBreak = [](QChar c) { return c == u'\n' || c == QChar::ParagraphSeparator; };
    for (qsizetype index = 0; index < typed.size(); ++index) {
        if (!isBreak(typed[index]))
            continue;
        const qsizetype at = location + index;
        const ParagraphStyle *style = m_text.value<ParagraphStyle>(A::paragraphStyle, at);
        if (!style || (style->spacingAfter == 0 && style->spacingBefore == 0))
            continue;
        const auto [beforeStart, beforeEnd] = m_text.paragraphRange(at);
        ParagraphStyle before = *style;
        ParagraphStyle after = *style;
        before.spacingAfter = 0;
        after.spacingBefore = 0;
        restyle(beforeStart, beforeEnd, before);
        if (at + 1 < m_text.length()) {
            const auto [afterStart, afterEnd] = m_text.paragraphRange(at + 1);
            restyle(afterStart, afterEnd, after);
        }
    }
}

void PageEditCycle::commitLocalEdit(const ByteRange &range, const QByteArray &bytes,
                                    const QList<PageEditing::ContainerUpdate> &updates, ContainerShifts &boxes,
                                    const QString &actionName, bool typing)
{
    m_editedSinceShow = true;
    if (!m_host)
        return;
    QByteArray before = m_host->documentBytes();
    const bool replacesCaret = range.start >= 0 && range.end <= before.size()
                            && QByteArrayView(before).sliced(range.start, range.size()).contains('^');
    // Held through the edit, the page would be copied whole by the host's change.
    if (!replacesCaret)
        before = QByteArray();
    m_editedRevision = m_host->edit(range, bytes, actionName, typing);
    boxes.shift(range.start, range.end, bytes.size(), updates, {});
    // The rest still to come stands after the edit: its boxes move with its bytes.
    if (m_rest)
        m_rest->boxes.byteShift += bytes.size() - range.size();
    shiftTasks(range, bytes.size());
    if (replacesCaret)
        removeOrphanedFootnotes(before, actionName);
}

// A local edit leaves the shown page text in place: the task marks after it move
// with their bytes, so a task box clicked later toggles its own mark.
void PageEditCycle::shiftTasks(const ByteRange &range, qsizetype newLength)
{
    const qsizetype delta = newLength - range.size();
    if (!m_pageText || delta == 0)
        return;
    for (ByteRange &task : m_pageText->tasks) {
        if (task.start >= range.end) {
            task.start += delta;
            task.end += delta;
        }
    }
}

void PageEditCycle::showSavedBytes()
{
    if (!m_host)
        return;
    const std::optional<qint64> caret = sourceOffsetForCharacterIndex(m_selection.location, m_editStyle, m_text);
    const CharacterRange kept{m_selection.location, 0};
    const std::shared_ptr<const PageSnapshot> rendered = m_host->renderFrom(m_host->documentBytes(), m_rendered);
    if (!rendered)
        return;
    // Shown whole: the joined block's characters still carry the keys of the blocks
    // they came from, which a block-by-block show would keep with their old look.
    if (!show(rendered->pageText, m_style, false, m_editedRevision))
        return;
    m_caretSourceOffset = caret;
    m_selectionSourceAnchor.reset();
    // A caret without a source offset (at the end of a block) keeps its character.
    restoreSelection(kept);
    m_rendered = rendered->rendered ? rendered : nullptr;
    if (rendered->bytes == m_host->documentBytes())
        m_snapshot = rendered;
}

void PageEditCycle::removeOrphanedFootnotes(const QByteArray &before, const QString &actionName)
{
    const QByteArray after = m_host->documentBytes();
    const QByteArray cleaned = Footnotes::removeOrphanedDefinitions(before, after);
    if (cleaned == after)
        return;
    // The definitions are gone from the source: the shown text is rendered again so
    // that no container still stands for their bytes.
    std::optional<qint64> caret = sourceOffsetForCharacterIndex(m_selection.location, m_editStyle, m_text);
    const ByteReplacement removal = trimmedReplacement(after, cleaned);
    m_editedRevision = m_host->edit(removal.range, removal.bytes, actionName, true);
    if (caret && *caret >= removal.range.end)
        *caret += removal.bytes.size() - removal.range.size();
    else if (caret && *caret > removal.range.start)
        caret = removal.range.start;
    const std::shared_ptr<const PageSnapshot> rendered = m_host->renderFrom(cleaned, m_rendered);
    if (!rendered)
        return;
    m_caretSourceOffset = caret;
    m_selectionSourceAnchor.reset();
    if (!show(rendered->pageText, m_style, true, m_editedRevision))
        return;
    m_rendered = rendered->rendered ? rendered : nullptr;
    if (rendered->bytes == m_host->documentBytes())
        m_snapshot = rendered;
}

} // namespace Tarvel
