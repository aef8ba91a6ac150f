/*
 * Implements the values a rendered page is made of and keeps them compact. The offset Builder
 * collects stretches and encodes them in one of three byte forms, which at and lowerBound read
 * back without unpacking the list. The Kind factories keep the runs of titles and paragraphs in
 * the kind itself and box the other payloads as constant shared data, whose type follows from the
 * tag. Accessors therefore test the tag before they read the box and give a default when it does
 * not match. Equality, hashing and printing build on the same forms.
 */
#include "Preview/Render/RenderBlock.h"

#include "MarkdownCore/LinkTarget.h"
#include "Platform/StringSlices.h"

#include <QCoreApplication>
#include <QHashFunctions>

#include <algorithm>
#include <span>
#include <array>
#include <mutex>
#include <cstring>
#include <limits>
#include <vector>

namespace Tarvel {

bool RenderLink::isFollowable() const
{
    switch (target.tag) {
    case Target::Tag::page:
    case Target::Tag::section:
    case Target::Tag::file:
    case Target::Tag::sameDocument:
    case Target::Tag::footnote:
        return true;
    // The scheme decides: http, https and mailto pass, while ftp or a URL without a scheme is
    // refused.
    case Target::Tag::external: {
        const QString scheme = target.url.scheme().toLower();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
    }
    case Target::Tag::broken:
        return false;
    }
    return false;
}

size_t qHash(const RenderLink::Target &target, size_t seed)
{
    // The anchor goes in as a value and as a presence flag, so a missing anchor and an empty one
    // are hashed from different input.
    return qHashMulti(seed, int(target.tag), target.id, target.anchor.value_or(QString()), target.anchor.has_value(),
                      target.url, target.footnote);
}

size_t qHash(const RenderLink &link, size_t seed)
{
    // The target is mixed in through its own overload above; the problem is treated like the
    // anchor there, with a separate presence flag.
    return qHashMulti(seed, link.destination, link.target, link.problem.value_or(QString()), link.problem.has_value());
}

namespace {

// In the steps form one offset in 32 is stored whole, so reading an index adds at most 31 steps.
// The writer and both readers depend on this number.
constexpr qsizetype offsetsPerCheckpoint = 32;

// Goes through memcpy, since a pointer into a byte buffer may not be read as an integer directly.
// The bytes are in the machine's own order, so the encoding suits memory and not exchange.
qint32 readInt(const char *at)
{
    qint32 value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void writeInt(char *at, qint32 value) { std::memcpy(at, &value, sizeof value); }

// Rounds up, so a last group that is not full has its checkpoint too: 32 offsets need one, 33 need
// two.
qsizetype checkpointCount(qsizetype count) { return (count + offsetsPerCheckpoint - 1) / offsetsPerCheckpoint; }

// The first of count ascending 4-byte values at values that is not below wanted.
qsizetype firstNotBelow(const char *values, qsizetype count, qint64 wanted)
{
    // Everything before low is below wanted and everything from high on is not; the two meet at
    // the answer, which is count when all values are below.
    qsizetype low = 0;
    qsizetype high = count;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (readInt(values + 4 * middle) < wanted)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

// Opens a stretch, a run of offsets that go up by one. m_starts gets the index where it begins in
// the list, m_offsets its first offset, and m_next the offset that would continue it.
void CharacterOffsets::Builder::startStretch(qint32 offset)
{
    if (m_count > 0) {
        // m_next - 1 is the last offset of the stretch before. If that is 9 and the new one is 12,
        // the step is 3 and fits a byte; one step back or above 255 rules out the steps form for
        // the whole list. 64-bit arithmetic keeps the difference from overflowing.
        const qint64 step = qint64(offset) - (qint64(m_next) - 1);
        m_narrow = m_narrow && step >= 0 && step <= 255;
    }
    // The cap only keeps the conversion in range: build gives an empty list for a count that
    // large.
    m_starts.append(qint32(std::min<qsizetype>(m_count, std::numeric_limits<qint32>::max())));
    m_offsets.append(offset);
    ++m_count;
    m_next = offset + 1;
}

// The smallest form, the steps form on a tie with the plain one and either before
// stretches, so one list has one encoding however it was built.
CharacterOffsets CharacterOffsets::Builder::build() const
{
    const auto encode = [](const Builder &builder) {
        CharacterOffsets built;
        const qsizetype count = builder.m_count;
        // The header holds four times the count plus the form in 32 bits, so a longer list cannot
        // be written. It becomes the empty list, which has no bytes at all, not even a header.
        if (count == 0 || count > std::numeric_limits<qint32>::max() / 4)
            return built;
        const qsizetype stretches = builder.m_starts.size();
        // For 100 offsets the steps form takes 4 checkpoints of 4 bytes and 100 steps, 116 bytes,
        // against 400 for the plain one. Stretches take 8 bytes each, so up to 14 of them (112
        // bytes) win. When a step does not fit a byte, the maximum size takes the steps form out
        // of the choice.
        const qsizetype stepsSize =
            builder.m_narrow ? 4 * checkpointCount(count) + count : std::numeric_limits<qsizetype>::max();
        const qsizetype plainSize = 4 * count;
        const qsizetype stretchesSize = 8 * stretches;
        // Four offsets in one stretch cost 8 bytes as steps and 8 as a stretch, and the tie goes
        // to steps; with five it is 9 against 8, and stretches win.
        const Form form = stretchesSize < std::min(stepsSize, plainSize) ? Form::stretches
            : stepsSize <= plainSize                                     ? Form::steps
                                                                         : Form::plain;
        const qsizetype size = form == Form::stretches ? stretchesSize : form == Form::steps ? stepsSize : plainSize;
        built.m_data = Bytes(4 + size);
        char *data = built.m_data.data();
        // The form sits in the remainder by 4 and the count in the quotient, which is how size, at
        // and lowerBound take them apart.
        writeInt(data, qint32(count * 4 + int(form)));
        char *body = data + 4;
        // All starts come first, then all first offsets. Each half is thus a plain array of
        // ascending 4-byte values that firstNotBelow can search, at by index and lowerBound by
        // offset.
        if (form == Form::stretches) {
            std::memcpy(body, builder.m_starts.constData(), size_t(4 * stretches));
            std::memcpy(body + 4 * stretches, builder.m_offsets.constData(), size_t(4 * stretches));
            return built;
        }
        if (form == Form::plain) {
            builder.forEach([&](qint32 offset) {
                writeInt(body, offset);
                body += 4;
            });
            return built;
        }
        // The checkpoints come first, then one step byte for each offset, those at checkpoints
        // included, so that steps can be indexed directly by list index.
        char *checkpoints = body;
        unsigned char *steps = reinterpret_cast<unsigned char *>(body + 4 * checkpointCount(count));
        qsizetype i = 0;
        qint32 previous = 0;
        builder.forEach([&](qint32 offset) {
            if (i % offsetsPerCheckpoint == 0) {
                writeInt(checkpoints + 4 * (i / offsetsPerCheckpoint), offset);
                // Readers skip this byte, but equality compares the raw bytes, so it needs a fixed
                // value.
                steps[i] = 0;
            } else {
                // Fits a byte because this form is chosen only while m_narrow holds.
                steps[i] = static_cast<unsigned char>(offset - previous);
            }
            previous = offset;
            ++i;
        });
        return built;
    };
    // Short texts that stand byte for byte (headings, list items, cells) are common:
    // each size of them shares one list, made the first time it is asked for.
    constexpr qsizetype sharedSizes = 256;
    // A single stretch from 0 is fully described by its count, so the count alone picks the slot.
    // The flag per slot lets several threads ask for the same size at once, and the arrays have
    // one extra place so that 256 itself is a valid index.
    if (m_starts.size() == 1 && m_offsets[0] == 0 && m_count <= sharedSizes) {
        static std::array<std::once_flag, sharedSizes + 1> made;
        static std::array<CharacterOffsets, sharedSizes + 1> shared;
        const size_t count = size_t(m_count);
        std::call_once(made[count], [&] { shared[count] = encode(*this); });
        return shared[count];
    }
    return encode(*this);
}

// Goes through the Builder, so a list made here gets the same bytes as one appended offset by
// offset.
CharacterOffsets::CharacterOffsets(const QList<qint32> &offsets)
{
    Builder builder;
    for (const qint32 offset : offsets)
        builder.append(offset);
    *this = builder.build();
}

qsizetype CharacterOffsets::size() const
{
    // An empty list has no header to read.
    return m_data.isEmpty() ? 0 : readInt(m_data.constData()) / 4;
}

// The index must lie within the list. The assertion checks this in debug builds only, and an empty
// list has no valid index.
qint32 CharacterOffsets::at(qsizetype index) const
{
    Q_ASSERT(index >= 0 && index < size());
    const char *data = m_data.constData();
    const qint32 header = readInt(data);
    const qsizetype count = header / 4;
    const char *body = data + 4;
    switch (Form(header % 4)) {
    case Form::plain:
        return readInt(body + 4 * index);
    case Form::stretches: {
        // The last stretch that starts at or before index.
        const qsizetype stretches = (m_data.size() - 4) / 8;
        // With starts 0 and 10 and first offsets 0 and 12, index 11 looks for the first start not
        // below 12, finds none and gets 2, so k is 1 and the result is 12 + (11 - 10) = 13. The
        // first start is 0, so k is never negative for a valid index.
        const qsizetype k = firstNotBelow(body, stretches, qint64(index) + 1) - 1;
        return readInt(body + 4 * (stretches + k)) + qint32(index - readInt(body + 4 * k));
    }
    case Form::steps:
        break;
    }
    // Begins at the checkpoint at or before index and adds the steps after it: for index 70 that
    // is checkpoint 2, which holds the offset at 64, and then steps 65 to 70.
    const qsizetype first = index - index % offsetsPerCheckpoint;
    qint32 value = readInt(body + 4 * (first / offsetsPerCheckpoint));
    const unsigned char *steps = reinterpret_cast<const unsigned char *>(body + 4 * checkpointCount(count));
    for (qsizetype i = first + 1; i <= index; ++i)
        value += steps[i];
    return value;
}

// Gives the index of the first offset that is not below wanted, or the size when there is none.
// The search relies on ascending offsets.
qsizetype CharacterOffsets::lowerBound(qint64 wanted) const
{
    const qsizetype count = size();
    if (count == 0)
        return 0;
    const char *data = m_data.constData();
    const qint32 header = readInt(data);
    const char *body = data + 4;
    switch (Form(header % 4)) {
    case Form::plain:
        return firstNotBelow(body, count, wanted);
    case Form::stretches: {
        // The first stretch that starts at or past wanted; the answer lies in the
        // stretch before it when that one reaches wanted.
        const qsizetype stretches = (m_data.size() - 4) / 8;
        const char *offsets = body + 4 * stretches;
        const qsizetype k = firstNotBelow(offsets, stretches, wanted);
        const qsizetype next = k < stretches ? readInt(body + 4 * k) : count;
        // The very first offset already reaches wanted, and there is no stretch before it to look
        // into.
        if (k == 0)
            return next;
        // Counts on from the stretch before as if it had no end, then cuts at the next start. With
        // starts 0 and 10 and first offsets 0 and 12, wanted 11 gives 11 inside the first stretch,
        // cut to 10, the index of offset 12.
        const qsizetype inside = readInt(body + 4 * (k - 1)) + qsizetype(wanted - readInt(offsets + 4 * (k - 1)));
        return std::min(inside, next);
    }
    case Form::steps:
        break;
    }
    // The last checkpoint below wanted; the answer lies after it, within its steps.
    const qsizetype marks = checkpointCount(count);
    const qsizetype low = firstNotBelow(body, marks, wanted);
    // The first checkpoint is the first offset of the list, so nothing comes before the answer.
    if (low == 0)
        return 0;
    const unsigned char *steps = reinterpret_cast<const unsigned char *>(body + 4 * marks);
    qsizetype index = (low - 1) * offsetsPerCheckpoint;
    qint64 value = readInt(body + 4 * (low - 1));
    // The walk stays within one group. If its steps run out below wanted, index ends on the next
    // checkpoint, which is known not to be below wanted, or on the count.
    const qsizetype end = std::min(count, index + offsetsPerCheckpoint);
    while (value < wanted && ++index < end)
        value += steps[index];
    return index;
}

QList<qint32> CharacterOffsets::toList() const
{
    QList<qint32> list;
    list.reserve(size());
    for (const qint32 offset : *this)
        list.append(offset);
    return list;
}

static_assert(sizeof(TextContainer) <= 80, "a page holds a container for every text");

// One list has one encoding.
bool operator==(const CharacterOffsets &a, const CharacterOffsets &b) { return a.m_data == b.m_data; }

size_t qHash(const TextContainer &c, size_t seed)
{
    seed = qHashMulti(seed, c.byteRange.start, c.byteRange.end, int(c.kind.tag), c.kind.level, c.continuationPrefix,
                      c.isATX, c.blockRange.start, c.blockRange.end);
    // A missing pending or listItem value is hashed as -1.
    return qHashMulti(seed, c.pending ? int(*c.pending) : -1, c.insertPrefix(), c.pendingPrefix(),
                      c.trailingWhitespace(), c.listItem ? int(*c.listItem) : -1, c.codePrefixes(), c.opensLine);
}

size_t qHash(const LinkSource &source, size_t seed)
{
    return qHashMulti(seed, source.index, source.suffix);
}

size_t qHash(const InlineRun &run, size_t seed)
{
    // The presence flags are mixed in first, then the values that exist, each with the hash so far
    // as its seed. The container takes no part, so runs that differ only in it get the same hash.
    seed = qHashMulti(seed, run.text, run.style.rawValue, run.link.has_value(), run.atom.has_value(),
                      run.linkSource.has_value());
    if (run.link)
        seed = qHash(*run.link, seed);
    if (run.atom)
        seed = qHash(*run.atom, seed);
    if (run.linkSource)
        seed = qHash(*run.linkSource, seed);
    return seed;
}

namespace {

void printText(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

} // namespace

// Has the name and signature that GoogleTest looks up to show a value in a failed comparison.
// Optional parts are written only when present.
void PrintTo(const RenderLink &link, std::ostream *out)
{
    *out << "link(";
    printText(link.destination, out);
    *out << " tag " << int(link.target.tag);
    if (!link.target.id.isEmpty())
        *out << " id " << link.target.id.toStdString();
    if (link.target.anchor)
        *out << " #" << link.target.anchor->toStdString();
    if (!link.target.url.isEmpty())
        *out << " url " << link.target.url.toString().toStdString();
    if (link.problem)
        *out << " problem " << link.problem->toStdString();
    *out << ')';
}

void PrintTo(const TextContainer &c, std::ostream *out)
{
    *out << "container(" << c.byteRange << " kind " << int(c.kind.tag) << " prefix ";
    printText(c.continuationPrefix, out);
    *out << (c.isATX ? " atx" : "") << " block " << c.blockRange;
    if (c.pending)
        *out << " pending " << int(*c.pending);
    *out << " insert ";
    printText(c.insertPrefix(), out);
    *out << " pendingPrefix ";
    printText(c.pendingPrefix(), out);
    *out << " trailing ";
    printText(c.trailingWhitespace(), out);
    if (c.listItem)
        *out << " list " << int(*c.listItem);
    *out << ')';
}

void PrintTo(const InlineRun &run, std::ostream *out)
{
    *out << '{';
    printText(run.text, out);
    if (run.style.rawValue)
        *out << " style " << run.style.rawValue;
    if (run.atom) {
        *out << " atom ";
        printText(*run.atom, out);
    }
    if (run.link) {
        *out << ' ';
        PrintTo(*run.link, out);
    }
    if (run.linkSource)
        *out << " source " << run.linkSource->index << ' ' << run.linkSource->suffix.toStdString();
    // The container is shown by its byte range alone; its other fields do not appear here.
    if (run.container)
        *out << " in " << run.container->byteRange;
    *out << '}';
}

using Kind = RenderBlock::Kind;
using Tag = Kind::Tag;

namespace {

// The payload types, one per group of tags. title and paragraph hold their runs alone.
struct HeadingPayload
{
    QList<InlineRun> runs;
    qint64 level = 0;
    std::optional<QString> anchor;
    friend bool operator==(const HeadingPayload &, const HeadingPayload &) = default;
};

struct ListPayload
{
    QList<RenderBlock::ListItem> items;
    qint64 start = 1;
    bool ordered = false;
    friend bool operator==(const ListPayload &, const ListPayload &) = default;
};

// quote and callout
struct ContentPayload
{
    QList<Kind> content;
    MarkdownBlock::AlertType alert = MarkdownBlock::AlertType::note;
    friend bool operator==(const ContentPayload &, const ContentPayload &) = default;
};

struct CodePayload
{
    std::optional<QString> language;
    QString text;
    RenderBlock::CodePosition editable;
    friend bool operator==(const CodePayload &, const CodePayload &) = default;
};

using RunsPayload = QList<InlineRun>;

// Lets accessors return a reference even when the tag has no such value. The object is created on
// first use and shared by all callers for that type.
template<class T>
const T &defaultOf()
{
    static const T value{};
    return value;
}

// The box forgets its static type but still destroys the value correctly, because the shared
// pointer keeps the matching deleter. Whoever reads it must get the type from the tag.
template<class T>
std::shared_ptr<const void> boxed(T &&value)
{
    return std::make_shared<const std::decay_t<T>>(std::forward<T>(value));
}

// Nothing here checks the types: both pointers must come from boxes made for T, which the
// comparison of kinds ensures by comparing tags first.
template<class T>
bool equalAs(const void *a, const void *b)
{
    return *static_cast<const T *>(a) == *static_cast<const T *>(b);
}

// Gives the run texts of some lists one buffer: each text becomes a view of its
// slice there, null-terminated like any QString, so the lists make one allocation
// for their texts instead of one per run. Changing a text copies it first (the
// buffer is shared); literals, which allocate nothing, stay as they are.
void shareTexts(std::span<QList<InlineRun> *const> lists)
{
    // The first pass only measures, counting one extra character per text for its null. It also
    // notes whether all the texts already share one buffer.
    qsizetype total = 0;
    qsizetype slices = 0;
    const void *common = nullptr;
    bool alreadyShared = true;
    for (const QList<InlineRun> *runs : lists) {
        for (const InlineRun &run : *runs) {
            const void *data = StringSlices::heldData(run.text);
            if (run.text.isEmpty() || !data)
                continue;
            total += run.text.size() + 1;
            ++slices;
            alreadyShared = alreadyShared && (!common || data == common);
            common = data;
        }
    }
    // A single text gains nothing from a new buffer, and lists gathered before are not copied
    // again.
    if (slices < 2 || alreadyShared)
        return;
    // For "ab" and "cde" the total is 3 + 4 = 7, so the buffer has 6 characters: the slices start
    // at 0 and 3, and the last null falls on index 6.
    QString buffer(total - 1, Qt::Uninitialized); // the last slice ends on the buffer's own null
    char16_t *at = StringSlices::roomOf(buffer);
    for (QList<InlineRun> *runs : lists) {
        for (InlineRun &run : *runs) {
            const qsizetype size = run.text.size();
            // Must skip exactly the texts the first pass skipped, or the slices would not match
            // the measured room.
            if (size == 0 || !StringSlices::heldData(run.text))
                continue;
            std::memcpy(at, run.text.constData(), size_t(size) * sizeof(char16_t));
            at[size] = u'\0';
            run.text = StringSlices::slice(buffer, at, size);
            at += size + 1;
        }
    }
}

void shareTexts(QList<InlineRun> &runs)
{
    QList<InlineRun> *const one[] = {&runs};
    shareTexts(one);
}

} // namespace

Kind Kind::title(QList<InlineRun> runs)
{
    // The runs came in by value, so giving them a new buffer leaves the caller's list as it was.
    shareTexts(runs);
    return Kind(Tag::title, std::move(runs));
}
Kind Kind::titleLine(TitleLine line) { return Kind(Tag::titleLine, boxed(std::move(line))); }

Kind Kind::heading(qint64 level, std::optional<QString> anchor, QList<InlineRun> runs)
{
    shareTexts(runs);
    return Kind(Tag::heading, boxed(HeadingPayload{std::move(runs), level, std::move(anchor)}));
}

Kind Kind::paragraph(QList<InlineRun> runs)
{
    shareTexts(runs);
    return Kind(Tag::paragraph, std::move(runs));
}

Kind Kind::list(bool ordered, qint64 start, QList<ListItem> items)
{
    return Kind(Tag::list, boxed(ListPayload{std::move(items), start, ordered}));
}

Kind Kind::quote(QList<Kind> content)
{
    // A quote has no alert type of its own. The fixed note value fills the field, so two quotes
    // differ only by content.
    return Kind(Tag::quote, boxed(ContentPayload{std::move(content), MarkdownBlock::AlertType::note}));
}

Kind Kind::callout(MarkdownBlock::AlertType type, QList<Kind> content)
{
    return Kind(Tag::callout, boxed(ContentPayload{std::move(content), type}));
}

Kind Kind::code(std::optional<QString> language, QString text, CodePosition editable)
{
    return Kind(Tag::code, boxed(CodePayload{std::move(language), std::move(text), std::move(editable)}));
}

Kind Kind::table(Table table)
{
    // Collects pointers to all cells, header first, so one buffer serves the whole table. They
    // point into the local table, so the texts must be shared before it is moved into its box.
    std::vector<QList<InlineRun> *> cells;
    for (QList<InlineRun> &cell : table.header)
        cells.push_back(&cell);
    for (QList<QList<InlineRun>> &row : table.rows) {
        for (QList<InlineRun> &cell : row)
            cells.push_back(&cell);
    }
    shareTexts(cells);
    return Kind(Tag::table, boxed(std::move(table)));
}
// Moves the byte and block ranges of the runs' containers by the given number of bytes, so a range
// of 10 to 14 moved by 5 becomes 15 to 19. The caller's list stays unchanged.
QList<InlineRun> RenderBlock::Table::movedRuns(QList<InlineRun> runs, qint64 by)
{
    if (by == 0)
        return runs;
    editContainers(runs, [by](TextContainer &container) {
        container.byteRange = {container.byteRange.start + by, container.byteRange.end + by};
        container.blockRange = {container.blockRange.start + by, container.blockRange.end + by};
    });
    return runs;
}

// Row 0 is the header and row n is rows[n - 1], so row 2 reads rows[1] and uses rowShift(1). A row
// or column outside the table gives no value.
std::optional<QList<InlineRun>> RenderBlock::Table::placedCell(qint64 row, qint64 column) const
{
    const QList<QList<InlineRun>> *cells = nullptr;
    if (row == 0)
        cells = &header;
    else if (row >= 1 && row <= rows.size())
        cells = &rows[row - 1];
    if (!cells || column < 0 || column >= cells->size())
        return std::nullopt;
    return movedRuns((*cells)[column], row == 0 ? headerShift() : rowShift(row - 1));
}

RenderBlock::Table RenderBlock::Table::placed() const
{
    if (shift == 0 && rowShifts.isEmpty())
        return *this;
    // The shifts are not copied into the result: they are already worked into the ranges, and
    // keeping them would apply them a second time.
    Table result;
    result.alignments = alignments;
    result.header.reserve(header.size());
    for (const QList<InlineRun> &cell : header)
        result.header.append(movedRuns(cell, headerShift()));
    result.rows.reserve(rows.size());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        const qint64 by = rowShift(row);
        // A row that does not move is appended as it is and shares its cells with this table.
        if (by == 0) {
            result.rows.append(rows[row]);
            continue;
        }
        QList<QList<InlineRun>> cells;
        cells.reserve(rows[row].size());
        for (const QList<InlineRun> &cell : rows[row])
            cells.append(movedRuns(cell, by));
        result.rows.append(std::move(cells));
    }
    return result;
}

// Unlike table, leaves each cell's text in the buffer it came with.
Kind Kind::tableKeepingTexts(Table table)
{
    return Kind(Tag::table, boxed(std::move(table)));
}
Kind Kind::image(Image image) { return Kind(Tag::image, boxed(std::move(image))); }
Kind Kind::imageRow(QList<Image> images) { return Kind(Tag::imageRow, boxed(std::move(images))); }
Kind Kind::chipRow(QList<FileChip> chips) { return Kind(Tag::chipRow, boxed(std::move(chips))); }
Kind Kind::fileChip(FileChip chip) { return Kind(Tag::fileChip, boxed(std::move(chip))); }
Kind Kind::labelled(Labelled labelled) { return Kind(Tag::labelled, boxed(std::move(labelled))); }
Kind Kind::footnotes(QList<Footnote> footnotes)
{
    // All notes share one buffer; as with a table, this has to happen before the list is moved
    // into its box.
    std::vector<QList<InlineRun> *> texts;
    for (Footnote &note : footnotes)
        texts.push_back(&note.runs);
    shareTexts(texts);
    return Kind(Tag::footnotes, boxed(std::move(footnotes)));
}
// The default kind stands for a divider and has no box.
Kind Kind::divider() { return Kind(); }

// Titles and paragraphs hold their runs directly and headings in their box. Every other tag gives
// the shared empty list, so callers need not test the tag first.
const QList<InlineRun> &Kind::runs() const
{
    switch (m_tag) {
    case Tag::title:
    case Tag::paragraph: return m_runs;
    case Tag::heading: return as<HeadingPayload>()->runs;
    default: return defaultOf<RunsPayload>();
    }
}

qint64 Kind::level() const { return m_tag == Tag::heading ? as<HeadingPayload>()->level : 0; }

const std::optional<QString> &Kind::anchor() const
{
    return m_tag == Tag::heading ? as<HeadingPayload>()->anchor : defaultOf<std::optional<QString>>();
}

bool Kind::ordered() const { return m_tag == Tag::list && as<ListPayload>()->ordered; }
// A kind that is not a list answers 1, the same start as a default list payload.
qint64 Kind::start() const { return m_tag == Tag::list ? as<ListPayload>()->start : 1; }

const QList<RenderBlock::ListItem> &Kind::items() const
{
    return m_tag == Tag::list ? as<ListPayload>()->items : defaultOf<QList<ListItem>>();
}

const QList<Kind> &Kind::content() const
{
    return m_tag == Tag::quote || m_tag == Tag::callout ? as<ContentPayload>()->content : defaultOf<QList<Kind>>();
}

// Only a callout's answer carries meaning; quotes and all other tags report note.
MarkdownBlock::AlertType Kind::alert() const
{
    return m_tag == Tag::quote || m_tag == Tag::callout ? as<ContentPayload>()->alert : MarkdownBlock::AlertType::note;
}

const std::optional<QString> &Kind::language() const
{
    return m_tag == Tag::code ? as<CodePayload>()->language : defaultOf<std::optional<QString>>();
}

const QString &Kind::text() const { return m_tag == Tag::code ? as<CodePayload>()->text : defaultOf<QString>(); }

const RenderBlock::CodePosition &Kind::editable() const
{
    return m_tag == Tag::code ? as<CodePayload>()->editable : defaultOf<CodePosition>();
}

const RenderBlock::TitleLine &Kind::titleLineValue() const
{
    return m_tag == Tag::titleLine ? *as<TitleLine>() : defaultOf<TitleLine>();
}

const RenderBlock::Table &Kind::tableValue() const { return m_tag == Tag::table ? *as<Table>() : defaultOf<Table>(); }
const RenderBlock::Image &Kind::imageValue() const { return m_tag == Tag::image ? *as<Image>() : defaultOf<Image>(); }

const QList<RenderBlock::Image> &Kind::images() const
{
    return m_tag == Tag::imageRow ? *as<QList<Image>>() : defaultOf<QList<Image>>();
}

const QList<RenderBlock::FileChip> &Kind::chips() const
{
    return m_tag == Tag::chipRow ? *as<QList<FileChip>>() : defaultOf<QList<FileChip>>();
}

const RenderBlock::FileChip &Kind::fileChipValue() const
{
    return m_tag == Tag::fileChip ? *as<FileChip>() : defaultOf<FileChip>();
}

const RenderBlock::Labelled &Kind::labelledValue() const
{
    return m_tag == Tag::labelled ? *as<Labelled>() : defaultOf<Labelled>();
}

const QList<RenderBlock::Footnote> &Kind::footnoteList() const
{
    return m_tag == Tag::footnotes ? *as<QList<Footnote>>() : defaultOf<QList<Footnote>>();
}

bool operator==(const Kind &a, const Kind &b)
{
    if (a.m_tag != b.m_tag)
        return false;
    if (a.holdsRuns())
        return a.m_runs == b.m_runs;
    const void *x = a.m_payload.get();
    const void *y = b.m_payload.get();
    // Copies of a kind share one box, so they compare equal without a look inside. Two dividers
    // also end here, both pointers being null.
    if (x == y)
        return true;
    if (!x || !y)
        return false; // only a divider has no box
    // The tags are equal at this point, so one tag settles the type of both boxes. Each case must
    // name the type its factory put in the box, as the cast is unchecked.
    switch (a.m_tag) {
    case Tag::title:
    case Tag::paragraph: return false; // held in the kinds, compared above
    case Tag::heading: return equalAs<HeadingPayload>(x, y);
    case Tag::titleLine: return equalAs<RenderBlock::TitleLine>(x, y);
    case Tag::list: return equalAs<ListPayload>(x, y);
    case Tag::quote:
    case Tag::callout: return equalAs<ContentPayload>(x, y);
    case Tag::code: return equalAs<CodePayload>(x, y);
    case Tag::table: return equalAs<RenderBlock::Table>(x, y);
    case Tag::image: return equalAs<RenderBlock::Image>(x, y);
    case Tag::imageRow: return equalAs<QList<RenderBlock::Image>>(x, y);
    case Tag::chipRow: return equalAs<QList<RenderBlock::FileChip>>(x, y);
    case Tag::fileChip: return equalAs<RenderBlock::FileChip>(x, y);
    case Tag::labelled: return equalAs<RenderBlock::Labelled>(x, y);
    case Tag::footnotes: return equalAs<QList<RenderBlock::Footnote>>(x, y);
    case Tag::divider: return true;
    }
    return false;
}

double RenderBlock::Image::displayWidth(double available, std::optional<double> natural) const
{
    // No case exceeds the available width. With 600 available, 50 percent gives 300, 150 percent
    // is cut to 600, and 800 pixels also become 600. A fitted image takes its natural width up to
    // that limit, or all of the width while its natural size is unknown.
    switch (width.tag) {
    case ImageMarkdown::Width::Tag::percent: return std::min(available, available * width.value / 100.0);
    case ImageMarkdown::Width::Tag::pixels: return std::min(available, width.value);
    case ImageMarkdown::Width::Tag::fit: return natural ? std::min(available, *natural) : available;
    }
    return available;
}

QString RenderBlock::Image::fileName() const
{
    if (url)
        return url->fileName();
    // Without a URL the name comes from the written destination, or from its raw form when
    // decoding gives no value.
    const QString decoded = LinkTarget::percentDecoded(destination).value_or(destination);
    const qsizetype slash = decoded.lastIndexOf(QLatin1Char('/'));
    // Takes what follows the last slash: "img/a.png" gives "a.png", a name without a slash is kept
    // whole, and a destination that ends in a slash gives an empty name.
    return slash < 0 ? decoded : decoded.mid(slash + 1);
}

QString RenderBlock::Labelled::Kind::caption() const
{
    switch (tag) {
    case Tag::frontMatter:
        // English has no plural forms of its own loaded: one source text per form.
        return count == 1 ? QCoreApplication::translate("Preview", "Page properties · %n field", nullptr, 1)
                          : QCoreApplication::translate("Preview", "Page properties · %n fields", nullptr, int(count));
    case Tag::html:
        return count == 1 ? QCoreApplication::translate("Preview", "HTML block · %n line", nullptr, 1)
                          : QCoreApplication::translate("Preview", "HTML block · %n lines", nullptr, int(count));
    case Tag::comment:
        return QCoreApplication::translate("Preview", "Comment");
    }
    return {};
}

std::ostream &operator<<(std::ostream &out, RenderBlock::Kind::Tag tag)
{
    // Indexed by the tag's number, so the names must stay in the order of the enumeration, and a
    // new tag needs its name at the same place.
    static const char *const names[] = {"title", "titleLine", "heading", "paragraph", "list", "quote",
                                        "callout", "code", "table", "image", "imageRow", "chipRow",
                                        "fileChip", "labelled", "footnotes", "divider"};
    return out << names[int(tag)];
}

// Prints the tag, then runs, content and list items, going down into nested kinds. Other payloads,
// such as tables, images or code, show only as their tag, so two that differ can print the same.
void PrintTo(const RenderBlock::Kind &kind, std::ostream *out)
{
    *out << kind.tag();
    if (!kind.runs().isEmpty()) {
        *out << '[';
        for (const InlineRun &run : kind.runs())
            PrintTo(run, out);
        *out << ']';
    }
    if (!kind.content().isEmpty()) {
        *out << '(';
        for (const Kind &child : kind.content()) {
            PrintTo(child, out);
            *out << ' ';
        }
        *out << ')';
    }
    for (const RenderBlock::ListItem &item : kind.items()) {
        *out << " item(";
        for (const Kind &child : item.content)
            PrintTo(child, out);
        *out << ')';
    }
}

void PrintTo(const RenderBlock &block, std::ostream *out)
{
    *out << "block(" << (block.sourceID ? std::to_string(*block.sourceID) : std::string("-")) << ' ';
    if (block.kindShift != 0)
        *out << "shift " << block.kindShift << ' ';
    PrintTo(block.kind, out);
    *out << ')';
}

} // namespace Tarvel
