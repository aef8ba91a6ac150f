/*
 * Puts the lines of unfinished attachments back into the shown page text. Each line's place is
 * looked up from the source offsets that the text's runs carry, and all places are found before
 * the first insertion, while the text is still unchanged. The lines then go in from the end of the
 * text backwards, and the optional callback hears of each change right after it is made.
 */
#include "Preview/Session/AttachmentPlaceholders.h"

#include "Preview/PageText/PageText.h"

#include <algorithm>

namespace Tarvel::AttachmentPlaceholders {

// The earlier among runs of equal offset wins.
qsizetype placeFor(const AttributedText &text, qsizetype limit)
{
    qsizetype best = -1;
    qsizetype bestEnd = 0;
    for (const auto &span : text.spans(PageAttribute::sourceOffset)) {
        const auto *object = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        const auto box = object ? std::dynamic_pointer_cast<SourceOffsetBox>(*object) : nullptr;
        // With runs at 0, 12 and 40, a limit of 40 picks the run at 12.
        if (box && box->offset < limit && box->offset > best) {
            best = box->offset;
            bestEnd = span.end;
        }
    }
    if (best < 0)
        return 0;
    return text.paragraphRange(std::max<qsizetype>(bestEnd - 1, 0)).second;
}

void insert(const QList<Line> &lines, AttributedText &text, qsizetype &selectionStart, const Notify &notify)
{
    if (lines.isEmpty())
        return;
    struct Insertion
    {
        qsizetype index = 0;
        qsizetype order = 0;
    };
    QList<Insertion> insertions;
    for (qsizetype i = 0; i < lines.size(); ++i)
        insertions.append({placeFor(text, lines[i].offset), i});
    const qsizetype oldEnd = text.length();
    const bool atEnd = std::any_of(insertions.begin(), insertions.end(), [&](const Insertion &i) { return i.index >= oldEnd; });
    // Places at the old end move behind the added break: "abc" with a line at 3 gets its break
    // there and the line at 4, so a caret at 3 stays where it is. An empty text has no last
    // character to take attributes from and gets no break.
    if (atEnd && oldEnd > 0 && text.string().back() != u'\n') {
        text.append(QStringLiteral("\n"), text.attributesAt(oldEnd - 1));
        if (notify)
            notify(oldEnd, 0, 1);
        for (Insertion &insertion : insertions) {
            if (insertion.index >= oldEnd)
                insertion.index = text.length();
        }
    }
    // Highest first, and at one place the later job first, so the job order shows.
    std::sort(insertions.begin(), insertions.end(), [](const Insertion &a, const Insertion &b) {
        return a.index != b.index ? a.index > b.index : a.order > b.order;
    });
    for (const Insertion &insertion : std::as_const(insertions)) {
        const AttributedText &line = lines[insertion.order].line;
        text.replaceCharacters(insertion.index, 0, line);
        if (notify)
            notify(insertion.index, 0, line.length());
        if (selectionStart >= insertion.index)
            selectionStart += line.length();
    }
}

} // namespace Tarvel::AttachmentPlaceholders
