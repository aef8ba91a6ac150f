/*
 * Turns a style toggle on a selection or caret into one change to the page. toggleStyle settles
 * which characters are meant and whether their bits are set or cleared, restyled gives those
 * characters their new attributes, and rewriteRun serialises the whole run of the container to
 * Markdown and packs bytes, characters and new ranges into a Change. Nothing is edited in place:
 * the text and the container are read, and the result describes what to apply. Positions in the
 * text and offsets in the page bytes are separate units, and they meet only in rewriteRun.
 */
#include "Preview/Editing/InlineStyles.h"

#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/InlineStyles_p.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageStyle.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <set>

namespace Tarvel::PageEditing {

namespace {

namespace A = PageAttribute;
using Tag = TextContainer::Kind::Tag;
using S = InlineRun::Style;

// Adding code multiplies by this factor and removing it divides by it, so the two undo each other:
// 20 points become 18, and 18 become 20 again.
constexpr double codeScale = 0.9;

// A missing attribute reads as no bits, so callers need no separate case for unstyled text.
qint64 bitsAt(const AttributedText &text, qsizetype index)
{
    const qint64 *bits = text.value<qint64>(A::inlineStyle, index);
    return bits ? *bits : 0;
}

// Also true for an empty view, since there is no character to fail the test.
bool onlyWhiteSpace(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// Works on UCS-4 so that a letter outside the basic plane, two UTF-16 units long, is judged as one
// character and not as two surrogates.
bool holdsLetterOrDigit(const QString &text)
{
    const QList<uint> scalars = text.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(), [](uint c) { return QChar::isLetterOrNumber(char32_t(c)); });
}

// The range a double click at index selects: the word segment of its paragraph
// (a run of spaces or one punctuation mark when index is not on a word).
CharacterRange wordRange(const AttributedText &text, qsizetype index)
{
    // The end of the text is no character, so it gives an empty range; wordAtCaret steps back by
    // one before asking.
    if (index < 0 || index >= text.length())
        return {index, 0};
    // The finder sees the paragraph alone, so its positions count from paragraphStart and are
    // shifted back in the returned range.
    const auto [paragraphStart, paragraphEnd] = text.paragraphRange(index);
    const QString paragraph = text.string().mid(paragraphStart, paragraphEnd - paragraphStart);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, paragraph);
    const qsizetype at = index - paragraphStart;
    finder.setPosition(at);
    // On a boundary the segment already begins at index; stepping back from there would select the
    // segment before it.
    qsizetype start = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
    finder.setPosition(at);
    qsizetype end = finder.toNextBoundary();
    if (start < 0)
        start = 0;
    // The finder answers -1 when it has no further boundary. One unit is then taken, so an index
    // inside the text never gives an empty range.
    if (end < 0 || end <= at)
        end = at + 1;
    return {paragraphStart + start, end - start};
}

std::optional<CharacterRange> wordAtCaret(const AttributedText &text, qsizetype caret, const BoxPointer &caretBox)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto isWord = [&](const CharacterRange &range) {
        return !range.isEmpty() && holdsLetterOrDigit(text.string().mid(range.location, range.length));
    };
    // A caret at the very end is moved onto the last character: in "ab" with the caret at 2, index
    // 1 is looked up and the word [0, 2) is found.
    const CharacterRange word = wordRange(text, std::min(caret, text.length() - 1));
    if (isWord(word))
        return word;
    // A caret just after a word of its own container toggles that word, so that a
    // second Bold (the caret is left at the word's end) undoes the first.
    if (caretBox && caret > 0 && caret <= text.length()) {
        // In "ab cd" with the caret at 2, the lookup above finds the space; index 1 gives [0, 2),
        // which ends at the caret and is taken. Comparing the containers keeps a word of another
        // container from being styled.
        const CharacterRange before = wordRange(text, caret - 1);
        if (before.end() == caret && isWord(before)
            && containerBoxFor(text, before.location, before.length) == caretBox)
            return before;
    }
    return std::nullopt;
}

} // namespace

// Code is decided first and replaces the font outright, so strong or emphasis passed along with it
// adds no trait.
FontDescriptor addFontTraits(const FontDescriptor &font, InlineRun::Style bits)
{
    if (bits.contains(S::code))
        return FontCache::monospacedFont(font.pointSize * codeScale, FontWeight::regular);
    FontDescriptor result = font;
    if (bits.contains(S::strong))
        result = FontCache::withTraits(result, FontDescriptor::boldTrait);
    if (bits.contains(S::emphasis))
        result = FontCache::withTraits(result, FontDescriptor::italicTrait);
    return result;
}

// Mirrors addFontTraits: with code the result is a fresh regular system font, and the traits of
// the given font are not carried over.
FontDescriptor removeFontTraits(const FontDescriptor &font, InlineRun::Style bits)
{
    if (bits.contains(S::code))
        return FontCache::systemFont(font.pointSize / codeScale, FontWeight::regular);
    FontDescriptor result = font;
    if (bits.contains(S::strong))
        result.traits &= ~FontDescriptor::boldTrait;
    if (bits.contains(S::emphasis))
        result.traits &= ~FontDescriptor::italicTrait;
    return result;
}

namespace Detail {

bool soundRanges(const TextContainer &container)
{
    const ByteRange &bytes = container.byteRange;
    const ByteRange &block = container.blockRange;
    return 0 <= block.start && block.start <= bytes.start && bytes.start <= bytes.end && bytes.end <= block.end;
}

AttributedText restyled(const AttributedText &characters, InlineRun::Style bits, bool set)
{
    AttributedText result = characters;
    const qsizetype n = result.length();
    // Pieces on which both the style bits and the font are constant.
    std::set<qsizetype> cuts{0, n};
    // Cutting at the edges of both attributes lets the first character of a piece stand for all of
    // it. Styles on [0, 4) and [4, 6) with a font change at 2 give the cuts 0, 2, 4, 6 and so
    // three pieces.
    for (const QString &key : {A::inlineStyle, A::font}) {
        for (const auto &span : characters.spans(key)) {
            cuts.insert(span.start);
            cuts.insert(span.end);
        }
    }
    for (auto cut = cuts.begin(); cut != cuts.end() && std::next(cut) != cuts.end(); ++cut) {
        const qsizetype start = *cut;
        const qsizetype length = *std::next(cut) - start;
        if (length <= 0 || start >= n)
            continue;
        const qint64 old = bitsAt(characters, start);
        const qint64 now = set ? old | bits.rawValue : old & ~bits.rawValue;
        // Zero is stored as no attribute, the same form that unstyled text has.
        if (now != 0)
            result.setAttribute(A::inlineStyle, now, start, length);
        else
            result.removeAttribute(A::inlineStyle, start, length);
        // The exclusive or keeps just the bits that flip. With old bits 1 and bits 3 being set,
        // now is 3 and changing is 2, so the font gains only the trait for 2.
        const InlineRun::Style changing{old ^ now};
        if (changing.rawValue == 0)
            continue;
        if (const FontDescriptor *font = characters.value<FontDescriptor>(A::font, start))
            result.setAttribute(A::font, set ? addFontTraits(*font, changing) : removeFontTraits(*font, changing),
                                start, length);
    }
    // These two attributes don't depend on what a piece had before, so they are written once over
    // the full length and need no cuts.
    if (bits.contains(S::strikethrough)) {
        if (set)
            result.setAttribute(A::strikethroughStyle, qint64(1), 0, n);
        else
            result.removeAttribute(A::strikethroughStyle, 0, n);
    }
    if (bits.contains(S::code)) {
        if (set)
            result.setAttribute(A::backgroundColor, SemanticColor::quaternarySystemFill(), 0, n);
        else
            result.removeAttribute(A::backgroundColor, 0, n);
    }
    return result;
}

std::optional<CharacterRange> runWithoutFinalLineFeed(const BoxPointer &box, const AttributedText &text,
                                                      qsizetype index)
{
    auto run = containerRange(box, text, index);
    // The length test comes first because an empty run has no last character to read.
    if (run && run->length > 0 && text.string()[run->end() - 1] == u'\n')
        --run->length;
    return run;
}

std::optional<Change> rewriteRun(const BoxPointer &box, const AttributedText &text, const CharacterRange &run,
                                 const CharacterRange &range, const AttributedText &replacement,
                                 const QString &actionName, const Style &style)
{
    const TextContainer &container = box->container();
    // The replacement below is placed relative to the run's start, so a range reaching outside the
    // run would address characters that the copy doesn't hold.
    if (!soundRanges(container) || range.location < run.location || range.end() > run.end())
        return std::nullopt;
    // The whole run is serialised, not just the changed part, so the markers next to the range are
    // worked out anew together with it.
    AttributedText written = text.substring(run.location, run.length);
    written.replaceCharacters(range.location - run.location, range.length, replacement);
    const QByteArray content = InlineMarkdown::fromAttributedText(written, container.isATX, style, false,
                                                                  container.kind.tag == Tag::cell)
                                   .toUtf8();
    const ByteRange old = container.byteRange;
    Change change;
    change.byteRange = old;
    change.replacement = content;
    change.actionName = actionName;
    change.characters = range;
    change.text = replacement;
    change.caret = range.location + replacement.length();
    TextContainer updated = container;
    // Text and block keep their starts and only their ends move. With text [10, 15), block [8, 16)
    // and 9 bytes of content, the text becomes [10, 19) and the block [8, 20).
    updated.byteRange = {old.start, old.start + content.size()};
    updated.blockRange.end += content.size() - old.size();
    change.updates = {{box, updated}};
    return change;
}

} // namespace Detail

ChangeResult toggleStyle(InlineRun::Style bits, const QString &actionName, const AttributedText &text,
                         qsizetype location, qsizetype length, const Style &style)
{
    // The length is compared with what is left after location, so the two are never added and a
    // huge length can't overflow the sum.
    if (location < 0 || length < 0 || location > text.length() || length > text.length() - location
        || bits.rawValue == 0 || splitsCharacter(text.string(), location, length))
        return Refusal::readOnly;
    const BoxPointer caretBox = containerBoxFor(text, location, 0);
    if (caretBox && caretBox->held().kind.tag == Tag::code)
        return Refusal::readOnly;

    // From here on a caret is handled like a selection of its word; only the last step tells them
    // apart.
    std::optional<CharacterRange> target = CharacterRange{location, length};
    if (length == 0)
        target = wordAtCaret(text, location, caretBox);
    if (!target)
        return Refusal::readOnly;

    const BoxPointer box = containerBoxFor(text, target->location, target->length);
    // Code containers are written as code lines, never as inline Markdown.
    if (!box || box->held().pending || box->held().kind.tag == Tag::code)
        return Refusal::readOnly;
    const auto run = Detail::runWithoutFinalLineFeed(box, text, target->location);
    if (!run)
        return Refusal::readOnly;
    // Clamping to the run drops the final line feed from a selection that includes it: a run of
    // [10, 15) and a target of [12, 16) leave [12, 15). An empty remainder is refused.
    const qsizetype start = std::max(target->location, run->location);
    const qsizetype end = std::min(target->end(), run->end());
    if (end <= start)
        return Refusal::readOnly;
    const CharacterRange affected{start, end - start};

    bool set = false;
    // One visible span lacking one of the bits is enough to set them everywhere. Two bold words
    // with a plain space between them count as bold, so the toggle clears; a selection of white
    // space alone also clears.
    text.enumerate(A::inlineStyle, affected.location, affected.length,
                   [&](const AttributeValue *value, qsizetype spanStart, qsizetype spanLength) {
                       const qint64 *present = value ? std::get_if<qint64>(value) : nullptr;
                       const qint64 have = present ? *present : 0;
                       if ((have & bits.rawValue) != bits.rawValue
                           && !onlyWhiteSpace(QStringView(text.string()).mid(spanStart, spanLength)))
                           set = true;
                   });

    const AttributedText restyled =
        Detail::restyled(text.substring(affected.location, affected.length), bits, set);
    auto change = Detail::rewriteRun(box, text, *run, affected, restyled, actionName, style);
    if (!change)
        return Refusal::readOnly;
    // A selection stays selected for the next command. For a caret, the position from rewriteRun
    // stands, which is the end of the word.
    if (length > 0)
        change->selection = affected;
    return *change;
}

} // namespace Tarvel::PageEditing
