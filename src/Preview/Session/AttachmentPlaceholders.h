#pragma once

#include "Platform/AttributedText.h"

#include <QList>

#include <functional>

// Placeholders of attachments being added (files being copied, pasted images being
// written) exist only in the shown text; after every show they go back in at the
// character that each job's source offset corresponds to. Character positions in
// UTF-16 units; offsets in UTF-8 bytes of the page source.
namespace Tarvel::AttachmentPlaceholders {

struct Line
{
    AttributedText line;   // the placeholder's characters with their line break
    qsizetype offset = 0;  // where its attachment will be written in the source
};

using Notify = std::function<void(qsizetype location, qsizetype removed, qsizetype inserted)>;

// Inserts the lines of the shown jobs, given in job order, each at the end of the
// paragraph of the run with the greatest source offset below its offset (0 before
// every run). Lines at one place keep the job order; a text that does not end with
// a line break gets one first when a line goes at its end. A selection start at or
// after an insertion moves with it.
// The character index where a line for offset goes: the end of the paragraph of the
// run with the greatest source offset below it; 0 when no run lies below it.
qsizetype placeFor(const AttributedText &text, qsizetype offset);

void insert(const QList<Line> &lines, AttributedText &text, qsizetype &selectionStart, const Notify &notify = {});

} // namespace Tarvel::AttachmentPlaceholders
