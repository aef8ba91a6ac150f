/*
 * Builds the parsed form of one page and writes edited pages back from it. The construction paths
 * here set the source first and then have BlockParser fill in blocks and spans, because the ranges
 * in those are offsets into the source's bytes. Reading a block and rebuilding the page both go
 * through these offsets, so source and blocks have to stay a matching pair. checkInvariants tests
 * that match, and replacingBlocks runs it before copying anything by offset.
 */
#include "MarkdownCore/MarkdownDocument.h"

#include "MarkdownCore/BlockParser_p.h"
#include "Platform/Utf8.h"

#include <QSet>

namespace Tarvel {

MarkdownDocument::MarkdownDocument(MarkdownSource source, bool countsMarkers)
    : m_source(std::move(source)), m_countsMarkers(countsMarkers)
{
    // The member initialisers have already run, so the parser finds the source inside the document
    // it is to fill.
    BlockParser::parse(*this, countsMarkers);
}

MarkdownDocument MarkdownDocument::updated(const MarkdownDocument &previous, const QByteArray &bytes,
                                           bool countsMarkers)
{
    MarkdownDocument document;
    document.m_source = MarkdownSource(bytes);
    document.m_countsMarkers = countsMarkers;
    // When the update reports false, just the source is taken over: its facts are already worked
    // out for these bytes, and whatever else document holds is dropped before the full parse.
    if (!BlockParser::update(previous, document))
        return MarkdownDocument(std::move(document.m_source), countsMarkers);
    return document;
}

MarkdownDocument::MarkdownDocument(const QByteArray &data, bool countsMarkers)
    : MarkdownDocument(MarkdownSource(data), countsMarkers)
{
}

MarkdownDocument MarkdownDocument::fromText(const QString &text)
{
    return MarkdownDocument(MarkdownSource::fromText(text), true);
}

MarkdownDocument MarkdownDocument::keepingParse(const QByteArray &data)
{
    MarkdownDocument document;
    document.m_source = MarkdownSource(data);
    document.m_countsMarkers = true;
    // May still be null after the parse; m_keptParse then keeps its default state.
    std::shared_ptr<const PageParse> kept;
    BlockParser::parse(document, true, &kept);
    if (kept)
        document.m_keptParse = KeptPageParse(std::move(kept));
    return document;
}

QList<const MarkdownBlock *> MarkdownDocument::allBlocks() const
{
    QList<const MarkdownBlock *> result;
    forEachBlock([&](const MarkdownBlock &block) { result.append(&block); });
    return result;
}

QString MarkdownDocument::text(const MarkdownBlock &block) const
{
    return Utf8::decodeRepairing(bytes(block));
}

QByteArrayView MarkdownDocument::bytes(const MarkdownBlock &block) const
{
    const QByteArray &all = m_source.bytes();
    // Clamping start first and then end against start keeps the view inside the page for a range
    // that does not fit: in 10 bytes, [8, 14) gives [8, 10) and [12, 14) gives an empty view at
    // 10. The view does not own its bytes, so it must not outlive the document's source.
    const qsizetype start = std::clamp<qsizetype>(block.range.start, 0, all.size());
    const qsizetype end = std::clamp<qsizetype>(block.range.end, start, all.size());
    return QByteArrayView(all.constData() + start, end - start);
}

namespace {

// Trailing breaks removed, every other break written as the page's own.
QByteArray normalizedReplacement(const QString &text, const QByteArray &lineBreak)
{
    QByteArray utf8 = text.toUtf8();
    qsizetype end = utf8.size();
    while (end > 0 && (utf8[end - 1] == '\n' || utf8[end - 1] == '\r'))
        --end;
    QByteArray out;
    out.reserve(end);
    for (qsizetype i = 0; i < end; ++i) {
        const char c = utf8[i];
        if (c == '\r') {
            // A CR LF pair is one break, so its LF is skipped here; with LF as the page's break,
            // "a\r\nb\r\n" becomes "a\nb".
            if (i + 1 < end && utf8[i + 1] == '\n')
                ++i;
            out.append(lineBreak);
        } else if (c == '\n') {
            out.append(lineBreak);
        } else {
            out.append(c);
        }
    }
    return out;
}

} // namespace

// Works in three passes: check the document and the ids, choose the gaps that go, then copy the
// spans in order. An empty map gives the page back byte for byte.
std::optional<QByteArray> MarkdownDocument::replacingBlocks(const QHash<int, QString> &replacements) const
{
    // The copying below indexes m_blocks and reads bytes by offset without bounds checks, so a
    // document that breaks its invariants has to be refused first.
    if (!checkInvariants().isEmpty())
        return std::nullopt;
    QHash<int, qsizetype> indexOfId;
    // Children are not entered, which is what refuses their ids: if block 0 has two children, the
    // top-level ids are 0 and 3, and a map naming 1 gives none.
    for (qsizetype i = 0; i < m_blocks.size(); ++i)
        indexOfId.insert(m_blocks[i].id, i);
    for (auto it = replacements.cbegin(); it != replacements.cend(); ++it) {
        if (!indexOfId.contains(it.key()))
            return std::nullopt;
    }

    // An emptied block takes its following gap with it; the last block its preceding one.
    QSet<qsizetype> droppedSpans;
    // With the spans block 0, gap, block 1, gap, block 2, emptying block 0 drops span 1 and
    // emptying block 2 drops span 3. Emptying blocks 1 and 2 names span 3 twice, which the set
    // absorbs.
    for (qsizetype s = 0; s < m_spans.size(); ++s) {
        const Span &span = m_spans[s];
        if (span.tag != Span::Tag::block)
            continue;
        const MarkdownBlock &block = m_blocks[span.index];
        auto it = replacements.constFind(block.id);
        if (it == replacements.cend() || !it->isEmpty())
            continue;
        if (span.index == m_blocks.size() - 1) {
            if (s > 0 && m_spans[s - 1].tag == Span::Tag::gap)
                droppedSpans.insert(s - 1);
        } else if (s + 1 < m_spans.size() && m_spans[s + 1].tag == Span::Tag::gap) {
            droppedSpans.insert(s + 1);
        }
    }

    const QByteArray &bytes = m_source.bytes();
    const QByteArray lineBreak = MarkdownSource::rawValue(m_source.effectiveLineEnding());
    QByteArray out;
    out.reserve(bytes.size());
    for (qsizetype s = 0; s < m_spans.size(); ++s) {
        if (droppedSpans.contains(s))
            continue;
        const Span &span = m_spans[s];
        switch (span.tag) {
        case Span::Tag::bom:
            out.append(MarkdownSource::byteOrderMark());
            break;
        case Span::Tag::gap:
            out.append(bytes.constData() + span.range.start, span.range.size());
            break;
        case Span::Tag::block: {
            const MarkdownBlock &block = m_blocks[span.index];
            auto it = replacements.constFind(block.id);
            // An emptied block comes through here too and adds nothing, since its text is empty.
            if (it != replacements.cend())
                out.append(normalizedReplacement(*it, lineBreak));
            else
                out.append(bytes.constData() + block.range.start, block.range.size());
            break;
        }
        }
    }
    return out;
}

QString MarkdownDocument::checkInvariants() const
{
    const QByteArray &bytes = m_source.bytes();
    if (bytes.isEmpty())
        return m_blocks.isEmpty() && m_spans.isEmpty() ? QString() : QStringLiteral("empty page with blocks or spans");

    // Spans must re-assemble the page and name every top-level block once, in order.
    qsizetype position = 0;
    qsizetype nextBlock = 0;
    for (qsizetype s = 0; s < m_spans.size(); ++s) {
        const Span &span = m_spans[s];
        ByteRange range;
        switch (span.tag) {
        case Span::Tag::bom:
            if (s != 0 || !m_source.hasBOM())
                return QStringLiteral("bom span at %1 without a mark at the page start").arg(s);
            // The length of the byte-order mark; it must agree with MarkdownSource::byteOrderMark.
            range = {0, 3};
            break;
        case Span::Tag::gap:
            if (span.range.isEmpty())
                return QStringLiteral("empty gap at span %1").arg(s);
            range = span.range;
            break;
        case Span::Tag::block:
            if (span.index != nextBlock || span.index >= m_blocks.size())
                return QStringLiteral("span %1 names block %2, expected %3").arg(s).arg(span.index).arg(nextBlock);
            range = m_blocks[span.index].range;
            ++nextBlock;
            break;
        }
        // Starting exactly at position rules out both holes and overlaps: after [0, 5) the next
        // span may start at 5, but not at 4 or 6.
        if (range.start != position || range.end < range.start || range.end > bytes.size())
            return QStringLiteral("span %1 covers [%2, %3) but the page continues at %4")
                .arg(s)
                .arg(range.start)
                .arg(range.end)
                .arg(position);
        position = range.end;
    }
    if (position != bytes.size())
        return QStringLiteral("spans end at %1 of %2 bytes").arg(position).arg(bytes.size());
    if (nextBlock != m_blocks.size())
        return QStringLiteral("%1 blocks but %2 block spans").arg(m_blocks.size()).arg(nextBlock);

    // Children lie inside their parents and in order; ids ascend in pre-order.
    int expectedId = 0;
    // One level of the tree being walked. An explicit stack takes the place of recursion, so deep
    // nesting does not use up the call stack.
    struct Frame
    {
        const QList<MarkdownBlock> *list;
        qsizetype index;
        ByteRange bounds;
        qsizetype position;
    };
    std::vector<Frame> stack{{&m_blocks, 0, {0, bytes.size()}, 0}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.index == frame.list->size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on before the children are walked, so that this list resumes behind the
        // block once their frame is popped.
        const MarkdownBlock &block = (*frame.list)[frame.index++];
        if (block.id != expectedId++)
            return QStringLiteral("block at [%1, %2) has id %3").arg(block.range.start).arg(block.range.end).arg(block.id);
        if (block.range.isEmpty() || !frame.bounds.contains(block.range) || block.range.start < frame.position)
            return QStringLiteral("block %1 at [%2, %3) is empty, outside its parent or overlaps")
                .arg(block.id)
                .arg(block.range.start)
                .arg(block.range.end);
        // Must be written before the push below, which may move the stack's storage and leave
        // frame dangling.
        frame.position = block.range.end;
        if (!block.children.isEmpty())
            stack.push_back({&block.children, 0, block.range, block.range.start});
    }
    return {};
}

std::ostream &operator<<(std::ostream &out, const MarkdownDocument::Span &span)
{
    switch (span.tag) {
    case MarkdownDocument::Span::Tag::bom: return out << "bom";
    case MarkdownDocument::Span::Tag::gap: return out << "gap " << span.range;
    case MarkdownDocument::Span::Tag::block: return out << "block " << span.index;
    }
    return out;
}

} // namespace Tarvel
