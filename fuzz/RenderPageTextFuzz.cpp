/*
 * Builds the render model and the page text from any bytes and aborts when a container or a
 * character maps outside the page. One parsed document feeds both the blocks and the house style,
 * so the offsets compared all refer to the same bytes. Container ranges are checked first, then a
 * sample of characters is mapped to the source and back.
 */
#include "FuzzCheck.h"

#include <algorithm>

#include "MarkdownCore/HouseStyle.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Render/RenderModel.h"

using namespace Tarvel;

namespace {

LinkIndex::Resolution resolveNothing(const QString &destination)
{
    return {ResolvedLink::Target::external(destination), {}};
}

} // namespace

// Any bytes: the render model and the page text never fail, every container lies in
// the page, and each container's characters map to source offsets inside it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page(reinterpret_cast<const char *>(data), qsizetype(size));
    const MarkdownDocument document(page);
    // The parity of the input's size picks the flag's value, so both values are reached without
    // spending an input byte on it.
    const QList<RenderBlock> blocks =
        RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"),
                           size % 2 == 1, QStringLiteral("Title"), resolveNothing,
                           [](const QString &) { return false; });
    const PageText text = PageTextBuilder::build(blocks, PageStyle{});
    const PageEditing::Style style(HouseStyle::infer(document));
    const qsizetype length = text.string.length();
    for (const BoxPointer &box : PageEditing::containerBoxes(text.string)) {
        const ByteRange range = box->byteRange();
        FUZZ_CHECK(range.start >= 0 && range.start <= range.end && range.end <= page.size(),
                   QStringLiteral("container [%1, %2)").arg(range.start).arg(range.end));
    }
    // A sample of characters: the lookups are linear in the page.
    const qsizetype step = std::max<qsizetype>(1, length / 64);
    // The end position counts as well, hence <=. A text of 640 characters is sampled every 10, at
    // 65 positions; below 128 characters the step is 1 and each position is tried.
    for (qsizetype index = 0; index <= length; index += step) {
        const std::optional<qint64> offset = sourceOffsetForCharacterIndex(index, style, text.string);
        // A character may have no place in the source, which is no failure.
        if (!offset)
            continue;
        FUZZ_CHECK(*offset >= 0 && *offset <= page.size(), QStringLiteral("offset %1 of character %2").arg(*offset).arg(index));
        // The way back must exist and land in the text, but it need not give the same index again.
        const std::optional<qsizetype> back = characterIndexForSourceOffset(*offset, style, text.string);
        FUZZ_CHECK(back && *back >= 0 && *back <= length, QStringLiteral("character of offset %1").arg(*offset));
    }
    return 0;
}
