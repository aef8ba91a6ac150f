#pragma once

#include <QString>
#include <QStringList>

namespace Tarvel {

class MarkdownDocument;

// What of one parsed page only the Markdown source can edit, counted over every
// block of the page, nested ones included.
struct MarkdownNote
{
    int imageSizes = 0;          // blocks that are a single HTML image with a width
    int htmlBlocks = 0;          // HTML blocks that are not a single HTML image
    int comments = 0;            // HTML comment blocks
    bool pageProperties = false; // the page has front matter
    int otherBlocks = 0;         // footnote and reference definitions, unknown and raw blocks

    MarkdownNote() = default;
    explicit MarkdownNote(const MarkdownDocument &document);

    bool isEmpty() const;
    // One localised line per kind of part present, in a fixed order.
    QStringList lines() const;

    static const QString &allVisualText();
    static const QString &someMarkdownText();

    friend bool operator==(const MarkdownNote &, const MarkdownNote &) = default;
};

} // namespace Tarvel
