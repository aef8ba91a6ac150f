/*
 * Turns the page's selection into clipboard data, and clipboard data into edits of the Markdown
 * source. Copying tries the richest form that fits the selection and ends with plain text; cutting
 * is a copy followed by a Backspace. Pasting describes the clipboard and the caret to PastePlan,
 * then works through the returned steps until one takes the data. Most steps build new document
 * bytes and hand them to commit, while plain text goes through the same rule as typing. Two kinds
 * of position meet here: character indexes in the page text and byte offsets in the source, with
 * sourceOffsetAtCharacter leading from the first to the second.
 */
#include "Preview/View/PageInput.h"

#include "MarkdownCore/LinkTarget.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Clipboard/AttachmentLookups.h"
#include "Preview/Clipboard/ClipboardFormats.h"
#include "Preview/Clipboard/MarkdownClipboard.h"
#include "Preview/Clipboard/MediaPasteboard.h"
#include "Preview/Clipboard/PageLinkPasteboard.h"
#include "Preview/Clipboard/PastePlan.h"
#include "Preview/Editing/PageEditingContext.h"
#include "Preview/Editing/AttachmentInsertion.h"
#include "Preview/Images/ImageMarkdown.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Session/PageHost.h"
#include "Preview/Tables/SpreadsheetData.h"
#include "Preview/Tables/TableCellText.h"
#include "Preview/View/PageInput_p.h"
#include "Preview/View/PageMixedSelection.h"
#include "Preview/View/PageSound.h"
#include "Preview/View/PageTextView.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTextCursor>

// Copy, cut and paste of the page.
namespace Tarvel {

namespace A = PageAttribute;
using PageEditing::CharacterRange;
using namespace PageInputSupport;

namespace {

// The end of a Markdown link "[text](destination …)" that starts at start.
std::optional<qsizetype> linkEnd(const QByteArray &bytes, qsizetype start)
{
    // The result is the offset just behind the closing parenthesis. For "[a](b(c))" at 0 the "]("
    // is found at 2, the depth goes 1, 2, 1, 0 over the parentheses at 3, 5, 7 and 8, and 9 is
    // returned.
    if (start >= bytes.size() || bytes.at(start) != '[')
        return std::nullopt;
    const qsizetype open = bytes.indexOf("](", start);
    if (open < 0)
        return std::nullopt;
    int depth = 0;
    // Starts on the opening parenthesis itself, so the depth is 1 before a closing one can be met.
    for (qsizetype i = open + 1; i < bytes.size(); ++i) {
        const char byte = bytes.at(i);
        // A destination has to end on its own line; without this check an unclosed link would run
        // on into the text below it.
        if (byte == '\n' || byte == '\r')
            return std::nullopt;
        // Skips the escaped byte, so that an escaped parenthesis does not change the depth.
        if (byte == '\\') {
            ++i;
        } else if (byte == '(') {
            ++depth;
        } else if (byte == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return std::nullopt;
}

QString plainSelection(const QTextCursor &cursor)
{
    QString text = cursor.selectedText();
    // QTextCursor::selectedText() gives U+2029 for block breaks.
    text.replace(QChar::ParagraphSeparator, u'\n');
    // The character that stands for an attachment in the page text means nothing to other
    // programs, so plain text leaves it out.
    text.remove(QChar(PageAttachment::character));
    return text;
}

} // namespace


// Looks for the narrowest source first: the image's or file link's own range, then the whole block
// around it. Without an attachment at index, a source offset for it or a host there is no result.
std::optional<QString> PageInput::attachmentSourceText(qsizetype index) const
{
    const PageEditCycle &cycle = m_view->cycle();
    auto attachment = attachmentAt(index);
    const auto offset = attachment ? sourceOffsetAtCharacter(index, cycle.text()) : std::nullopt;
    if (!offset || !cycle.host())
        return std::nullopt;
    const QByteArray bytes = cycle.host()->documentBytes();
    // The image's own offset counts from the source offset of its character, so the sum of both is
    // where its Markdown starts. If nothing parses there, the block search below still gives an
    // answer.
    if (attachment->content.tag == Tag::image && attachment->content.image->offset) {
        if (const auto image = ImageMarkdown::parse(bytes, *offset + *attachment->content.image->offset))
            return QString::fromUtf8(bytes.mid(image->range.start, image->range.size()));
    }
    if (attachment->content.tag == Tag::fileChip && attachment->content.chip->offset) {
        const qsizetype start = *offset + *attachment->content.chip->offset;
        if (const auto end = linkEnd(bytes, start))
            return QString::fromUtf8(bytes.mid(start, *end - start));
    }
    // Reached by attachments that are neither an image nor a file chip, and by those whose own
    // range was not found. Block ranges are half open: an offset equal to a block's end belongs to
    // the next block.
    const MarkdownDocument document(bytes, false);
    for (const MarkdownBlock &block : document.blocks()) {
        if (block.range.start <= *offset && *offset < block.range.end)
            return QString::fromUtf8(bytes.mid(block.range.start, contentEnd(block.range, bytes) - block.range.start));
    }
    return std::nullopt;
}

// The forms are tried from the most specific to the plainest, and a form that yields no source
// text falls through to the next. The data is released from its unique_ptr on return, so the
// caller owns it.
QMimeData *PageInput::copySelection() const
{
    const PageEditCycle &cycle = m_view->cycle();
    const CharacterRange selection = cycle.selection();
    if (selection.isEmpty())
        return nullptr;
    auto data = std::make_unique<QMimeData>();
    // A mixed selection goes first because it carries its own Markdown; the text flavour serves
    // other programs and the encoded record serves a later paste into a page.
    if (const auto mixed = m_view->mixedSelection().copied()) {
        data->setText(mixed->markdown);
        data->setData(QString::fromLatin1(ClipboardFormats::markdownType), MarkdownClipboard::encode(*mixed));
        return data.release();
    }
    if (auto media = selectedMedia()) {
        if (const auto markdown = attachmentSourceText(selection.location)) {
            data->setText(*markdown);
            // Only a medium with a local file gets the URL and the media record; others are copied
            // as their Markdown alone.
            if (const auto file = mediaFile(*media)) {
                data->setUrls({*file});
                data->setData(QString::fromLatin1(ClipboardFormats::mediaType),
                              MediaPasteboard::encode({file->toLocalFile(), *markdown}));
            }
            return data.release();
        }
    }
    if (selectedTable()) {
        if (const auto markdown = attachmentSourceText(selection.location)) {
            data->setText(*markdown);
            return data.release();
        }
    }
    if (cycle.host()) {
        if (const auto copied = MarkdownClipboard::selectionMarkdown(cycle.text(), cycle.host()->documentBytes(),
                                                                     cycle.editStyle(), selection)) {
            data->setText(copied->markdown);
            data->setData(QString::fromLatin1(ClipboardFormats::markdownType), MarkdownClipboard::encode(*copied));
            return data.release();
        }
    }
    // Last resort when no Markdown can be derived, for example without a host.
    data->setText(plainSelection(m_view->textCursor()));
    return data.release();
}

// Paste.

bool PageInput::canPaste(const QMimeData *source) const
{
    // Looks only at the formats on offer and at whether the page can be edited. Whether a step
    // really takes the data is decided in paste, which can still refuse.
    return source && m_view->cycle().editable()
        && (source->hasText() || source->hasUrls() || source->hasImage()
            || source->hasFormat(QString::fromLatin1(ClipboardFormats::markdownType))
            || source->hasFormat(QString::fromLatin1(ClipboardFormats::mediaType)));
}

// Gives a byte offset in the source, not a character index. A box around the caret decides first,
// then the text next to the caret, and last the end of the document.
std::optional<qsizetype> PageInput::blockInsertionOffset() const
{
    const PageEditCycle &cycle = m_view->cycle();
    if (!cycle.host())
        return std::nullopt;
    const QByteArray bytes = cycle.host()->documentBytes();
    const AttributedText &text = cycle.text();
    const qsizetype caret = cycle.selection().location;
    // A pending box is answered with its own start, held within the document's length, instead of
    // an offset worked out by insertionOffset.
    if (const BoxPointer box = PageEditing::containerBoxFor(text, caret, 0)) {
        if (box->held().pending)
            return std::min<qsizetype>(box->byteRange().start, bytes.size());
        return AttachmentInsertion::insertionOffset(box->byteRange().start, bytes);
    }
    // The character at the caret is asked first, then the one before it, so that a caret at the
    // very end of the text still finds the block it stands in.
    for (qsizetype index : {caret, caret - 1}) {
        if (index >= 0 && index < text.length()) {
            if (const auto offset = sourceOffsetAtCharacter(index, text))
                return AttachmentInsertion::insertionOffset(*offset, bytes);
        }
    }
    return bytes.size();
}

// An inline selection becomes the link's text in place of the title: with "word" selected and
// destination "p.md" the result starts with "[word](". A selection made of blocks cannot stand
// inside brackets, so the given title is used then.
QString PageInput::linkMarkdown(const QString &title, const QString &destination) const
{
    const PageEditCycle &cycle = m_view->cycle();
    if (!cycle.selection().isEmpty() && cycle.host()) {
        const auto selected = MarkdownClipboard::selectionMarkdown(cycle.text(), cycle.host()->documentBytes(),
                                                                   cycle.editStyle(), cycle.selection());
        if (selected && !selected->isBlocks)
            return u'[' + selected->markdown + QLatin1String("](")
                 + PageLinkPasteboard::wrappedDestination(destination) + u')';
    }
    return PageLinkPasteboard::markdown(title, destination);
}

// The target carries no block insertion offset, unlike the one in pasteMarkdown. False means that
// nothing was changed, which lets paste fall back to typing the plain text.
bool PageInput::pasteInline(const QString &markdown)
{
    PageEditCycle &cycle = m_view->cycle();
    if (!cycle.host())
        return false;
    const MarkdownClipboard::PasteTarget target{&cycle.text(), cycle.host()->documentBytes(), cycle.editStyle(),
                                                cycle.selection(), std::nullopt};
    const auto edit = MarkdownClipboard::paste({markdown, false}, target);
    return edit && commit(*edit);
}

// Returns false when the record, the context, the host or the resulting Markdown is lacking, or
// when the edit is refused; paste then goes on to its next step.
bool PageInput::pasteMedia(const QMimeData *source)
{
    PageEditCycle &cycle = m_view->cycle();
    const auto media = MediaPasteboard::decode(source->data(QString::fromLatin1(ClipboardFormats::mediaType)));
    if (!media || !m_context || !cycle.host())
        return false;
    const auto markdown = MediaPasteboard::markdownForPage(*media, m_context->pageID, m_context->rootPath);
    if (!markdown)
        return false;
    const QByteArray bytes = cycle.host()->documentBytes();
    // The sort is read from the Markdown to be written: if it parses as an image from its first
    // byte it joins images, otherwise file chips.
    const bool pastedImage = ImageMarkdown::parse(markdown->toUtf8(), 0).has_value();
    const Tag sort = pastedImage ? Tag::image : Tag::fileChip;
    const qsizetype start = cycle.selection().location;
    ListEditing::Edit edit;
    edit.actionName = QStringLiteral("Paste");
    // Next to a medium of the same sort the pasted one joins its row.
    bool joined = false;
    // The medium before the caret is preferred to the one behind it. A neighbour whose source
    // range cannot be found is passed over, and if neither fits the medium becomes a block of its
    // own.
    for (const bool before : {true, false}) {
        const qsizetype index = before ? start - 1 : start;
        auto neighbour = attachmentAt(index);
        const auto at = neighbour && neighbour->content.tag == sort ? PageLookups::mediaSourceOffset(cycle.text(), index)
                                                                    : std::nullopt;
        if (!at)
            continue;
        std::optional<qsizetype> end;
        if (sort == Tag::image) {
            if (const auto image = ImageMarkdown::parse(bytes, *at))
                end = image->range.end;
        } else {
            end = linkEnd(bytes, *at);
        }
        if (!end)
            continue;
        const QByteArray text = markdown->toUtf8();
        // The caret is set to the first byte of the pasted Markdown. Behind a neighbour ending at
        // 17 the space takes byte 17 and the text starts at 18; in front of a neighbour at 10 the
        // text starts at 10 and the space follows it.
        if (before) {
            edit.bytes = bytes.left(*end) + ' ' + text + bytes.mid(*end);
            edit.caret = *end + 1;
        } else {
            edit.bytes = bytes.left(*at) + text + ' ' + bytes.mid(*at);
            edit.caret = *at;
        }
        joined = true;
        break;
    }
    if (!joined) {
        const auto offset = blockInsertionOffset();
        if (!offset)
            return false;
        edit = AttachmentInsertion::insertBlock(*markdown, *offset, bytes, cycle.editStyle().lineEnding, edit.actionName);
    }
    // The pasted image ends selected, a pasted file with the caret behind it.
    const qint64 pastedAt = edit.caret;
    if (!commit(edit))
        return false;
    // The character index is looked up only after the commit, from the byte offset in the new
    // source, because the indexes taken before it belong to the old text.
    if (const auto index = PageLookups::locationOfMediaOffset(cycle.text(), pastedAt)) {
        auto attachment = attachmentAt(*index);
        select(attachment->content.tag == Tag::image ? CharacterRange{*index, 1} : CharacterRange{*index + 1, 0});
    }
    return true;
}


// An absent record is passed as no value rather than as empty bytes, so pastedText can tell the
// two apart. The target includes a block offset, as this Markdown may consist of whole blocks.
bool PageInput::pasteMarkdown(const QMimeData *source)
{
    PageEditCycle &cycle = m_view->cycle();
    if (!cycle.host())
        return false;
    const QString type = QString::fromLatin1(ClipboardFormats::markdownType);
    const auto record = source->hasFormat(type) ? std::optional<QByteArray>(source->data(type)) : std::nullopt;
    const auto copied = MarkdownClipboard::pastedText(record, source->text());
    if (!copied)
        return false;
    const MarkdownClipboard::PasteTarget target{&cycle.text(), cycle.host()->documentBytes(), cycle.editStyle(),
                                                cycle.selection(), blockInsertionOffset()};
    const auto edit = MarkdownClipboard::paste(*copied, target);
    return edit && commit(*edit);
}

QList<AttachmentSource> PageInput::attachmentSources(const QMimeData &source)
{
    QList<AttachmentSource> sources;
    for (const QUrl &url : source.urls()) {
        // Addresses that are not local files are left out, so a copied web link yields no
        // attachment.
        if (url.isLocalFile())
            sources.append({AttachmentSource::Tag::file, url, {}});
    }
    // A picture counts only when there are no files and no text; many programs add a rendered
    // picture to copied text, and the text should win.
    if (sources.isEmpty() && !source.hasText()) {
        QByteArray png = source.data(QStringLiteral("image/png"));
        // PNG bytes on offer are taken as they are; any other picture is encoded as PNG, with the
        // buffer writing straight into png.
        if (png.isEmpty() && source.hasImage()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            qvariant_cast<QImage>(source.imageData()).save(&buffer, "PNG");
        }
        if (!png.isEmpty())
            sources.append({AttachmentSource::Tag::imageData, {}, png});
    }
    return sources;
}

// True means that the files were dealt with, even when they were refused: the beep for that is
// given here. False means only that there was nothing to attach.
bool PageInput::pasteAttachments(const QMimeData *source)
{
    const QList<AttachmentSource> sources = attachmentSources(*source);
    if (sources.isEmpty())
        return false;
    const auto offset = blockInsertionOffset();
    // The order of the tests matters: the adder is called, and the offset read, only once all of
    // them are known to exist.
    if (!m_context || !m_adder || !offset || !m_adder->add(sources, *offset, false))
        PageSound::beep();
    return true;
}

bool PageInput::pasteSpreadsheet(const SpreadsheetData::Rows &rows)
{
    PageEditCycle &cycle = m_view->cycle();
    if (!cycle.host() || rows.isEmpty())
        return false;
    const auto edit = TableEditing::pasteTable(rows, cycle.text(), cycle.selection().location,
                                               cycle.host()->documentBytes(), cycle.editStyle());
    // The table has to be committed before a cell of it can open. For three rows whose last has
    // two cells, row 2 and column 1 open; an empty last row gives column 0.
    if (!edit || !commit(*edit))
        return false;
    // The last pasted cell opens for editing.
    m_view->openInsertedTable(rows.size() - 1, std::max<qsizetype>(rows.last().size() - 1, 0), false);
    return true;
}

// Fills in what the clipboard offers and what state the caret is in, and leaves the order of
// attempts to PastePlan. Data taken by an open cell editor does not get that far.
void PageInput::paste(const QMimeData *source)
{
    PageEditCycle &cycle = m_view->cycle();
    if (!source) {
        PageSound::beep();
        return;
    }
    // In a cell editor, files and copied images go into the edited cell.
    if (PageTextView *page = m_view->cellEditorHost(); page && page->pasteIntoEditedCell(source))
        return;
    // The HTML flavour is never read: pasted pages bring no remote pictures.
    PastePlan::Offer offer;
    offer.pageLink = source->hasFormat(QString::fromLatin1(ClipboardFormats::pageLinkType));
    offer.media = source->hasFormat(QString::fromLatin1(ClipboardFormats::mediaType));
    offer.markdown = source->hasFormat(QString::fromLatin1(ClipboardFormats::markdownType));
    for (const QUrl &url : source->urls())
        offer.fileURLs = offer.fileURLs || url.isLocalFile();
    offer.imageData = source->hasImage() || source->hasFormat(QStringLiteral("image/png"));
    offer.plainText = source->hasText();
    offer.text = source->text();
    // Read once and kept: the flag in the offer is set from it, and the cells step uses the rows
    // themselves.
    const std::optional<SpreadsheetData::Rows> rows = SpreadsheetData::read(*source);
    offer.spreadsheet = rows.has_value();
    PastePlan::State state;
    state.editable = cycle.editable();
    const BoxPointer box = PageEditing::containerBoxFor(cycle.text(), cycle.selection().location, 0);
    state.inCode = box && box->held().kind.tag == TextContainer::Kind::Tag::code;
    state.tableSelected = selectedTable() != nullptr;

    // Pasted text is given to ruleForText, so it follows the rules of typed text. Line breaks are
    // made uniform first, and empty text changes nothing.
    const auto typePlain = [&] {
        const QString text = ClipboardFormats::pageLineBreaks(offer.text, QStringLiteral("\n"));
        if (text.isEmpty() || !m_run(cycle.ruleForText(text)))
            return false;
        return true;
    };
    // Inside the switch, continue hands over to the next step and return ends the paste.
    for (PastePlan::Step step : PastePlan::steps(offer, state)) {
        switch (step) {
        case PastePlan::Step::pageLink: {
            const auto link = PageLinkPasteboard::read(
                QString::fromUtf8(source->data(QString::fromLatin1(ClipboardFormats::pageLinkType))));
            if (!link || !m_context)
                continue;
            // The link is written relative to the page being edited, which is why this step needs
            // the context.
            const QString destination = LinkTarget::relativeDestination(m_context->pageID, link->path);
            if (!pasteInline(linkMarkdown(link->title, destination)))
                typePlain();
            return;
        }
        case PastePlan::Step::webAddress: {
            // Read without a test: the step relies on the plan listing it only when the text holds
            // a web address.
            const QString address = *PastePlan::webAddress(offer.text);
            if (!pasteInline(linkMarkdown(address, address)))
                typePlain();
            return;
        }
        case PastePlan::Step::media:
            if (pasteMedia(source))
                return;
            continue;
        case PastePlan::Step::markdown:
            if (pasteMarkdown(source))
                return;
            continue;
        case PastePlan::Step::attachments:
            if (!pasteAttachments(source))
                PageSound::beep();
            return;
        // Relies on the plan listing this step only when the offer says that there are rows.
        case PastePlan::Step::cells:
            if (pasteSpreadsheet(*rows))
                return;
            continue;
        case PastePlan::Step::plainText: typePlain(); return;
        case PastePlan::Step::refuse: PageSound::beep(); return;
        }
    }
}

void PageInput::cut()
{
    PageEditCycle &cycle = m_view->cycle();
    if (cycle.selection().isEmpty())
        return;
    // Tested before copying, so a refused cut leaves the clipboard as it was.
    if (!cycle.editable()) {
        PageSound::beep();
        return;
    }
    // The clipboard takes ownership of the data.
    if (QMimeData *data = copySelection())
        QApplication::clipboard()->setMimeData(data);
    // Deletion follows the order of the Backspace key: a mixed selection first, then attachments,
    // then the edit cycle's own rule.
    if (m_view->mixedSelection().deleteSelection(QString()))
        return;
    if (!deleteKey(true))
        m_run(cycle.ruleForKey(PageEditCycle::Key::backspace));
}

} // namespace Tarvel
