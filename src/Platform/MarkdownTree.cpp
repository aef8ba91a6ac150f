#include "Platform/MarkdownTree.h"

#include "Platform/MarkdownReferences.h"
#include "Platform/MarkdownTree_p.h"

#include <algorithm>
#include <cstring>
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
#include <cmark-gfm/node.h>
#include <cmark-gfm/parser.h>

#include <cstdlib>
#include <limits>
#include <mutex>
#include <vector>

extern "C" {
// Node types that the extensions register at run time.
extern cmark_node_type CMARK_NODE_TABLE;
extern cmark_node_type CMARK_NODE_TABLE_ROW;
extern cmark_node_type CMARK_NODE_TABLE_CELL;
extern cmark_node_type CMARK_NODE_STRIKETHROUGH;
}

namespace Tarvel {

namespace {

cmark_node *raw(void *node)
{
    return static_cast<cmark_node *>(node);
}

void ensureExtensions()
{
    static std::once_flag once;
    std::call_once(once, [] { cmark_gfm_core_extensions_ensure_registered(); });
}

const char *const extensionNames[] = {"table", "strikethrough", "autolink", "tasklist", "tagfilter"};

// The text of a string field of a node as the library holds it, without the copy
// with a terminating NUL that the library's getters make on first use. The
// library replaces NUL bytes when it reads the text, so none stand inside.
QByteArray chunkBytes(const cmark_chunk &chunk)
{
    return QByteArray(chunk.data ? reinterpret_cast<const char *>(chunk.data) : "", chunk.len);
}

// The entries of the reference map of the parse that finished last on this thread:
// the library lets the map go when it finishes, after the extensions' post-processing.
// Its size is no count: the first lookup sorts the map and leaves one entry per label.
thread_local qsizetype finishedMapEntries = 0;

cmark_node *countMapEntries(cmark_syntax_extension *, cmark_parser *parser, cmark_node *)
{
    qsizetype entries = 0;
    for (const cmark_map_entry *entry = parser->refmap ? parser->refmap->refs : nullptr; entry; entry = entry->next)
        ++entries;
    finishedMapEntries = entries;
    return nullptr; // the tree stays as it is
}

// An extension that only post-processes, counting the entries of the reference map.
cmark_syntax_extension *definitionCounter()
{
    static cmark_syntax_extension *const extension = [] {
        cmark_syntax_extension *counter = cmark_syntax_extension_new("tarvel-definition-counter");
        cmark_syntax_extension_set_postprocess_func(counter, countMapEntries);
        return counter;
    }();
    return extension;
}

} // namespace

// The memory of one parse and of the tree it gives: blocks are cut from large
// chunks and all released at once with the tree, not node by node. The library's
// allocator takes no context, so the arena of the parse under way is a thread-local.
// Each block has a header with its size, so that a block grows in place when it
// is the last one cut (as a growing text buffer mostly is) and is copied otherwise.
class MarkdownTree::Arena
{
public:
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena()
    {
        for (char *chunk : m_chunks)
            std::free(chunk);
    }

    // Cut for every node the library makes: kept small enough to inline, the new chunk aside.
    Q_ALWAYS_INLINE void *allocate(size_t size)
    {
        const size_t rounded = roundUp(size);
        if (rounded < reusedLimit) {
            if (FreeBlock *reused = m_freed[rounded / 16]) {
                m_freed[rounded / 16] = reused->next;
                return reused;
            }
        }
        if (Q_UNLIKELY(size_t(m_end - m_top) < headerSize + rounded))
            addChunk(headerSize + rounded);
        Header *header = reinterpret_cast<Header *>(m_top);
        header->size = rounded;
        header->onHeap = false;
        m_top += headerSize + rounded;
        return header + 1;
    }

    void *resize(void *block, size_t size)
    {
        Header *header = static_cast<Header *>(block) - 1;
        if (size <= header->size)
            return block;
        const size_t rounded = roundUp(size);
        char *start = reinterpret_cast<char *>(header);
        if (isLast(header) && size_t(m_end - start) >= headerSize + rounded) {
            header->size = rounded;
            m_top = start + headerSize + rounded;
            return block;
        }
        void *moved = allocate(size);
        std::memcpy(moved, block, header->size);
        release(block);
        return moved;
    }

    // The last block cut gives its room back. A small block elsewhere is kept for the
    // next block of its size: the parse lets go of as many nodes, delimiters and
    // brackets as it keeps, and reusing them keeps the tree dense. Larger blocks wait
    // for the tree.
    void release(void *block)
    {
        Header *header = static_cast<Header *>(block) - 1;
        if (isLast(header)) {
            m_top = reinterpret_cast<char *>(header);
        } else if (header->size < reusedLimit) {
            auto *freed = static_cast<FreeBlock *>(block);
            freed->next = m_freed[header->size / 16];
            m_freed[header->size / 16] = freed;
        }
    }

    struct Header
    {
        size_t size;
        size_t onHeap; // cut from no arena: a block of its own on the heap
    };
    static constexpr size_t headerSize = sizeof(Header);
    static_assert(headerSize % 16 == 0);

    static size_t roundUp(size_t size) { return (size + 15) & ~size_t(15); }

private:
    // A released block waiting in the list of its size, linked through its own room.
    struct FreeBlock
    {
        FreeBlock *next;
    };
    static constexpr size_t reusedLimit = 512;

    bool isLast(const Header *header) const
    {
        const char *start = reinterpret_cast<const char *>(header);
        return start >= m_chunkStart && start + headerSize + header->size == m_top;
    }

    Q_NEVER_INLINE void addChunk(size_t least)
    {
        const size_t size = std::max(least, m_nextChunk);
        m_nextChunk = std::min<size_t>(m_nextChunk * 2, maximumChunk);
        char *chunk = static_cast<char *>(std::malloc(size));
        if (!chunk)
            std::abort();
        m_chunks.push_back(chunk);
        m_chunkStart = m_top = chunk;
        m_end = chunk + size;
    }

    // Large chunks are mapped pages of their own, given back to the system with the
    // tree (64 KB chunks, kept by the heap, fault fewer pages but leave the launch
    // with a 1 MB page some 6 MiB more resident).
    static constexpr size_t maximumChunk = 1024 * 1024;

    std::vector<char *> m_chunks;
    FreeBlock *m_freed[reusedLimit / 16] = {};
    char *m_chunkStart = nullptr;
    char *m_top = nullptr;
    char *m_end = nullptr;
    size_t m_nextChunk = 16 * 1024;
};

namespace {

thread_local MarkdownTree::Arena *currentArena = nullptr;

using ArenaHeader = MarkdownTree::Arena::Header;

// Outside a parse (which nothing here does) blocks come from the heap.
void *heapBlock(size_t size)
{
    auto *header = static_cast<ArenaHeader *>(std::malloc(MarkdownTree::Arena::headerSize + size));
    if (!header)
        std::abort();
    header->size = size;
    header->onHeap = true;
    return header + 1;
}

void *arenaCalloc(size_t count, size_t size)
{
    // Checked without a division: the library asks for a zeroed block per node.
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes) || bytes > std::numeric_limits<size_t>::max() / 2)
        std::abort(); // as the library's own allocator does when memory runs out
    void *block = currentArena ? currentArena->allocate(bytes) : heapBlock(bytes);
    std::memset(block, 0, bytes);
    return block;
}

void *arenaRealloc(void *block, size_t size)
{
    if (!block)
        return currentArena ? currentArena->allocate(size) : heapBlock(size);
    ArenaHeader *header = static_cast<ArenaHeader *>(block) - 1;
    if (header->onHeap) {
        auto *grown = static_cast<ArenaHeader *>(std::realloc(header, MarkdownTree::Arena::headerSize + size));
        if (!grown)
            std::abort();
        grown->size = size;
        return grown + 1;
    }
    if (!currentArena) {
        void *moved = heapBlock(size);
        std::memcpy(moved, block, std::min(size, header->size));
        return moved;
    }
    return currentArena->resize(block, size);
}

void arenaFree(void *block)
{
    if (!block)
        return;
    ArenaHeader *header = static_cast<ArenaHeader *>(block) - 1;
    if (header->onHeap)
        std::free(header);
    else if (currentArena)
        currentArena->release(block);
}

cmark_mem arenaMemory = {arenaCalloc, arenaRealloc, arenaFree};

// Makes an arena the one the library's allocations go to while it lives.
class ArenaScope
{
public:
    explicit ArenaScope(MarkdownTree::Arena *arena) : m_previous(currentArena) { currentArena = arena; }
    ~ArenaScope() { currentArena = m_previous; }
    ArenaScope(const ArenaScope &) = delete;
    ArenaScope &operator=(const ArenaScope &) = delete;

private:
    MarkdownTree::Arena *m_previous;
};

// Checkbox of an item whose task marker the library missed, kept in the node's user data.
constexpr intptr_t repairedUnchecked = 1;
constexpr intptr_t repairedChecked = 2;

bool insideBlockQuote(cmark_node *node)
{
    for (cmark_node *p = cmark_node_parent(node); p; p = cmark_node_parent(p)) {
        if (cmark_node_get_type(p) == CMARK_NODE_BLOCK_QUOTE)
            return true;
    }
    return false;
}

// Byte offsets of 1-based lines and columns of a parsed text; the line starts are
// found on first use.
class LineStarts
{
public:
    explicit LineStarts(QByteArrayView source) : m_source(source) {}
    qsizetype offsetOf(int line, int column)
    {
        if (m_starts.isEmpty())
            findStarts();
        if (line < 1 || line > m_starts.size() || column < 1)
            return -1;
        return m_starts[line - 1] + column - 1;
    }

private:
    void findStarts()
    {
        m_starts.append(0);
        const char *data = m_source.data();
        const qsizetype n = m_source.size();
        if (!memchr(data, '\r', size_t(n))) {
            qsizetype breaks = 0;
            for (const char *at = data; (at = static_cast<const char *>(memchr(at, '\n', size_t(data + n - at)))); ++at)
                ++breaks;
            m_starts.reserve(breaks + 1);
            for (const char *at = data; (at = static_cast<const char *>(memchr(at, '\n', size_t(data + n - at))));)
                m_starts.append(++at - data);
            return;
        }
        for (qsizetype i = 0; i < n; ++i) {
            if (data[i] == '\n' || (data[i] == '\r' && (i + 1 >= n || data[i + 1] != '\n')))
                m_starts.append(i + 1);
        }
    }

    QByteArrayView m_source;
    QList<qsizetype> m_starts;
};

// The tasklist extension of this library version does not see "[ ]" and "[x]" in
// items inside block quotes. Such items get their checkbox here, and their first
// paragraph loses the marker exactly as the extension does it elsewhere: the text
// and the paragraph then start at the first non-blank byte after the "]".
void repairQuotedTaskItem(cmark_node *item, QByteArrayView source, LineStarts &lines)
{
    if (item->type != CMARK_NODE_ITEM || item->extension)
        return;
    cmark_node *paragraph = cmark_node_first_child(item);
    if (!paragraph || cmark_node_get_type(paragraph) != CMARK_NODE_PARAGRAPH
        || paragraph->start_line != item->start_line || !insideBlockQuote(item))
        return;
    cmark_node *text = cmark_node_first_child(paragraph);
    if (!text || cmark_node_get_type(text) != CMARK_NODE_TEXT)
        return;
    const qsizetype at = lines.offsetOf(paragraph->start_line, paragraph->start_column);
    if (at < 0 || at + 3 > source.size() || source[at] != '[' || source[at + 2] != ']')
        return;
    const char mark = source[at + 1];
    if (mark != ' ' && mark != 'x' && mark != 'X')
        return;
    qsizetype after = at + 3;
    if (after < source.size() && source[after] != ' ' && source[after] != '\t')
        return;
    while (after < source.size() && (source[after] == ' ' || source[after] == '\t'))
        ++after;
    if (after >= source.size() || source[after] == '\n' || source[after] == '\r')
        return; // nothing after the marker on its line
    const int skipped = int(after - at);
    const QByteArray literal = chunkBytes(text->as.literal);
    if (!literal.startsWith(QByteArrayView(source.data() + at, skipped)))
        return;
    item->user_data = reinterpret_cast<void *>(mark == ' ' ? repairedUnchecked : repairedChecked);
    paragraph->start_column += skipped;
    if (literal.size() == skipped) {
        cmark_node_unlink(text);
        cmark_node_free(text);
    } else {
        cmark_node_set_literal(text, literal.mid(skipped).constData());
        text->start_column += skipped;
    }
}

// Inline positions count the columns of each later line of a block from the
// block's first column through the line's text after the container prefixes and
// blanks the library strips. Byte offset of such a position (the position's line
// must lie inside the block; text starts after blanks and ">" markers).
qsizetype inlineOffset(const cmark_node *block, int line, int column, QByteArrayView source, LineStarts &lines)
{
    if (line <= block->start_line)
        return lines.offsetOf(line, column);
    qsizetype at = lines.offsetOf(line, 1);
    if (at < 0)
        return -1;
    while (at < source.size() && (source[at] == ' ' || source[at] == '\t' || source[at] == '>'))
        ++at;
    const int blockOffset = block->start_column - 1 + block->internal_offset;
    if (column - 1 < blockOffset)
        return -1;
    return at + column - 1 - blockOffset;
}

// Lengths of the backtick runs around inline code, kept in the code nodes' user
// data. The library reports a code span's range from the first byte after its
// opening run to the last byte before its closing run; the closing run has exactly
// the opening run's length, so its length is read after the reported end and
// checked against the bytes before the reported start. The library gives the end
// column of a span that crosses lines without the block's first column; it is
// mended here to count like every other inline position.
void recordCodeDelimiters(cmark_node *node, QByteArrayView source, LineStarts &lines)
{
    if (node->type != CMARK_NODE_CODE)
        return;
    cmark_node *block = cmark_node_parent(node);
    while (block && cmark_node_get_type(block) != CMARK_NODE_PARAGRAPH && cmark_node_get_type(block) != CMARK_NODE_HEADING
           && cmark_node_get_type(block) != CMARK_NODE_TABLE_CELL)
        block = cmark_node_parent(block);
    if (block && node->end_line > node->start_line)
        node->end_column += block->start_column - 1 + block->internal_offset;
    const qsizetype start = block ? inlineOffset(block, node->start_line, node->start_column, source, lines)
                                  : lines.offsetOf(node->start_line, node->start_column);
    const qsizetype last = block ? inlineOffset(block, node->end_line, node->end_column, source, lines)
                                 : lines.offsetOf(node->end_line, node->end_column);
    if (start < 0 || last + 1 < start || last + 1 > source.size())
        return;
    qsizetype run = 0;
    while (last + 1 + run < source.size() && source[last + 1 + run] == '`')
        ++run;
    if (run == 0 || start < run)
        return;
    bool opens = true;
    for (qsizetype i = start - run; i < start; ++i)
        opens = opens && source[i] == '`';
    if (opens)
        node->user_data = reinterpret_cast<void *>(intptr_t(run));
}

// The repairs above in one walk of the tree: quoted task items only where the text
// holds a ">", code delimiters only where it holds a "`". A repair unlinks nothing
// but a text node below the item being entered, which the walk has not reached.
void repairAfterParse(cmark_node *document, QByteArrayView source)
{
    const bool quotes = source.contains('>');
    const bool code = source.contains('`');
    if (!quotes && !code)
        return;
    LineStarts lines(source);
    // Pre-order along the node links themselves, without an iterator's events.
    for (cmark_node *node = document; node;) {
        if (quotes)
            repairQuotedTaskItem(node, source, lines);
        if (code)
            recordCodeDelimiters(node, source, lines);
        if (node->first_child) {
            node = node->first_child;
            continue;
        }
        while (node != document && !node->next)
            node = node->parent;
        node = node == document ? nullptr : node->next;
    }
}

bool isAutolinkRunEnd(char b)
{
    return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == '\f' || b == '\v' || b == '<';
}

// The autolink extension recounts the parentheses of a whole candidate for every
// ")" it trims from its end, and rescans a run of "@"-joined words for every "@":
// work that grows with the length of a blank-free run times those bytes in it.
// Stops counting once past limit.
qint64 autolinkWorkUpTo(QByteArrayView utf8, qint64 limit)
{
    qint64 work = 0;
    qsizetype i = 0;
    const qsizetype n = utf8.size();
    while (i < n) {
        if (isAutolinkRunEnd(utf8[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qint64 costly = 0;
        bool trigger = false;
        for (; i < n; ++i) {
            const char b = utf8[i];
            if (isAutolinkRunEnd(b))
                break;
            if (b == ')' || b == '@')
                ++costly;
            if (b == ':' || b == '@' || b == 'w' || b == 'W')
                trigger = true;
        }
        if (trigger)
            work += qint64(i - start) * costly;
        if (work > limit)
            return work;
    }
    return work;
}

// Pages whose runs would cost more than the budget are parsed without it.
bool autolinkWorkIsBounded(QByteArrayView utf8)
{
    constexpr qint64 budget = MarkdownTree::autolinkWorkBudget;
    // A run's work is its length times its ")" and "@" bytes, so the whole page's
    // is at most its length times all of them: no need to look at the runs when
    // that stays inside the budget, as it does for every page of a few kilobytes.
    const qsizetype n = utf8.size();
    if (qint64(n) * n <= budget)
        return true;
    const auto costlyBytes = std::count_if(utf8.begin(), utf8.end(), [](char b) { return b == ')' || b == '@'; });
    if (qint64(n) * qint64(costlyBytes) <= budget)
        return true;
    return autolinkWorkUpTo(utf8, budget) <= budget;
}

} // namespace

cmark_parser *MarkdownTreeParser::create(const MarkdownTree::Options &options, QByteArrayView text, cmark_mem *memory)
{
    ensureExtensions();
    int flags = CMARK_OPT_DEFAULT;
    if (options.smartPunctuation)
        flags |= CMARK_OPT_SMART;
    if (options.footnotes)
        flags |= CMARK_OPT_FOOTNOTES;
    if (options.exactInlinePositions)
        flags |= CMARK_OPT_SOURCEPOS;
    cmark_parser *parser = memory ? cmark_parser_new_with_mem(flags, memory) : cmark_parser_new(flags);
    const bool autolinks = options.autolinkExtension && autolinkWorkIsBounded(text);
    for (const char *name : extensionNames) {
        if (!autolinks && qstrcmp(name, "autolink") == 0)
            continue;
        if (cmark_syntax_extension *extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, extension);
    }
    if (options.countsDefinitions)
        cmark_parser_attach_syntax_extension(parser, definitionCounter());
    return parser;
}

qint64 MarkdownTree::autolinkWork(QByteArrayView utf8)
{
    return autolinkWorkUpTo(utf8, std::numeric_limits<qint64>::max());
}

MarkdownTree MarkdownTree::parse(QByteArrayView utf8, Options options, const MarkdownReferences *references)
{
    MarkdownTree tree;
    const ArenaScope scope(tree.m_arena.get());
    cmark_parser *parser = MarkdownTreeParser::create(options, utf8, &arenaMemory);
    if (references && !references->isEmpty())
        references->lendTo(parser, utf8);
    // Lent definitions are entries of the map from the start.
    const qsizetype lent = parser->refmap->size;
    cmark_parser_feed(parser, utf8.data(), size_t(utf8.size()));
    finishedMapEntries = lent;
    cmark_node *document = cmark_parser_finish(parser);
    cmark_parser_free(parser);
    if (options.countsDefinitions)
        tree.m_definitionsRead = finishedMapEntries - lent;
    repairAfterParse(document, utf8);
    tree.m_root.reset(document);
    return tree;
}

MarkdownTree::MarkdownTree() : m_arena(std::make_unique<Arena>()) {}

MarkdownTree::MarkdownTree(MarkdownTree &&other) noexcept = default;

MarkdownTree &MarkdownTree::operator=(MarkdownTree &&other) noexcept
{
    std::swap(m_root, other.m_root);
    std::swap(m_arena, other.m_arena);
    std::swap(m_definitionsRead, other.m_definitionsRead);
    return *this;
}

MarkdownTree::~MarkdownTree()
{
    // The nodes go with their arena, all at once.
    if (m_arena)
        (void)m_root.release();
}

void MarkdownTree::renumberLines(const MarkdownNode &node, int firstLine)
{
    cmark_node *top = raw(node.m_node);
    const int shift = firstLine - 1;
    if (!top || shift == 0)
        return;
    for (cmark_node *at = top; at;) {
        // Line 0 stands for no position: the library gives it to the paragraph the
        // table extension splits off before a table, and counts the lines of that
        // paragraph's inlines from 0. Such a node and what it holds stay.
        const bool positioned = at->start_line > 0;
        if (positioned) {
            at->start_line -= shift;
            if (at->end_line > 0)
                at->end_line -= shift;
        }
        if (positioned && at->first_child) {
            at = at->first_child;
            continue;
        }
        while (at != top && !at->next)
            at = at->parent;
        at = at == top ? nullptr : at->next;
    }
}

void MarkdownTree::Deleter::operator()(void *node) const
{
    // cmark_node_free releases a subtree without recursion.
    cmark_node_free(raw(node));
}

MarkdownNode::Type MarkdownNode::type() const
{
    if (!m_node)
        return Type::None;
    // The node's fields are read directly here and below: the library's getters are
    // calls into it that do no more.
    const auto t = cmark_node_type(raw(m_node)->type);
    switch (t) {
    case CMARK_NODE_DOCUMENT: return Type::Document;
    case CMARK_NODE_BLOCK_QUOTE: return Type::BlockQuote;
    case CMARK_NODE_LIST: return Type::List;
    case CMARK_NODE_ITEM: return Type::Item;
    case CMARK_NODE_CODE_BLOCK: return Type::CodeBlock;
    case CMARK_NODE_HTML_BLOCK: return Type::HtmlBlock;
    case CMARK_NODE_CUSTOM_BLOCK: return Type::CustomBlock;
    case CMARK_NODE_PARAGRAPH: return Type::Paragraph;
    case CMARK_NODE_HEADING: return Type::Heading;
    case CMARK_NODE_THEMATIC_BREAK: return Type::ThematicBreak;
    case CMARK_NODE_FOOTNOTE_DEFINITION: return Type::FootnoteDefinition;
    case CMARK_NODE_TEXT: return Type::Text;
    case CMARK_NODE_SOFTBREAK: return Type::SoftBreak;
    case CMARK_NODE_LINEBREAK: return Type::LineBreak;
    case CMARK_NODE_CODE: return Type::Code;
    case CMARK_NODE_HTML_INLINE: return Type::HtmlInline;
    case CMARK_NODE_CUSTOM_INLINE: return Type::CustomInline;
    case CMARK_NODE_EMPH: return Type::Emphasis;
    case CMARK_NODE_STRONG: return Type::Strong;
    case CMARK_NODE_LINK: return Type::Link;
    case CMARK_NODE_IMAGE: return Type::Image;
    case CMARK_NODE_FOOTNOTE_REFERENCE: return Type::FootnoteReference;
    default: break;
    }
    if (t == CMARK_NODE_TABLE)
        return Type::Table;
    if (t == CMARK_NODE_TABLE_ROW)
        return Type::TableRow;
    if (t == CMARK_NODE_TABLE_CELL)
        return Type::TableCell;
    if (t == CMARK_NODE_STRIKETHROUGH)
        return Type::Strikethrough;
    return Type::Other;
}

bool MarkdownNode::isBlock() const
{
    return m_node && (raw(m_node)->type & CMARK_NODE_TYPE_MASK) == CMARK_NODE_TYPE_BLOCK;
}

std::optional<MarkdownNode::SourceRange> MarkdownNode::sourceRange() const
{
    if (!m_node)
        return std::nullopt;
    const cmark_node *n = raw(m_node);
    const int startLine = n->start_line;
    if (startLine <= 0)
        return std::nullopt;
    int endLine = n->end_line;
    int endColumn = n->end_column;
    if (endLine < startLine && n->type == CMARK_NODE_HTML_BLOCK) {
        // An HTML block that ends on the line its end condition is met (a comment,
        // "?>", "]]>") is reported ending on the line before it starts. Its literal
        // holds its lines, each with its line feed.
        const QByteArray literal = chunkBytes(n->as.literal);
        const QByteArrayView text(literal);
        const QByteArrayView body = text.endsWith('\n') ? text.chopped(1) : text;
        const int breaks = int(std::count(body.begin(), body.end(), '\n'));
        const qsizetype lastBreak = body.lastIndexOf('\n');
        endLine = startLine + breaks;
        endColumn = int(breaks == 0 ? n->start_column - 1 + body.size() : body.size() - lastBreak - 1);
    }
    // The library's end column is inclusive; ours points past the last byte.
    return SourceRange{{startLine, n->start_column}, {endLine, endColumn + 1}};
}

std::optional<MarkdownNode::SourceRange> MarkdownNode::sourceRangeWithDelimiters() const
{
    std::optional<SourceRange> range = sourceRange();
    if (!range)
        return range;
    const cmark_node *n = raw(m_node);
    if (n->type == CMARK_NODE_CODE) {
        const int run = codeDelimiterLength();
        if (run > 0) {
            range->start.column -= run;
            range->end.column += run;
        }
    } else if (n->type == CMARK_NODE_LINK || n->type == CMARK_NODE_IMAGE) {
        // The first child with a position (a start line above 0).
        for (const cmark_node *child = n->first_child; child; child = child->next) {
            if (child->start_line > 0) {
                if (child->start_line < range->start.line)
                    range->start.line = child->start_line;
                break;
            }
        }
    }
    return range;
}

int MarkdownNode::codeDelimiterLength() const
{
    if (!m_node || raw(m_node)->type != CMARK_NODE_CODE)
        return 0;
    return int(reinterpret_cast<intptr_t>(raw(m_node)->user_data));
}

MarkdownNode MarkdownNode::parent() const
{
    return MarkdownNode(m_node ? raw(m_node)->parent : nullptr);
}

MarkdownNode MarkdownNode::firstChild() const
{
    return MarkdownNode(m_node ? raw(m_node)->first_child : nullptr);
}

void MarkdownNode::prefetchContent() const
{
    if (!m_node)
        return;
    const cmark_node *n = raw(m_node);
    const char *first = reinterpret_cast<const char *>(n->first_child);
    const char *last = reinterpret_cast<const char *>(n->last_child);
    if (!first)
        return;
    // The children of one block are mostly cut from the arena one after another (a
    // reused block may lie elsewhere): the span from the first to the end of the last
    // holds them, unless it runs backwards or is implausibly long.
    constexpr std::ptrdiff_t line = 64;
    constexpr std::ptrdiff_t most = 64 * line;
    std::ptrdiff_t span = last && last >= first ? last - first + std::ptrdiff_t(sizeof(cmark_node)) : 0;
    if (span <= 0 || span > most)
        span = std::ptrdiff_t(sizeof(cmark_node));
    for (std::ptrdiff_t at = 0; at < span; at += line)
        __builtin_prefetch(first + at);
    // The text the children's literals point into.
    if (const char *text = reinterpret_cast<const char *>(n->content.ptr)) {
        const std::ptrdiff_t size = std::min<std::ptrdiff_t>(n->content.size, most);
        for (std::ptrdiff_t at = 0; at < size; at += line)
            __builtin_prefetch(text + at);
    }
}

MarkdownNode MarkdownNode::lastChild() const
{
    return MarkdownNode(m_node ? raw(m_node)->last_child : nullptr);
}

MarkdownNode MarkdownNode::next() const
{
    return MarkdownNode(m_node ? raw(m_node)->next : nullptr);
}

MarkdownNode MarkdownNode::previous() const
{
    return MarkdownNode(m_node ? raw(m_node)->prev : nullptr);
}

QList<MarkdownNode> MarkdownNode::children() const
{
    QList<MarkdownNode> result;
    for (MarkdownNode child = firstChild(); child; child = child.next())
        result.append(child);
    return result;
}

MarkdownNode MarkdownNode::nextInPreOrder(const MarkdownNode &root) const
{
    if (MarkdownNode child = firstChild())
        return child;
    return nextSkippingChildren(root);
}

MarkdownNode MarkdownNode::nextSkippingChildren(const MarkdownNode &root) const
{
    for (const cmark_node *node = raw(m_node); node && node != root.m_node; node = node->parent) {
        if (node->next)
            return MarkdownNode(node->next);
    }
    return {};
}

int MarkdownNode::headingLevel() const
{
    return m_node ? cmark_node_get_heading_level(raw(m_node)) : 0;
}

MarkdownNode::ListType MarkdownNode::listType() const
{
    if (!m_node)
        return ListType::None;
    switch (cmark_node_get_list_type(raw(m_node))) {
    case CMARK_BULLET_LIST: return ListType::Bullet;
    case CMARK_ORDERED_LIST: return ListType::Ordered;
    default: return ListType::None;
    }
}

int MarkdownNode::listStart() const
{
    return m_node ? cmark_node_get_list_start(raw(m_node)) : 0;
}

bool MarkdownNode::listIsTight() const
{
    return m_node && cmark_node_get_list_tight(raw(m_node));
}

MarkdownNode::Checkbox MarkdownNode::checkbox() const
{
    if (!m_node || cmark_node_get_type(raw(m_node)) != CMARK_NODE_ITEM)
        return Checkbox::None;
    // The tasklist extension claims items that carry a checkbox.
    const intptr_t repaired = reinterpret_cast<intptr_t>(raw(m_node)->user_data);
    if (repaired == repairedChecked)
        return Checkbox::Checked;
    if (repaired == repairedUnchecked)
        return Checkbox::Unchecked;
    const char *typeName = cmark_node_get_type_string(raw(m_node));
    if (!typeName || qstrcmp(typeName, "tasklist") != 0)
        return Checkbox::None;
    return cmark_gfm_extensions_get_tasklist_item_checked(raw(m_node)) ? Checkbox::Checked
                                                                       : Checkbox::Unchecked;
}

bool MarkdownNode::checkboxShiftsContinuationColumns() const
{
    if (!m_node || cmark_node_get_type(raw(m_node)) != CMARK_NODE_ITEM || raw(m_node)->user_data)
        return false;
    const char *typeName = cmark_node_get_type_string(raw(m_node));
    return typeName && qstrcmp(typeName, "tasklist") == 0;
}

QByteArray MarkdownNode::literal() const
{
    const QByteArrayView bytes = literalView();
    return QByteArray(bytes.data() ? bytes.data() : "", bytes.size());
}

QByteArrayView MarkdownNode::literalView() const
{
    if (!m_node)
        return {};
    cmark_node *node = raw(m_node);
    const auto view = [](const cmark_chunk &chunk) {
        return chunk.data ? QByteArrayView(reinterpret_cast<const char *>(chunk.data), chunk.len) : QByteArrayView();
    };
    switch (node->type) {
    case CMARK_NODE_HTML_BLOCK:
    case CMARK_NODE_TEXT:
    case CMARK_NODE_HTML_INLINE:
    case CMARK_NODE_CODE:
    case CMARK_NODE_FOOTNOTE_REFERENCE:
    case CMARK_NODE_FOOTNOTE_DEFINITION: return view(node->as.literal);
    case CMARK_NODE_CODE_BLOCK: return view(node->as.code.literal);
    default: return {};
    }
}

QByteArray MarkdownNode::fenceInfo() const
{
    if (!m_node || raw(m_node)->type != CMARK_NODE_CODE_BLOCK)
        return {};
    return chunkBytes(raw(m_node)->as.code.info);
}

bool MarkdownNode::isFencedCode() const
{
    int length = 0, offset = 0;
    char character = 0;
    return m_node && cmark_node_get_fenced(raw(m_node), &length, &offset, &character) != 0;
}

QByteArray MarkdownNode::url() const
{
    if (!m_node || (raw(m_node)->type != CMARK_NODE_LINK && raw(m_node)->type != CMARK_NODE_IMAGE))
        return {};
    return chunkBytes(raw(m_node)->as.link.url);
}

QByteArrayView MarkdownNode::urlView() const
{
    if (!m_node || (raw(m_node)->type != CMARK_NODE_LINK && raw(m_node)->type != CMARK_NODE_IMAGE))
        return {};
    const cmark_chunk &chunk = raw(m_node)->as.link.url;
    return QByteArrayView(chunk.data ? reinterpret_cast<const char *>(chunk.data) : "", chunk.len);
}

QByteArray MarkdownNode::title() const
{
    if (!m_node || (raw(m_node)->type != CMARK_NODE_LINK && raw(m_node)->type != CMARK_NODE_IMAGE))
        return {};
    return chunkBytes(raw(m_node)->as.link.title);
}

bool MarkdownNode::isTableHeaderRow() const
{
    return type() == Type::TableRow && cmark_gfm_extensions_get_table_row_is_header(raw(m_node));
}

QList<MarkdownNode::Alignment> MarkdownNode::tableAlignments() const
{
    QList<Alignment> result;
    if (type() != Type::Table)
        return result;
    const int columns = cmark_gfm_extensions_get_table_columns(raw(m_node));
    const uint8_t *alignments = cmark_gfm_extensions_get_table_alignments(raw(m_node));
    for (int i = 0; i < columns; ++i) {
        switch (alignments ? alignments[i] : 0) {
        case 'l': result.append(Alignment::Left); break;
        case 'c': result.append(Alignment::Center); break;
        case 'r': result.append(Alignment::Right); break;
        default: result.append(Alignment::None); break;
        }
    }
    return result;
}

} // namespace Tarvel
