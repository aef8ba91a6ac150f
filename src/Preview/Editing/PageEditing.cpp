/*
 * Supplies the shared checks, lookups and state updates behind edits of the rendered page text.
 * Containers are found through box objects stored as character attributes, and it is the identity
 * of the box pointer that decides whether two characters belong together. A source change takes
 * effect in two halves: applyToText replaces and retags the characters, while shiftContainers
 * stores the new containers and moves the boxes behind the edit. For a view-only change
 * applyToText stores the containers itself. typingAttributes and context read the same attributes
 * to tell what typed text carries and what a selection allows.
 */
#include "Preview/Editing/PageEditing.h"

#include "Platform/UnicodeText.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/PageText/PageStyle.h"

#include <QRandomGenerator>
#include <QVarLengthArray>

#include <algorithm>

namespace Tarvel {

namespace A = PageAttribute;

namespace PageEditing {

void PrintTo(const CharacterRange &range, std::ostream *out)
{
    *out << '{' << range.location << ", " << range.length << '}';
}

void PrintTo(Refusal refusal, std::ostream *out)
{
    *out << (refusal == Refusal::readOnly ? "readOnly" : "structural");
}

bool isLineBreak(QChar character)
{
    // Wider than isParagraphBreak, which accepts only LF and U+2029 and also looks at the
    // container.
    return character == u'\n' || character == u'\r' || character == QChar(0x2028) || character == QChar(0x2029);
}

bool holdsLineBreak(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isLineBreak);
}

namespace {

bool betweenHalves(const QString &text, qsizetype index)
{
    // The bounds tests come first so that neither index leaves the text; position 0 and the end of
    // the text therefore never count as inside a pair.
    return index > 0 && index < text.size() && text[index - 1].isHighSurrogate() && text[index].isLowSurrogate();
}

bool holdsLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A complete pair is stepped over as one, so a low half the loop does reach has no
        // partner. In high, high, low the first unit is already reported as lone.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

} // namespace

bool splitsCharacter(const QString &text, qsizetype location, qsizetype length, const QString &replacement)
{
    // Both ends are tested against the text before the edit. With "a", one surrogate pair and "b"
    // (4 units), location 2 with length 0 is refused, while location 1 with length 2 takes the
    // whole pair and passes.
    return betweenHalves(text, location) || betweenHalves(text, location + length) || holdsLoneSurrogate(replacement);
}

bool movesWithEdit(const TextContainerBox &box, qsizetype lower, qsizetype upper,
                   const QSet<const TextContainerBox *> &movesAtInsertion)
{
    const qint64 start = box.byteRange().start;
    // A box that starts before upper stays put even when the edit lies inside it; its new extent
    // has to come through an update.
    if (start < upper)
        return false;
    // With an insertion at byte 10, a box starting at 10 moves unless it is pending and not
    // listed. With [8, 10) replaced, a pending box at 10 moves as well, because lower and upper
    // differ.
    return !(lower == upper && start == lower && box.held().pending && !movesAtInsertion.contains(&box));
}

void shiftContainers(const QList<BoxPointer> &boxes, qsizetype lower, qsizetype upper, qsizetype newLength,
                     const QList<ContainerUpdate> &updates, const QSet<const TextContainerBox *> &movesAtInsertion)
{
    // Few updates (one when typing): a scan of them beats hashing every box.
    QVarLengthArray<const TextContainerBox *, 4> updated;
    // Updates already describe the state after the edit, so their boxes are remembered and left
    // out of the walk below; otherwise they would be shifted twice.
    for (const ContainerUpdate &update : updates) {
        if (!update.box)
            continue;
        update.box->setContainer(update.container);
        updated.append(update.box.get());
    }
    // Negative when the source shrinks: [10, 14) replaced by 1 byte gives -3, so a box starting at
    // 20 is moved by -3.
    const qsizetype difference = newLength - (upper - lower);
    // Equal lengths move nothing, but an update may still have altered a container, so the change
    // is reported here too.
    if (difference == 0) {
        noteContainersChanged();
        return;
    }
    // Every box is its own allocation: reading the next ones ahead keeps the walk
    // from waiting on each in turn.
    constexpr qsizetype ahead = 8;
    const qsizetype count = boxes.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i + ahead < count)
            __builtin_prefetch(boxes[i + ahead].get());
        TextContainerBox *box = boxes[i].get();
        if (box && movesWithEdit(*box, lower, upper, movesAtInsertion)
            && std::find(updated.begin(), updated.end(), box) == updated.end())
            box->move(difference);
    }
    noteContainersChanged();
}

qint64 newBlockKey()
{
    // Dropping one bit keeps the key within 0 to 2^63 - 1, so the conversion to qint64 never gives
    // a negative key.
    return qint64(QRandomGenerator::global()->generate64() >> 1);
}

QList<BoxPointer> containerBoxes(const AttributedText &text)
{
    QList<BoxPointer> result;
    QSet<const TextContainerBox *> seen;
    for (const auto &span : text.spans(A::container)) {
        // A value of another type, or an object that is not a TextContainerBox, leaves box null
        // and is passed over.
        const auto *object = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        auto box = object ? std::dynamic_pointer_cast<TextContainerBox>(*object) : nullptr;
        if (box && !seen.contains(box.get())) {
            // The raw pointer is recorded before the move below empties box.
            seen.insert(box.get());
            result.append(std::move(box));
        }
    }
    return result;
}

CharacterRange applyToText(const Change &change, AttributedText &text)
{
    if (!change.characters.isEmpty() || !change.text.isEmpty()) {
        // The replacement must come first, because retag ranges count characters of the text after
        // the edit. A change with neither characters nor text skips its retags too.
        text.replaceCharacters(change.characters.location, change.characters.length, change.text);
        for (const Retag &retag : change.retag) {
            if (retag.range.location < 0 || retag.range.end() > text.length())
                continue;
            text.setAttribute(A::container, std::shared_ptr<AttributeObject>(retag.box), retag.range.location,
                              retag.range.length);
        }
    }
    // Updates of a view-only change are stored here; those of a source change are
    // stored by shiftContainers when the edit is reported.
    if (!change.changesSource()) {
        for (const ContainerUpdate &update : change.updates) {
            if (update.box)
                update.box->setContainer(update.container);
        }
        if (!change.updates.isEmpty())
            noteContainersChanged();
    }
    // A selection that does not fit the new text is dropped for the clamped caret: {5, 3} in a
    // text of 6 characters would end at 8, so the caret is used.
    if (change.selection && change.selection->location >= 0 && change.selection->length >= 0
        && change.selection->end() <= text.length())
        return *change.selection;
    return CharacterRange{std::clamp<qsizetype>(change.caret, 0, text.length()), 0};
}

// Lookups.

BoxPointer boxAt(const AttributedText &text, qsizetype index)
{
    // The position just past the last character gives null, which lets callers probe both sides of
    // a caret without bounds checks of their own.
    if (index < 0 || index >= text.length())
        return nullptr;
    return text.object<TextContainerBox>(A::container, index);
}

BoxPointer containerBoxFor(const AttributedText &text, qsizetype location, qsizetype length)
{
    if (location < 0 || length < 0 || location + length > text.length())
        return nullptr;
    if (length > 0) {
        AttributedText::Span run;
        BoxPointer box = boxAt(text, location);
        if (!box || !text.attribute(A::container, location, &run))
            return nullptr;
        // One run must cover the whole range. With a run over [0, 5), location 3 and length 3 end
        // at 6, so there is no single container.
        return run.end < location + length ? nullptr : box;
    }
    // After a paragraph separator the caret stands on the next line, so the container above must
    // not claim it. At the end of the text this gives null.
    if (location > 0 && UnicodeText::isParagraphSeparator(text.string()[location - 1]))
        return boxAt(text, location);
    // Between two characters, a side without a box yields to the other side; two different boxes
    // leave the position ambiguous and give null.
    BoxPointer before = location > 0 ? boxAt(text, location - 1) : nullptr;
    BoxPointer at = boxAt(text, location);
    if (!at)
        return before;
    if (!before)
        return at;
    return before == at ? before : nullptr;
}

std::optional<CharacterRange> containerRange(const BoxPointer &box, const AttributedText &text, qsizetype index)
{
    if (!box)
        return std::nullopt;
    // The caret may stand just behind the container's last character, so the character before
    // index is tried second. At index 0 that is -1, for which boxAt gives null.
    qsizetype at = index;
    if (boxAt(text, at) != box)
        at = index - 1;
    if (boxAt(text, at) != box)
        return std::nullopt;
    AttributedText::Span run;
    text.attribute(A::container, at, &run);
    return CharacterRange{run.start, run.length()};
}

std::optional<CharacterRange> atomAt(const AttributedText &text, qsizetype index)
{
    if (index < 0 || index >= text.length())
        return std::nullopt;
    AttributedText::Span run;
    const AttributeValue *value = text.attribute(A::atom, index, &run);
    const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
    if (!object || !std::dynamic_pointer_cast<AtomBox>(*object))
        return std::nullopt;
    // The range is that of the whole run, so an index in the middle of an atom still yields all of
    // it.
    return CharacterRange{run.start, run.length()};
}

bool isParagraphBreak(const AttributedText &text, qsizetype index, qsizetype length)
{
    if (length != 1 || index < 0 || index >= text.length())
        return false;
    const QChar c = text.string()[index];
    if (c != u'\n' && c != QChar(0x2029))
        return false;
    // A break held by a pending box does not count as a paragraph break, while one without a
    // container does.
    const BoxPointer box = boxAt(text, index);
    return !box || !box->held().pending;
}

static bool isLinkKey(const QString &key)
{
    return key == A::linkSource || key == A::link;
}

static void removeKeys(AttributedText::Attributes &attributes, const std::function<bool(const QString &)> &matches)
{
    attributes.removeIf([&](const auto &pair) { return matches(pair.first); });
}

static const AttributeValue *find(const AttributedText::Attributes &attributes, const QString &key)
{
    // The result points into the list itself, so it must be used or copied before the list is
    // changed.
    for (const auto &[name, value] : attributes) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

static std::shared_ptr<LinkSourceBox> linkBox(const AttributeValue *value)
{
    const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
    return object ? std::dynamic_pointer_cast<LinkSourceBox>(*object) : nullptr;
}

static bool isFootnoteReference(const AttributedText &text, qsizetype index)
{
    const qint64 *bits = text.value<qint64>(A::inlineStyle, index);
    return bits && (*bits & InlineRun::Style::footnoteReference) != 0;
}

// Text typed beside a footnote reference is written, and shown again, as the text
// around the reference: it takes neither the reference's style nor its small raised
// font. The font is that of the nearest character of the same container with the
// reference's other styles; without one, the reference's font at the text's size.
static void withoutFootnoteReference(AttributedText::Attributes &attributes, const AttributedText &text,
                                     qsizetype source)
{
    const AttributeValue *value = find(attributes, A::inlineStyle);
    const qint64 *bits = value ? std::get_if<qint64>(value) : nullptr;
    if (!bits || (*bits & InlineRun::Style::footnoteReference) == 0)
        return;
    // Copied out now, because bits points into attributes and must not be read after the keys are
    // removed below.
    const qint64 styles = *bits & ~InlineRun::Style::footnoteReference;
    const BoxPointer box = boxAt(text, source);
    std::optional<FontDescriptor> font;
    // Returns true to keep searching and false to stop, either at the container's edge or once a
    // font is found. Other references and line feeds are passed over without ending the search.
    const auto fontAt = [&](qsizetype i) -> bool {
        if (boxAt(text, i) != box)
            return false; // left the container
        if (isFootnoteReference(text, i) || text.string().at(i) == u'\n')
            return true;
        const qint64 *other = text.value<qint64>(A::inlineStyle, i);
        const FontDescriptor *found = text.value<FontDescriptor>(A::font, i);
        if ((other ? *other : 0) == styles && found)
            font = *found;
        return !font;
    };
    // The text before the reference is searched first, back to the container's start; the text
    // after it counts only when that finds no font.
    for (qsizetype i = source - 1; i >= 0 && fontAt(i); --i) {
    }
    for (qsizetype i = source + 1; !font && i < text.length() && fontAt(i); ++i) {
    }
    const FontDescriptor *current = nullptr;
    if (const AttributeValue *old = find(attributes, A::font))
        current = valueOfType<FontDescriptor>(old);
    // Undoes the reduced size: a reference font of 7.2 points gives 7.2 / 0.72 = 10. This has to
    // happen before removeKeys, since current points into attributes.
    if (!font && current)
        font = FontCache::resized(*current, current->pointSize / 0.72);
    removeKeys(attributes, [](const QString &key) {
        return key == A::inlineStyle || key == A::baselineOffset || key == A::font;
    });
    // With no styles left the key stays absent, which the readers here treat the same as 0.
    if (styles != 0)
        attributes.append({A::inlineStyle, styles});
    if (font)
        attributes.append({A::font, *font});
}

AttributedText::Attributes typingAttributes(const AttributedText &text, qsizetype index)
{
    const qsizetype n = text.length();
    const BoxPointer before = index >= 1 && index - 1 < n ? boxAt(text, index - 1) : nullptr;
    const BoxPointer at = index >= 0 && index < n ? boxAt(text, index) : nullptr;
    qsizetype source = -1;
    bool fromBefore = false;
    // The character before the caret is preferred, but not across a container boundary or after a
    // paragraph break; there the character at the caret supplies the attributes. With neither, the
    // result is empty.
    if (before && (!at || at == before) && !isParagraphBreak(text, index - 1, 1)) {
        source = index - 1;
        fromBefore = true;
    } else if (at) {
        source = index;
    }
    if (source < 0)
        return {};
    AttributedText::Attributes attributes = text.attributesAt(source);
    // Text typed beside an atom would otherwise inherit its attribute, and atomAt would report the
    // typed text as an atom.
    removeKeys(attributes, [](const QString &key) {
        return key == A::atom || key == A::attachment || key == A::anchor || key == A::toolTip || key == A::kern
            || key == A::externalLink;
    });
    // Typed text stays in a link only strictly inside it, with the same box on both sides. For a
    // link over characters 3 to 6, typing at 5 keeps it, while typing at 3 or 7 does not.
    const auto link = linkBox(find(attributes, A::linkSource));
    if (fromBefore) {
        if (link) {
            const bool goesOn = index < n && linkBox(text.attribute(A::linkSource, index)) == link;
            if (!goesOn)
                removeKeys(attributes, isLinkKey);
        } else {
            removeKeys(attributes, [](const QString &key) { return key == A::link; });
        }
    } else if (link) {
        removeKeys(attributes, isLinkKey);
    }
    withoutFootnoteReference(attributes, text, source);
    return attributes;
}

AttributedText::Attributes linkTypingAttributes(const AttributedText &text, qsizetype index,
                                                const std::optional<LinkSource> &link)
{
    AttributedText::Attributes attributes = typingAttributes(text, index);
    if (!link)
        return attributes;
    removeKeys(attributes, [](const QString &key) { return key == A::linkSource || key == A::link || key == A::atom; });
    // Each call makes a new box, so typingAttributes, which compares boxes by pointer, treats this
    // as a separate link even beside one with equal contents.
    attributes.append({A::linkSource, std::shared_ptr<AttributeObject>(std::make_shared<LinkSourceBox>(*link))});
    return attributes;
}

// Context.

Context Context::make(bool formatsText, bool setsParagraphStyle, InlineRun::Style styles,
                      std::optional<qint64> level, bool hasSelection, bool makesLists,
                      std::optional<TextContainer::ListType> list)
{
    // The title, code and quote flags keep their defaults here.
    Context context;
    context.formatsText = formatsText;
    context.setsParagraphStyle = setsParagraphStyle;
    context.styles = styles;
    context.level = level;
    context.hasSelection = hasSelection;
    context.makesLists = makesLists;
    context.list = list;
    return context;
}

void PrintTo(const Context &c, std::ostream *out)
{
    *out << "{title " << c.inTitle << ", formats " << c.formatsText << ", paragraphStyle " << c.setsParagraphStyle
         << ", styles " << c.styles.rawValue << ", level " << (c.level ? std::to_string(*c.level) : "-")
         << ", selection " << c.hasSelection << ", lists " << c.makesLists << ", list "
         << (c.list ? std::to_string(int(*c.list)) : "-") << ", code " << c.inCode << ", quote " << c.inQuote << '}';
}

static bool onlyWhiteSpace(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

Context context(const AttributedText &text, qsizetype location, qsizetype length)
{
    const BoxPointer exact = containerBoxFor(text, location, length);
    // A selection reaching over several containers is described by the container at its start;
    // exact stays null, which turns text formatting off and leaves the styles at 0.
    const BoxPointer box = exact ? exact : containerBoxFor(text, location, 0);
    if (!box)
        return Context{};
    qint64 styles = 0;
    // For a caret the styles are those the next typed character would get, so they agree with
    // typingAttributes at link and container edges.
    if (exact && length == 0) {
        const AttributedText::Attributes typing = typingAttributes(text, location);
        if (const auto *value = find(typing, A::inlineStyle))
            if (const auto *bits = std::get_if<qint64>(value))
                styles = *bits;
    } else if (exact) {
        bool any = false;
        // Starts with all bits set so that each run can only clear some: runs with bits 011 and
        // 001 leave 001, and a run without the attribute leaves 0.
        qint64 common = ~qint64(0);
        text.enumerate(A::inlineStyle, location, length, [&](const AttributeValue *value, qsizetype start, qsizetype size) {
            // White space does not count, so an unstyled space between two bold words does not
            // hide the shared style.
            if (onlyWhiteSpace(text.string().mid(start, size)))
                return;
            const auto *bits = value ? std::get_if<qint64>(value) : nullptr;
            common &= bits ? *bits : 0;
            any = true;
        });
        // If only white space was selected, common still has every bit set and must not be
        // reported.
        styles = any ? common : 0;
    }
    // A footnote reference is not reported as a text style, whichever branch found it.
    styles &= ~InlineRun::Style::footnoteReference;

    const TextContainer &container = box->container();
    const bool hasItem = container.listItem.has_value();
    // A quote is recognised by the '>' in the prefix that the container's continuation lines
    // carry.
    const bool inQuote = container.continuationPrefix.contains(u'>');
    Context result;
    result.styles = InlineRun::Style{styles};
    result.hasSelection = length > 0;
    result.list = container.listItem;
    result.inQuote = inQuote;
    using Tag = TextContainer::Kind::Tag;
    // The level stays unset for nested text, code and cells; a paragraph reports 0 and the title
    // 1. Only a paragraph can always make lists: the others need to be in a list item already, or,
    // for nested text, in a quote. Code leaves formatsText at its default even when the selection
    // lies in one container.
    switch (container.kind.tag) {
    case Tag::heading:
        result.formatsText = bool(exact);
        result.setsParagraphStyle = true;
        result.level = container.kind.level;
        result.makesLists = hasItem;
        break;
    case Tag::title:
        result.formatsText = bool(exact);
        result.setsParagraphStyle = true;
        result.level = 1;
        result.makesLists = hasItem;
        result.inTitle = true;
        break;
    case Tag::paragraph:
        result.formatsText = bool(exact);
        result.setsParagraphStyle = true;
        result.level = 0;
        result.makesLists = true;
        break;
    case Tag::nested:
        result.formatsText = bool(exact);
        result.makesLists = hasItem || inQuote;
        break;
    case Tag::code:
        result.makesLists = hasItem;
        result.inCode = true;
        break;
    case Tag::cell:
        result.formatsText = bool(exact);
        result.makesLists = hasItem;
        break;
    }
    return result;
}

} // namespace PageEditing

namespace ListEditing {

void PrintTo(const Edit &edit, std::ostream *out)
{
    *out << "{bytes \"" << edit.bytes.toStdString() << "\", caret " << edit.caret << ", action \""
         << edit.actionName.toStdString() << '"';
    // Optional parts are written only when set, so a part missing from the output means it was
    // empty or false.
    if (edit.pendingItem)
        *out << ", pending " << edit.pendingItem->byte << " \"" << edit.pendingItem->prefix.toStdString() << '"';
    if (edit.paragraphAfter)
        *out << ", paragraphAfter";
    if (edit.anchor)
        *out << ", anchor " << *edit.anchor;
    if (edit.paragraphInQuote)
        *out << ", quote \"" << edit.paragraphInQuote->toStdString() << '"';
    if (edit.caretCharacters)
        *out << ", +" << *edit.caretCharacters;
    if (edit.caretBelowPending)
        *out << ", belowPending";
    *out << '}';
}

} // namespace ListEditing

} // namespace Tarvel
