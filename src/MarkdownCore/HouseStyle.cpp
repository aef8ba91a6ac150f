#include "MarkdownCore/HouseStyle.h"

#include "MarkdownCore/MarkdownDocument.h"

#include <map>

namespace Tarvel {

namespace {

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

HouseStyle HouseStyle::infer(const MarkdownDocument &document)
{
    using Tag = MarkdownBlock::Kind::Tag;
    using ListTag = MarkdownBlock::ListKind::Tag;
    std::map<char, int> bullets, delimiters, fences;
    std::map<HeadingStyle, int> headings;
    document.forEachBlock([&](const MarkdownBlock &block) {
        const MarkdownBlock::Kind &kind = block.kind;
        switch (kind.tag) {
        case Tag::list:
            if (kind.list.tag == ListTag::ordered)
                ++delimiters[kind.list.delimiter];
            else
                ++bullets[kind.list.marker];
            break;
        case Tag::fencedCode: ++fences[kind.fence]; break;
        case Tag::heading:
            if (kind.level <= 2)
                ++headings[kind.style == MarkdownBlock::HeadingStyle::setext ? HeadingStyle::setext : HeadingStyle::atx];
            break;
        default: break;
        }
    });
    const HouseStyle &base = standard();
    HouseStyle style;
    style.bulletMarker = mostCommon(bullets, base.bulletMarker);
    style.orderedDelimiter = mostCommon(delimiters, base.orderedDelimiter);
    style.emphasisMarker = mostCommon(document.markerCounts().emphasis, base.emphasisMarker);
    const char strong = mostCommon(document.markerCounts().strong, '*');
    style.strongMarker = QString(2, QLatin1Char(strong));
    style.fenceCharacter = mostCommon(fences, base.fenceCharacter);
    style.headingStyle = mostCommon(headings, base.headingStyle);
    style.lineEnding = document.source().effectiveLineEnding();
    return style;
}

} // namespace Tarvel
