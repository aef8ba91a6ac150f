/*
 * Turns fuzzer bytes into a Markdown page and a run of at most twelve edits, and aborts when an
 * editing rule answers with a range or caret outside the page. Each round builds the page text and
 * the house style from the current bytes, picks one of twelve rules by the edit's first byte, and
 * passes the answer through a check that gives the new bytes. A rule that declines leaves the
 * bytes as they were for the next edit. Text, style and offsets must all come from the same bytes,
 * so none of them is carried from one round to the next.
 */
#include "FuzzCheck.h"

#include "MarkdownCore/HouseStyle.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Editing/BlockDeletion.h"
#include "Preview/Editing/BlockMoves.h"
#include "Preview/Editing/InlineStyles.h"
#include "Preview/Editing/ListCommands.h"
#include "Preview/Editing/ListKeys.h"
#include "Preview/Editing/PageEditing.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageReturn.h"
#include "Preview/PageText/PageText.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/Editing/PageTyping.h"
#include "Preview/Editing/QuoteCommands.h"
#include "Preview/Render/RenderModel.h"
#include "Preview/Editing/SectionMoves.h"

#include <algorithm>

using namespace Tarvel;

// The input: two bytes give the page's length, then the page, then edits of four
// bytes each (rule, two bytes of position, one of length or variant). Every rule's
// outcome must be a replacement of bytes inside the page, with its caret and anchor
// inside the new page (character positions inside the new page text); the next
// edit runs on the new page.
namespace {

const QString typed[] = {
    QStringLiteral("a"), QStringLiteral(" "), QStringLiteral("*"), QStringLiteral("_"), QStringLiteral("`"),
    QStringLiteral("#"), QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("."), QStringLiteral("\t"),
    QStringLiteral("~"), QStringLiteral(">"), QStringLiteral("["), QStringLiteral("]"), QStringLiteral("\u00e9"),
    QStringLiteral("\U0001F600"), QStringLiteral("="), QStringLiteral(")"), QStringLiteral("!"), QStringLiteral("|"),
};

// Gives each destination back as an external target, so the page built depends on the input bytes
// alone.
LinkIndex::Resolution resolveNothing(const QString &destination)
{
    return {ResolvedLink::Target::external(destination), {}};
}

// Parses the bytes, builds the render model from the document and the page text from that. Both
// callbacks give fixed answers, so the same bytes lead to the same text on each run.
PageText pageTextOf(const QByteArray &bytes)
{
    const MarkdownDocument document(bytes);
    return PageTextBuilder::build(RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")),
                                                     QStringLiteral("page.md"), false, std::nullopt, resolveNothing,
                                                     [](const QString &) { return false; }),
                                  PageStyle{});
}

QString range(qsizetype start, qsizetype end)
{
    return QStringLiteral("[%1, %2)").arg(start).arg(end);
}

// A local change: the characters and bytes it replaces exist, and the caret lands
// inside the new text. Gives the new bytes.
QByteArray checkedChange(const PageEditing::Change &change, const QByteArray &bytes, const AttributedText &text)
{
    // Checked before the replacement below uses the range. Start may equal end, which is a plain
    // insertion, also at the very end of the page.
    FUZZ_CHECK(change.byteRange.start >= 0 && change.byteRange.start <= change.byteRange.end
                   && change.byteRange.end <= bytes.size(),
               range(change.byteRange.start, change.byteRange.end));
    FUZZ_CHECK(change.characters.location >= 0 && change.characters.length >= 0
                   && change.characters.end() <= text.length(),
               range(change.characters.location, change.characters.end()));
    // The text after the change is not built here, only its length: 10 characters with 3 replaced
    // by 5 make 12. The caret may be 12 as well, which is behind the last character.
    const qsizetype newLength = text.length() - change.characters.length + change.text.length();
    FUZZ_CHECK(change.caret >= 0 && change.caret <= newLength, QStringLiteral("caret %1").arg(change.caret));
    if (change.selection)
        FUZZ_CHECK(change.selection->location >= 0 && change.selection->end() <= newLength, "selection");
    QByteArray result = bytes;
    result.replace(change.byteRange.start, change.byteRange.size(), change.replacement);
    return result;
}

// This kind of edit carries the whole new page, so the caret, the anchor and the pending item are
// byte offsets into edit.bytes and are not compared with the old page.
QByteArray checkedEdit(const ListEditing::Edit &edit)
{
    FUZZ_CHECK(edit.caret >= 0 && edit.caret <= edit.bytes.size(), QStringLiteral("caret %1").arg(edit.caret));
    if (edit.anchor)
        FUZZ_CHECK(*edit.anchor >= 0 && *edit.anchor <= edit.bytes.size(), QStringLiteral("anchor %1").arg(*edit.anchor));
    if (edit.pendingItem)
        FUZZ_CHECK(edit.pendingItem->byte >= 0 && edit.pendingItem->byte <= edit.bytes.size(), "pending item");
    return edit.bytes;
}

// Only the edit tag carries bytes to check; with another tag the page stays as it is.
std::optional<QByteArray> outcomeBytes(const ListEditing::Outcome &outcome)
{
    if (outcome.tag != ListEditing::Outcome::Tag::edit)
        return std::nullopt;
    return checkedEdit(outcome.edit);
}

std::optional<QByteArray> editBytes(const std::optional<ListEditing::Edit> &edit)
{
    if (!edit)
        return std::nullopt;
    return checkedEdit(*edit);
}

// A result that holds something other than a Change counts as no edit.
std::optional<QByteArray> changeBytes(const PageEditing::ChangeResult &result, const QByteArray &bytes,
                                      const AttributedText &text)
{
    if (const auto *change = std::get_if<PageEditing::Change>(&result))
        return checkedChange(*change, bytes, text);
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The length is little-endian: bytes 10 and 1 give 10 + 256 = 266. It is cut to what follows
    // the two bytes, so an input of 50 bytes has a page of at most 48.
    const qsizetype pageLength = std::min<qsizetype>(qsizetype(data[0] | (data[1] << 8)), qsizetype(size) - 2);
    QByteArray bytes(reinterpret_cast<const char *>(data + 2), pageLength);
    const uint8_t *edits = data + 2 + pageLength;
    // Only whole groups of four count: 14 bytes after the page make 3 edits. The unsigned
    // subtraction cannot wrap, as pageLength is at most size - 2. The cap of twelve bounds the
    // work for one input, since each edit parses the page again.
    const size_t editCount = std::min<size_t>((size - 2 - size_t(pageLength)) / 4, 12);
    for (size_t e = 0; e < editCount; ++e) {
        const uint8_t *edit = edits + 4 * e;
        const PageText page = pageTextOf(bytes);
        const AttributedText &text = page.string;
        const PageEditing::Style style(HouseStyle::infer(MarkdownDocument(bytes)));
        const qsizetype n = text.length();
        // The modulus is n + 1 so that the end of the text can be hit too, and so that an empty
        // text gives 0 instead of a division by zero.
        const qsizetype location = qsizetype(edit[1] | (edit[2] << 8)) % (n + 1);
        // At most 15 characters, cut at the end of the text: with n = 20, location 18 and a last
        // byte of 7, the length is 2.
        const qsizetype length = std::min<qsizetype>(edit[3] % 16, n - location);
        // The same two bytes read as a byte offset, for the rules that work on the page's bytes
        // instead of its characters.
        const qsizetype offset = qsizetype(edit[1] | (edit[2] << 8)) % (bytes.size() + 1);
        // The last byte serves several choices at once: 35 gives a length of 35 % 16 = 3 and the
        // character at index 35 % 20 = 15, the emoji.
        const QString &character = typed[edit[3] % std::size(typed)];
        std::optional<QByteArray> next;
        switch (edit[0] % 12) {
        case 0: {
            const PageEditing::EditResult result = PageEditing::editReplacing(text, location, length, character, style);
            // Only a local Edit is applied; with another result the page stays unchanged. No caret
            // is checked here, just the byte range.
            if (const auto *local = std::get_if<PageEditing::Edit>(&result)) {
                FUZZ_CHECK(local->byteRange.start >= 0 && local->byteRange.start <= local->byteRange.end
                               && local->byteRange.end <= bytes.size(),
                           range(local->byteRange.start, local->byteRange.end));
                next = bytes;
                next->replace(local->byteRange.start, local->byteRange.size(), local->replacement);
            }
            break;
        }
        case 1: {
            static constexpr qint64 bits[] = {InlineRun::Style::strong, InlineRun::Style::emphasis,
                                              InlineRun::Style::code, InlineRun::Style::strikethrough};
            const InlineRun::Style bit{bits[edit[3] % 4]};
            next = changeBytes(PageEditing::toggleStyle(bit, QStringLiteral("Style"), text, location, length, style),
                               bytes, text);
            break;
        }
        case 2:
            next = changeBytes(PageEditing::splitContainer(text, location, length, bytes, style,
                                                           PageEditing::typingAttributes(text, location)),
                               bytes, text);
            break;
        case 3:
            // The number is cast straight to the enum, so the modulus has to follow the enum when
            // its keys change. The same holds for the list type in the next case.
            next = outcomeBytes(ListEditing::handleKey(ListEditing::Key(edit[3] % 6), text, location, 0, bytes, style));
            break;
        case 4:
            next = outcomeBytes(
                ListEditing::toggleList(TextContainer::ListType(edit[3] % 3), text, location, length, bytes, style));
            break;
        case 5:
            // Runs only on a selection. An odd last byte replaces it with the chosen character, an
            // even one passes an empty string.
            if (length > 0)
                next = editBytes(PageEditing::deleteAcrossBlocks(text, location, length,
                                                                 edit[3] % 2 ? character : QString(), bytes, style));
            break;
        case 6:
            next = editBytes(SectionMoves::moveSectionBy(offset, edit[3] % 2 ? 1 : -1, bytes, offset));
            break;
        case 7:
            next = editBytes(BlockMoves::moveBlockBy(offset, edit[3] % 2 ? 1 : -1, bytes, offset,
                                                     QStringLiteral("Move")));
            break;
        case 8: {
            // Spreads 0 to 255 over the page, both ends included: in a page of 100 bytes, 0 gives
            // 0, 128 gives 50 and 255 gives 100.
            const qsizetype target = qsizetype(edit[3]) * bytes.size() / 255;
            next = editBytes(BlockMoves::moveBlock(offset, target, bytes, style.lineEnding, std::nullopt));
            break;
        }
        case 9:
            next = editBytes(QuoteEditing::toggleQuote(text, location, length, bytes, style));
            break;
        case 10:
            if (length > 0)
                next = changeBytes(PageEditing::joinContainers(text, location, length, character, bytes, style),
                                   bytes, text);
            break;
        case 11: {
            const SectionMoves::Sections all = SectionMoves::sections(bytes);
            // The remainders below divide by the number of sections, which must not be 0.
            if (!all.sections.isEmpty()) {
                const qsizetype moved = all.sections[edit[1] % all.sections.size()].range.start;
                // One remainder more than there are sections leaves this empty. With 3 sections, a
                // last byte of 6 gives 6 % 4 = 2, the third section, while 7 gives 3 and so no
                // section to go before. It may also name the moved section itself.
                std::optional<qsizetype> before;
                if (edit[3] % (all.sections.size() + 1) < all.sections.size())
                    before = all.sections[edit[3] % (all.sections.size() + 1)].range.start;
                next = editBytes(SectionMoves::moveSection(moved, before, bytes, style.lineEnding));
            }
            break;
        }
        }
        if (next)
            bytes = *next;
    }
    return 0;
}
