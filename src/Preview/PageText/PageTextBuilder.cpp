/*
 * Builds the page text: one attributed string in which each render block becomes characters plus
 * attributes for fonts, paragraph styles, decorations, attachments and the way back to the source.
 * build() makes a builder, reserves room, appends the blocks in order and then runs
 * finishPageText, which has to come last because edge spacing and link kerning depend on
 * neighbouring text. While blocks are appended, the builder carries state from one to the next:
 * the output, the links, a pending list marker, the last container box, the last heading and the
 * table and decoration counters. Block keys come from hashing a block's content, and the copy
 * operations give each page text its own container boxes. Link and task values and footnote
 * spacing are cached for the whole process.
 */
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextBuilder_p.h"
#include "Preview/PageText/RecentValues_p.h"

#include "Platform/DiagramNotation.h"
#include "Platform/TrailingAllocator.h"
#include "Platform/UnicodeText.h"
#include "Preview/PageText/TextMeasurer.h"
#include "Preview/Render/RenderUpdate.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>


namespace Tarvel {

namespace A = PageAttribute;
using Tag = RenderBlock::Kind::Tag;
using namespace PageTextSupport;

namespace {



// An empty text counts as blank; a line feed or a non-breaking space does not.
bool isBlank(const QString &text)
{
    for (QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

// Blank runs between marks are allowed, but at least one mark is required, so an empty list gives
// false. The text of a mark's own run is not looked at.
bool holdsOnlyFootnoteMarks(const QList<InlineRun> &runs)
{
    bool anyMark = false;
    for (const InlineRun &run : runs) {
        if (run.style.contains(InlineRun::Style::footnoteReference))
            anyMark = true;
        else if (!isBlank(run.text))
            return false;
    }
    return anyMark;
}

// An atom counts as content even where its text is empty. The container is looked for on the first
// run alone, which is where the callers then take it from.
bool isEmptyEditableLine(const QList<InlineRun> &runs)
{
    if (runs.isEmpty() || !runs.first().container)
        return false;
    for (const InlineRun &run : runs) {
        if (!run.text.isEmpty() || run.atom)
            return false;
    }
    return true;
}

// The hash of a kind over every field its equality compares, recursive over nested
// kinds; counts go in too, so nesting and splitting differently hash differently.
size_t hashKind(const RenderBlock::Kind &kind, size_t seed);

// The code units of a text, eight bytes a step: Qt's string hash, unseeded as
// qHashMulti calls it, takes its slow path.
size_t hashText(QStringView text, size_t seed)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.utf16());
    const size_t size = size_t(text.size()) * sizeof(char16_t);
    // The length goes in because the tail below is padded with zeros: without it, "a" and "a"
    // followed by a null code unit would hash alike.
    quint64 hash = (quint64(seed) ^ size) * 0x9e3779b97f4a7c15ull;
    const auto step = [&hash](const unsigned char *at) {
        quint64 word;
        // Copied rather than read through a cast pointer, since the characters are only sure to be
        // aligned for two bytes.
        std::memcpy(&word, at, 8);
        hash = (hash ^ word) * 0xff51afd7ed558ccdull;
        hash ^= hash >> 32;
    };
    size_t at = 0;
    // Two words a round, then at most one more. For 7 code units, 14 bytes, the loop does not run,
    // the single step takes 4 units and the last 3 go into the tail.
    for (; at + 16 <= size; at += 16) {
        step(bytes + at);
        step(bytes + at + 8);
    }
    if (at + 8 <= size) {
        step(bytes + at);
        at += 8;
    }
    // The last code units each in its place: a copy of a length not known here is a call.
    quint64 tail = 0;
    const char16_t *rest = text.utf16() + at / 2;
    // Each word step takes four code units, so the size modulo four is the number left over. The
    // cases fall through to gather the units below them; with none left the tail stays 0.
    switch (text.size() & 3) {
    case 3: tail = quint64(rest[2]) << 32; [[fallthrough]];
    case 2: tail |= quint64(rest[1]) << 16; [[fallthrough]];
    case 1: tail |= quint64(rest[0]);
    }
    hash = (hash ^ tail) * 0xc4ceb9fe1a85ec53ull;
    return size_t(hash ^ (hash >> 29));
}

// Mixes one word into the seed. The final shift brings high bits down, since a multiplication
// alone carries differences upwards only.
size_t hashBits(size_t seed, quint64 bits)
{
    const quint64 hash = (quint64(seed) ^ bits) * 0x9e3779b97f4a7c15ull;
    return size_t(hash ^ (hash >> 29));
}

// Hashes whether there is a text before the text itself, so an absent text and an empty one give
// different input.
size_t hashText(const std::optional<QString> &text, size_t seed)
{
    return text ? hashText(QStringView(*text), hashBits(seed, 1)) : hashBits(seed, 0);
}

// A link without its target's address, which follows from its destination and
// would cost more to hash than the run's text.
size_t hashRun(const InlineRun &run, size_t seed)
{
    // The style is shifted by three to leave the low bits for the flags: a raw style of 1 with a
    // link and nothing else gives 8 + 4 = 12. The flags also tell which of the optional parts
    // below follow. The run's container is left out, so runs that differ in that alone hash the
    // same.
    seed = hashBits(seed, quint64(run.style.rawValue) << 3 | quint64(run.link.has_value()) << 2
                              | quint64(run.atom.has_value()) << 1 | quint64(run.linkSource.has_value()));
    seed = hashText(QStringView(run.text), seed);
    if (run.link) {
        const RenderLink &link = *run.link;
        seed = hashBits(hashBits(seed, quint64(link.target.tag)), quint64(link.target.footnote));
        seed = hashText(QStringView(link.destination), seed);
        seed = hashText(QStringView(link.target.id), seed);
        seed = hashText(link.target.anchor, seed);
        seed = hashText(link.problem, seed);
    }
    if (run.atom)
        seed = hashText(QStringView(*run.atom), seed);
    if (run.linkSource) {
        seed = hashBits(seed, quint64(run.linkSource->index));
        seed = hashText(QStringView(run.linkSource->suffix), seed);
        seed = hashText(run.linkSource->label, seed);
    }
    return seed;
}

// The count goes in first, so that runs moved from one cell to its neighbour change the input even
// though the sequence of runs stays the same.
size_t hashRuns(const QList<InlineRun> &runs, size_t seed)
{
    seed = hashBits(seed, quint64(runs.size()));
    for (const InlineRun &run : runs)
        seed = hashRun(run, seed);
    return seed;
}

size_t hashKinds(const QList<RenderBlock::Kind> &kinds, size_t seed)
{
    seed = qHashMulti(seed, kinds.size());
    for (const auto &kind : kinds)
        seed = hashKind(kind, seed);
    return seed;
}

// The flag keeps an absent value apart from a present default one, such as no offset and offset 0.
template<class T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

size_t hashImage(const RenderBlock::Image &image, size_t seed)
{
    // An absent address is hashed as an empty one, and the flag before it tells the two apart.
    seed = qHashMulti(seed, image.destination, image.url.has_value(), image.url.value_or(QUrl()), image.isRemote,
                      image.alt, image.isMissing, int(image.width.tag), image.width.value);
    seed = hashOptional(image.caption, seed);
    return hashOptional(image.offset, seed);
}

size_t hashChip(const RenderBlock::FileChip &chip, size_t seed)
{
    return hashOptional(chip.offset, qHashMulti(seed, chip.url, chip.name, chip.link));
}

// The tag goes in first, so a title and a paragraph with the same runs start from different seeds.
// A field that is added to a kind and should tell blocks apart has to be added to its case here.
size_t hashKind(const RenderBlock::Kind &kind, size_t seed)
{
    seed = qHashMulti(seed, int(kind.tag()));
    switch (kind.tag()) {
    case Tag::title:
    case Tag::paragraph: return hashRuns(kind.runs(), seed);
    case Tag::heading: return hashRuns(kind.runs(), hashText(kind.anchor(), hashBits(seed, quint64(kind.level()))));
    case Tag::titleLine: {
        const RenderBlock::TitleLine &line = kind.titleLineValue();
        return hashOptional(line.hint, qHashMulti(seed, line.placeholder));
    }
    case Tag::list:
        seed = qHashMulti(seed, kind.ordered(), kind.start(), kind.items().size());
        for (const auto &item : kind.items()) {
            // Not where the marker or the empty item stands in the page: a key that
            // moved with the bytes would tell every later list apart after an edit.
            const auto marker = item.taskMarker ? std::optional<qsizetype>(item.taskMarker->size()) : std::nullopt;
            // A task marker counts by its length and its presence, not by its position. The inner
            // call runs first, so the checked state is mixed in before the marker.
            seed = hashOptional(marker, hashOptional(item.checked, seed));
            seed = qHashMulti(seed, item.emptyContainer.has_value());
            seed = hashKinds(item.content, seed);
        }
        return seed;
    case Tag::quote: return hashKinds(kind.content(), seed);
    case Tag::callout: return hashKinds(kind.content(), qHashMulti(seed, int(kind.alert())));
    case Tag::code: return hashText(kind.language(), hashText(QStringView(kind.text()), seed));
    case Tag::table: {
        const RenderBlock::Table &table = kind.tableValue();
        // The three counts mark where alignments, header cells and rows end. Each row adds its own
        // length, since rows need not be equally long.
        seed = qHashMulti(seed, table.alignments.size(), table.header.size(), table.rows.size());
        for (const auto alignment : table.alignments)
            seed = qHashMulti(seed, int(alignment));
        for (const auto &cell : table.header)
            seed = hashRuns(cell, seed);
        for (const auto &row : table.rows) {
            seed = qHashMulti(seed, row.size());
            for (const auto &cell : row)
                seed = hashRuns(cell, seed);
        }
        return seed;
    }
    case Tag::image: return hashImage(kind.imageValue(), seed);
    case Tag::imageRow:
        seed = qHashMulti(seed, kind.images().size());
        for (const auto &image : kind.images())
            seed = hashImage(image, seed);
        return seed;
    case Tag::chipRow:
        seed = qHashMulti(seed, kind.chips().size());
        for (const auto &chip : kind.chips())
            seed = hashChip(chip, seed);
        return seed;
    case Tag::fileChip: return hashChip(kind.fileChipValue(), seed);
    case Tag::labelled: return qHashMulti(seed, int(kind.labelledValue().kind.tag), kind.labelledValue().kind.count);
    case Tag::footnotes:
        seed = qHashMulti(seed, kind.footnoteList().size());
        for (const auto &note : kind.footnoteList())
            seed = hashRuns(note.runs, qHashMulti(seed, note.number, note.label));
        return seed;
    case Tag::divider: return seed;
    }
    return seed;
}

// The lengths hold for this measurer alone. Owning it also keeps its address from being reused by
// a later measurer, which would make old lengths pass for current ones.
struct CompensationTable
{
    std::shared_ptr<const TextMeasurer> measurer;
    QHash<QString, double> lengths;
};

CompensationTable &compensationTable()
{
    static CompensationTable table;
    return table;
}

std::shared_ptr<const TextMeasurer> &installedMeasurer()
{
    static std::shared_ptr<const TextMeasurer> measurer;
    return measurer;
}

} // namespace

namespace {

// Values of a prefix and the indexes below blockCount * blockSize, made a block at
// a time on first use and never freed: the values refer to their characters. Made
// at compile time, so that a first page pays for the blocks it uses alone.
class NumberedValues
{
public:
    // Being constexpr lets the static objects below be constinit, with no run-time initialisation
    // on the first call.
    constexpr explicit NumberedValues(QLatin1String prefix) : m_prefix(prefix) {}

    QString value(qint64 index)
    {
        // The table covers indexes 0 to 65536 * 64 - 1 = 4194303. A negative or larger index gets
        // a string made for this call.
        if (index < 0 || index >= qint64(blockCount * blockSize))
            return numbered(m_prefix, index);
        // Index 130 is found in block 130 / 64 = 2 at place 130 % 64 = 2.
        const size_t blockIndex = size_t(index) / blockSize;
        // Pairs with the release store in made(): a thread that sees the pointer also sees the
        // characters and starts written before it.
        const Block *block = m_blocks[blockIndex].load(std::memory_order_acquire);
        if (!block)
            block = made(blockIndex);
        const size_t at = size_t(index) % blockSize;
        // The string refers to the block's characters without copying them, which holds up because
        // a block is never freed or changed once it is published.
        return QString::fromRawData(block->characters + block->starts[at],
                                    qsizetype(block->starts[at + 1] - block->starts[at]));
    }

private:
    static constexpr size_t blockSize = 64;
    static constexpr size_t blockCount = 65536;

    struct Block
    {
        const QChar *characters;
        // One entry more than there are values, so that the end of the last value can be read like
        // the others, as the start of the next.
        std::array<quint32, blockSize + 1> starts;
    };

    const Block *made(size_t blockIndex)
    {
        const std::lock_guard lock(m_making);
        // A second look under the lock: another thread may have made the block between the
        // caller's load and here. The lock already orders this against that thread's store;
        // acquire matches the other load.
        if (const Block *block = m_blocks[blockIndex].load(std::memory_order_acquire))
            return block;
        auto *block = new Block; // kept for the process
        const size_t first = blockIndex * blockSize;
        // The digits of the block's largest number bound those of the others. Block 0 ends at 63,
        // so it gets two digits a value; 0 to 9 use one, and the room left over stays unused at
        // the end.
        const size_t digits = size_t(std::to_string(first + blockSize - 1).size());
        auto *characters = new QChar[blockSize * (size_t(m_prefix.size()) + digits)];
        QChar *out = characters;
        for (size_t i = 0; i < blockSize; ++i) {
            block->starts[i] = quint32(out - characters);
            for (const char c : m_prefix)
                *out++ = QLatin1Char(c);
            // A 64-bit number has at most 20 decimal digits, so the conversion cannot run out of
            // room and its error result need not be checked. No terminator is written; the
            // returned pointer marks the end.
            char number[24];
            const auto written = std::to_chars(number, number + sizeof number, first + i).ptr;
            for (const char *c = number; c != written; ++c)
                *out++ = QLatin1Char(*c);
        }
        block->starts[blockSize] = quint32(out - characters);
        block->characters = characters;
        // Published last: readers do not take the lock, so a pointer stored earlier would let them
        // see a half-filled block.
        m_blocks[blockIndex].store(block, std::memory_order_release);
        return block;
    }

    const QLatin1String m_prefix;
    std::mutex m_making;
    std::array<std::atomic<const Block *>, blockCount> m_blocks{};
};

} // namespace

// Allocates the store together with the trailing room for its boxes. The constructor is handed the
// address of storage rather than its value, because the arguments are evaluated while storage is
// still null.
std::shared_ptr<RunBoxes> PageTextSupport::RunBoxes::make(const Room &room)
{
    std::byte *storage = nullptr;
    // The allocator sets storage before the store is made in the block.
    return std::allocate_shared<RunBoxes>(TrailingAllocator<RunBoxes>(storageSize(room), &storage), &storage, room);
}

QString PageTextSupport::linkValue(qint64 index)
{
    // A separate table for each prefix. Values are filled in as indexes are asked for, so links
    // and tasks cost nothing here until a page has some.
    static constinit NumberedValues values(QLatin1String("tarvel-link:", 12));
    return values.value(index);
}

QString PageTextSupport::taskValue(qint64 index)
{
    static constinit NumberedValues values(QLatin1String("tarvel-task:", 12));
    return values.value(index);
}

// Lengths measured with the previous measurer are not cleared here: footnoteMarkCompensation
// notices the change when it is next called.
void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) { installedMeasurer() = std::move(measurer); }
std::shared_ptr<const TextMeasurer> textMeasurer() { return installedMeasurer(); }

// A fixed seed, so equal content gives the same key from one build to the next within a process.
// Two equal blocks on one page therefore share a key, and being a hash it does not prove equality.
qint64 blockKeyOf(const RenderBlock::Kind &kind) { return qint64(hashKind(kind, 0)); }

// Inside the body the bare names mean the parameters, which have been moved from, so the members
// are reached through this. With 100 links, room for 160 is given back and room for 120 is kept,
// the limit being 125.
PageText::PageText(AttributedText string, QList<RenderLink> links, QList<ByteRange> tasks,
                   QHash<qint64, QString> plainCode)
    : string(std::move(string)), links(std::move(links)), tasks(std::move(tasks)), plainCode(std::move(plainCode))
{
    // Lists grown link by link keep up to as much room again: a page text is kept.
    if (this->links.capacity() > this->links.size() + this->links.size() / 4)
        this->links.squeeze();
}

// A copy with both ranges moved to where the box stands: a held range of 10 to 20 under a shift of
// 5 comes out as 15 to 25. The held value is shared with other boxes and must stay untouched.
TextContainer TextContainerBox::container() const
{
    TextContainer placed = *m_held;
    placed.byteRange = byteRange();
    placed.blockRange = blockRange();
    return placed;
}

// Copying the string leaves both texts pointing at the same container boxes, so the body swaps in
// new ones. Without that, an in-place edit of one text would move the other's containers too.
PageText::PageText(const PageText &other)
    : string(other.string), links(other.links), tasks(other.tasks), plainCode(other.plainCode)
{
    const auto &spans = string.spans(PageAttribute::container);
    if (spans.empty())
        return;
    std::vector<AttributedText::Span> copied;
    copied.reserve(spans.size());
    // Keyed by the original box, so spans that shared one box share one copy again, and later
    // edits through that copy still reach them all.
    QHash<const AttributeObject *, std::shared_ptr<AttributeObject>> copies;
    for (const auto &span : spans) {
        AttributedText::Span copy = span;
        if (const auto *object = std::get_if<std::shared_ptr<AttributeObject>>(&span.value)) {
            if (const auto *box = dynamic_cast<const TextContainerBox *>(object->get())) {
                std::shared_ptr<AttributeObject> &own = copies[box];
                // A shift of 0 gives a box at the same place. The original's group shift is folded
                // into the new box's own shift, and the copy belongs to no group, so moving the
                // group later leaves it alone.
                if (!own)
                    own = box->moved(0);
                copy.value = own;
            }
        }
        // Spans whose value is not a container box are kept as they were.
        copied.push_back(std::move(copy));
    }
    string.replaceSpans(PageAttribute::container, std::move(copied));
}

// Builds the copy first and then moves it in, so this text stays whole if copying fails. The copy
// constructor is what gives the boxes their separation.
PageText &PageText::operator=(const PageText &other)
{
    if (this != &other)
        *this = PageText(other);
    return *this;
}

PageText PageTextBuilder::build(const QList<RenderBlock> &blocks, const PageStyle &style)
{
    PageTextBuilder builder(style);
    builder.prepareFor(blocks);
    for (const RenderBlock &block : blocks)
        builder.appendBlock(block);
    // Needs the complete output. The squeeze comes after it, because finishing still adds spans
    // and may remove the last character.
    builder.finishPageText();
    builder.output.squeeze();
    return PageText{std::move(builder.output), std::move(builder.links), std::move(builder.tasks), {}};
}

void PageTextBuilder::prepareFor(const QList<RenderBlock> &blocks)
{
    // A page's text is about as long as its bytes, less its marks: room for it all at
    // once spares growing it many times over (the text is squeezed when built).
    if (!blocks.isEmpty() && blocks.constLast().sourceOffset)
        m_write.reserve(*blocks.constLast().sourceOffset + 4096);
    // Most pages set a score of keys or more: their list is made once.
    m_write.reserveKeys(24);
    m_blockIDs.reserve(size_t(blocks.size()));
    m_blockKeys.reserve(size_t(blocks.size()));
    // Every block with an offset gets a box of its own: they are made in one block.
    RunBoxes::Room offsets;
    // Counts the boxes appendBlock will ask for, one for each block with a source offset.
    for (const RenderBlock &block : blocks)
        offsets.sourceOffsets += block.sourceOffset ? 1 : 0;
    // For a single box a shared store gains nothing; appendBlock then makes that box on its own.
    if (offsets.sourceOffsets >= 2)
        m_blockBoxes = RunBoxes::make(offsets);
}

void PageTextBuilder::appendBlock(const RenderBlock &block)
{
    if (block.kindShift != 0) {
        // Moved, not placed: a table moves by its shift and keeps its cells' runs.
        RenderBlock placed = block;
        // Moves the kind's positions into place and clears the shift, so the recursive call takes
        // the ordinary path and cannot come back here.
        placed.kind = RenderModel::movedKind(block.kind, block.kindShift);
        placed.kindShift = 0;
        appendBlock(placed);
        return;
    }
    const qsizetype start = output.length();
    // A diagram block draws itself and returns true; otherwise nothing has been written yet and
    // the block is rendered by its kind, outside list and decoration.
    if (!renderDiagramBlock(block))
        renderBlock(block.kind, 0, nullptr);
    const qsizetype end = output.length();
    // A block that wrote no characters has nothing to carry its attributes, and an empty span must
    // not get into the lists below.
    if (end <= start)
        return;
    if (block.sourceID)
        m_blockIDs.push_back({start, end, integer(*block.sourceID)});
    // Collected here and set in one go by finishPageText. Blocks are appended in order, so the
    // spans are sorted and do not overlap, without any further work.
    m_blockKeys.push_back({start, end, integer(blockKeyOf(block.kind))});
    if (block.sourceOffset) {
        // Takes a place in the store made by prepareFor if it gives one, and otherwise allocates
        // the box by itself.
        std::shared_ptr<SourceOffsetBox> box = RunBoxes::place<SourceOffsetBox>(m_blockBoxes, *block.sourceOffset);
        putNew(A::sourceOffset, object(box ? std::move(box) : std::make_shared<SourceOffsetBox>(*block.sourceOffset)),
               start, end);
    }
}

// Returns false before writing anything when diagrams are off, the block is not code or its
// language names no known notation, so the caller can still render it as code.
bool PageTextBuilder::renderDiagramBlock(const RenderBlock &block)
{
    if (!style.drawsDiagrams || !block.kind.is(Tag::code))
        return false;
    const auto notation = DiagramNotation::forInfoString(block.kind.language());
    if (!notation)
        return false;
    PageAttachment::Content content;
    content.tag = PageAttachment::Content::Tag::diagram;
    // An open diagram shows its code first and the drawing below it. Blocks are told apart by
    // source offset, so one without an offset cannot be open.
    if (block.sourceOffset && style.openDiagrams.contains(*block.sourceOffset)) {
        renderCodeBlock(block.kind.language(), block.kind.text(), block.kind.editable(), 0);
        content.diagram = DiagramBlock{notation->rawValue(), block.kind.text(), true, true};
    } else {
        content.diagram = DiagramBlock{notation->rawValue(), block.kind.text(), false, style.diagramChrome};
    }
    auto attachment = makeAttachment(std::move(content));
    const ParagraphStyle paragraph = style.paragraphStyle(0, 16, 0, 1.0);
    takePendingMarker(*attachment);
    output.append(objectCharacter() + QLatin1Char('\n'),
                  {{A::paragraphStyle, paragraph}, {A::font, bodyFont()}, {A::attachment, object(attachment)}});
    // The append set the attachment on both characters. It belongs to the object character alone,
    // so it is taken off the line feed.
    output.removeAttribute(A::attachment, output.length() - 1, 1);
    return true;
}

namespace {

// Whether a paragraph starts at index, as walking the paragraphs from the start
// finds them (a line feed after a carriage return ends the same paragraph).
bool startsParagraph(const QString &text, qsizetype index)
{
    if (index == 0)
        return true;
    if (!UnicodeText::isParagraphSeparator(text[index - 1]))
        return false;
    // In "a\r\nb" index 2 starts nothing, since the line feed belongs to the break before it;
    // index 3 starts the second paragraph.
    return !(text[index - 1] == u'\r' && index < text.size() && text[index] == u'\n');
}

// The end of the paragraph from index on, its line break included, as
// paragraphRange gives it.
qsizetype paragraphEnd(const QString &text, qsizetype index)
{
    const QChar *characters = text.constData();
    const qsizetype size = text.size();
    // At the end of the text the walk stops without a break and returns the size, so the last
    // paragraph may lack one. A carriage return followed by a line feed is taken as one break.
    qsizetype end = index;
    while (end < size && !UnicodeText::isParagraphSeparator(characters[end]))
        ++end;
    if (end < size) {
        if (characters[end] == u'\r' && end + 1 < size && characters[end + 1] == u'\n')
            ++end;
        ++end;
    }
    return end;
}

// The start of the last paragraph that starts before end, where from starts one
// (from < end): the paragraph the walk from from reaches last.
qsizetype lastParagraphStart(const QString &text, qsizetype from, qsizetype end)
{
    // Starts below end, so a paragraph starting exactly there does not count. For "ab\ncd\n" with
    // from 0 and end 6 the result is 3.
    qsizetype start = end - 1;
    while (start > from && !startsParagraph(text, start))
        --start;
    return start;
}

// The start of the paragraph that ends at end.
qsizetype previousParagraphStart(const QString &text, qsizetype end)
{
    // Steps over the paragraph's own break first, both characters of it for a carriage return and
    // line feed; otherwise the search would stop at once. end must be above 0, which the caller
    // checks.
    qsizetype start = end - 1;
    if (start > 0 && text[start] == u'\n' && text[start - 1] == u'\r')
        --start;
    while (start > 0 && !UnicodeText::isParagraphSeparator(text[start - 1]))
        --start;
    return start;
}

} // namespace

void PageTextBuilder::finishPageText(bool endsPage)
{
    // The spans gathered by appendBlock go in with one call each, and the lists are then emptied
    // so that a further pass cannot set them twice.
    output.setSpans(A::sourceBlock, m_blockIDs);
    output.setSpans(A::blockKey, m_blockKeys);
    m_blockIDs.clear();
    m_blockKeys.clear();

    // The kern goes on the last character of each external link's run, by the font
    // there: the links and the fonts are walked front to back together.
    std::vector<qsizetype> linkEnds;
    const auto externalLinks = output.spans(A::externalLink);
    linkEnds.reserve(externalLinks.size());
    for (const auto &span : externalLinks)
        linkEnds.push_back(span.end);
    const auto fonts = output.spans(A::font);
    size_t fontIndex = 0;
    for (const qsizetype end : linkEnds) {
        const qsizetype last = end - 1;
        // Link ends rise, so the index only moves forward and the fonts are passed once however
        // many links there are.
        while (fontIndex < fonts.size() && fonts[fontIndex].end <= last)
            ++fontIndex;
        const FontDescriptor *font = fontIndex < fonts.size() && fonts[fontIndex].start <= last
            ? valueOfType<FontDescriptor>(&fonts[fontIndex].value)
            : nullptr;
        // Where no font is set on the character, the body font's size stands in. At 15 points the
        // kern is 15 * 0.62 = 9.3, rounded to 9.
        const double size = font ? font->pointSize : bodyFont().pointSize;
        put(A::kern, double(std::round(size * 0.62)), last, last + 1);
    }

    // Decorated paragraphs get their edge spacing and position; the styles of the
    // others stay as they are. Paragraph styles are rebuilt in one walk: restyling
    // decorated paragraphs one by one would shift the run table for each.
    const QString &text = output.string();
    const double z = style.zoom;
    // Gives null outside the text, so a decorated paragraph at either end of the page finds no
    // equal neighbour and counts as an edge.
    const auto decorationAt = [&](qsizetype at) -> const BlockDecoration * {
        if (at < 0 || at >= output.length())
            return nullptr;
        const auto *value = output.value<std::shared_ptr<AttributeObject>>(A::decoration, at);
        return value ? dynamic_cast<const BlockDecoration *>(value->get()) : nullptr;
    };
    std::vector<AttributedText::Span> changed; // sorted, disjoint: whole paragraphs
    std::vector<AttributedText::Span> positions;
    struct DecorationRun
    {
        qsizetype start;
        qsizetype end;
        const BlockDecoration *decoration;
    };
    std::vector<DecorationRun> decorationRuns;
    for (const auto &span : output.spans(A::decoration)) {
        const auto *object = std::get_if<std::shared_ptr<AttributeObject>>(&span.value);
        // An object of another type is kept as null: its paragraphs are walked past but not
        // restyled.
        decorationRuns.push_back(
            {span.start, span.end, object ? dynamic_cast<const BlockDecoration *>(object->get()) : nullptr});
    }
    // The walk goes front to back: the paragraph styles are read in one pass too.
    const auto paragraphStyles = output.spans(A::paragraphStyle);
    size_t styleIndex = 0;
    // Positions must not go down from one call to the next, because the index never moves back.
    // New styles are collected in changed and written after the walk, so the spans read here stay
    // as they were.
    const auto styleAt = [&](qsizetype at) -> const ParagraphStyle * {
        while (styleIndex < paragraphStyles.size() && paragraphStyles[styleIndex].end <= at)
            ++styleIndex;
        if (styleIndex == paragraphStyles.size() || paragraphStyles[styleIndex].start > at)
            return nullptr;
        const auto *shared = std::get_if<SharedParagraphStyle>(&paragraphStyles[styleIndex].value);
        return shared ? &shared->get() : nullptr;
    };
    // A restyle follows from the style, the decoration's padding and kind, and the
    // paragraph's place in it: equal ones share one box, and a page's decorations
    // are a few looks over a few styles.
    struct Restyle
    {
        // Compared by address, which is enough for paragraphs whose spans share one style; an
        // equal style held elsewhere merely makes a further entry.
        const ParagraphStyle *from;
        double padding;
        bool isCode;
        bool first;
        bool last;
        AttributeValue value;
    };
    RecentValues<Restyle, 8> restyles;
    const auto restyle = [&](qsizetype start, qsizetype end, bool first, bool last,
                             const BlockDecoration *decoration) {
        // The position is recorded even where the paragraph has no style to change. A paragraph
        // alone in its decoration is both first and last and gets 1 | 2 = 3.
        positions.push_back(
            {start, end, integer((first ? DecorationPosition::first : 0) | (last ? DecorationPosition::last : 0))});
        const ParagraphStyle *existing = styleAt(start);
        if (!existing)
            return;
        const double padding = decoration->padding;
        const bool isCode = decoration->kind.tag == BlockDecoration::Kind::Tag::code;
        if (const Restyle *known = restyles.find([&](const Restyle &known) {
                return known.from == existing && known.padding == padding && known.isCode == isCode
                    && known.first == first && known.last == last;
            })) {
            changed.push_back({start, end, known->value});
            return;
        }
        ParagraphStyle restyled = *existing;
        // The padding already contains the zoom, so only the constants are multiplied by z. A
        // quote with padding 14 at zoom 1 has x = 9.8: 13.8 points before its first paragraph and
        // 25.8 after its last.
        const double x = isCode ? 0.6 * padding : 0.7 * padding;
        if (first)
            restyled.spacingBefore = isCode ? x : x + 4 * z;
        if (last)
            restyled.spacingAfter = x + 16 * z;
        else if (!isCode)
            restyled.spacingAfter = std::min(8 * z, restyled.spacingAfter);
        changed.push_back({start, end, restyled});
        restyles.add({existing, padding, isCode, first, last, changed.back().value});
    };
    qsizetype walked = 0; // paragraphs before it are done
    for (const auto &[runStart, runEnd, runDecoration] : decorationRuns) {
        // A run can begin inside a paragraph that the previous run already covered, or in the
        // middle of a line. The walk goes on to the next true start, so no paragraph is restyled
        // twice.
        qsizetype start = std::max(runStart, walked);
        while (start < runEnd && !startsParagraph(text, start))
            ++start;
        const BlockDecoration *decoration = start < runEnd ? runDecoration : nullptr;
        const bool isCode = decoration && decoration->kind.tag == BlockDecoration::Kind::Tag::code;
        // Within the run the decoration is the run's: only the paragraphs at its
        // edges look past it.
        for (bool firstOfRun = true; start < runEnd; start = walked, firstOfRun = false) {
            // May lie beyond the run's end. The whole paragraph then goes with the decoration at
            // its start, and the next run begins after it.
            walked = paragraphEnd(text, start);
            if (!decoration)
                continue;
            const qsizetype end = walked;
            // Neighbours are compared by the identity of the decoration object, so two equal
            // quotes standing next to each other each keep their own first and last paragraph.
            const bool first =
                firstOfRun && (start == 0 || decorationAt(previousParagraphStart(text, start)) != decoration);
            // A paragraph that ends inside the run has more of the same decoration after it, so
            // the lookup is made only at the run's end.
            const bool last = end >= runEnd && (end >= text.size() || decorationAt(end) != decoration);
            restyle(start, end, first, last, decoration);
            // The lines of code between its first and its last are neither, and keep
            // their style where one style holds them all: they are passed over whole.
            if (!isCode || end >= runEnd)
                continue;
            const qsizetype lastStart = lastParagraphStart(text, end, runEnd);
            const ParagraphStyle *between = styleAt(end);
            if (lastStart > end && between && styleIndex < paragraphStyles.size()
                && paragraphStyles[styleIndex].end >= lastStart) {
                positions.push_back({end, lastStart, integer(0)});
                walked = lastStart;
            }
        }
    }
    // Written once, after the walk; the list is already in text order.
    if (!changed.empty())
        output.setSpans(A::paragraphStyle, changed);
    output.replaceSpans(A::decorationPosition, std::move(positions));

    const qsizetype n = output.length();
    // The page's last line feed is dropped unless it carries a container: in an empty editable
    // line it is the one character that leads back to the source.
    if (endsPage && n > 0 && output.string().at(n - 1) == u'\n' && !output.attribute(A::container, n - 1))
        output.deleteCharacters(n - 1, 1);
}

// Compares with the latest box only, so runs of one container share a box when they come one after
// another. The cheap test for a shared value goes before the full comparison. The shift must be 0,
// because a moved box no longer stands where the given container does. The reference is to
// lastContainer, which a later call may replace.
const std::shared_ptr<TextContainerBox> &PageTextBuilder::boxFor(const SharedOptional<TextContainer> &container)
{
    if (lastContainer && lastContainer->shift() == 0
        && (lastContainer->sharesContainerWith(container) || lastContainer->held() == *container))
        return lastContainer;
    lastContainer = RunBoxes::place<TextContainerBox>(m_runBoxes, container, 0);
    // No place left in the store, or no store at all: the box is allocated by itself.
    if (!lastContainer)
        lastContainer = std::make_shared<TextContainerBox>(container, 0);
    m_lastContainerSet = false;
    return lastContainer;
}

std::shared_ptr<PageAttachment> PageTextBuilder::makeAttachment(PageAttachment::Content content) const
{
    return std::make_shared<PageAttachment>(std::move(content), style);
}

// The pending list marker goes to the row's first attachment alone, known by the output still
// ending where the row started. A marker the attachment already has is kept.
void PageTextBuilder::appendRowAttachment(const std::shared_ptr<PageAttachment> &attachment, qsizetype rowStart)
{
    attachment->inRow = true;
    if (!attachment->listMarker && output.length() == rowStart)
        takePendingMarker(*attachment);
    const qsizetype at = output.length();
    appendText(objectCharacter());
    put(A::attachment, object(attachment), at, at + 1);
}

// Closes the row with its line feed and then sets style and font over the whole of it. The
// attachments were appended without either, so each row needs this call after its last one.
void PageTextBuilder::endRow(const ParagraphStyle &paragraph, qsizetype rowStart)
{
    appendText(QStringLiteral("\n"));
    put(A::paragraphStyle, paragraphValue(paragraph), rowStart, output.length());
    put(A::font, bodyFontValue(), rowStart, output.length());
}

void PageTextBuilder::takePendingMarker(PageAttachment &attachment)
{
    // Overwrites a marker the attachment may have. The reset makes sure none is left behind, or
    // the next attachment would show the same marker again.
    attachment.listMarker = std::move(pendingMarker);
    pendingMarker.reset();
}

// An empty line has no text to hold its container, so the last character written, its line feed,
// holds it. The line must therefore be appended before this is called.
void PageTextBuilder::emptyLineContainer(const QList<InlineRun> &runs)
{
    if (!isEmptyEditableLine(runs) || output.isEmpty())
        return;
    putContainer(boxFor(runs.first().container), output.length() - 1, output.length());
}

// Takes the style by value because the spacing may still grow. The range runs from the output's
// old length to its new one, so the style covers whatever the runs wrote.
void PageTextBuilder::textParagraph(const QList<InlineRun> &runs, int font, const AttributeValue &color,
                                    ParagraphStyle paragraph, const std::shared_ptr<BlockDecoration> &decoration)
{
    const qsizetype start = output.length();
    appendInlineRuns(runs, font, color, false, styleFont(font).value);
    const qsizetype end = output.length();
    emptyLineContainer(runs);
    // Text made of small raised marks alone measures lower than a line of ordinary text; the
    // difference is added below, so the next block does not move up.
    if (holdsOnlyFootnoteMarks(runs))
        paragraph.spacingAfter += footnoteMarkCompensation(styleFont(font).font, paragraph.lineHeightMultiple);
    put(A::paragraphStyle, paragraphValue(paragraph), start, end);
    if (decoration)
        put(A::decoration, object(decoration), start, end);
}

// Unlike in paragraphStyle, after and indent are final points, so callers multiply by the zoom
// themselves. The line is two characters, and only the first carries the attachment.
void PageTextBuilder::attachmentLine(const std::shared_ptr<PageAttachment> &attachment, double after, double indent)
{
    ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = 1.0;
    paragraph.spacingAfter = after;
    paragraph.firstLineHeadIndent = paragraph.headIndent = indent;
    takePendingMarker(*attachment);
    const qsizetype start = output.length();
    appendText(objectCharacter() + QLatin1Char('\n'));
    put(A::paragraphStyle, paragraphValue(paragraph), start, start + 2);
    put(A::font, bodyFontValue(), start, start + 2);
    put(A::attachment, object(attachment), start, start + 1);
}

// Writes one block and, for quotes and callouts, calls itself for the children with their
// decoration. depth counts list nesting for the indent; decoration is null outside quotes and
// callouts.
void PageTextBuilder::renderBlock(const RenderBlock::Kind &kind, qint64 depth,
                                  const std::shared_ptr<BlockDecoration> &decoration)
{
    const double z = style.zoom;
    const double levelIndent = 26 * z * depth;
    // At zoom 1, depth 2 gives an indent of 52 points, and 66 inside a decoration.
    const double indent = levelIndent + (decoration ? 14 * z : 0);
    const qsizetype start = output.length();
    using C = PageAttachment::Content::Tag;
    const auto contentOf = [](C tag) {
        PageAttachment::Content content;
        content.tag = tag;
        return content;
    };

    switch (kind.tag()) {
    case Tag::title:
        textParagraph(kind.runs(), titleStyleFont, runColors().label, style.paragraphStyle(4, 20, 0, 1.05),
                      decoration);
        put(A::title, AttributeValue(true), start, output.length());
        put(A::headingLevel, integer(1), start, output.length());
        break;
    case Tag::titleLine: {
        const auto &line = kind.titleLineValue();
        // A run without text, there to bring the container along: textParagraph finds the line
        // empty and puts the container on its last character.
        InlineRun run;
        run.container = line.container;
        // The hint's extra 30 points scale with the zoom once, like every page measure.
        const double after = line.hint ? 30 + 20 : 20;
        textParagraph({run}, titleStyleFont, runColors().label, style.paragraphStyle(4, after, 0, 1.05),
                      decoration);
        put(A::placeholder, line.placeholder, start, output.length());
        if (line.hint)
            put(A::hint, *line.hint, start, output.length());
        break;
    }
    case Tag::heading: {
        QString joined;
        for (const InlineRun &run : kind.runs())
            joined += run.text;
        // Remembered for the tables that follow, which carry the nearest heading before them in
        // their info.
        lastHeading = joined.trimmed();
        const auto [before, after] = style.headingSpacing(kind.level());
        // headingSpacing has already applied the zoom and paragraphStyle applies it again, so it
        // is divided out here: level 1 at zoom 2 goes from 64 to 32 and back to 64.
        textParagraph(kind.runs(), headingFont(kind.level()), runColors().label,
                      style.paragraphStyle(before / z, after / z, indent, 1.1), decoration);
        if (kind.anchor())
            put(A::anchor, *kind.anchor(), start, start + 1);
        put(A::headingLevel, integer(kind.level()), start, output.length());
        break;
    }
    case Tag::paragraph:
        textParagraph(kind.runs(), bodyStyleFont, runColors().label, style.paragraphStyle(0, 14, indent, 1.35),
                      decoration);
        break;
    case Tag::list: renderList(kind.ordered(), kind.start(), kind.items(), depth, decoration); break;
    case Tag::quote: {
        std::shared_ptr<BlockDecoration> quote = decoration;
        // A quote inside another quote or a callout goes on with the outer decoration, so the
        // whole forms one block with one first and one last paragraph. A callout makes a new
        // decoration even when nested.
        if (!quote) {
            quote = std::make_shared<BlockDecoration>();
            quote->kind.tag = BlockDecoration::Kind::Tag::quote;
            // Each new decoration takes the next number, so blocks of the same look still differ
            // in their group.
            quote->group = ++decorationGroup;
            quote->indent = levelIndent;
            quote->padding = 14 * z;
        }
        for (const auto &child : kind.content())
            renderBlock(child, depth, quote);
        break;
    }
    case Tag::callout: {
        auto callout = std::make_shared<BlockDecoration>();
        callout->kind = {BlockDecoration::Kind::Tag::callout, kind.alert()};
        callout->group = ++decorationGroup;
        callout->indent = levelIndent;
        callout->padding = 14 * z;
        renderCalloutTitle(kind.alert(), callout, 14 * z + indent);
        for (const auto &child : kind.content())
            renderBlock(child, depth, callout);
        break;
    }
    case Tag::code: renderCodeBlock(kind.language(), kind.text(), kind.editable(), levelIndent); break;
    case Tag::table: {
        auto content = contentOf(C::table);
        content.table = kind.tableValue();
        auto attachment = makeAttachment(std::move(content));
        // The ordinal is the count before it is raised, so the page's first table is 0, counting
        // tables inside quotes and callouts too.
        attachment->tableInfo = PageAttachment::TableInfo{tableCount, lastHeading, kind.tableValue(),
                                                          PageAttachment::TableInfo::identityOf(
                                                              tableCount, kind.tableValue().header)};
        ++tableCount;
        attachmentLine(attachment, 16 * z, indent);
        break;
    }
    case Tag::image: {
        auto content = contentOf(C::image);
        content.image = kind.imageValue();
        auto attachment = makeAttachment(std::move(content));
        registerDiagramSlot(*attachment);
        attachment->leading = itemDepth > 0;
        renderImageParagraph(attachment, itemDepth == 0, indent, 18);
        break;
    }
    case Tag::imageRow: renderImageRow(kind.images(), indent); break;
    case Tag::fileChip: {
        // The link is appended first, so that the size less one is its index.
        links.append(kind.fileChipValue().link);
        auto content = contentOf(C::fileChip);
        content.chip = kind.fileChipValue();
        content.linkIndex = links.size() - 1;
        attachmentLine(makeAttachment(std::move(content)), 14 * z, indent);
        break;
    }
    case Tag::chipRow: {
        ParagraphStyle paragraph = style.paragraphStyle(0, 14, indent, 1.0);
        // Set by hand with the zoom, since paragraphStyle leaves the line spacing alone. It
        // separates the lines when the chips wrap.
        paragraph.lineSpacing = 12 * z;
        for (const auto &chip : kind.chips()) {
            links.append(chip.link);
            auto content = contentOf(C::fileChip);
            content.chip = chip;
            content.linkIndex = links.size() - 1;
            auto attachment = makeAttachment(std::move(content));
            appendRowAttachment(attachment, start);
        }
        endRow(paragraph, start);
        break;
    }
    case Tag::labelled: {
        auto content = contentOf(C::labelled);
        content.labelled = kind.labelledValue();
        attachmentLine(makeAttachment(std::move(content)), 14 * z, indent);
        break;
    }
    case Tag::footnotes: {
        attachmentLine(makeAttachment(contentOf(C::divider)), 8 * z, 0);
        for (const auto &note : kind.footnoteList()) {
            const qsizetype noteStart = output.length();
            // The number is put before the note's text in a new list, which leaves the note's own
            // runs as they are.
            QList<InlineRun> runs{InlineRun(QString::number(note.number) + QLatin1String(". "), {})};
            runs += note.runs;
            const FontDescriptor &smallFont = styleFont(smallStyleFont).font;
            appendInlineRuns(runs, smallStyleFont, runColors().secondaryLabel, false, styleFont(smallStyleFont).value);
            const qsizetype noteEnd = output.length();
            ParagraphStyle paragraph = style.paragraphStyle(0, 6, 0, 1.35);
            if (holdsOnlyFootnoteMarks(runs))
                paragraph.spacingAfter += footnoteMarkCompensation(smallFont, 1.35);
            put(A::paragraphStyle, paragraphValue(paragraph), noteStart, noteEnd);
            put(A::anchor, QLatin1String("fn-") + QString::number(note.number), noteStart, noteStart + 1);
            // Asks the note's own runs, because the joined list starts with the number and is
            // never empty. The container and the placeholder then go on the note's last character.
            if (isEmptyEditableLine(note.runs)) {
                putContainer(boxFor(note.runs.first().container), noteEnd - 1, noteEnd);
                put(A::notePlaceholder, QCoreApplication::translate("Preview", "<Write here your footnote>"),
                    noteEnd - 1, noteEnd);
            }
        }
        break;
    }
    case Tag::divider: attachmentLine(makeAttachment(contentOf(C::divider)), 14 * z, indent); break;
    }
    // Runs after the block is written, with the start position taken before it, so the range of
    // what was added is known.
    decorateAttachmentBlock(decoration, kind, start);
}

double PageTextBuilder::footnoteMarkCompensation(const FontDescriptor &font, double lineHeightMultiple)
{
    CompensationTable &table = compensationTable();
    const auto measurer = textMeasurer();
    // Without a measurer nothing can be compared, so no spacing is added and nothing is stored.
    if (!measurer)
        return 0;
    // Lengths from another measurer may not fit this one, so they are dropped before the lookup.
    if (table.measurer != measurer) {
        table.measurer = measurer;
        table.lengths.clear();
    }
    // Made of what the measured height depends on here: font name, size and line height multiple.
    // cacheNumber keeps sizes apart that differ in their last digit only.
    const QString key = font.name() + QLatin1Char(' ') + cacheNumber(font.pointSize) + QLatin1Char(' ')
        + cacheNumber(lineHeightMultiple);
    auto found = table.lengths.constFind(key);
    if (found != table.lengths.cend())
        return *found;
    ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = lineHeightMultiple;
    AttributedText plain(QStringLiteral("1\n"), {{A::font, font}, {A::paragraphStyle, paragraph}});
    // The mark is measured as a small raised digit: for a 15-point font, 10.8 points raised by
    // 5.25. Its line feed keeps the full font, as the plain line's does.
    AttributedText mark(QStringLiteral("1"), {{A::font, FontCache::resized(font, 0.72 * font.pointSize)},
                                              {A::baselineOffset, 0.35 * font.pointSize},
                                              {A::paragraphStyle, paragraph}});
    mark.append(QStringLiteral("\n"), {{A::font, font}, {A::paragraphStyle, paragraph}});
    // Never negative: where the mark's line is as high as the plain one or higher, the spacing
    // stays as it is.
    const double length =
        std::max(0.0, measurer->firstLineHeight(plain, 1000) - measurer->firstLineHeight(mark, 1000));
    table.lengths.insert(key, length);
    return length;
}

void PageTextBuilder::registerDiagramSlot(PageAttachment &attachment)
{
    const RenderBlock::Image &image = attachment.content.image;
    if (image.isMissing || !image.url || !DiagramNotation::forFileName(image.url->fileName()))
        return;
    const QString path = QDir::cleanPath(image.url->toLocalFile());
    // Counts how often this file has been placed on the page: the first image gets "#0" after its
    // path, the second "#1", which keeps two pictures of one file apart. The cleaned path makes
    // different spellings, such as "a/../b" and "b", count together.
    const qint64 n = diagramPlaces.value(path, 0);
    diagramPlaces[path] = n + 1;
    attachment.diagramSlot = path + QLatin1Char('#') + QString::number(n);
}

// Joins the ordinal with a hash of the header texts, so editing the rows keeps the identity, while
// renaming a column or adding a table further up changes it. Header cells "a" and "b" are hashed
// as "a|b".
QString PageAttachment::TableInfo::identityOf(qint64 ordinal, const QList<QList<InlineRun>> &header)
{
    QString joined;
    for (qsizetype column = 0; column < header.size(); ++column) {
        if (column > 0)
            joined += u'|';
        for (const InlineRun &run : header[column])
            joined += run.text;
    }
    quint64 hash = 14695981039346656037ull;
    // FNV-1a over the UTF-8 bytes, which depends on nothing but the text. Each byte is made
    // unsigned first, since a negative char would be widened and flip the high bits of the hash as
    // well.
    for (const char byte : joined.toUtf8()) {
        hash ^= quint8(byte);
        hash *= 1099511628211ull;
    }
    return QString::number(ordinal) + u'-' + QString::number(hash, 16);
}

} // namespace Tarvel
