#include "Preview/View/DocumentMirrorFill.h"

#include "Platform/MemoryPressure.h"
#include "Platform/SliceTurns.h"
#include "Preview/View/DocumentMirror.h"
#include "Preview/View/PageLayout.h"
#include "Preview/View/TextFormats.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace Tarvel {

namespace {

// Characters written between two looks at the clock or at the laid-out height.
constexpr qsizetype stepLength = 1024;
// What complete() writes and lays out at once; more is laid out again in steps.
constexpr qsizetype bulkLength = 16 * stepLength;

} // namespace

DocumentMirrorFill::DocumentMirrorFill(QTextDocument &document) : m_document(document)
{
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    QObject::connect(&m_slices, &QTimer::timeout, &m_slices, [this] { fillSlice(); });
}

DocumentMirrorFill::~DocumentMirrorFill()
{
    SliceTurns::mainThread().leave(this);
}

bool DocumentMirrorFill::isComplete() const
{
    return !m_text || m_mirrored >= m_text->length();
}

void DocumentMirrorFill::reset(const AttributedText &text, std::optional<double> shownBottom,
                               const std::function<void()> &beforeLayout)
{
    m_slices.stop();
    m_text = &text;
    // Without a page size the layout ignores the edit; setting the size back lays the
    // new text out as a whole document, from the top in steps.
    const QSizeF pageSize = m_document.pageSize();
    m_document.setPageSize(QSizeF(0, 0));
    m_document.clear();
    m_mirrored = 0;
    m_inSlices = shownBottom.has_value();
    {
        QTextCursor cursor(&m_document);
        cursor.beginEditBlock();
        cursor.setBlockFormat(TextFormats::blockFormatAt(text, 0));
        cursor.endEditBlock();
    }
    appendUntil(shownBottom ? firstLength : text.length());
    if (beforeLayout)
        beforeLayout();
    m_document.setPageSize(pageSize);
    // The paragraphs that fill the viewport are written before it is first painted.
    const QAbstractTextDocumentLayout *layout = m_document.documentLayout();
    const double bottom = shownBottom.value_or(0);
    while (!isComplete() && layout->blockBoundingRect(m_document.lastBlock()).bottom() < bottom)
        appendUntil(m_mirrored + stepLength);
    if (!isComplete())
        scheduleSlice();
}

void DocumentMirrorFill::appendUntil(qsizetype until)
{
    const AttributedText &text = *m_text;
    qsizetype end = text.length();
    if (until < end) {
        const qsizetype lineFeed = text.string().indexOf(u'\n', until);
        end = lineFeed < 0 ? text.length() : lineFeed + 1;
    }
    if (end <= m_mirrored)
        return;
    QTextCursor cursor(&m_document);
    // One edit: the layout hears of the whole chunk at once. Moved inside it, the
    // cursor does not ask the layout for its place (which would lay the page out to
    // its end).
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // The last block may have been written for a paragraph that changed since.
    DocumentMirror::restyleBlocks(m_document, text, m_mirrored, 0);
    DocumentMirror::insertRange(cursor, text, m_mirrored, end);
    cursor.endEditBlock();
    m_mirrored = end;
}

void DocumentMirrorFill::fillSlice()
{
    SliceTurns &turns = SliceTurns::mainThread();
    if (!turns.mayRun(this)) {
        m_slices.start(int(SliceTurns::pauseMilliseconds));
        return;
    }
    QElapsedTimer clock;
    clock.start();
    // What a slice writes is laid out by the layout's own slices, block by block, or
    // when it is shown: a step costs its writing alone.
    auto *layout = qobject_cast<PageLayout *>(m_document.documentLayout());
    if (layout)
        layout->setWritingAtEnd(true);
    const auto written = qScopeGuard([layout] {
        if (layout)
            layout->setWritingAtEnd(false);
    });
    while (!isComplete() && clock.nsecsElapsed() < sliceMilliseconds * 1'000'000)
        appendUntil(m_mirrored + stepLength);
    turns.ran(this);
    if (!isComplete()) {
        scheduleSlice();
    } else {
        turns.leave(this);
        MemoryPressure::releaseFreedMemoryInBackground(); // what the document outgrew while it was written
    }
}

void DocumentMirrorFill::scheduleSlice()
{
    if (!m_held)
        m_slices.start(0);
}

void DocumentMirrorFill::setHeld(bool held)
{
    m_held = held;
    if (held) {
        m_slices.stop();
        SliceTurns::mainThread().leave(this);
    } else if (!isComplete() && !m_slices.isActive()) {
        m_slices.start(0);
    }
}

void DocumentMirrorFill::takeWholeText()
{
    if (m_beforeComplete && !m_completing) {
        m_completing = true;
        m_beforeComplete();
        m_completing = false;
    }
}

void DocumentMirrorFill::complete()
{
    takeWholeText();
    if (m_takeRest && !m_completing) {
        m_completing = true;
        m_takeRest();
        m_completing = false;
    }
    m_slices.stop();
    SliceTurns::mainThread().leave(this);
    if (isComplete())
        return;
    if (m_text->length() - m_mirrored <= bulkLength) {
        appendUntil(m_text->length());
        return;
    }
    // Much is left: it is written without a layout, and the page is laid out again
    // from the top in steps, as a new page is, instead of all of it at once.
    const QSizeF pageSize = m_document.pageSize();
    m_document.setPageSize(QSizeF(0, 0));
    appendUntil(m_text->length());
    m_document.setPageSize(pageSize);
    if (m_onRelayout)
        m_onRelayout();
}

void DocumentMirrorFill::replace(const AttributedText &text, qsizetype location, qsizetype removed, qsizetype inserted)
{
    m_text = &text;
    if (m_mirrored >= text.length() - inserted + removed) {
        // Complete before the change. A long change that ends the text (the rest of a
        // page first shown by its start) is written as a new page is: up to a
        // paragraph's end at once, the rest in slices. Where the text is written in
        // slices anyway, so is every part of that rest beyond its first step.
        if (location + inserted == text.length() && inserted > (m_inSlices ? firstLength : bulkLength)) {
            const qsizetype lineFeed = text.string().indexOf(u'\n', location + firstLength);
            if (lineFeed >= 0 && lineFeed + 1 < text.length()) {
                DocumentMirror::replace(m_document, text, location, removed, lineFeed + 1 - location);
                m_mirrored = lineFeed + 1;
                scheduleSlice();
                return;
            }
        }
        // Otherwise the whole change is mirrored.
        DocumentMirror::replace(m_document, text, location, removed, inserted);
        m_mirrored = text.length();
        return;
    }
    if (location >= m_mirrored)
        return; // the change lies in the part still to be written
    // The change starts in the written part: what of it was written is replaced, and
    // the written part ends with the inserted text or where it ended before.
    const qsizetype written = std::min(removed, m_mirrored - location);
    DocumentMirror::replace(m_document, text, location, written, inserted);
    m_mirrored = written == removed ? m_mirrored - removed + inserted : location + inserted;
}

void DocumentMirrorFill::restyleBlocks(const AttributedText &text, qsizetype location, qsizetype length)
{
    m_text = &text;
    // Paragraphs still to be written take their formats when they are.
    if (location <= m_mirrored)
        DocumentMirror::restyleBlocks(m_document, text, location, std::min(length, m_mirrored - location));
}

} // namespace Tarvel
