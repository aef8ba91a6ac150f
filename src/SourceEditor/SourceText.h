#pragma once

#include "MarkdownCore/ByteRange.h"
#include "SourceEditor/TextOffsets.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel {

// One replacement of a page's bytes: the half-open UTF-8 byte range of the page
// before the change and the bytes that take its place.
struct SourceEdit
{
    ByteRange range;
    QByteArray bytes;

    friend bool operator==(const SourceEdit &, const SourceEdit &) = default;
};

std::ostream &operator<<(std::ostream &out, const SourceEdit &edit);

// The page bytes behind an editor text and their offset table, kept in step with the
// editor's changes. Lines keep their own endings; text entering the page gets the
// page's line ending. The table is patched per change, never rebuilt.
class SourceText
{
public:
    explicit SourceText(QByteArray bytes = {}, QByteArray lineEnding = QByteArrayLiteral("\n"));

    const QByteArray &bytes() const { return m_bytes; }
    const TextOffsets::Table &table() const { return m_table; }
    const QByteArray &lineEnding() const { return m_lineEnding; }
    void setLineEnding(QByteArray ending);

    // The edit that replaces the editor range [utf16From, utf16To) with text (line
    // breaks in any form). Where the new bytes would fuse a CR and an LF of two
    // separate breaks into one CR LF, the break written is chosen so that they stay
    // two, as the editor shows them.
    SourceEdit editFor(qsizetype utf16From, qsizetype utf16To, QStringView text) const;

    // Applies an edit made by editFor on the current bytes.
    void apply(const SourceEdit &edit);

    // The edit that turns the current bytes into after: the smallest differing
    // middle, its ends on character boundaries of both (never inside a UTF-8
    // sequence or between the CR and LF of one break). None when they are equal.
    std::optional<SourceEdit> differenceTo(const QByteArray &after) const;

private:
    QByteArray m_bytes;
    QByteArray m_lineEnding;
    TextOffsets::Table m_table;
};

} // namespace Tarvel
