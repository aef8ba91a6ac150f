/*
 * Works out positions by walking attribute spans of the text or by writing its characters back to
 * Markdown; no position is cached, so each answer reflects the text as passed in. Offsets count
 * UTF-8 bytes while indexes count characters, and the two may never be mixed. Searches from bytes
 * to characters reuse the opposite lookup and compare results, so both directions agree.
 */
#include "Preview/Clipboard/AttachmentLookups.h"

#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageText.h"

namespace Tarvel::PageLookups {

namespace A = PageAttribute;
using Tag = PageAttachment::Content::Tag;

namespace {

// The span's variant may hold another type or another kind of object; both give null, which
// callers test or compare.
std::shared_ptr<PageAttachment> attachmentOf(const AttributedText &text, const AttributedText::SpanRef &span)
{
    const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
    return value ? std::dynamic_pointer_cast<PageAttachment>(*value) : nullptr;
}

} // namespace

QList<SourceOffsetRun> sourceOffsetRuns(const AttributedText &text)
{
    QList<SourceOffsetRun> runs;
    for (const auto &span : text.spans(A::sourceOffset)) {
        const auto *value = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        const auto box = value ? std::dynamic_pointer_cast<SourceOffsetBox>(*value) : nullptr;
        if (box)
            runs.append({box->offset, span.start, span.length()});
    }
    return runs;
}

std::optional<qint64> sourceOffsetInRange(const AttributedText &text, PageEditing::CharacterRange range)
{
    std::optional<qint64> found;
    for (const SourceOffsetRun &run : sourceOffsetRuns(text)) {
        // Runs come in text order, so the first one past the range ends the search. An empty range
        // has no characters, hence the exception: with runs 0–5 and 5–8, a caret at 5 takes the
        // second run, since the first fails the test below (5 > 5).
        if (run.location >= range.end() && !(range.isEmpty() && run.location == range.location))
            break;
        if (run.location + run.length > range.location)
            found = run.offset;
    }
    return found;
}

std::optional<qsizetype> locationOfSourceOffset(const AttributedText &text, qint64 offset)
{
    for (const SourceOffsetRun &run : sourceOffsetRuns(text)) {
        if (run.offset == offset)
            return run.location;
    }
    return std::nullopt;
}

std::optional<qint64> mediaSourceOffset(const AttributedText &text, qsizetype index)
{
    if (index < 0 || index >= text.length())
        return std::nullopt;
    const auto attachment = text.object<PageAttachment>(A::attachment, index);
    const auto block = sourceOffsetAtCharacter(index, text);
    if (!attachment || !block)
        return std::nullopt;
    std::optional<qint64> own;
    if (attachment->content.tag == Tag::image)
        own = attachment->content.image->offset;
    else if (attachment->content.tag == Tag::fileChip)
        own = attachment->content.chip->offset;
    // Stays empty for a table or other attachment kind, which has no offset of its own here.
    // Otherwise a block at byte 120 holding an image at 14 gives 134.
    if (!own)
        return std::nullopt;
    return *block + *own;
}

std::optional<qsizetype> locationOfMediaOffset(const AttributedText &text, qint64 offset)
{
    for (const auto &span : text.spans(A::attachment)) {
        // Tests each character, not just the span's start, because the block offset is looked up
        // per character. An empty result never equals offset, so other attachments are passed
        // over.
        for (qsizetype index = span.start; index < span.end; ++index) {
            if (mediaSourceOffset(text, index) == offset)
                return index;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> locationOfAttachment(const AttributedText &text, const PageAttachment *attachment)
{
    if (!attachment)
        return std::nullopt;
    for (const auto &span : text.spans(A::attachment)) {
        if (attachmentOf(text, span).get() == attachment)
            return span.start;
    }
    return std::nullopt;
}

std::optional<std::pair<std::shared_ptr<PageAttachment>, qsizetype>> tableAttachmentWithOrdinal(const AttributedText &text,
                                                                                               qint64 ordinal)
{
    for (const auto &span : text.spans(A::attachment)) {
        auto attachment = attachmentOf(text, span);
        if (attachment && attachment->content.tag == Tag::table && attachment->tableInfo
            && attachment->tableInfo->ordinal == ordinal)
            return std::pair{attachment, span.start};
    }
    return std::nullopt;
}

std::optional<qint64> sourceOffsetInContainer(const AttributedText &text, qsizetype index,
                                              const PageEditing::Style &style)
{
    const BoxPointer box = PageEditing::containerBoxFor(text, index, 0);
    if (!box || box->held().pending)
        return std::nullopt;
    const auto run = PageEditing::containerRange(box, text, index);
    if (!run || run->location > index)
        return std::nullopt;
    const TextContainer &container = box->container();
    // Code text is not rewritten as Markdown, so its index is mapped through the source directly.
    // An index outside the box's characters, such as the run's end, has no character to map and
    // takes the container's last byte.
    if (container.kind.tag == TextContainer::Kind::Tag::code) {
        if (index < text.length() && PageEditing::boxAt(text, index) == box)
            return sourceOffsetForCharacterIndex(index, style, text);
        return container.byteRange.end;
    }
    // Clamped so that an index past the run counts the whole run. Characters must be measured as
    // written Markdown in UTF-8: with a start at byte 40 and plain "né" before index, the result
    // is 43, not 42.
    const qsizetype before = std::min(index, run->end()) - run->location;
    const QString written = InlineMarkdown::fromAttributedText(text, run->location, before, container.isATX, style, false,
                                                               container.kind.tag == TextContainer::Kind::Tag::cell);
    return container.byteRange.start + written.toUtf8().size();
}

} // namespace Tarvel::PageLookups
