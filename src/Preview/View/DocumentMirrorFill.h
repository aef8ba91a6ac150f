#pragma once

#include "Platform/AttributedText.h"

#include <QTimer>

#include <functional>
#include <optional>

class QTextDocument;

namespace Tarvel {

// Mirrors a text into a document (as DocumentMirror does) in steps, so that a long
// page shows before it is all written: reset() writes the first paragraphs, enough
// to fill a viewport, and the rest follows in slices of a few milliseconds on later
// turns of the event loop. Until it is complete the document holds exactly the
// text's first mirroredLength() characters; replace() and restyleBlocks() keep it so
// whatever part of the text they touch. The text given must stay alive, and every
// change of it must be passed on, until the next reset. Main thread only.
class DocumentMirrorFill
{
public:
    // What reset() writes at least, in characters (rounded up to a paragraph end).
    static constexpr qsizetype firstLength = 1024;
    // The length of one slice of the rest; the slices take turns with the event loop's
    // other slices (SliceTurns).
    static constexpr qint64 sliceMilliseconds = 4;

    explicit DocumentMirrorFill(QTextDocument &document);
    ~DocumentMirrorFill();

    // In slices (shownBottom given: the bottom of what is shown, in document
    // coordinates), the document holds the start of text afterwards: at least
    // firstLength characters and the paragraphs that lay out down to shownBottom.
    // Without it the document holds all of text, as DocumentMirror::reset writes it.
    // beforeLayout runs once the first part is in, before it is laid out.
    void reset(const AttributedText &text, std::optional<double> shownBottom,
               const std::function<void()> &beforeLayout = {});
    // text's [location, location + inserted) replaced what was [location, location +
    // removed) of the text before (text is already the text after the change).
    void replace(const AttributedText &text, qsizetype location, qsizetype removed, qsizetype inserted);
    // The block formats of the paragraphs that meet [location, location + length).
    void restyleBlocks(const AttributedText &text, qsizetype location, qsizetype length);
    // Writes the rest now. When much is left, the document is laid out again from
    // the top (lazily, as after reset) and onRelayout runs.
    void complete();
    void setOnRelayout(std::function<void()> onRelayout) { m_onRelayout = std::move(onRelayout); }
    // Runs at every complete() before it writes, never within itself: where the text
    // given is only the start of the page, it hands the whole text in (through
    // replace) first.
    void setBeforeComplete(std::function<void()> beforeComplete) { m_beforeComplete = std::move(beforeComplete); }
    // Runs at every complete() after beforeComplete: where the text is still being
    // extended at its end (the rest of a page put in in slices), the rest goes in now.
    void setTakeRest(std::function<void()> takeRest) { m_takeRest = std::move(takeRest); }

    // Runs beforeComplete alone: the whole text is handed in, and what is not written
    // yet follows in slices as before.
    void takeWholeText();

    // While held, no slice is written on a turn of the event loop (complete() still
    // writes the rest); released, the slices go on.
    void setHeld(bool held);

    bool isComplete() const;
    qsizetype mirroredLength() const { return m_mirrored; }

private:
    // Writes on up to the end of the paragraph that holds until (the text's end at most).
    void appendUntil(qsizetype until);
    void fillSlice();
    void scheduleSlice();

    QTextDocument &m_document;
    const AttributedText *m_text = nullptr;
    qsizetype m_mirrored = 0;
    QTimer m_slices;
    std::function<void()> m_onRelayout;
    std::function<void()> m_beforeComplete;
    std::function<void()> m_takeRest;
    bool m_completing = false;
    bool m_held = false;
    bool m_inSlices = false; // reset for a view shown before it is all written
};

} // namespace Tarvel
