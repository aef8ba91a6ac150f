/*
 * Writes lists, callout titles, code blocks, images and inline runs onto the end of one growing
 * output, and puts attributes on the ranges just written. For inline runs, values such as font and
 * colour are held back while the next run continues them, and are set once for the joined range
 * when they change or the paragraph ends. Held fonts and colours are pointers, some of them into
 * the builder's caches, so a method that refills such a cache first sets what is held. Cached
 * fonts are tied to a zoom and cached colours to an appearance. A list marker that cannot be
 * written as text before a paragraph waits in pendingMarker for the block rendered next.
 */
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextBuilder_p.h"

#include "Preview/Highlighting/CodeHighlighter.h"

#include <QCoreApplication>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Tarvel {

namespace A = PageAttribute;
using Tag = RenderBlock::Kind::Tag;
using namespace PageTextSupport;
using ValueRange = AttributedText::Writer::ValueRange;

namespace {


// A key gets the orange after the switch. With no default label, a compiler can still warn about a
// kind that has no case.
Color tokenColor(CodeHighlighter::Kind kind, PageAppearance appearance)
{
    using K = CodeHighlighter::Kind;
    switch (kind) {
    case K::keyword: return SemanticColor::systemPink(appearance);
    case K::string: return SemanticColor::systemRed(appearance);
    case K::comment: return SemanticColor::secondaryLabel(appearance);
    case K::number: return SemanticColor::systemPurple(appearance);
    case K::type: return SemanticColor::systemTeal(appearance);
    case K::key: break;
    }
    return SemanticColor::systemOrange(appearance);
}

// The index of the first line feed of text at or after from, or -1. memchr finds the
// line feed's byte, which few other units hold.
qsizetype lineFeedFrom(QStringView text, qsizetype from)
{
    const char *const bytes = reinterpret_cast<const char *>(text.utf16());
    const size_t size = size_t(text.size()) * sizeof(char16_t);
    for (size_t at = size_t(from) * sizeof(char16_t); at < size;) {
        const void *found = std::memchr(bytes + at, '\n', size - at);
        if (!found)
            return -1;
        const size_t offset = size_t(static_cast<const char *>(found) - bytes);
        const qsizetype unit = qsizetype(offset / sizeof(char16_t));
        // The byte may be half of another character: U+010A and U+0A05 both contain 0x0A. Dividing
        // the byte offset by two gives the right unit for either half, and the whole unit is then
        // compared.
        if (text[unit] == u'\n')
            return unit;
        // Going on one byte past the match means the search moves forward each time, even when the
        // match was in the first half of a unit.
        at = offset + 1;
    }
    return -1;
}

// True needs at least one footnote mark and nothing but spaces, tabs and line feeds in the other
// runs, so an empty list gives false. renderItemParagraph uses the answer to widen the spacing
// after such a paragraph.
bool holdsOnlyFootnoteMarks(const QList<InlineRun> &runs)
{
    bool anyMark = false;
    for (const InlineRun &run : runs) {
        if (run.style.contains(InlineRun::Style::footnoteReference)) {
            anyMark = true;
        } else {
            for (QChar c : run.text) {
                if (c != u' ' && c != u'\t' && c != u'\n')
                    return false;
            }
        }
    }
    return anyMark;
}

} // namespace

// Appends the runs and one closing line feed. The link memory is cleared before and after, so a
// link at the end of one paragraph is not joined to one at the start of the next. color and
// lineBreakFont are held by address until setHeldValues at the end, so both must stay alive and in
// place throughout the call.
void PageTextBuilder::appendInlineRuns(const QList<InlineRun> &runs, int baseFont, const AttributeValue &color,
                                       bool struckThrough, const AttributeValue &lineBreakFont)
{
    m_lastLink.reset();
    // The boxes the runs need come in one allocation: the atoms and link sources of
    // runs with characters (the others set nothing), and a container for each run
    // whose container is not the one before (equal ones share the box before, so
    // some room may go unused).
    RunBoxes::Room room;
    // The first container is compared with the last box in use, which counts only when its shift
    // is 0; later ones are compared with the container before them. With a last box of X and runs
    // of X, X and Y, room is counted for one container.
    const TextContainerBox *before = lastContainer && lastContainer->shift() == 0 ? lastContainer.get() : nullptr;
    const SharedOptional<TextContainer> *previous = nullptr;
    for (const InlineRun &run : runs) {
        if (!run.text.isEmpty()) {
            room.atoms += run.atom ? 1 : 0;
            room.linkSources += run.linkSource ? 1 : 0;
        }
        if (run.container) {
            const bool same = previous ? previous->sharesBoxWith(run.container)
                                       : before && before->sharesContainerWith(run.container);
            room.containers += same ? 0 : 1;
            previous = &run.container;
        }
    }
    // A box or two alone spare little: they go on their own.
    if (room.atoms + room.linkSources + room.containers >= 2)
        m_runBoxes = RunBoxes::make(room);
    for (const InlineRun &run : runs)
        appendInlineRun(run, baseFont, color, struckThrough);
    m_runBoxes.reset();
    m_lastLink.reset();
    // The end is worked out before the line feed is appended, hence the added 1. If the last run
    // holds this same font value, its range just grows by one character.
    const qsizetype end = output.length() + 1;
    appendText(QStringLiteral("\n"));
    hold(m_held.font, A::font, lineBreakFont, end - 1, end);
    setHeldValues();
}

// Appends one run at the end of the output. Font, colours, lines, inline style and container are
// held so that neighbouring runs can share one range, while atoms, link sources and links are set
// at once. The font and colours are looked up before anything new is held, because a lookup that
// refills a cache sets the older held values first.
void PageTextBuilder::appendInlineRun(const InlineRun &run, int baseFont, const AttributeValue &color,
                                      bool struckThrough)
{
    using S = InlineRun::Style;
    const bool strong = run.style.contains(S::strong);
    const bool emphasis = run.style.contains(S::emphasis);
    const bool code = run.style.contains(S::code);
    const bool footnote = run.style.contains(S::footnoteReference);
    // The bits are those runFont reads: strong code gives 3, an emphasised footnote mark 12. With
    // 0 the base font serves as it is and runFont is not asked.
    const int flags = (code ? 1 : 0) | (strong ? 2 : 0) | (emphasis ? 4 : 0) | (footnote ? 8 : 0);
    const FontValue &base = styleFont(baseFont);
    const AttributeValue &font = flags ? runFont(baseFont, flags).value : base.value;
    const RunColors &colors = runColors();
    static const AttributeValue one(qint64(1));
    static const AttributeValue problemUnderline(qint64(257));

    // The run's characters go straight onto the end of the output and take their
    // attributes there: the same runs as appending a text of their own.
    const qsizetype at = output.length();
    appendText(run.text);
    const qsizetype end = output.length();
    const auto set = [&](const QString &key, const AttributeValue &value) { put(key, value, at, end); };
    const bool problem = run.link && run.link->problem;
    // A range without characters sets nothing.
    if (at < end) {
        hold(m_held.font, A::font, font, at, end);
        // Only a paragraph struck as a whole turns to the secondary colour. A run with its own
        // strikethrough style gets the line below but keeps the caller's colour.
        hold(m_held.color, A::foregroundColor, struckThrough ? colors.secondaryLabel : color, at, end);
        if (run.style.contains(S::code))
            hold(m_held.background, A::backgroundColor, colors.codeBackground, at, end);
        if (run.style.contains(S::strikethrough) || struckThrough)
            hold(m_held.strikethrough, A::strikethroughStyle, one, at, end);
        // A key has one value per character, so the underline of a problem link takes the place of
        // the run's own underline.
        if (problem)
            hold(m_held.underline, A::underlineStyle, problemUnderline, at, end);
        else if (run.style.contains(S::underline))
            hold(m_held.underline, A::underlineStyle, one, at, end);
        if (footnote)
            set(A::baselineOffset, base.font.pointSize * 0.35);
        if (run.style.rawValue != 0) {
            const qint64 inlineStyle = run.style.rawValue;
            // The style is held by value, with 0 for none. Runs without a style never get here, so
            // the end must be compared too: bold at 0 to 4, plain to 6 and bold to 9 sets 0 to 4
            // and starts a new range at 6.
            if (m_held.inlineStyle != inlineStyle || m_held.inlineEnd != at) {
                if (m_held.inlineStyle)
                    put(A::inlineStyle, integer(m_held.inlineStyle), m_held.inlineStart, m_held.inlineEnd);
                m_held.inlineStyle = inlineStyle;
                m_held.inlineStart = at;
            }
            m_held.inlineEnd = end;
        }
    }
    if (at < end) {
        if (run.atom) {
            // The box comes from the shared allocation when place gives one, otherwise from an
            // allocation of its own. It is new either way, which is why putNew is used.
            std::shared_ptr<AtomBox> box = RunBoxes::place<AtomBox>(m_runBoxes, *run.atom);
            putNew(A::atom, object(box ? std::move(box) : std::make_shared<AtomBox>(*run.atom)), at, end);
        }
        if (run.linkSource) {
            std::shared_ptr<LinkSourceBox> box = RunBoxes::place<LinkSourceBox>(m_runBoxes, *run.linkSource);
            putNew(A::linkSource, object(box ? std::move(box) : std::make_shared<LinkSourceBox>(*run.linkSource)),
                   at, end);
        }
    }
    // An empty run still asks for its box but holds nothing, as it has no characters to set it on.
    if (run.container) {
        const std::shared_ptr<TextContainerBox> &box = boxFor(run.container);
        if (at < end)
            holdContainer(box, at, end);
    }
    if (run.link) {
        // A link split over runs (a bold word inside it) is one link: the runs right
        // after each other share its number, so it gets one external-link mark.
        const std::optional<qint64> bracket =
            run.linkSource ? std::optional<qint64>(run.linkSource->index) : std::nullopt;
        const bool external = run.link->target.tag == RenderLink::Target::Tag::external;
        // The bracket index keeps neighbouring links to the same target apart: with indexes 0 and
        // 1 they get two numbers, although the links are equal. Runs without a link source compare
        // as equal here, and then the link alone decides.
        if (m_lastLink && m_lastLink->link == run.link && m_lastLink->bracketIndex == bracket) {
            const qint64 index = m_lastLink->index;
            set(A::link, linkValue(index));
            if (external)
                set(A::externalLink, integer(index));
        } else {
            // The number stored in the text is the link's position in links, so entries must keep
            // their places once they are appended.
            links.append(*run.link);
            const qint64 index = links.size() - 1;
            m_lastLink = LastLink{run.link, bracket, index};
            putNew(A::link, linkValue(index), at, end);
            if (external)
                putNew(A::externalLink, integer(index), at, end);
        }
        if (problem)
            set(A::underlineColor, colors.problemUnderline);
    } else {
        // A run without a link ends the current one, so the same link after plain text gets a new
        // number.
        m_lastLink.reset();
    }
}

// Stretches the held range when the same value goes on right where it ended, otherwise sets the
// old range and starts a new one. Holding 5 to 9 and then 9 to 12 gives 5 to 12, while a start at
// 10 sets 5 to 9 first. Values are compared by address, so equal values in two places only cost a
// second put. The value must stay where it is until it has been set.
void PageTextBuilder::hold(HeldValue &held, const QString &key, const AttributeValue &value, qsizetype start,
                           qsizetype end)
{
    if (held.value == &value && held.end == start) {
        held.end = end;
        return;
    }
    if (held.value)
        put(key, *held.value, held.start, held.end);
    held = HeldValue{&value, start, end};
}

// Works like hold, but keeps the box itself and remembers whether that box was set before, which
// decides between put and putNew. A null box sets what is held and leaves nothing held, which is
// how setHeldValues ends.
void PageTextBuilder::holdContainer(const std::shared_ptr<TextContainerBox> &box, qsizetype start, qsizetype end)
{
    if (m_held.container == box && m_held.containerEnd == start) {
        m_held.containerEnd = end;
        return;
    }
    if (m_held.container) {
        // A box that no run holds yet: no value of the key equals it.
        if (m_held.container == lastContainer)
            m_lastContainerSet = true;
        if (!m_held.containerSet)
            putNew(A::container, object(std::move(m_held.container)), m_held.containerStart, m_held.containerEnd);
        else
            put(A::container, object(std::move(m_held.container)), m_held.containerStart, m_held.containerEnd);
    }
    // Every box but the latest was set when the one after it was taken.
    m_held.containerSet = box != lastContainer || m_lastContainerSet;
    m_held.container = box;
    m_held.containerStart = start;
    m_held.containerEnd = end;
}

// Sets a container at once, without holding it. The latest box is marked as set so that
// holdContainer will not treat it as new later; an empty range sets nothing and leaves the mark
// alone.
void PageTextBuilder::putContainer(const std::shared_ptr<TextContainerBox> &box, qsizetype start, qsizetype end)
{
    if (box == lastContainer && start < end)
        m_lastContainerSet = true;
    put(A::container, object(box), start, end);
}

// Must run before a font cache changes, not after, because the held font is read through its
// pointer here. It is separate from setHeldValues so that a new font does not cut the held colours
// and lines short.
void PageTextBuilder::setHeldFont()
{
    if (m_held.font.value)
        put(A::font, *m_held.font.value, m_held.font.start, m_held.font.end);
    m_held.font = {};
}

// Sets each held value and clears it, so that nothing points into the caches afterwards. Called in
// the middle of a paragraph, it only means that a value which goes on is set in two ranges instead
// of one.
void PageTextBuilder::setHeldValues()
{
    setHeldFont();
    const std::pair<HeldValue *, const QString *> values[] = {{&m_held.color, &A::foregroundColor},
                                                              {&m_held.background, &A::backgroundColor},
                                                              {&m_held.strikethrough, &A::strikethroughStyle},
                                                              {&m_held.underline, &A::underlineStyle}};
    for (const auto &[held, key] : values) {
        if (held->value)
            put(*key, *held->value, held->start, held->end);
        *held = {};
    }
    if (m_held.inlineStyle)
        put(A::inlineStyle, integer(m_held.inlineStyle), m_held.inlineStart, m_held.inlineEnd);
    m_held.inlineStyle = 0;
    if (m_held.container)
        holdContainer(nullptr, 0, 0);
}

// Searches from the newest entry back, since neighbouring paragraphs tend to share a style. At 48
// entries the oldest 16 go, which leaves 33 with the new one. The reference is good only until the
// next call, which may move or erase entries, so use it before asking for another style.
const AttributeValue &PageTextBuilder::paragraphValue(const ParagraphStyle &paragraph)
{
    for (auto it = m_paragraphValues.rbegin(); it != m_paragraphValues.rend(); ++it) {
        if (it->first == paragraph)
            return it->second;
    }
    // A page uses a few dozen styles; past that the oldest go.
    if (m_paragraphValues.size() >= 48)
        m_paragraphValues.erase(m_paragraphValues.begin(), m_paragraphValues.begin() + 16);
    m_paragraphValues.emplace_back(paragraph, AttributeValue(paragraph));
    return m_paragraphValues.back().second;
}

// Heading fonts follow headingStyleFont in order of level, so headingStyleFont + 2 asks the style
// for level 3. The held font is set first because it may point at the very slot that emplace
// replaces.
const PageTextBuilder::FontValue &PageTextBuilder::makeStyleFont(int which)
{
    FontDescriptor font;
    switch (which) {
    case bodyStyleFont: font = style.bodyFont(); break;
    case titleStyleFont: font = style.titleFont(); break;
    case smallStyleFont: font = style.smallFont(); break;
    case codeStyleFont: font = style.codeFont(); break;
    default: font = style.headingFont(which - headingStyleFont + 1); break;
    }
    setHeldFont();
    return m_styleFonts[size_t(which)].emplace(FontValue{style.zoom, font, font});
}

// Level 2 gives headingStyleFont + 1, and levels below 1 end up with those past 4: both 0 and 6
// give headingStyleFont + 4. The result is thus one of five slots, whatever the level.
int PageTextBuilder::headingFont(qint64 level)
{
    // Levels past 4 share one font.
    return headingStyleFont + int(level >= 1 && level <= 4 ? level : 5) - 1;
}

// Finds or makes the font for a base font and a set of flags. The zoom is part of the match, so
// entries from another zoom are passed over and stay until the cache is cleared. The reference
// holds only until another font is added, as that may move the entries; hold relies on setHeldFont
// being called before then.
const PageTextBuilder::FontValue &PageTextBuilder::runFont(int baseFont, int flags)
{
    for (const RunFont &known : m_runFonts) {
        if (known.base == baseFont && known.flags == flags && known.font.zoom == style.zoom)
            return known.font;
    }
    const FontDescriptor &base = styleFont(baseFont).font;
    const bool code = flags & 1;
    const bool strong = flags & 2;
    const bool emphasis = flags & 4;
    FontDescriptor font = base;
    if (code && (baseFont == titleStyleFont || baseFont >= headingStyleFont)) {
        // Code in a title or heading keeps the heading's size and weight: smaller
        // and lighter, a heading made of code alone would read as body text.
        font = FontCache::monospacedFont(base.pointSize, base.weight);
    } else if (code) {
        // On a 16 point base this gives 13.76 points. Strong code becomes semibold, while emphasis
        // makes no difference to the font of code.
        font = FontCache::monospacedFont(base.pointSize * 0.86, strong ? FontWeight::semibold : FontWeight::regular);
    } else if (strong || emphasis) {
        font = FontCache::withTraits(base, (strong ? FontDescriptor::boldTrait : 0)
                                               | (emphasis ? FontDescriptor::italicTrait : 0));
    }
    // The size is taken from the base font and not from the font chosen above: on a 16 point base
    // a footnote mark has 11.52 points, even when it is code.
    if (flags & 8)
        font = FontCache::resized(font, base.pointSize * 0.72);
    // The held font may be one of these, which move or go.
    setHeldFont();
    // A page uses a handful of base fonts; past a few dozen the cache starts over.
    if (m_runFonts.size() >= 64)
        m_runFonts.clear();
    m_runFonts.push_back({baseFont, flags, FontValue{style.zoom, font, font}});
    return m_runFonts.back().font;
}

// Sets all held values before the colours are replaced, since the held text colour and background
// may point at the old ones. The appearance is stored with the colours they were made for.
const PageTextBuilder::RunColors &PageTextBuilder::makeRunColors()
{
    const PageAppearance appearance = style.appearance;
    setHeldValues();
    return m_runColors.emplace(RunColors{appearance, SemanticColor::label(appearance),
                                         SemanticColor::secondaryLabel(appearance),
                                         SemanticColor::quaternarySystemFill(appearance),
                                         SemanticColor::systemRed(appearance)});
}

// Slot 0 is the plain label colour and slot 1 + kind belongs to a token kind, which is how
// renderCodeBlock picks them, so this order must follow that of the enum. Nothing held needs
// setting first, because code colours are put straight onto the output.
const PageTextBuilder::CodeColors &PageTextBuilder::makeCodeColors()
{
    using Kind = CodeHighlighter::Kind;
    const PageAppearance appearance = style.appearance;
    return m_codeColors.emplace(CodeColors{
        appearance,
        {SemanticColor::label(appearance), tokenColor(Kind::keyword, appearance), tokenColor(Kind::string, appearance),
         tokenColor(Kind::comment, appearance), tokenColor(Kind::number, appearance), tokenColor(Kind::type, appearance),
         tokenColor(Kind::key, appearance)}});
}

// The translations are looked up on first use and kept, so a page with many tasks does not search
// for them again for each box.
const PageTextBuilder::TaskTexts &PageTextBuilder::taskTexts() const
{
    if (!m_taskTexts)
        m_taskTexts = TaskTexts{QCoreApplication::translate("Preview", "Done"),
                                QCoreApplication::translate("Preview", "Not done"),
                                QCoreApplication::translate("Preview", "Mark as done"),
                                QCoreApplication::translate("Preview", "Mark as not done")};
    return *m_taskTexts;
}

// Makes a new attachment on each call. Sizes and offset all follow the zoom, so the box keeps its
// place beside the text when the page is scaled.
std::shared_ptr<AttributeObject> PageTextBuilder::taskCheckboxSymbol(bool done) const
{
    const double z = style.zoom;
    auto symbol = std::make_shared<SymbolAttachment>();
    symbol->symbolName = done ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
    symbol->accessibilityDescription = done ? taskTexts().done : taskTexts().notDone;
    symbol->pointSize = 15 * z;
    symbol->weight = FontWeight::regular;
    symbol->originY = -2 * z;
    symbol->fallbackSize = 15 * z;
    return symbol;
}

Color PageTextBuilder::taskCheckboxColor(bool done) const
{
    return done ? SemanticColor::controlAccent(style.appearance) : SemanticColor::secondaryLabel(style.appearance);
}

// The checkbox as a text of its own, for a marker that has to wait in pendingMarker. renderList
// puts the same symbol and colour straight onto the output for items that open with a paragraph,
// so the two must be changed together.
AttributedText PageTextBuilder::taskCheckbox(bool done) const
{
    return AttributedText(objectCharacter(),
                          {{A::attachment, object(taskCheckboxSymbol(done))}, {A::foregroundColor, taskCheckboxColor(done)}});
}

// Finishes a list item's paragraph. When marked is true, the marker must already stand at the end
// of the output, with start at its first character. The paragraph style and the decoration go on
// last, from start to the line feed, so that marker, tab and text form one paragraph.
void PageTextBuilder::renderItemParagraph(const QList<InlineRun> &runs, qsizetype start, bool marked,
                                          double markerIndent, double contentIndent, bool struck,
                                          const std::shared_ptr<BlockDecoration> &decoration)
{
    const FontDescriptor &body = bodyFont();
    const AttributeValue &bodyValue = bodyFontValue();
    ParagraphStyle paragraph = style.paragraphStyle(0, 6, contentIndent, 1.35);
    // The first line begins at the marker's indent, and the tab carries its text to contentIndent,
    // where the wrapped lines begin as well.
    if (marked) {
        paragraph.firstLineHeadIndent = markerIndent;
        // The items of one indent share one list of stops.
        if (!m_tabStops || m_tabStops->constFirst() != contentIndent)
            m_tabStops = QList<double>{contentIndent};
        paragraph.tabStops = m_tabStops;
        const qsizetype tab = output.length();
        appendText(QStringLiteral("\t"));
        put(A::font, bodyValue, tab, tab + 1);
    }
    appendInlineRuns(runs, bodyStyleFont, runColors().label, struck, bodyValue);
    const qsizetype end = output.length();
    // Stays true only if the first run has a container and no run has characters or an atom. Such
    // a paragraph has no character of its own to carry the container, so its line feed carries it.
    bool emptyText = !runs.isEmpty() && runs.first().container;
    for (const InlineRun &run : runs)
        emptyText = emptyText && run.text.isEmpty() && !run.atom;
    if (emptyText)
        putContainer(boxFor(runs.first().container), end - 1, end);
    if (holdsOnlyFootnoteMarks(runs))
        paragraph.spacingAfter += footnoteMarkCompensation(body, 1.35);
    put(A::paragraphStyle, paragraphValue(paragraph), start, end);
    if (decoration)
        put(A::decoration, object(decoration), start, end);
}

// Writes the items of one list, calling itself one level deeper for lists inside them. At zoom 1
// and depth 1 the marker stands at 26 and the text at 52; inside a decoration both move 14 further
// in. itemDepth is raised for the whole call, and renderImageRow reads it to tell whether it is
// inside a list, so it must come down again at the end.
void PageTextBuilder::renderList(bool ordered, qint64 start, const QList<RenderBlock::ListItem> &items, qint64 depth,
                                 const std::shared_ptr<BlockDecoration> &decoration)
{
    ++itemDepth;
    const double z = style.zoom;
    const double markerIndent = 26 * z * depth + (decoration ? 14 * z : 0);
    const double contentIndent = markerIndent + 26 * z;
    const QString bullet = depth % 2 == 0 ? QStringLiteral("\u2022") : QStringLiteral("\u25E6");
    const FontDescriptor body = bodyFont();

    for (qsizetype i = 0; i < items.size(); ++i) {
        const RenderBlock::ListItem &item = items[i];
        // Numbers count from the list's start and not from the item's own text: with start 3, the
        // second item reads "4.".
        const auto markerText = [&] { return ordered ? QString::number(start + i) + QLatin1Char('.') : bullet; };
        const auto marker = [&] {
            if (item.checked)
                return taskCheckbox(*item.checked);
            return AttributedText(markerText(), {{A::font, body},
                                                 {A::foregroundColor, SemanticColor::secondaryLabel(style.appearance)}});
        };
        for (qsizetype b = 0; b < item.content.size(); ++b) {
            const RenderBlock::Kind &block = item.content[b];
            if (b == 0 && block.is(Tag::paragraph)) {
                // The marker goes straight onto the output, as marker() would give it.
                const qsizetype itemStart = output.length();
                if (item.checked) {
                    appendText(objectCharacter());
                    put(A::attachment, object(taskCheckboxSymbol(*item.checked)), itemStart, itemStart + 1);
                    put(A::foregroundColor, taskCheckboxColor(*item.checked), itemStart, itemStart + 1);
                    // Only a checkbox with a task marker gets a link, a tool tip and a checked
                    // state. The task is appended first, as the link holds its index in tasks.
                    if (item.taskMarker) {
                        tasks.append(*item.taskMarker);
                        putNew(A::link, taskValue(tasks.size() - 1), itemStart,
                               itemStart + 1);
                        // The tool tip names what a click would do, so a finished task offers to
                        // be marked as not done.
                        put(A::toolTip, *item.checked ? taskTexts().markNotDone : taskTexts().markDone,
                            itemStart, itemStart + 1);
                        put(A::taskChecked, AttributeValue(*item.checked), itemStart, itemStart + 1);
                    }
                } else {
                    appendText(markerText());
                    put(A::font, bodyFontValue(), itemStart, output.length());
                    put(A::foregroundColor, SemanticColor::secondaryLabel(style.appearance), itemStart,
                        output.length());
                }
                renderItemParagraph(block.runs(), itemStart, true, markerIndent, contentIndent,
                                    item.checked.value_or(false), decoration);
                // The last character is the line feed that renderItemParagraph has just written,
                // so the container of an empty item sits there.
                if (item.emptyContainer && !output.isEmpty())
                    output.setAttribute(A::container, object(std::make_shared<TextContainerBox>(item.emptyContainer, 0)),
                                        output.length() - 1, 1);
            } else if (block.is(Tag::list)) {
                renderList(block.ordered(), block.start(), block.items(), depth + 1, decoration);
            } else if (b == 0) {
                // A block such as a code block or an image takes the marker into its attachment.
                // Clearing it afterwards keeps a marker that was not taken from turning up on a
                // later block.
                pendingMarker = marker();
                renderBlock(block, depth + 1, decoration);
                pendingMarker.reset();
            } else if (block.is(Tag::paragraph)) {
                // A further paragraph of the item has no marker and starts at contentIndent, in
                // line with the text above it. It is not struck through, even if the item is
                // checked.
                renderItemParagraph(block.runs(), output.length(), false, contentIndent, contentIndent, false,
                                    decoration);
            } else {
                renderBlock(block, depth + 1, decoration);
            }
        }
    }

    // Only the outermost list widens the space after its last paragraph; after an inner list the
    // outer one may go on. The stored style cannot be changed in place, so a changed copy is set
    // over the whole paragraph.
    if (depth == 0 && !output.isEmpty()) {
        const auto [from, to] = output.paragraphRange(output.length() - 1);
        if (const ParagraphStyle *existing = output.value<ParagraphStyle>(A::paragraphStyle, from)) {
            ParagraphStyle changed = *existing;
            changed.spacingAfter = 14 * z;
            output.setAttribute(A::paragraphStyle, changed, from, to - from);
        }
    }
    --itemDepth;
}

// Writes one line made of an icon character, a space and the name of the callout type. Decoration
// and title cover the line feed too, whereas the icon sits on the first character alone.
void PageTextBuilder::renderCalloutTitle(MarkdownBlock::AlertType type,
                                         const std::shared_ptr<BlockDecoration> &decoration, double indent)
{
    const double z = style.zoom;
    auto icon = std::make_shared<SymbolAttachment>();
    icon->symbolName = calloutSymbolName(type);
    icon->pointSize = 15 * z;
    icon->weight = FontWeight::semibold;
    icon->originY = -2.5 * z;
    icon->fallbackSize = 16;
    ParagraphStyle paragraph = style.paragraphStyle(0, 4, indent, 1.35);
    auto title = std::make_shared<CalloutTitle>(type);

    const AttributeValue decorationValue = object(decoration);
    const AttributeValue titleValue = object(title);
    // A reference into the cache of paragraph styles: no other style may be asked for until it has
    // been put below.
    const AttributeValue &paragraphStyleValue = paragraphValue(paragraph);
    const qsizetype start = output.length();
    appendText(objectCharacter() + QLatin1Char(' ') + calloutTypeName(type));
    const qsizetype end = output.length();
    // The two fonts are kept from one callout to the next and made again only when the zoom has
    // changed.
    if (!m_calloutFonts || m_calloutFonts->zoom != z)
        m_calloutFonts = CalloutFonts{z, FontCache::systemFont(15 * z, FontWeight::semibold),
                                      FontCache::systemFont(15 * z, FontWeight::regular)};
    put(A::font, m_calloutFonts->title, start, end);
    put(A::foregroundColor, calloutColor(type, style.appearance), start, end);
    put(A::attachment, object(icon), start, start + 1);
    appendText(QStringLiteral("\n"));
    put(A::font, m_calloutFonts->lineBreak, end, end + 1);
    put(A::paragraphStyle, paragraphStyleValue, start, end + 1);
    put(A::decoration, decorationValue, start, end + 1);
    put(A::calloutTitle, titleValue, start, end + 1);
}

// The image renderers here take no decoration, so the one around them is laid over everything
// written since start. Kinds not listed are left as they are, and a block that wrote nothing is
// skipped.
void PageTextBuilder::decorateAttachmentBlock(const std::shared_ptr<BlockDecoration> &decoration,
                                              const RenderBlock::Kind &kind, qsizetype start)
{
    if (!decoration)
        return;
    switch (kind.tag()) {
    case Tag::table:
    case Tag::image:
    case Tag::imageRow:
    case Tag::chipRow:
    case Tag::fileChip:
    case Tag::labelled:
    case Tag::divider:
        if (start < output.length())
            output.setAttribute(A::decoration, object(decoration), start, output.length() - start);
        break;
    default: break;
    }
}

// A new group number for each call keeps two code blocks in a row apart, even when all else about
// them is equal. The padding and gutter must match the indent that renderCodeBlock gives its
// lines, or code and background would no longer line up.
std::shared_ptr<BlockDecoration> PageTextBuilder::makeCodeDecoration(double indent)
{
    auto decoration = std::make_shared<BlockDecoration>();
    decoration->kind.tag = BlockDecoration::Kind::Tag::code;
    decoration->group = ++decorationGroup;
    decoration->indent = indent;
    decoration->padding = 14 * style.zoom;
    decoration->gutter = style.codeGutterWidth();
    if (style.codeLineNumbers)
        decoration->numberFont = FontCache::monospacedFont(12.5 * style.zoom * 0.85, FontWeight::regular);
    return decoration;
}

// Writes a header line that holds one attachment, then the code as ordinary text with a line feed
// at its end. Line numbers, fonts, colours and the container cover only the code, not the header.
void PageTextBuilder::renderCodeBlock(const std::optional<QString> &language, const QString &text,
                                      const RenderBlock::CodePosition &editable, double indent)
{
    const double z = style.zoom;
    PageAttachment::Content content;
    content.tag = PageAttachment::Content::Tag::codeHeader;
    content.language = language;
    content.text = text;
    auto header = makeAttachment(std::move(content));
    const ParagraphStyle headerStyle = style.paragraphStyle(0, 0, indent, 1.0);
    // The header is the first thing on the block's first line, so a waiting list marker goes to
    // it.
    takePendingMarker(*header);
    const qsizetype headerStart = output.length();
    static const QString headerLine = objectCharacter() + QLatin1Char('\n');
    appendText(headerLine);
    put(A::paragraphStyle, paragraphValue(headerStyle), headerStart, headerStart + 2);
    put(A::font, bodyFontValue(), headerStart, headerStart + 2);
    putNew(A::attachment, object(header), headerStart, headerStart + 1);

    const auto decoration = makeCodeDecoration(indent);
    ParagraphStyle lineStyle = style.paragraphStyle(0, 0, indent + 14 * z + decoration->gutter, 1.25);
    lineStyle.tailIndent = -14 * z;
    lineStyle.lineBreakMode = ParagraphStyle::LineBreakMode::charWrapping;
    // Only the last line has space after it; on the other lines it would open gaps within the
    // code.
    ParagraphStyle lastLineStyle = lineStyle;
    lastLineStyle.spacingAfter = 16 * z;
    std::shared_ptr<TextContainerBox> box;
    if (editable.container)
        box = boxFor(editable.container);

    // The code's lines, each with its line break, hold the code's characters and one
    // more line break. Their numbers go on at once.
    const qsizetype start = output.length();
    appendText(text);
    appendText(QStringLiteral("\n"));
    const qsizetype end = output.length();
    const qsizetype appended = end - start;
    QVarLengthArray<ValueRange, 64> lines;
    const QStringView code(text);
    for (qsizetype from = 0; from < appended;) {
        const qsizetype lineBreak = lineFeedFrom(code, from);
        const qsizetype to = lineBreak < 0 ? appended : lineBreak + 1;
        lines.append({start + from, start + to, lines.size()});
        from = to;
    }
    // Entry i holds the number i + 1, and the list only grows here, so later blocks use the same
    // values again. Each range in lines names its entry by index, which means the list must be
    // long enough before putEach.
    while (qsizetype(m_lineNumbers.size()) < lines.size())
        m_lineNumbers.push_back(integer(qint64(m_lineNumbers.size()) + 1));
    putEach(A::codeLine, std::span<const AttributeValue>(m_lineNumbers.data(), size_t(lines.size())), lines);
    const qsizetype lastLine = lines.back().start;
    put(A::font, styleFont(codeStyleFont).value, start, end);
    // The two styles meet at the start of the last line. With a single line the first range is
    // empty and only the last line's style applies.
    put(A::paragraphStyle, paragraphValue(lineStyle), start, lastLine);
    put(A::paragraphStyle, paragraphValue(lastLineStyle), lastLine, end);
    putNew(A::decoration, object(decoration), start, end);

    // The label's colour with each token's over it, later tokens over earlier ones:
    // tokens come sorted and disjoint, so the colours go on front to back, at once. A
    // token that reaches back over the ones before it goes over them after all the
    // others, which none of the later ones overlap.
    const QList<CodeHighlighter::Token> tokens = CodeHighlighter::tokens(text, language);
    const std::array<AttributeValue, 7> &colors = codeColors().values;
    QVarLengthArray<ValueRange, 64> colored;
    QVarLengthArray<const CodeHighlighter::Token *, 4> reachingBack;
    qsizetype coloredEnd = start; // the colours before it are set
    for (const CodeHighlighter::Token &token : tokens) {
        // A token that reaches past the appended text is left out, so no colour runs beyond the
        // code.
        if (token.range.location + token.range.length > appended)
            continue;
        const qsizetype tokenStart = start + token.range.location;
        const qsizetype tokenEnd = tokenStart + token.range.length;
        if (tokenStart < coloredEnd) {
            reachingBack.append(&token);
            // Moving the end on leaves a stretch without a colour for now: after a token up to 5,
            // one from 4 to 12 skips 5 to 12. The token is set over 4 to 12 further down, which
            // fills the gap.
            coloredEnd = std::max(coloredEnd, tokenEnd);
            continue;
        }
        // The gap before the token gets the label colour. With tokens at 2 to 5 and 8 to 10, the
        // ranges are 0 to 2 plain, 2 to 5, 5 to 8 plain and 8 to 10, all moved on by start.
        colored.append({coloredEnd, tokenStart, 0});
        colored.append({tokenStart, tokenEnd, 1 + qsizetype(token.kind)});
        coloredEnd = tokenEnd;
    }
    // The rest after the last token, which includes at least the added line feed when no token
    // covers it.
    colored.append({coloredEnd, end, 0});
    putEach(A::foregroundColor, colors, colored);
    for (const CodeHighlighter::Token *token : reachingBack)
        output.setAttribute(A::foregroundColor, colors[1 + qsizetype(token->kind)], start + token->range.location,
                            token->range.length);
    if (box)
        putContainer(box, start, start + appended);
}

// Writes an image as a paragraph of two characters: the one that carries the attachment and a line
// feed. Paragraph style and font cover both.
void PageTextBuilder::renderImageParagraph(const std::shared_ptr<PageAttachment> &attachment, bool centred,
                                           double indent, double spacing)
{
    ParagraphStyle paragraph = style.paragraphStyle(0, spacing, indent, 1.0);
    if (centred)
        paragraph.alignment = ParagraphStyle::Alignment::center;
    // The line has no text before the image in which a list marker could stand, so the attachment
    // takes it.
    takePendingMarker(*attachment);
    const qsizetype start = output.length();
    appendText(objectCharacter() + QLatin1Char('\n'));
    put(A::paragraphStyle, paragraphValue(paragraph), start, start + 2);
    put(A::font, bodyFontValue(), start, start + 2);
    put(A::attachment, object(attachment), start, start + 1);
}

// Puts all images of the row into one paragraph. They share one start, which is passed along with
// each attachment and again to endRow, so nothing else may be appended in between.
void PageTextBuilder::renderImageRow(const QList<RenderBlock::Image> &images, double indent)
{
    ParagraphStyle paragraph = style.paragraphStyle(0, 18, indent, 1.0);
    // itemDepth is 0 outside lists, where the row is centred. Inside a list item it is aligned
    // left, to stay with the item's text.
    paragraph.alignment = itemDepth < 1 ? ParagraphStyle::Alignment::center : ParagraphStyle::Alignment::left;
    paragraph.lineSpacing = 12 * style.zoom;
    const qsizetype start = output.length();
    for (const RenderBlock::Image &image : images) {
        PageAttachment::Content content;
        content.tag = PageAttachment::Content::Tag::image;
        content.image = image;
        auto attachment = makeAttachment(std::move(content));
        registerDiagramSlot(*attachment);
        appendRowAttachment(attachment, start);
    }
    endRow(paragraph, start);
}

} // namespace Tarvel
