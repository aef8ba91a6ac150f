#pragma once

#include "MarkdownCore/ByteRange.h"
#include "SourceEditor/TextOffsets.h"

#include <QByteArray>
#include <QString>

#include <memory>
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
//
// The bytes are held in a gap buffer: an edit moves the gap to its place and fills
// it, so typing in one place costs the size of the change, not the size of the page.
// bytes() joins them into one array when asked (after an edit, once), which the
// array's readers then share.
class SourceText
{
public:
    explicit SourceText(QByteArray bytes = {}, QByteArray lineEnding = QByteArrayLiteral("\n"));

    const QByteArray &bytes() const;
    qsizetype size() const { return m_size; }
    // The byte at 0 <= index < size().
    char at(qsizetype index) const;
    // The bytes of range (clipped to the page), copied out.
    QByteArray mid(ByteRange range) const;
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
    qsizetype gapLength() const { return m_gapEnd - m_gapStart; }
    // Moves the gap to start at position (the buffer is made at the first edit).
    void moveGapTo(qsizetype position);
    // A new buffer with a gap of gapLength bytes at position.
    void rebuild(qsizetype position, qsizetype gapLength);
    void copyOut(ByteRange range, char *destination) const;
    // The page's bytes of range (clipped to the page): in place where they lie on one
    // side of the gap, else copied into scratch.
    QByteArrayView view(ByteRange range, QByteArray &scratch) const;

    // Before the first edit (no buffer) the page is m_joined alone; from then on it is
    // m_buffer[0, m_gapStart) followed by m_buffer[m_gapEnd, m_capacity).
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity = 0;
    qsizetype m_gapStart = 0;
    qsizetype m_gapEnd = 0;
    qsizetype m_size = 0;
    mutable QByteArray m_joined;
    mutable bool m_joinedCurrent = true;

    QByteArray m_lineEnding;
    TextOffsets::Table m_table;
};

} // namespace Tarvel
