#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <memory>
#include <optional>

namespace Tarvel {

class MarkdownReferences;

// A node of a parsed Markdown tree: a non-owning handle, valid while the
// MarkdownTree that produced it lives. A default handle is null.
class MarkdownNode
{
public:
    enum class Type {
        None,
        Document,
        BlockQuote,
        List,
        Item,
        CodeBlock,
        HtmlBlock,
        CustomBlock,
        Paragraph,
        Heading,
        ThematicBreak,
        FootnoteDefinition,
        Table,
        TableRow,
        TableCell,
        Text,
        SoftBreak,
        LineBreak,
        Code,
        HtmlInline,
        CustomInline,
        Emphasis,
        Strong,
        Link,
        Image,
        Strikethrough,
        FootnoteReference,
        Other,
    };
    enum class ListType { None, Bullet, Ordered };
    enum class Checkbox { None, Unchecked, Checked };
    enum class Alignment { None, Left, Center, Right };

    // 1-based line and 1-based byte column.
    struct Position
    {
        int line = 0;
        int column = 0;
        friend bool operator==(const Position &, const Position &) = default;
    };
    // The end column points just after the node's last byte (exclusive).
    struct SourceRange
    {
        Position start;
        Position end;
        friend bool operator==(const SourceRange &, const SourceRange &) = default;
    };

    MarkdownNode() = default;

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    friend bool operator==(const MarkdownNode &a, const MarkdownNode &b) { return a.m_node == b.m_node; }

    Type type() const;
    bool isBlock() const;
    // None when the library reports no position (start line 0).
    std::optional<SourceRange> sourceRange() const;
    // The range of the node's whole source text where the library reports less:
    // for inline code, widened over its opening and closing backtick runs (the
    // library's range covers only the text between them; unchanged when the runs
    // are not found in the parsed bytes at the reported positions); for a link or
    // image whose text spans lines, starting on the line of its first child (the
    // library reports the opener's column on the closing bracket's line). Any other
    // node: the same as sourceRange().
    std::optional<SourceRange> sourceRangeWithDelimiters() const;
    // Length of the backtick run that opens and closes an inline code node; 0 when
    // unknown or for any other node.
    int codeDelimiterLength() const;

    MarkdownNode parent() const;
    MarkdownNode firstChild() const;
    MarkdownNode lastChild() const;
    MarkdownNode next() const;
    MarkdownNode previous() const;
    QList<MarkdownNode> children() const;

    // Depth-first pre-order successor within the subtree of root (root itself
    // excluded); null after the last node. Iterative, so depth costs no stack.
    MarkdownNode nextInPreOrder(const MarkdownNode &root) const;
    // Like nextInPreOrder, but skipping this node's own descendants.
    MarkdownNode nextSkippingChildren(const MarkdownNode &root) const;

    // Asks the processor to start loading what a walk over this block's inline
    // content reads first (its child nodes, which a parse makes one after another,
    // and the text they point into), so that a walk soon after finds them in cache.
    // Reads only this node.
    void prefetchContent() const;

    int headingLevel() const;
    ListType listType() const;
    int listStart() const;
    bool listIsTight() const;
    Checkbox checkbox() const;
    // True for a task item whose checkbox the tasklist extension read: the library
    // then reports the columns on the continuation lines of the item's first
    // paragraph shifted right by the bytes from the marker's blanks to the text
    // after the checkbox. Items whose checkbox this layer repaired report true columns.
    bool checkboxShiftsContinuationColumns() const;
    // Text of text, inline code, HTML and code block nodes (UTF-8).
    QByteArray literal() const;
    // The same bytes where the tree holds them, valid while the tree lives.
    QByteArrayView literalView() const;
    QByteArray fenceInfo() const;
    bool isFencedCode() const;
    QByteArray url() const;
    // The same bytes where the tree holds them (empty, not null, when there are none),
    // valid while the tree lives.
    QByteArrayView urlView() const;
    QByteArray title() const;
    bool isTableHeaderRow() const;
    QList<Alignment> tableAlignments() const;

private:
    friend class MarkdownTree;
    explicit MarkdownNode(void *node) : m_node(node) {}
    void *m_node = nullptr;
};

// A parsed Markdown document (CommonMark with the GitHub extensions table,
// strikethrough, autolink (optional), tasklist and tagfilter). Owns its nodes;
// move-only.
class MarkdownTree
{
public:
    struct Options
    {
        bool smartPunctuation = false;
        bool footnotes = false;
        // The autolink extension turns bare web addresses into links, but reports
        // wrong or no positions for them and for the text after them; parses that
        // map positions back to bytes turn it off and find addresses themselves.
        // Its work grows quadratically on long blank-free runs full of ")" or "@";
        // a page where that work would pass a fixed bound is parsed without it, and
        // its bare addresses stay text.
        bool autolinkExtension = true;
        // Inline code and inline HTML that span lines advance the reported line, so
        // that the positions after them point at their bytes (the library's
        // source-position mode). Off, the line stays and the column counts on.
        bool exactInlinePositions = false;
        // The parse counts the link reference definitions it reads (definitionsRead).
        bool countsDefinitions = false;
    };

    // With references, reference links also resolve to those definitions (see
    // MarkdownReferences).
    static MarkdownTree parse(QByteArrayView utf8, Options options, const MarkdownReferences *references = nullptr);
    static MarkdownTree parse(QByteArrayView utf8) { return parse(utf8, Options{}); }

    // The work the autolink extension would do on text, in the steps that decide
    // Options::autolinkExtension: a parse keeps the extension while this stays within
    // autolinkWorkBudget. Texts joined with line breaks between them add their work
    // up; a text's work is at most its length squared.
    static qint64 autolinkWork(QByteArrayView utf8);
    static constexpr qint64 autolinkWorkBudget = qint64(1) << 25;

    MarkdownTree(MarkdownTree &&other) noexcept;
    MarkdownTree &operator=(MarkdownTree &&other) noexcept;
    ~MarkdownTree();

    // Where the nodes of a tree live (defined with the parse).
    class Arena;

    MarkdownNode root() const { return MarkdownNode(m_root.get()); }

    // The link reference definitions the parse read from its text, each one counted,
    // a label's later ones too, and lent ones not; 0 unless Options::countsDefinitions.
    qsizetype definitionsRead() const { return m_definitionsRead; }

    // Renumbers the lines of node and of everything below it so that line firstLine
    // of the parsed text counts as line 1. A part of the text that starts at the
    // start of that line then reports the positions a parse of the part alone would.
    // Nodes without a position keep theirs, and so does everything below them.
    void renumberLines(const MarkdownNode &node, int firstLine);

private:
    struct Deleter
    {
        void operator()(void *node) const;
    };
    MarkdownTree();
    std::unique_ptr<void, Deleter> m_root;
    // The memory of the nodes below m_root, released with it.
    std::unique_ptr<Arena> m_arena;
    qsizetype m_definitionsRead = 0;
};

} // namespace Tarvel
