/*
 * Tallies how a page writes its lists, code fences and top-level headings, then picks the winning
 * form of each. BlockHabits::of packs one block's choice into 16 bits; infer walks the blocks,
 * unpacks those values into tallies and lets mostCommon decide. Emphasis and strong come from
 * counts the document already holds, so infer starts from inferEmphasis and fills in the rest.
 */
#include "MarkdownCore/HouseStyle.h"

#include "MarkdownCore/BlockHabits.h"
#include "MarkdownCore/MarkdownDocument.h"

#include <map>

namespace Tarvel {

namespace {

// One pass keeps the highest count and how many keys share it. Counts of 3, 3 and 1 leave two
// holders, so the standard wins; an empty map leaves none, with the same result.
template<typename Key>
Key mostCommon(const std::map<Key, int> &counts, Key standard)
{
    int highest = 0;
    int holders = 0;
    Key chosen = standard;
    for (const auto &[key, count] : counts) {
        if (count > highest) {
            highest = count;
            holders = 1;
            chosen = key;
        } else if (count == highest) {
            ++holders;
        }
    }
    return holders == 1 ? chosen : standard;
}

} // namespace

const HouseStyle &HouseStyle::standard()
{
    static const HouseStyle style;
    return style;
}

// The high byte names the habit and the low byte its form, so 0 can mean that the block shows
// none.
quint16 BlockHabits::of(const MarkdownBlock &block)
{
    using Tag = MarkdownBlock::Kind::Tag;
    using ListTag = MarkdownBlock::ListKind::Tag;
    const MarkdownBlock::Kind &kind = block.kind;
    auto habit = [](char which, char form) { return quint16(quint8(which) << 8 | quint8(form)); };
    switch (kind.tag) {
    case Tag::list:
        return kind.list.tag == ListTag::ordered ? habit('o', kind.list.delimiter) : habit('b', kind.list.marker);
    case Tag::fencedCode: return habit('f', kind.fence);
    case Tag::heading:
        // Setext underlines exist only for levels 1 and 2, so deeper headings reveal no
        // preference.
        if (kind.level <= 2)
            return habit('h', kind.style == MarkdownBlock::HeadingStyle::setext ? 's' : 'a');
        return 0;
    default: return 0;
    }
}

HouseStyle HouseStyle::infer(const MarkdownDocument &document)
{
    std::map<char, int> bullets, delimiters, fences;
    std::map<HeadingStyle, int> headings;
    document.forEachBlock([&](const MarkdownBlock &block) {
        const quint16 habit = BlockHabits::of(block);
        const char form = char(habit & 0xff);
        switch (char(habit >> 8)) {
        case 'o': ++delimiters[form]; break;
        case 'b': ++bullets[form]; break;
        case 'f': ++fences[form]; break;
        case 'h': ++headings[form == 's' ? HeadingStyle::setext : HeadingStyle::atx]; break;
        default: break;
        }
    });
    const HouseStyle &base = standard();
    HouseStyle style = inferEmphasis(document);
    style.bulletMarker = mostCommon(bullets, base.bulletMarker);
    style.orderedDelimiter = mostCommon(delimiters, base.orderedDelimiter);
    style.fenceCharacter = mostCommon(fences, base.fenceCharacter);
    style.headingStyle = mostCommon(headings, base.headingStyle);
    style.lineEnding = document.source().effectiveLineEnding();
    return style;
}

HouseStyle HouseStyle::inferEmphasis(const MarkdownDocument &document)
{
    HouseStyle style;
    style.emphasisMarker = mostCommon(document.markerCounts().emphasis, standard().emphasisMarker);
    // The map counts single characters while strongMarker holds two, so a winning '_' is doubled
    // to "__".
    const char strong = mostCommon(document.markerCounts().strong, '*');
    if (strong != '*')
        style.strongMarker = QString(2, QLatin1Char(strong));
    return style;
}

} // namespace Tarvel
