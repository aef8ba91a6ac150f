#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Editing/BlockRunDiff.h"
#include "Preview/PageText/PageAttachment.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Applying a new page text to the shown one block by block, keeping unchanged
// characters and every attachment object that can stand for a new one (with it the
// view the page view hosts for it). Character positions in UTF-16 units.
namespace Tarvel {
class TextContainerBox;
}

namespace Tarvel::TextReplacement {

// Whether a shown attachment can stand for a newly built one: same content case and
// the same thing shown (the same file for an image, equal tables, ...).
bool canReuse(const PageAttachment &shown, const PageAttachment &built);
// The shown attachment takes over the new one's content and details.
void refresh(PageAttachment &shown, const PageAttachment &built);

// The kept and new attachment of a stretch of at most four equal characters in which
// exactly one position holds an attachment in both texts that can be reused.
std::optional<std::pair<std::shared_ptr<PageAttachment>, std::shared_ptr<PageAttachment>>>
reusableAttachment(const AttributedText &shown, qsizetype oldLocation, qsizetype oldLength,
                   const AttributedText &built, qsizetype newLocation, qsizetype newLength);

// Called after each replacement with (location, removed, inserted) in the shown text
// as it is at that moment; an attachment refreshed in place reports removed ==
// inserted with attachmentOnly set.
using ReplacementObserver = std::function<void(qsizetype location, qsizetype removed, qsizetype inserted,
                                               bool attachmentOnly)>;

// The shown text's own copy of each container box of a built text taken in so far:
// a box whose runs come in over several takes stays one box. byteShift: what the
// copies made from now on are moved by (the bytes edited before them since).
struct BoxCopies
{
    QHash<const TextContainerBox *, std::shared_ptr<AttributeObject>> copies;
    qint64 byteShift = 0;
};

// Applies replacements (last first, as BlockRunDiff::reversedReplacements gives
// them) to shown from built. copies: kept across calls when given (otherwise each
// replacement copies the boxes it takes).
void applyReplacements(AttributedText &shown, const QList<BlockRunDiff::Replacement> &replacements,
                       const AttributedText &built, const ReplacementObserver &observer = {},
                       BoxCopies *copies = nullptr);

// Appends built's [location, location + length) to the end of shown, with boxes of
// its own taken from copies.
void appendFrom(AttributedText &shown, const AttributedText &built, qsizetype location, qsizetype length,
                BoxCopies &copies);

// When shown and built have the same length: container boxes take the new
// containers, source offsets the new offsets and equal tables their new content,
// in the runs of built that end after from (the text before it known to agree).
// Returns false when the lengths differ and nothing was carried over.
bool retagEqualLengthText(AttributedText &shown, const AttributedText &built, qsizetype from = 0);

// Where taking a built text's look changed the shown one: ranges drawn differently
// (formats the view writes) and ranges whose other values changed, in shown's
// positions, each sorted.
struct TakenLook
{
    QList<std::pair<qsizetype, qsizetype>> drawn;
    QList<std::pair<qsizetype, qsizetype>> undrawn;
};

// When shown's [shownAt, shownAt + length) holds the same characters as built's from
// builtAt: shown takes built's values there for every key but the boxes
// retagEqualLengthText carries over (containers, source offsets, decorations), and
// each attachment takes its new one's content. Nothing when an attachment stands
// elsewhere in the two or cannot stand for its new one: the stretch is then replaced.
std::optional<TakenLook> takeLookOfEqualText(AttributedText &shown, qsizetype shownAt, const AttributedText &built,
                                             qsizetype builtAt, qsizetype length);

} // namespace Tarvel::TextReplacement
