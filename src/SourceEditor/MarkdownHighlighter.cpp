/*
 * Turns a parsed page into coloured byte ranges. spans hands each block to a Scanner, which
 * chooses a treatment by the block's kind and appends spans for the block, its lines and its
 * inline markup. Spans can overlap and their order carries meaning, since flattened lets a later
 * one win; broad spans therefore go in before the finer ones inside them. Positions are byte
 * offsets into the source, not character positions.
 */
#include "SourceEditor/MarkdownHighlighter.h"

#include "MarkdownCore/MarkdownDocument.h"

#include <algorithm>
#include <vector>

namespace Tarvel::MarkdownHighlighter {

namespace {

using Tag = MarkdownBlock::Kind::Tag;

bool isWhitespace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Covers ASCII punctuation; the gaps between the four ranges are the digits and letters. The bytes
// of a multi-byte UTF-8 character are 0x80 or above, so they count as neither punctuation nor
// whitespace.
bool isPunctuation(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x21 && b <= 0x2F) || (b >= 0x3A && b <= 0x40) || (b >= 0x5B && b <= 0x60)
        || (b >= 0x7B && b <= 0x7E);
}

class Scanner
{
public:
    Scanner(const QByteArray &bytes, QList<Span> &out) : m_bytes(bytes), m_data(bytes.constData()), m_out(out) {}

    void block(const MarkdownBlock &block)
    {
        // The loops below check only against the end of the range, so this clamp is what keeps
        // their reads inside the bytes.
        const ByteRange range{std::clamp<qsizetype>(block.range.start, 0, m_bytes.size()),
                              std::clamp<qsizetype>(block.range.end, 0, m_bytes.size())};
        if (range.end < range.start)
            return;
        switch (block.kind.tag) {
        case Tag::heading: {
            // The whole heading goes in first so that the marker can win over it: "## Title" gives
            // heading 0 to 8, then punctuation 0 to 2. Without leading # signs there is no marker
            // span.
            add(range, Token::heading);
            qsizetype i = range.start;
            while (i < range.end && m_data[i] == ' ')
                ++i;
            const qsizetype hashes = i;
            while (i < range.end && m_data[i] == '#')
                ++i;
            if (i > hashes)
                add({hashes, i}, Token::punctuation);
            inlines(range);
            break;
        }
        case Tag::fencedCode:
        case Tag::indentedCode:
            add(range, Token::codeBlock);
            forEachLine(range, [this](ByteRange line) {
                qsizetype i = line.start;
                while (i < line.end && m_data[i] == ' ')
                    ++i;
                // The whole line is painted, so a language word after the opening fence takes the
                // same colour as the fence.
                if (startsWith(i, line.end, "```") || startsWith(i, line.end, "~~~"))
                    add(line, Token::punctuation);
            });
            break;
        case Tag::frontMatter:
            forEachLine(range, [this](ByteRange line) { frontMatterLine(line); });
            break;
        case Tag::htmlBlock:
            add(range, Token::html);
            break;
        case Tag::htmlComment:
            add(range, Token::comment);
            break;
        case Tag::linkReferenceDefinitions:
            forEachLine(range, [this](ByteRange line) {
                for (qsizetype i = line.start; i < line.end; ++i) {
                    // The first colon splits the line: "[a]: /x" gives punctuation 0 to 4 and
                    // destination 4 to 7, the space included. The return leaves only this line's
                    // callback, and a line without a colon gets no span.
                    if (m_data[i] == ':') {
                        add({line.start, i + 1}, Token::punctuation);
                        add({i + 1, line.end}, Token::destination);
                        return;
                    }
                }
            });
            break;
        default:
            // Prefixes are taken line by line, but inline markup is scanned over the whole block,
            // because a code span or a link text may run across a line break.
            forEachLine(range, [this](ByteRange line) { linePrefix(line); });
            inlines(range);
            break;
        }
    }

private:
    void add(ByteRange range, Token token) { m_out.append({range, token}); }

    bool startsWith(qsizetype i, qsizetype end, const char *text) const
    {
        for (; *text; ++text, ++i) {
            if (i >= end || m_data[i] != *text)
                return false;
        }
        return true;
    }

    // Calls fn for each line without its line ending, where \n, \r and \r\n each count as one:
    // "a\r\nb" gives 0 to 1 and 3 to 4. What follows the last break is passed too, so fn has to
    // cope with an empty line.
    template<typename Fn>
    void forEachLine(ByteRange range, Fn fn) const
    {
        qsizetype lineStart = range.start;
        for (qsizetype i = range.start; i < range.end; ++i) {
            if (m_data[i] != '\n' && m_data[i] != '\r')
                continue;
            fn(ByteRange{lineStart, i});
            if (m_data[i] == '\r' && i + 1 < range.end && m_data[i + 1] == '\n')
                ++i;
            lineStart = i + 1;
        }
        fn(ByteRange{lineStart, range.end});
    }

    void frontMatterLine(ByteRange line)
    {
        const QByteArrayView text(m_data + line.start, line.size());
        if (text == "---" || text == "...") {
            add(line, Token::punctuation);
            return;
        }
        // Only a key at the very start of a line is coloured; indented lines and # comments get no
        // span.
        if (text.isEmpty() || text[0] == ' ' || text[0] == '#')
            return;
        const qsizetype colon = text.indexOf(':');
        if (colon < 0)
            return;
        // For "title: Home" the key is 0 to 5 and the value 6 to 11, with its leading space; the
        // colon itself gets no span.
        add({line.start, line.start + colon}, Token::frontMatterKey);
        if (colon + 1 < text.size())
            add({line.start + colon + 1, line.end}, Token::frontMatterString);
    }

    // Steps over indentation and any number of quote marks, then looks for one list marker. In ">
    // > - [x] a" the marks are at 0 and 2, the bullet at 4 and the task box at 6 to 9.
    void linePrefix(ByteRange line)
    {
        qsizetype i = line.start;
        while (i < line.end) {
            const char c = m_data[i];
            if (c == ' ' || c == '\t') {
                ++i;
            } else if (c == '>') {
                add({i, i + 1}, Token::punctuation);
                ++i;
            } else {
                break;
            }
        }
        if (i >= line.end)
            return;
        const char c = m_data[i];
        if ((c == '*' || c == '+' || c == '-') && i + 1 < line.end && m_data[i + 1] == ' ') {
            add({i, i + 1}, Token::punctuation);
            if (i + 4 < line.end && m_data[i + 2] == '[' && m_data[i + 4] == ']')
                add({i + 2, i + 5}, Token::punctuation);
            return;
        }
        // An ordered marker is digits followed by a dot or a closing parenthesis, so "12. a" gives
        // 0 to 3.
        qsizetype digits = i;
        while (digits < line.end && m_data[digits] >= '0' && m_data[digits] <= '9')
            ++digits;
        if (digits > i && digits < line.end && (m_data[digits] == '.' || m_data[digits] == ')'))
            add({i, digits + 1}, Token::punctuation);
    }

    // One pass from left to right in which each construct found is skipped as a whole. A star
    // inside a code span therefore isn't taken for emphasis, and markup inside a link's text gets
    // no span of its own.
    void inlines(ByteRange range)
    {
        qsizetype i = range.start;
        const qsizetype end = range.end;
        while (i < end) {
            const char c = m_data[i];
            if (c == '\\') {
                // Skips the escaped character as well, so it can't open anything. This may go past
                // the end, which the loop condition catches.
                i += 2;
            } else if (c == '`') {
                qsizetype runEnd = i;
                while (runEnd < end && m_data[runEnd] == '`')
                    ++runEnd;
                // Backticks that reach the end can't be closed, and nothing is left to scan.
                if (runEnd >= end)
                    return;
                const qsizetype n = runEnd - i;
                qsizetype j = runEnd;
                qsizetype closing = -1;
                while (j < end) {
                    if (m_data[j] != '`') {
                        ++j;
                        continue;
                    }
                    qsizetype k = j;
                    while (k < end && m_data[k] == '`')
                        ++k;
                    // Only a run of the same length closes the code: in "``a`b``" the single
                    // backtick at 3 is passed over and the run at 5 closes, so the code is 2 to 5.
                    if (k - j == n) {
                        closing = j;
                        break;
                    }
                    j = k;
                }
                if (closing < 0) {
                    // Without a closing run only the backticks are skipped, and the text after
                    // them is still scanned for other markup.
                    i = runEnd;
                    continue;
                }
                add({i, runEnd}, Token::punctuation);
                add({runEnd, closing}, Token::code);
                add({closing, closing + n}, Token::punctuation);
                i = closing + n;
            } else if (c == '*' || c == '_' || c == '~') {
                qsizetype runEnd = i;
                while (runEnd < end && m_data[runEnd] == c)
                    ++runEnd;
                // The edges of the block count as whitespace, so a run at its very start or end is
                // judged like one beside a space.
                const char before = i > range.start ? m_data[i - 1] : ' ';
                const bool afterIsWhitespace = runEnd >= end || isWhitespace(m_data[runEnd]);
                const bool afterIsPunctuation = runEnd < end && isPunctuation(m_data[runEnd]);
                const bool beforeIsWhitespace = isWhitespace(before);
                const bool beforeIsPunctuation = isPunctuation(before);
                // left holds for a run that leans on the text after it, right for one that leans
                // on the text before it. In "**bold** x" the first run is only left, with the edge
                // before it and "b" after; the second is only right, with "d" before it and a
                // space after.
                const bool left = !afterIsWhitespace
                    && (!afterIsPunctuation || beforeIsWhitespace || beforeIsPunctuation);
                const bool right = !beforeIsWhitespace
                    && (!beforeIsPunctuation || afterIsWhitespace || afterIsPunctuation);
                const bool marked = c == '*'
                    ? (left && (!right || beforeIsPunctuation)) || (right && (!left || afterIsPunctuation))
                    : left != right;
                if (marked)
                    add({i, runEnd}, Token::punctuation);
                i = runEnd;
            } else if (c == '[') {
                const qsizetype next = link(i, range);
                // link returns i itself when there is no link; moving on by one then keeps the
                // loop going and lets the text behind the bracket be scanned.
                i = next > i ? next : i + 1;
            } else {
                ++i;
            }
        }
    }

    // Adds the spans of the inline link opening at i and returns the position after
    // its ")", or i when there is none.
    qsizetype link(qsizetype i, ByteRange range)
    {
        const qsizetype end = range.end;
        // Depth pairs nested brackets: in "[a [b] c](d)" it falls back to 0 only at 8, not at 5.
        // Escaped brackets don't count, and an empty line ends the search, as a link can't span
        // paragraphs.
        int depth = 0;
        qsizetype r = -1;
        for (qsizetype j = i; j < end; ++j) {
            const char c = m_data[j];
            if (c == '\\') {
                ++j;
            } else if (c == '\n' && j + 1 < end && m_data[j + 1] == '\n') {
                return i;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (--depth == 0) {
                    r = j;
                    break;
                }
            }
        }
        if (r < 0 || r + 1 >= end || m_data[r + 1] != '(' || r + 2 >= end)
            return i;
        // Counts parentheses opened inside the destination, so "[a](b(c))" closes at 8 and its
        // destination is 4 to 8. A line break before the closing one means there is no link.
        int parens = 0;
        qsizetype p = -1;
        for (qsizetype j = r + 2; j < end; ++j) {
            const char c = m_data[j];
            if (c == '\n')
                return i;
            if (c == '(') {
                ++parens;
            } else if (c == ')') {
                if (parens == 0) {
                    p = j;
                    break;
                }
                --parens;
            }
        }
        if (p < 0)
            return i;
        // An image's "!" joins the opening bracket, so "![a](b)" starts with punctuation 0 to 2.
        // Spans are added only from here on, once both ends are known, so a failed attempt leaves
        // none behind.
        const qsizetype opening = i > range.start && m_data[i - 1] == '!' ? i - 1 : i;
        add({opening, i + 1}, Token::punctuation);
        add({i + 1, r}, Token::linkText);
        add({r, r + 2}, Token::punctuation);
        add({r + 2, p}, Token::destination);
        add({p, p + 1}, Token::punctuation);
        return p + 1;
    }

    // Held by reference, with m_data pointing into the bytes, so the bytes and the output list
    // have to outlive the scanner and the bytes must not change while it runs.
    const QByteArray &m_bytes;
    const char *m_data;
    QList<Span> &m_out;
};

} // namespace

// The result follows the order of scanning and may overlap; a caller that needs separate runs
// passes it through flattened. A source that can't be parsed gives an empty list.
QList<Span> spans(const MarkdownDocument &document)
{
    QList<Span> result;
    const MarkdownSource &source = document.source();
    if (!source.isParseable())
        return result;
    Scanner scanner(source.bytes(), result);
    for (const MarkdownBlock &block : document.blocks())
        scanner.block(block);
    return result;
}

QList<Span> flattened(const QList<Span> &spans)
{
    // Paint every span's token over a byte map in order, so later spans win, then
    // read the runs back. One byte per page byte; painting costs the spans' lengths.
    qsizetype end = 0;
    for (const Span &span : spans)
        end = std::max(end, span.range.end);
    // Marks bytes that no span covers, so no Token may have this value.
    constexpr quint8 uncoloured = 0xFF;
    std::vector<quint8> paint(size_t(end), uncoloured);
    for (const Span &span : spans) {
        // A negative start is cut to 0, and an empty or reversed span paints nothing.
        const qsizetype start = std::max<qsizetype>(0, span.range.start);
        if (span.range.end > start)
            std::fill(paint.begin() + start, paint.begin() + span.range.end, quint8(span.token));
    }
    QList<Span> result;
    qsizetype i = 0;
    while (i < end) {
        // Each run of equal bytes becomes one span: heading 0 to 8 painted over by punctuation 0
        // to 2 comes back as punctuation 0 to 2 and heading 2 to 8. Touching spans of the same
        // token merge into one.
        const quint8 token = paint[size_t(i)];
        qsizetype runEnd = i + 1;
        while (runEnd < end && paint[size_t(runEnd)] == token)
            ++runEnd;
        if (token != uncoloured)
            result.append({{i, runEnd}, Token(token)});
        i = runEnd;
    }
    return result;
}

const char *name(Token token)
{
    switch (token) {
    case Token::heading: return "heading";
    case Token::punctuation: return "punctuation";
    case Token::code: return "code";
    case Token::codeBlock: return "codeBlock";
    case Token::linkText: return "linkText";
    case Token::destination: return "destination";
    case Token::frontMatterKey: return "frontMatterKey";
    case Token::frontMatterString: return "frontMatterString";
    case Token::html: return "html";
    case Token::comment: return "comment";
    }
    // Reached only for a value outside the cases above; without a default branch, compilers can
    // warn when a new Token lacks its name.
    return "?";
}

} // namespace Tarvel::MarkdownHighlighter

namespace Tarvel {

std::ostream &operator<<(std::ostream &out, const MarkdownHighlighter::Span &span)
{
    return out << MarkdownHighlighter::name(span.token) << ' ' << span.range;
}

} // namespace Tarvel
