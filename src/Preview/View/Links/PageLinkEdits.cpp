/*
 * Turns link commands into edits of the page's source. The plain edits check that the view may
 * change, have PageEditing compute a result from the cycle's current text, and hand it to
 * perform(), which passes the change or a refusal to the view. showLinkAsBlock() works on the
 * document's bytes instead: it rewrites the paragraph, adds the block and commits both together.
 * Ranges index the text now shown, so they must come from that same text.
 */
#include "Preview/View/Links/PageLinkEdits.h"

#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/PageEditingLinks.h"
#include "Preview/PageText/PageTextMarkdown.h"
#include "Preview/Session/EditOutcome.h"
#include "Preview/Session/PageHost.h"
#include "Preview/View/Links/LinkEditor.h"
#include "Preview/View/PagePointer.h"
#include "Preview/View/PageTextView.h"

#include <QCoreApplication>

namespace Tarvel::PageLinkEdits {

namespace A = PageAttribute;

namespace {

bool perform(PageTextView &view, const PageEditing::ChangeResult &result)
{
    // The refusal is ruled out first, since std::get below throws when the variant holds no
    // Change.
    if (!isEditable(view) || std::holds_alternative<PageEditing::Refusal>(result)) {
        view.perform(EditOutcome::refused());
        return false;
    }
    // The link's look and target come from the rendered page: it is shown again from
    // the bytes the change wrote.
    EditOutcome outcome = EditOutcome::makeChange(std::get<PageEditing::Change>(result));
    outcome.rendersAfter = true;
    return view.perform(outcome);
}

bool refuse(PageTextView &view)
{
    view.perform(EditOutcome::refused());
    return false;
}

QString escapedLinkText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (QChar c : text) {
        // The backslash is escaped as well as the brackets: a text ending in one would otherwise
        // escape the bracket that closes it. For example, a[1] becomes a\[1\].
        if (c == u'\\' || c == u'[' || c == u']')
            escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

} // namespace

bool isEditable(const PageTextView &view)
{
    return view.host() && view.cycle().editable() && !view.isReadOnly();
}

std::optional<Link> linkAt(const PageTextView &view, qsizetype index)
{
    const AttributedText &text = view.cycle().text();
    const auto found = PageEditing::linkSourceAt(text, index);
    if (!found)
        return std::nullopt;
    Link link{found->first, found->second, std::nullopt};
    const std::optional<PageText> &page = view.cycle().pageText();
    // The first character in the range that carries a link value decides; a range without one
    // leaves resolved empty.
    for (qsizetype at = found->first.location; page && at < found->first.end(); ++at) {
        const QString *value = text.value<QString>(A::link, at);
        if (!value)
            continue;
        const std::optional<qint64> number = linkIndexFromURL(QUrl(*value));
        // The number is read out of a URL, so it is checked against the list: with 3 links only 0
        // to 2 resolve.
        if (number && *number >= 0 && *number < page->links.size())
            link.resolved = page->links.at(*number);
        break;
    }
    return link;
}

bool addLinkReplacing(PageTextView &view, CharacterRange range, const QString &text, const QString &destination)
{
    // An insertion needs some text to show. applyLink() with an empty range comes through here and
    // is held to the same rule.
    if (text.isEmpty() || !isEditable(view))
        return refuse(view);
    return perform(view, PageEditing::insertLink(view.cycle().text(), text, destination, range,
                                                 view.cycle().editStyle()));
}

bool applyLink(PageTextView &view, const QString &destination, const QString &text, CharacterRange range)
{
    // With characters in the range, text is not used: those characters already are the link's
    // text.
    if (range.isEmpty())
        return addLinkReplacing(view, range, text, destination);
    if (!isEditable(view))
        return refuse(view);
    return perform(view, PageEditing::addLink(view.cycle().text(), destination, range, view.cycle().editStyle()));
}

bool changeLinkDestination(PageTextView &view, CharacterRange range, const QString &destination)
{
    if (!isEditable(view))
        return refuse(view);
    return perform(view, PageEditing::changeLinkDestination(view.cycle().text(), range, destination,
                                                            view.cycle().editStyle()));
}

bool changeLinkText(PageTextView &view, CharacterRange range, const QString &text)
{
    if (!isEditable(view))
        return refuse(view);
    return perform(view, PageEditing::editLinkText(view.cycle().text(), range, text, view.cycle().editStyle()));
}

bool unlink(PageTextView &view, CharacterRange range)
{
    if (!isEditable(view))
        return refuse(view);
    return perform(view, PageEditing::removeLink(view.cycle().text(), range, view.cycle().editStyle()));
}

void openLink(PageTextView &view, const RenderLink &link, Qt::KeyboardModifiers modifiers)
{
    // The card goes even when the view has no PagePointer, in which case nothing is followed.
    view.linkEditor().closeHoverCard();
    if (auto *pointer = view.findChild<PagePointer *>())
        pointer->followLink(link, modifiers);
}

bool showLinkAsBlock(PageTextView &view, CharacterRange range, const QString &text, const QString &destination)
{
    PageHost *host = view.host();
    const AttributedText &shown = view.cycle().text();
    // The bounds are checked because the range is used to index the shown string directly further
    // down.
    if (!isEditable(view) || !host || range.isEmpty() || range.location < 0 || range.end() > shown.length())
        return refuse(view);
    const QByteArray bytes = host->documentBytes();
    const BoxPointer box = PageEditing::containerBoxFor(shown, range.location, range.length);
    // Other containers, and one still pending, are refused: the steps below replace the byte range
    // of a single paragraph.
    if (bytes.isEmpty() || !box || box->container().pending
        || box->container().kind.tag != TextContainer::Kind::Tag::paragraph)
        return refuse(view);
    const TextContainer &paragraph = box->container();
    std::optional<CharacterRange> characters = PageEditing::containerRange(box, shown, range.location);
    if (!characters)
        return refuse(view);
    // The newline that ends the paragraph is left out, so that it is not written back as part of
    // the text.
    if (!characters->isEmpty() && shown.string()[characters->end() - 1] == u'\n')
        --characters->length;
    // The link must lie wholly inside this paragraph, and the paragraph's bytes inside the
    // document, before either is cut.
    if (range.location < characters->location || range.end() > characters->end()
        || paragraph.byteRange.end > bytes.size())
        return refuse(view);

    // The link leaves with the space after it, else the one before it.
    CharacterRange removed = range;
    // In "see a now" the link a at 4 grows to length 2 and "see now" remains. In "see a" it starts
    // at 3 instead and "see" remains.
    if (removed.end() < characters->end() && shown.string()[removed.end()] == u' ')
        ++removed.length;
    else if (removed.location > characters->location && shown.string()[removed.location - 1] == u' ')
        --removed.location, ++removed.length;
    AttributedText rest = shown.substring(characters->location, characters->length);
    // removed counts from the start of the view's text, rest from the start of the paragraph: with
    // the paragraph at 10, a link at 14 is cut at 4.
    rest.replaceCharacters(removed.location - characters->location, removed.length, AttributedText());
    const QByteArray written = InlineMarkdown::fromAttributedText(rest, false, view.cycle().editStyle(), false, false)
                                   .toUtf8();

    const QString block = u'[' + escapedLinkText(text) + PageEditing::linkSuffix(destination);
    const QString name = QCoreApplication::translate("Tarvel::LinkEditor", "Show as Block");
    QByteArray page = bytes;
    if (written.trimmed().isEmpty()) {
        // Nothing else was in the paragraph: the block takes its place.
        page.replace(paragraph.byteRange.start, paragraph.byteRange.size(), block.toUtf8());
        ListEditing::Edit edit;
        edit.bytes = page;
        edit.caret = paragraph.byteRange.start;
        edit.actionName = name;
        view.commit(edit);
        return true;
    }
    page.replace(paragraph.byteRange.start, paragraph.byteRange.size(), written);
    // The offset is sought in the rewritten page, because the paragraph's length may have changed;
    // its start has not.
    const qsizetype after = AttachmentInsertion::insertionOffset(paragraph.byteRange.start, page);
    // One commit carries both the shortened paragraph and the new block, so that neither can be
    // undone without the other.
    view.commit(AttachmentInsertion::insertBlock(block, after, page, view.cycle().editStyle().lineEnding, name));
    return true;
}

} // namespace Tarvel::PageLinkEdits
