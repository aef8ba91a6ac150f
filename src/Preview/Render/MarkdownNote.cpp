/*
 * Counts the parts of a page that need the Markdown source and words them for display. The
 * constructor does all the counting in one pass over the document's blocks; isEmpty() and lines()
 * then read the stored counts and never go back to the document. The two fixed texts stand apart
 * from the counts.
 */
#include "Preview/Render/MarkdownNote.h"

#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/Images/ImageMarkdown.h"

#include <QCoreApplication>

#include <algorithm>

namespace Tarvel {

namespace {

// The HTML image that alone makes up the block (blanks around it allowed), if any.
std::optional<ImageMarkdown> singleHTMLImage(const MarkdownDocument &document, const MarkdownBlock &block)
{
    const QByteArray bytes = document.bytes(block).toByteArray();
    const std::optional<ImageMarkdown> image = ImageMarkdown::parse(bytes, 0);
    // The end of the range is checked against the size before it is used as an iterator offset
    // below.
    if (!image || image->form != ImageMarkdown::Form::html || image->range.end > bytes.size())
        return std::nullopt;
    const bool blankAfter = std::all_of(bytes.begin() + image->range.end, bytes.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    });
    return blankAfter ? image : std::nullopt;
}

} // namespace

MarkdownNote::MarkdownNote(const MarkdownDocument &document)
{
    using Tag = MarkdownBlock::Kind::Tag;
    for (const MarkdownBlock *block : document.allBlocks()) {
        switch (block->kind.tag) {
        case Tag::footnoteDefinition:
        case Tag::linkReferenceDefinitions:
        case Tag::unknown:
        case Tag::raw:
            ++otherBlocks;
            break;
        case Tag::frontMatter:
            pageProperties = true;
            break;
        case Tag::paragraph:
        case Tag::htmlBlock:
            // Paragraphs are tested too, since an HTML image alone on its line can be parsed as
            // inline HTML in a paragraph. A lone image whose width is "fit" adds to no count, and
            // neither does a paragraph of anything else.
            if (const std::optional<ImageMarkdown> image = singleHTMLImage(document, *block)) {
                if (image->width.tag != ImageMarkdown::Width::Tag::fit)
                    ++imageSizes;
            } else if (block->kind.tag == Tag::htmlBlock) {
                ++htmlBlocks;
            }
            break;
        case Tag::htmlComment:
            ++comments;
            break;
        case Tag::heading:
        case Tag::list:
        case Tag::listItem:
        case Tag::alert:
        case Tag::fencedCode:
        case Tag::quote:
        case Tag::indentedCode:
        case Tag::table:
        case Tag::divider:
            break;
        }
    }
}

// With counts of zero or more, this is true exactly when lines() returns an empty list. A new
// field needs a test in both.
bool MarkdownNote::isEmpty() const
{
    return imageSizes == 0 && htmlBlocks == 0 && comments == 0 && !pageProperties && otherBlocks == 0;
}

// Kinds with nothing to report are left out: two sized images and one comment give two lines,
// ending in 2 and 1 when untranslated.
QStringList MarkdownNote::lines() const
{
    QStringList result;
    if (imageSizes >= 1)
        result.append(QCoreApplication::translate("Preview", "Image sizes (HTML) · %1").arg(imageSizes));
    if (htmlBlocks > 0)
        result.append(QCoreApplication::translate("Preview", "HTML blocks · %1").arg(htmlBlocks));
    if (comments > 0)
        result.append(QCoreApplication::translate("Preview", "Comments · %1").arg(comments));
    if (pageProperties)
        result.append(QCoreApplication::translate("Preview", "Page properties"));
    if (otherBlocks > 0)
        result.append(QCoreApplication::translate("Preview", "Other blocks · %1").arg(otherBlocks));
    return result;
}

const QString &MarkdownNote::allVisualText()
{
    // Translated once, on the first call, so a translator installed later does not change it. The
    // static also keeps the returned reference valid.
    static const QString text = QCoreApplication::translate(
        "Preview", "Everything on this page can be edited in Visual. No HTML or unsupported blocks.");
    return text;
}

const QString &MarkdownNote::someMarkdownText()
{
    static const QString text =
        QCoreApplication::translate("Preview", "Some of this page can be edited only in Markdown");
    return text;
}

} // namespace Tarvel
