/*
 * Turns link operations into Change values that describe both the new Markdown bytes and the new
 * shown text; nothing is applied here. addLink, changeLinkDestination, editLinkText and removeLink
 * prepare an attributed copy of the range and pass it to rewriteContainer, which serialises the
 * surrounding container again. insertLink goes through editReplacing instead and copies the
 * resulting Edit into a Change. A link travels as an attribute holding a number and a suffix, the
 * Markdown after its text, and suffixes are read by parsing them as the tail of an image. A
 * Refusal is returned before any Change is built.
 */
#include "Preview/Editing/PageEditingLinks.h"

#include "Platform/UnicodeText.h"
#include "Platform/Utf8.h"
#include "Preview/Images/ImageMarkdown.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageTyping.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <limits>

namespace Tarvel::PageEditing {

namespace A = PageAttribute;

namespace {

// The image form of a link suffix: "![x" + suffix reads like a Markdown image.
QByteArray imageBytes(const QString &suffix)
{
    // The suffix "](a.png)" becomes "![x](a.png)", which lets ImageMarkdown::parse find the
    // destination and title.
    return QByteArrayLiteral("![x") + suffix.toUtf8();
}

// Bytes in "![x". The same count bounds the destination from below and is cut off again to get
// back to a suffix, so it must match imageBytes.
constexpr qsizetype imagePrefixLength = 3;

// The bytes with the Markdown image's destination replaced and its title kept; none
// when the destination is unchanged or cannot be placed.
std::optional<QByteArray> replacingDestination(const QString &destination, const QByteArray &bytes,
                                               const ImageMarkdown &image)
{
    // An unchanged destination also gives none, so the caller falls back to the bytes it already
    // has.
    if (image.form != ImageMarkdown::Form::markdown || image.source == destination)
        return std::nullopt;
    const ByteRange range = image.destinationRange;
    // A range starting before byte 3 would overwrite the borrowed prefix, and cutting three bytes
    // off afterwards would then damage the suffix.
    if (range.start < imagePrefixLength || range.end > bytes.size())
        return std::nullopt;
    QByteArray result = bytes;
    // Only the destination bytes change, so a title behind them survives: ![x](a "t") with
    // destination b becomes ![x](b "t").
    result.replace(range.start, range.size(), linkDestinationText(destination).toUtf8());
    return result;
}

bool holdsNewline(const QString &text)
{
    // The platform's newline set: LF, VT, FF, CR, NEL, LS and PS.
    return std::any_of(text.begin(), text.end(), UnicodeText::isLineBreak);
}

std::shared_ptr<AttributeObject> linkBoxOf(const LinkSource &source)
{
    return std::make_shared<LinkSourceBox>(source);
}

// Replaces range (inside one editable container) by replacement and writes the
// container back whole.
ChangeResult rewriteContainer(const AttributedText &text, CharacterRange range, const AttributedText &replacement,
                              const Style &style, const QString &actionName)
{
    // An edit that would cut through a character is refused before any position is used for
    // slicing.
    if (splitsCharacter(text.string(), range.location, range.length, replacement.string()))
        return Refusal::readOnly;
    const BoxPointer box = containerBoxFor(text, range.location, range.length);
    if (!box)
        return Refusal::readOnly;
    const TextContainer &container = box->container();
    // A pending container has no text in the source to rewrite, and code is not written as inline
    // Markdown.
    if (container.pending || container.kind.tag == TextContainer::Kind::Tag::code)
        return Refusal::readOnly;
    std::optional<CharacterRange> containerCharacters = containerRange(box, text, range.location);
    if (!containerCharacters)
        return Refusal::readOnly;
    // The run may include the line feed that ends the shown line. It is not content, so a run of
    // "Title\n" counts as 5 characters here, and the line feed stays out of the Markdown.
    if (!containerCharacters->isEmpty() && text.string()[containerCharacters->end() - 1] == u'\n')
        --containerCharacters->length;
    // Checked after the trim, so a range that reaches into the closing line feed is refused too.
    if (range.location < containerCharacters->location || range.end() > containerCharacters->end())
        return Refusal::readOnly;

    // The copy starts at 0, so positions are shifted: with a container at 10, a range at 12 is
    // replaced at 2.
    AttributedText copy = text.substring(containerCharacters->location, containerCharacters->length);
    copy.replaceCharacters(range.location - containerCharacters->location, range.length, replacement);
    const QByteArray bytes = InlineMarkdown::fromAttributedText(copy, container.isATX, style, false,
                                                                container.kind.tag == TextContainer::Kind::Tag::cell)
                                 .toUtf8();

    TextContainer updated = container;
    // The text range gets its size from the new bytes, while the block's end moves by the
    // difference, which keeps any block bytes behind the text counted. Text growing from 12 to 15
    // bytes moves the block's end by 3.
    updated.byteRange = {container.byteRange.start, container.byteRange.start + bytes.size()};
    updated.blockRange.end += bytes.size() - container.byteRange.size();

    Change change;
    // The source side replaces the whole container, while the shown side below replaces just the
    // edited characters. The two ranges therefore cover different amounts of text.
    change.byteRange = container.byteRange;
    change.replacement = bytes;
    change.actionName = actionName;
    change.characters = range;
    change.text = replacement;
    change.caret = range.location + replacement.length();
    change.updates = {ContainerUpdate{box, updated}};
    return change;
}

bool holdsAttachmentOrAtom(const AttributedText &text)
{
    // U+FFFC is the object replacement character that stands for an embedded object, so finding
    // one settles the question without looking at attributes.
    if (text.string().contains(QChar(0xFFFC)))
        return true;
    for (const QString &key : {A::attachment, A::atom}) {
        if (!text.spans(key).empty())
            return true;
    }
    return false;
}

// A function rather than a constant, so the translation is looked up at each use.
QString addLinkName()
{
    return QCoreApplication::translate("Preview", "Add Link");
}

} // namespace

QString linkSuffix(const QString &destination)
{
    return QStringLiteral("](") + linkDestinationText(destination) + u')';
}

// A suffix that does not parse as a Markdown image once prefixed gives none.
std::optional<QString> linkDestination(const QString &suffix)
{
    const auto image = ImageMarkdown::parse(imageBytes(suffix), 0);
    if (!image || image->form != ImageMarkdown::Form::markdown)
        return std::nullopt;
    return image->source;
}

LinkSource newLinkSource(const QString &destination)
{
    // Uniform over [firstNewLinkIndex, 2^63 - 1]; bounded() rejects instead of
    // reducing modulo, so no number is favoured.
    constexpr quint64 count = quint64(std::numeric_limits<qint64>::max()) - quint64(firstNewLinkIndex) + 1;
    // Offset 0 gives 1,000,000 and the largest offset, count - 1, gives 2^63 - 1, so the sum fits
    // in qint64.
    const quint64 offset = QRandomGenerator::system()->bounded(count);
    return LinkSource{qint64(offset + quint64(firstNewLinkIndex)), linkSuffix(destination), {}};
}

std::optional<std::pair<CharacterRange, LinkSource>> linkSourceAt(const AttributedText &text, qsizetype index)
{
    // A caret at the end of a link has the following character at its index. For a link on
    // characters 5 to 8, index 9 finds it through 8; a different link starting at 9 would win.
    for (const qsizetype at : {index, index - 1}) {
        if (at < 0 || at >= text.length())
            continue;
        AttributedText::Span run;
        const AttributeValue *value = text.attribute(A::linkSource, at, &run);
        const auto *object = value ? std::get_if<std::shared_ptr<AttributeObject>>(value) : nullptr;
        // A value of another type is passed over, and the search goes on with the preceding
        // character.
        if (const auto box = object ? std::dynamic_pointer_cast<LinkSourceBox>(*object) : nullptr)
            return std::pair{CharacterRange{run.start, run.length()}, box->source};
    }
    return std::nullopt;
}

ChangeResult insertLink(const AttributedText &text, const QString &linkText, const QString &destination,
                        CharacterRange range, const Style &style)
{
    if (linkText.isEmpty())
        return Refusal::readOnly;
    // Drawn once and used for both the Markdown and the shown text; a second call would give the
    // shown link another number.
    const LinkSource source = newLinkSource(destination);
    const EditResult result = editReplacing(text, range.location, range.length, linkText, style, source);
    if (const auto *refusal = std::get_if<Refusal>(&result))
        return *refusal;
    const Edit &edit = std::get<Edit>(result);

    Change change;
    change.byteRange = edit.byteRange;
    change.replacement = edit.replacement;
    change.actionName = addLinkName();
    change.characters = edit.characters;
    change.text = AttributedText(linkText, linkTypingAttributes(text, edit.characters.location, source));
    // Puts the new text in the box that the edit updates, whichever container the typing
    // attributes brought along.
    if (edit.container)
        change.text.setAttribute(A::container, std::shared_ptr<AttributeObject>(edit.container), 0, linkText.size());
    change.caret = edit.characters.location + linkText.size();
    change.updates = {ContainerUpdate{edit.container, edit.updated}};
    return change;
}

ChangeResult addLink(const AttributedText &text, const QString &destination, CharacterRange range,
                     const Style &style)
{
    if (range.isEmpty() || range.location < 0 || range.end() > text.length())
        return Refusal::readOnly;
    AttributedText copy = text.substring(range.location, range.length);
    if (holdsAttachmentOrAtom(copy))
        return Refusal::readOnly;
    // One source covers the whole copy, so links already inside the selection merge into the new
    // one. Their old link attribute goes as well, so that it cannot disagree with the new source.
    copy.setAttribute(A::linkSource, linkBoxOf(newLinkSource(destination)), 0, copy.length());
    copy.removeAttribute(A::link, 0, copy.length());
    return rewriteContainer(text, range, copy, style, addLinkName());
}

ChangeResult changeLinkDestination(const AttributedText &text, CharacterRange range, const QString &destination,
                                   const Style &style)
{
    const auto link = linkSourceAt(text, range.location);
    // linkSourceAt may answer with the link just before the position, and the caller may pass only
    // part of a link; comparing the full run rules out both.
    if (!link || link->first != range)
        return Refusal::readOnly;
    const LinkSource &old = link->second;
    const QByteArray oldBytes = imageBytes(old.suffix);
    const auto image = ImageMarkdown::parse(oldBytes, 0);
    if (!image || image->form != ImageMarkdown::Form::markdown)
        return Refusal::readOnly;
    const QByteArray newBytes = replacingDestination(destination, oldBytes, *image).value_or(oldBytes);
    // Cuts the borrowed "![x" off again, leaving a suffix.
    const QString suffix = Utf8::decodeRepairing(QByteArrayView(newBytes).sliced(imagePrefixLength));

    AttributedText copy = text.substring(range.location, range.length);
    // The old number is kept, so this is still the same link with another suffix.
    copy.setAttribute(A::linkSource, linkBoxOf(LinkSource{old.index, suffix, {}}), 0, copy.length());
    return rewriteContainer(text, range, copy, style, QCoreApplication::translate("Preview", "Change Link"));
}

ChangeResult editLinkText(const AttributedText &text, CharacterRange range, const QString &linkText,
                          const Style &style)
{
    if (linkText.isEmpty() || range.isEmpty() || holdsNewline(linkText) || range.location < 0
        || range.location >= text.length())
        return Refusal::readOnly;
    // The new text takes the attributes of the first character alone. They carry the link source
    // along, but mixed styles are lost: a bold "a" followed by a plain "b" makes the whole new
    // text bold.
    AttributedText::Attributes attributes = text.attributesAt(range.location);
    attributes.removeIf([](const auto &pair) { return pair.first == A::atom; });
    return rewriteContainer(text, range, AttributedText(linkText, attributes), style,
                            QCoreApplication::translate("Preview", "Edit Link Text"));
}

ChangeResult removeLink(const AttributedText &text, CharacterRange range, const Style &style)
{
    if (range.location < 0 || range.length < 0 || range.end() > text.length())
        return Refusal::readOnly;
    AttributedText copy = text.substring(range.location, range.length);
    // Without a link source the serialiser has no link to write. Underline and tool tip are
    // cleared across the range as well, whether or not they came from the link.
    for (const QString &key : {A::linkSource, A::link, A::underlineStyle, A::underlineColor, A::toolTip})
        copy.removeAttribute(key, 0, copy.length());
    return rewriteContainer(text, range, copy, style, QCoreApplication::translate("Preview", "Remove Link"));
}

} // namespace Tarvel::PageEditing
