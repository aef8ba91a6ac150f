#pragma once

#include "MarkdownCore/MarkdownBlock.h"
#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel {

class MarkdownDocument;

namespace PageEditing {

// What survives at one edge of a selection that spans blocks.
struct End
{
    enum class Tag {
        text,  // part of a text container's run: kept
        code,  // inside a code block's content, at byte
        whole, // nothing of block
    };
    Tag tag = Tag::whole;
    BoxPointer box;       // text, code
    CharacterRange kept;  // text: the surviving characters of the run
    qsizetype byte = 0;   // code: the edge as a source offset
    MarkdownBlock block;  // code: the innermost code block; whole: the top-level block

    static End makeText(BoxPointer box, CharacterRange kept);
    static End makeCode(BoxPointer box, qsizetype byte, MarkdownBlock block);
    static End makeWhole(MarkdownBlock block);
};

void PrintTo(const End &end, std::ostream *out);

// Typing over, cutting or deleting a selection [location, location + length) that
// spans blocks, as one structural edit: the survivors at both edges and the typed
// text are written back as Markdown, and footnote definitions, reference
// definitions and HTML comments in the deleted bytes are kept after them. None when
// the selection is not such an edit; the caller then edits the ordinary way. Undo
// name "Typing" with a replacement, "Delete" without.
std::optional<ListEditing::Edit> deleteAcrossBlocks(const AttributedText &text, qsizetype location, qsizetype length,
                                                    const QString &replacement, const QByteArray &bytes,
                                                    const Style &style);

// The top-level block that the character renders: the one starting at its source
// offset, else the last one starting before it.
std::optional<MarkdownBlock> blockAtCharacter(const AttributedText &text, qsizetype index,
                                              const MarkdownDocument &document);

} // namespace PageEditing

} // namespace Tarvel
