/*
 * Turns styled text into inline Markdown. A range of an attributed text, or a list of runs, is
 * first cut into pieces, and like neighbours are then merged and fed in order to a Writer that
 * keeps the output, a stack of open styles, held-back blanks and the last character seen. For each
 * piece it closes styles, releases blanks, opens styles and then writes the content, so that
 * markers touch text and nest properly; finish must come last to close what is still open. Each
 * link gets a Writer of its own, which keeps the styles of its text inside the brackets.
 */
#include "Preview/InlineMarkdown.h"

#include "Preview/PageText.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace Tarvel::InlineMarkdown {

namespace {

namespace A = PageAttribute;
using Style = InlineRun::Style;

// The order in which styles open, so strong ends up outside emphasis when both start at the same
// place.
constexpr qint64 wantedBits[] = {Style::strong, Style::emphasis, Style::strikethrough, Style::underline};

bool isSpaceOrTab(QChar c) { return c == u' ' || c == u'\t'; }

// User-perceived characters of a text ("\r\n" is one).
QStringList characters(const QString &text)
{
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        if (end > start)
            result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

// The last user-perceived character, or nothing for empty text. If no boundary is found before the
// end, the last code unit is used.
std::optional<QString> lastCharacterOf(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype end = text.size();
    const qsizetype start = finder.toPreviousBoundary();
    return text.mid(start < 0 ? end - 1 : start);
}

// Only the first code point of the character counts, so a letter followed by combining marks is
// still classed as a letter. Empty text gives 0.
char32_t scalarOf(const QString &character)
{
    if (character.isEmpty())
        return 0;
    const char16_t c = character[0].unicode();
    if (QChar::isHighSurrogate(c) && character.size() > 1 && QChar::isLowSurrogate(character[1].unicode()))
        return QChar::surrogateToUcs4(c, character[1].unicode());
    return c;
}

bool isAlphanumeric(const std::optional<QString> &c)
{
    return c && QChar::isLetterOrNumber(scalarOf(*c));
}
bool isLetter(const std::optional<QString> &c) { return c && QChar::isLetter(scalarOf(*c)); }
bool isWhitespace(const std::optional<QString> &c) { return c && QChar::isSpace(scalarOf(*c)); }
bool isDigit(const QString &c) { return QChar::isDigit(scalarOf(c)); }
bool is(const std::optional<QString> &c, QStringView what) { return c && *c == what; }

struct OpenStyle
{
    qint64 bit = 0;
    QString marker; // the marker that opened it, to close it alike
};

// State for one stretch of inline text. Call writePiece for each piece in order, then finish once
// before reading the output.
struct Writer
{
    Markers markers;
    QString output;
    // Outermost first; markers are closed from the back.
    std::vector<OpenStyle> openStyles;
    // Blanks are held here until it is known whether a style ends before them, because a closing
    // marker after a blank would not close. Strong "bold " followed by plain "x" gives "**bold**
    // x".
    QString pendingSpace;
    // True while block syntax could still begin here, which includes the digits of a possible list
    // number such as "12.".
    bool atLineStart = true;
    // The character before the next piece, unset before any output. It picks the markers and
    // decides escaping at a piece's first character.
    std::optional<QString> lastCharacter;
    bool inTableCell = false;

    static QString closingMarker(const OpenStyle &open)
    {
        if (open.bit == Style::strikethrough)
            return QStringLiteral("~~");
        if (open.bit == Style::underline)
            return QStringLiteral("</u>");
        return open.marker;
    }

    // Closes the outermost style that is no longer wanted and everything opened inside it, since
    // markers must nest. With strong and then emphasis open and only emphasis wanted, both close
    // and openStylesFor opens emphasis again.
    void closeStyles(qint64 wanted)
    {
        const auto first = std::find_if(openStyles.begin(), openStyles.end(),
                                        [&](const OpenStyle &open) { return !(wanted & open.bit); });
        if (first == openStyles.end())
            return;
        const size_t keep = size_t(first - openStyles.begin());
        while (openStyles.size() > keep) {
            output += closingMarker(openStyles.back());
            openStyles.pop_back();
        }
        lastCharacter = lastCharacterOf(output);
    }

    void openStylesFor(qint64 wanted)
    {
        // Underscores cannot open emphasis right after a letter or digit, so asterisks are used
        // there whatever the preferred markers are. This is read once, before any marker is added,
        // so styles opening together decide alike.
        const bool afterWord = isAlphanumeric(lastCharacter);
        for (qint64 bit : wantedBits) {
            if (!(wanted & bit))
                continue;
            if (std::any_of(openStyles.begin(), openStyles.end(), [&](const OpenStyle &o) { return o.bit == bit; }))
                continue;
            QString marker;
            if (bit == Style::strong)
                marker = afterWord ? QStringLiteral("**") : markers.strong;
            else if (bit == Style::emphasis)
                marker = afterWord ? QStringLiteral("*") : markers.emphasis;
            else if (bit == Style::strikethrough)
                marker = QStringLiteral("~~");
            else
                marker = QStringLiteral("<u>");
            output += marker;
            openStyles.push_back({bit, marker});
        }
    }

    void flushPendingSpace()
    {
        if (pendingSpace.isEmpty())
            return;
        output += pendingSpace;
        lastCharacter = lastCharacterOf(pendingSpace);
        pendingSpace.clear();
    }

    // Puts a backslash before characters that Markdown would read as syntax where they stand and
    // leaves the others alone to keep the page readable. At the end of the text the next character
    // is unknown, and most tests then choose to escape.
    QString escape(const QString &text)
    {
        const QStringList chars = characters(text);
        QString result;
        bool allDigitsBefore = true;
        for (qsizetype i = 0; i < chars.size(); ++i) {
            const QString &c = chars[i];
            const std::optional<QString> prev = i > 0 ? std::optional(chars[i - 1]) : lastCharacter;
            const std::optional<QString> next = i + 1 < chars.size() ? std::optional(chars[i + 1]) : std::nullopt;
            // A table row must stay on one line, so line breaks inside a cell become tags.
            if (inTableCell && (c == u"\n" || c == u"\u2028")) {
                result += QStringLiteral("<br>");
                allDigitsBefore = false;
                continue;
            }
            // An asterisk, tilde or underscore with whitespace on both sides cannot open or close
            // a style. At a line start it is not exempt, because "* " would begin a list.
            const bool standsAlone = !atLineStart && isWhitespace(prev) && isWhitespace(next);
            const bool nextIsSpaceOrEnd = !next || *next == u" ";
            bool escaped = false;
            // A backslash is literal unless ASCII punctuation follows. At the end it is doubled
            // too, since a marker or bracket may be written right after it.
            if (c == u"\\") {
                escaped = !next
                    || (next->size() == 1 && next->at(0).unicode() < 0x80
                        && (next->at(0).isPunct() || next->at(0).isSymbol()));
            } else if (c == u"`" || c == u"[" || c == u"]") {
                escaped = true;
            } else if (c == u"|") {
                escaped = inTableCell;
            } else if (c == u"*" || c == u"~") {
                escaped = !standsAlone;
            } else if (c == u"_") {
                // Underscores inside a word are plain text, so "snake_case" stays as it is.
                escaped = !standsAlone && !(isAlphanumeric(prev) && isAlphanumeric(next));
            } else if (c == u"<") {
                // Only these followers can start a tag, comment or similar, so "a < b" needs no
                // backslash.
                escaped = isLetter(next) || is(next, u"/") || is(next, u"!") || is(next, u"?");
            } else if (c == u"&") {
                if (is(next, u"#")) {
                    escaped = true;
                } else {
                    // Looks for the shape of a named reference: "&lt;" has letters up to a
                    // semicolon and is escaped, while "AT&T" has no semicolon and is not.
                    qsizetype j = i + 1;
                    while (j < chars.size() && isAlphanumeric(chars[j]))
                        ++j;
                    escaped = j > i + 1 && j < chars.size() && chars[j] == u";";
                }
            } else if (c == u"#" || c == u">" || c == u"=") {
                escaped = atLineStart;
            } else if (c == u"-" || c == u"+") {
                escaped = atLineStart && nextIsSpaceOrEnd;
            } else if (c == u"." || c == u")") {
                // Ordered list markers: "1. x" becomes "1\. x", but "1.5" is untouched because no
                // space follows the dot.
                escaped = atLineStart && i > 0 && allDigitsBefore && nextIsSpaceOrEnd;
            } else if (c == u"!") {
                escaped = is(next, u"[");
            }
            if (escaped)
                result += u'\\';
            result += c;
            atLineStart = atLineStart && isDigit(c);
            allDigitsBefore = allDigitsBefore && isDigit(c);
        }
        return result;
    }

    void writePiece(const Piece &piece)
    {
        qint64 wanted = 0;
        for (qint64 bit : wantedBits)
            wanted |= piece.style & bit;
        // Atoms are Markdown source already and go out verbatim, without escaping.
        if (piece.atom) {
            closeStyles(wanted);
            flushPendingSpace();
            openStylesFor(wanted);
            output += *piece.atom;
            lastCharacter = lastCharacterOf(*piece.atom);
            atLineStart = piece.atom->contains(u'\n');
            return;
        }
        if (piece.style & Style::code) {
            closeStyles(wanted);
            flushPendingSpace();
            openStylesFor(wanted);
            QString span = codeSpan(piece.text);
            // A table row is split at pipes before code spans are read, so even a pipe inside code
            // needs a backslash.
            if (inTableCell)
                span.replace(QStringLiteral("|"), QStringLiteral("\\|"));
            output += span;
            lastCharacter = QStringLiteral("`");
            atLineStart = false;
            return;
        }
        const QString &text = piece.text;
        qsizetype lead = 0;
        while (lead < text.size() && isSpaceOrTab(text[lead]))
            ++lead;
        // Styles close before this piece's leading blanks join the pending ones, so those blanks
        // land outside the closing marker.
        closeStyles(wanted);
        pendingSpace += text.left(lead);
        // A piece of blanks alone opens no style, as markers around nothing but blanks would show
        // up as text.
        if (lead == text.size())
            return;
        flushPendingSpace();
        qsizetype end = text.size();
        while (end > lead && isSpaceOrTab(text[end - 1]))
            --end;
        const QString core = text.mid(lead, end - lead);
        openStylesFor(wanted);
        output += escape(core);
        lastCharacter = lastCharacterOf(core);
        pendingSpace += text.mid(end);
        atLineStart = false;
    }

    void finish()
    {
        closeStyles(0);
        output += pendingSpace;
        pendingSpace.clear();
    }
};

// Two missing links count as the same. The index keeps neighbouring links apart even when their
// suffixes are equal.
bool sameLink(const std::optional<LinkSource> &a, const std::optional<LinkSource> &b)
{
    return a.has_value() == b.has_value() && (!a || (a->index == b->index && a->suffix == b->suffix));
}

// Drops empty pieces and joins neighbours with equal style and link, but never atoms. Without
// this, two adjacent code pieces would give "`a``b`", which reads back as one span with the
// backticks in it, and "a_" followed by "b" would get a needless backslash.
QList<Piece> merged(const QList<Piece> &pieces)
{
    QList<Piece> result;
    for (const Piece &piece : pieces) {
        if (piece.text.isEmpty() && !piece.atom)
            continue;
        if (!piece.atom && !result.isEmpty() && !result.last().atom && result.last().style == piece.style
            && sameLink(result.last().link, piece.link)) {
            result.last().text += piece.text;
            continue;
        }
        result.append(piece);
    }
    return result;
}

// A closing run of "#" in a heading is dropped by Markdown when a space precedes it or it is the
// whole text. "Part #" therefore becomes "Part \#", while "Learn C#" stays unchanged.
QString headingTail(QString text)
{
    if (!text.endsWith(u'#'))
        return text;
    qsizetype start = text.size();
    while (start > 0 && text[start - 1] == u'#')
        --start;
    if (start == 0 || text[start - 1] == u' ')
        text.insert(start, u'\\');
    return text;
}

} // namespace

// Has the name and signature by which GoogleTest finds a printer for a type.
void PrintTo(const Piece &piece, std::ostream *out)
{
    *out << '"' << piece.text.toStdString() << "\" style " << piece.style;
    if (piece.atom)
        *out << " atom \"" << piece.atom->toStdString() << '"';
    if (piece.link)
        *out << " link " << piece.link->index << " \"" << piece.link->suffix.toStdString() << '"';
}

// The fence is one backtick longer than the longest run inside, so no inner run can close it:
// "a`b" gives "``a`b``".
QString codeSpan(const QString &text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (QChar c : text) {
        run = c == u'`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString fence(longest + 1, u'`');
    const bool onlySpaces = std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
    // A backtick at either end would fuse with the fence. Readers also strip one space from each
    // end when both are present and the text is not all spaces, so one more is added to be
    // stripped.
    const bool padded = text.startsWith(u'`') || text.endsWith(u'`')
        || (!onlySpaces && text.startsWith(u' ') && text.endsWith(u' '));
    const QString pad = padded ? QStringLiteral(" ") : QString();
    return fence + pad + text + pad + fence;
}

QString write(const QList<Piece> &pieces, const Markers &markers, bool heading, bool tableCell)
{
    Writer writer;
    writer.markers = markers;
    writer.inTableCell = tableCell;
    // Text in a heading or cell follows other characters on its line, so block syntax cannot start
    // there.
    writer.atLineStart = !heading && !tableCell;
    const QList<Piece> all = merged(pieces);
    for (qsizetype i = 0; i < all.size();) {
        if (!all[i].link) {
            writer.writePiece(all[i]);
            ++i;
            continue;
        }
        const LinkSource link = *all[i].link;
        // Outer styles and blanks are settled before the bracket, and the inner Writer opens the
        // link's styles afresh. Strong "a" followed by a strong link "b" gives "**a**[**b**" and
        // then the suffix.
        writer.closeStyles(0);
        writer.output += writer.pendingSpace;
        writer.pendingSpace.clear();
        writer.output += u'[';
        writer.lastCharacter = QStringLiteral("[");
        Writer inner;
        inner.markers = markers;
        inner.inTableCell = tableCell;
        inner.atLineStart = false;
        inner.lastCharacter = QStringLiteral("[");
        for (; i < all.size() && sameLink(all[i].link, link); ++i) {
            Piece piece = all[i];
            piece.link.reset();
            inner.writePiece(piece);
        }
        inner.finish();
        // The suffix has to bring the closing bracket, as none is added here.
        writer.output += inner.output + link.suffix;
        if (!link.suffix.isEmpty())
            writer.lastCharacter = lastCharacterOf(link.suffix);
        else if (!inner.output.isEmpty())
            writer.lastCharacter = lastCharacterOf(inner.output);
        // Text follows the link on its line, so block syntax cannot start there.
        writer.atLineStart = false;
    }
    writer.finish();
    return heading ? headingTail(writer.output) : writer.output;
}

// Cuts the range wherever a style, link or atom span begins or ends, so each attribute is constant
// within a piece and can be read at its start. A style on 2 to 5 of ten characters gives pieces
// 0–2, 2–5 and 5–10. Out-of-range positions are clamped, and an empty range leaves a single
// boundary and so no pieces.
QList<Piece> pieces(const AttributedText &text, qsizetype start, qsizetype length)
{
    start = std::clamp<qsizetype>(start, 0, text.length());
    const qsizetype end = std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), start, text.length());
    std::vector<qsizetype> boundaries{start, end};
    for (const QString &key : {A::inlineStyle, A::linkSource, A::atom}) {
        for (const AttributedText::Span &span : text.spans(key)) {
            if (span.start > start && span.start < end)
                boundaries.push_back(span.start);
            if (span.end > start && span.end < end)
                boundaries.push_back(span.end);
        }
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    QList<Piece> result;
    std::shared_ptr<AtomBox> previousAtom;
    for (size_t b = 0; b + 1 < boundaries.size(); ++b) {
        const qsizetype runStart = boundaries[b];
        const QString runText = text.string().mid(runStart, boundaries[b + 1] - runStart);
        const auto atom = text.object<AtomBox>(A::atom, runStart);
        // An atom split by another attribute's boundary is still the same object; its text is
        // joined so that its source is written once.
        if (atom && atom == previousAtom && !result.isEmpty()) {
            result.last().text += runText;
            continue;
        }
        Piece piece;
        piece.text = runText;
        // The writer has no marker for this bit, and keeping it would stop otherwise equal pieces
        // from merging.
        if (const qint64 *style = text.value<qint64>(A::inlineStyle, runStart))
            piece.style = *style & ~Style::footnoteReference;
        if (const auto link = text.object<LinkSourceBox>(A::linkSource, runStart))
            piece.link = link->source;
        if (atom)
            piece.atom = atom->source;
        previousAtom = atom;
        result.append(std::move(piece));
    }
    return result;
}

QList<Piece> piecesFromRuns(const QList<InlineRun> &runs)
{
    QList<Piece> result;
    result.reserve(runs.size());
    for (const InlineRun &run : runs)
        result.append({run.text, run.style.rawValue & ~Style::footnoteReference, run.atom, run.linkSource});
    return result;
}

QString fromAttributedText(const AttributedText &text, qsizetype start, qsizetype length, bool heading,
                           const PageEditing::Style &style, bool flatten, bool tableCell)
{
    QList<Piece> all = pieces(text, start, length);
    // Trailing line breaks are removed across pieces until other text or an atom is reached.
    while (!all.isEmpty() && !all.last().atom && all.last().text.endsWith(u'\n')) {
        all.last().text.chop(1);
        if (all.last().text.isEmpty())
            all.removeLast();
    }
    // Atoms that span lines shrink to a space, keeping their style and link, so they cannot break
    // a result meant for one line.
    if (flatten) {
        for (Piece &piece : all) {
            if (piece.atom && (piece.atom->contains(u'\n') || piece.atom->contains(u'\r'))) {
                piece.atom.reset();
                piece.text = QStringLiteral(" ");
            }
        }
    }
    return write(all, style.markers, heading, tableCell);
}

QString fromAttributedText(const AttributedText &text, bool heading, const PageEditing::Style &style, bool flatten,
                           bool tableCell)
{
    return fromAttributedText(text, 0, text.length(), heading, style, flatten, tableCell);
}

} // namespace Tarvel::InlineMarkdown
