#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"

#include <QList>

#include <memory>
#include <optional>

namespace Tarvel {

class PageAttachment;

// Lookups between characters of a shown page text, its attachments and source
// offsets (UTF-8 bytes of the page). Each answers none when nothing matches.
namespace PageLookups {

struct SourceOffsetRun
{
    qint64 offset = 0;     // the run's "TarvelSourceOffset"
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const SourceOffsetRun &, const SourceOffsetRun &) = default;
};

// Every run that carries a source offset, in text order.
QList<SourceOffsetRun> sourceOffsetRuns(const AttributedText &text);
// The source offset of the last such run that meets range.
std::optional<qint64> sourceOffsetInRange(const AttributedText &text, PageEditing::CharacterRange range);
// The first run whose source offset is offset.
std::optional<qsizetype> locationOfSourceOffset(const AttributedText &text, qint64 offset);
// The source offset at which the image or file chip at index is written: its block's
// offset plus its own offset in the block.
std::optional<qint64> mediaSourceOffset(const AttributedText &text, qsizetype index);
// The first image or file chip written at offset.
std::optional<qsizetype> locationOfMediaOffset(const AttributedText &text, qint64 offset);
// The attachment object, by identity.
std::optional<qsizetype> locationOfAttachment(const AttributedText &text, const PageAttachment *attachment);
// The first table attachment with this ordinal and its location.
std::optional<std::pair<std::shared_ptr<PageAttachment>, qsizetype>> tableAttachmentWithOrdinal(const AttributedText &text,
                                                                                               qint64 ordinal);
// The source offset of the character at index inside an editable (not pending)
// container: its first byte plus the length of the Markdown written for the run's
// characters before index; code counts its lines with their prefixes. index may be
// the run's end.
std::optional<qint64> sourceOffsetInContainer(const AttributedText &text, qsizetype index,
                                              const PageEditing::Style &style);

} // namespace PageLookups

} // namespace Tarvel
