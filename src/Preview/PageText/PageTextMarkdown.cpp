/*
 * Turns a range of attributed page text into Markdown in two steps. The range is first cut into
 * pieces wherever an inline style, link source or atom begins or ends, then write makes the string
 * from those pieces. Trailing line feeds and hard breaks are dealt with in between, on the pieces.
 * The shorter overloads of fromAttributedText forward to the one that takes positions, where null
 * means that no position list is wanted.
 */
#include "Preview/PageText/PageTextMarkdown.h"

#include "Preview/PageText/PageText.h"

#include <algorithm>
#include <vector>

namespace Tarvel::InlineMarkdown {

namespace A = PageAttribute;
using Style = InlineRun::Style;

QList<Piece> pieces(const AttributedText &text, qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, text.length());
    // A length past the end is cut and a negative one counts as 0: start 8 and length 10 in 12
    // characters give 8 to 12. An empty range leaves a single boundary, so no piece is made.
    const qsizetype end = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), start, text.length());
    std::vector<qsizetype> boundaries{start, end};
    for (const QString &key : {A::inlineStyle, A::linkSource, A::atom}) {
        for (const auto &span : text.spans(key)) {
            if (span.start > start && span.start < end)
                boundaries.push_back(span.start);
            if (span.end > start && span.end < end)
                boundaries.push_back(span.end);
        }
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    QList<Piece> result;
    std::shared_ptr<AtomBox> previousAtom;
    for (size_t b = 0; b + 1 < boundaries.size(); ++b) {
        const qsizetype runStart = boundaries[b];
        const QString runText = text.string().mid(runStart, boundaries[b + 1] - runStart);
        const auto atom = text.object<AtomBox>(A::atom, runStart);
        // Boxes are compared by address, so two equal atoms side by side stay two pieces. A joined
        // piece keeps the style and link of its first run.
        if (atom && atom == previousAtom && !result.isEmpty()) {
            result.last().text += runText;
            continue;
        }
        Piece piece;
        piece.text = runText;
        if (const qint64 *style = text.value<qint64>(A::inlineStyle, runStart))
            piece.style = *style & ~Style::footnoteReference;
        if (const auto link = text.object<LinkSourceBox>(A::linkSource, runStart))
            piece.link = link->source;
        if (atom)
            piece.atom = atom->source;
        previousAtom = atom;
        result.append(std::move(piece));
    }
    return result;
}

QString fromAttributedText(const AttributedText &text, qsizetype start, qsizetype length, bool heading,
                           const PageEditing::Style &style, bool flatten, bool tableCell)
{
    return fromAttributedText(text, start, length, heading, style, flatten, tableCell, nullptr);
}

QString fromAttributedText(const AttributedText &text, qsizetype start, qsizetype length, bool heading,
                           const PageEditing::Style &style, bool flatten, bool tableCell, QList<qsizetype> *positions)
{
    QList<Piece> all = pieces(text, start, length);
    // Counted before anything is trimmed, since positions must cover the whole range asked for.
    qsizetype total = 0;
    for (const Piece &piece : all)
        total += piece.text.size();
    // An emptied piece is removed so that the loop reaches the one before it. An atom at the end
    // stops the trimming, whatever its text.
    while (!all.isEmpty() && !all.last().atom && all.last().text.endsWith(u'\n')) {
        all.last().text.chop(1);
        if (all.last().text.isEmpty())
            all.removeLast();
    }
    if (flatten) {
        for (Piece &piece : all) {
            if (piece.atom && (piece.atom->contains(u'\n') || piece.atom->contains(u'\r'))) {
                piece.atom.reset();
                piece.text = QStringLiteral(" ");
            }
        }
    }
    if (!positions)
        return write(all, style.markers, heading, tableCell);
    const QString output = write(all, style.markers, heading, tableCell, positions);
    // Dropped line feeds and flattened breaks stand at the end of what was written.
    positions->removeLast();
    // For "abc" and two line feeds total is 5, so the list ends with 6 entries: one per character
    // and one for the end.
    while (positions->size() < total + 1)
        positions->append(output.size());
    positions->resize(total + 1);
    return output;
}

QString fromAttributedText(const AttributedText &text, bool heading, const PageEditing::Style &style, bool flatten,
                           bool tableCell)
{
    return fromAttributedText(text, 0, text.length(), heading, style, flatten, tableCell);
}

} // namespace Tarvel::InlineMarkdown
