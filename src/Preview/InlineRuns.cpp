/*
 * Flattens the inline children of a Markdown node into a list of styled runs that remember the
 * source they came from. inlineRuns starts the walk and appendInlineRuns recurses through the
 * tree, handing style, link and link source down. Text goes on through textPieces,
 * appendFootnoteReferences and appendTextRun, which split off escapes, footnote references and
 * bare web addresses in that order. A run that stands for source spelled differently, such as an
 * escape or a line break, carries that source as its atom. The walk shares linkCount,
 * inlineNesting and footnoteNumbers on the context, and mergedRuns joins equal neighbours at the
 * end.
 */
#include "Preview/RenderContext_p.h"

#include <QScopeGuard>
#include <QTextBoundaryFinder>

namespace Tarvel {

using Type = MarkdownNode::Type;
using Style = InlineRun::Style;

namespace {

// U+2028 breaks the line without ending the paragraph; it is shown for hard breaks and for "<br>"
// tags.
const QChar lineSeparator(0x2028);
// U+2060 has no width. It gives raw HTML tags a text to hang their atom on, because mergedRuns
// drops runs with empty text.
const QChar wordJoiner(0x2060);

// The characters that a backslash can escape in Markdown; textPieces leaves a backslash before
// anything else as plain text.
bool isAsciiPunctuation(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool isAsciiAlphanumeric(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The style of an HTML style tag ("<u>", "</strong>", ... lower case, blanks removed), else 0.
qint64 styleTagBit(const QByteArray &normalized)
{
    // The closing ">" stays in the compared name, so a tag with attributes does not match: "<u
    // class=x>" arrives as "<uclass=x>" and gives 0.
    const QByteArray name = normalized.startsWith("</") ? normalized.mid(2) : normalized.mid(1);
    if (name == "u>")
        return Style::underline;
    if (name == "strong>")
        return Style::strong;
    if (name == "em>")
        return Style::emphasis;
    if (name == "del>")
        return Style::strikethrough;
    return 0;
}

// A set atom is the source that the run's text stands for, and it also stops mergedRuns from
// joining the run to a neighbour. Pass std::nullopt for text that may be merged.
InlineRun makeRun(QString text, Style style, const std::optional<RenderLink> &link,
                  const std::optional<LinkSource> &linkSource, std::optional<QString> atom)
{
    InlineRun run(std::move(text), style, link);
    run.linkSource = linkSource;
    run.atom = std::move(atom);
    return run;
}

} // namespace

// Joins the literals of the Text and Code nodes below the node in document order, without styles.
// It supplies the alt text of images, the text of links kept whole, and the text of subtrees at
// the nesting limit.
QString RenderContext::plainText(const MarkdownNode &node)
{
    QByteArray utf8;
    for (MarkdownNode current = node.firstChild(); current; current = current.nextInPreOrder(node)) {
        if (current.type() == Type::Text || current.type() == Type::Code)
            utf8 += current.literal();
    }
    return QString::fromUtf8(utf8);
}

// Joins neighbours whose style, link and link source are equal and of which neither has an atom.
// Empty runs are skipped before the comparison, so they cannot keep two equal runs apart.
QList<InlineRun> RenderContext::mergedRuns(const QList<InlineRun> &runs)
{
    QList<InlineRun> merged;
    merged.reserve(runs.size());
    for (const InlineRun &run : runs) {
        if (run.text.isEmpty())
            continue;
        if (!merged.isEmpty()) {
            InlineRun &previous = merged.last();
            if (previous.style == run.style && previous.link == run.link && !previous.atom && !run.atom
                && previous.linkSource == run.linkSource) {
                previous.text += run.text;
                continue;
            }
        }
        merged.append(run);
    }
    return merged;
}

QList<InlineRun> RenderContext::inlineRuns(const MarkdownNode &node, const std::optional<TextContainer> &container)
{
    // Link numbers start again at 1 for each call. footnoteNumbers is not reset here, so footnote
    // numbers carry on from one call to the next.
    linkCount = 0;
    QList<InlineRun> runs;
    // Styles switched on by HTML tags. The walk passes this by reference, so a "<u>" opened inside
    // an emphasis still applies after the emphasis ends, until "</u>" clears it.
    qint64 tagStyles = 0;
    appendInlineRuns(node, {}, std::nullopt, std::nullopt, tagStyles, runs);
    if (container) {
        // The whitespace is added before the merge, so it joins the last run if that one has no
        // style, link or atom.
        if (!container->trailingWhitespace.isEmpty())
            runs.append(InlineRun(container->trailingWhitespace, {}));
        for (InlineRun &run : runs)
            run.container = container;
    }
    QList<InlineRun> merged = mergedRuns(runs);
    breakChain.reset();
    return merged;
}

void RenderContext::appendInlineRuns(const MarkdownNode &node, Style baseStyle, const std::optional<RenderLink> &link,
                                     const std::optional<LinkSource> &linkSource, qint64 &tagStyles,
                                     QList<InlineRun> &runs)
{
    // At the depth limit the whole subtree becomes one run of plain text, which bounds the
    // recursion on deeply nested input.
    if (inlineNesting >= maximumNesting) {
        runs.append(makeRun(plainText(node), baseStyle.adding(tagStyles), link,
                            linkSource, {}));
        return;
    }
    ++inlineNesting;
    const auto leave = qScopeGuard([this] { --inlineNesting; });
    for (MarkdownNode child = node.firstChild(); child; child = child.next()) {
        // Worked out again for each child, because an HTML tag among the earlier siblings may have
        // changed tagStyles.
        const Style style = baseStyle.adding(tagStyles);
        switch (child.type()) {
        case Type::Text: {
            // Without pieces the decoded literal is used as it is. Pieces with an atom skip the
            // search for footnotes and addresses: in "\[^1]" the escaped "[" becomes its own run,
            // and the remaining "^1]" is no longer a reference.
            const auto pieces = textPieces(child);
            if (!pieces) {
                appendFootnoteReferences(QString::fromUtf8(child.literal()), style, link, linkSource, runs);
                break;
            }
            for (const TextPiece &piece : *pieces) {
                if (piece.atom)
                    runs.append(makeRun(piece.text, style, link, linkSource, piece.atom));
                else
                    appendFootnoteReferences(piece.text, style, link, linkSource, runs);
            }
            break;
        }
        case Type::Code:
            runs.append(makeRun(QString::fromUtf8(child.literal()), style.adding(Style::code), link, linkSource, {}));
            break;
        case Type::SoftBreak: {
            std::optional<QString> atom;
            // The break has no range to read here, so its source is found by scanning on from the
            // end of the previous sibling: blanks, one line break, then the next line's prefix.
            if (const MarkdownNode previous = child.previous()) {
                const auto range = byteRange(previous);
                if (range) {
                    qsizetype b = range->end;
                    qsizetype j = b;
                    while (j < blockEnd && j < bytes.size() && (bytes[j] == ' ' || bytes[j] == '\t'))
                        ++j;
                    if (j < blockEnd && j < bytes.size()) {
                        // One line break: CR LF, LF or a lone CR.
                        bool broke = false;
                        if (bytes[j] == '\r') {
                            ++j;
                            broke = true;
                        }
                        if (j < bytes.size() && bytes[j] == '\n') {
                            ++j;
                            broke = true;
                        }
                        if (broke) {
                            // Indentation and quote markers belong to the break. In a quote, "a"
                            // followed by "> b" on the next line gives an atom of the line break
                            // plus "> ", while the run shows a single space.
                            while (j < blockEnd && j < bytes.size()
                                   && (bytes[j] == ' ' || bytes[j] == '\t' || bytes[j] == '>'))
                                ++j;
                            atom = pageText(b, j);
                        }
                    }
                }
            }
            // If the scan found no line break, a plain line feed stands in as the source.
            runs.append(makeRun(QStringLiteral(" "), style, link, linkSource, atom.value_or(QStringLiteral("\n"))));
            break;
        }
        case Type::LineBreak: {
            std::optional<QString> atom;
            // A hard break is found from the other side: back from the start of the next sibling
            // to the nearest line break, then over the marker in front of it.
            if (const MarkdownNode next = child.next()) {
                const auto range = next.sourceRangeWithDelimiters();
                const std::optional<qint64> b = range ? sourceOffset(range->start) : std::nullopt;
                if (b && *b > 0 && *b <= bytes.size()) {
                    // The line break before the next line: LF, CR LF or a lone CR.
                    qsizetype lineFeed = *b - 1;
                    while (lineFeed >= 0 && bytes[lineFeed] != '\n' && bytes[lineFeed] != '\r')
                        --lineFeed;
                    if (lineFeed >= 0) {
                        qsizetype before = lineFeed;
                        if (bytes[before] == '\n' && before > 0 && bytes[before - 1] == '\r')
                            --before;
                        qsizetype from = before;
                        // The marker is either one backslash or the blanks before the line break.
                        // For "a", two spaces, a line feed, two spaces and "b", the next node
                        // starts at 6, the line feed is at 3 and from ends at 1, so the atom
                        // covers bytes 1 to 6.
                        if (before > 0 && bytes[before - 1] == '\\') {
                            from = before - 1;
                        } else {
                            while (from > 0 && bytes[from - 1] == ' ')
                                --from;
                        }
                        atom = pageText(from, *b);
                    }
                }
            }
            runs.append(makeRun(QString(lineSeparator), style, link, linkSource,
                                atom.value_or(QStringLiteral("\\\n"))));
            break;
        }
        case Type::Emphasis:
            appendInlineRuns(child, style.adding(Style::emphasis), link, linkSource, tagStyles, runs);
            break;
        case Type::Strong:
            appendInlineRuns(child, style.adding(Style::strong), link, linkSource, tagStyles, runs);
            break;
        case Type::Strikethrough:
            appendInlineRuns(child, style.adding(Style::strikethrough), link, linkSource, tagStyles, runs);
            break;
        case Type::Link: {
            const QString destination = QString::fromUtf8(child.url());
            const RenderLink newLink = renderLink(destination);
            const auto range = byteRange(child);
            // A link written with brackets keeps its text as editable runs plus a LinkSource.
            // Other forms, such as an angle-bracket autolink, and links without a range only hand
            // the new link down to their children.
            if (range && range->start < bytes.size() && bytes[range->start] == '[') {
                std::optional<qint64> lastEnd;
                bool anyChild = false;
                for (MarkdownNode grandchild = child.firstChild(); grandchild; grandchild = grandchild.next()) {
                    if (const auto childRange = grandchild.sourceRangeWithDelimiters()) {
                        anyChild = true;
                        // After the loop this is the end of the last child that has a source
                        // range, which is where the link's closing part begins.
                        lastEnd = sourceOffset(childRange->end);
                    }
                }
                if (anyChild && lastEnd && range->end >= *lastEnd) {
                    ++linkCount;
                    // The suffix is everything after the link text, such as "](target)". Each such
                    // link takes a fresh number, so two links with the same suffix still have
                    // different sources.
                    LinkSource source{linkCount, pageText(*lastEnd, range->end)};
                    // In these two reference forms the link text is also the label, so its source
                    // is kept apart. For "[docs][]" the last child ends at 5, the suffix is bytes
                    // 5 to 8 and the label is "docs".
                    if (source.suffix == QLatin1String("]") || source.suffix == QLatin1String("][]"))
                        source.label = pageText(range->start + 1, *lastEnd);
                    appendInlineRuns(child, style, newLink, source, tagStyles, runs);
                } else {
                    // With no usable child range the link cannot be split into text and suffix, so
                    // it becomes one run whose atom is its entire source. A link without text
                    // shows its destination.
                    QString text = plainText(child);
                    if (text.isEmpty())
                        text = destination;
                    runs.append(makeRun(text, style, newLink, linkSource, pageText(range->start, range->end)));
                }
            } else {
                appendInlineRuns(child, style, newLink, linkSource, tagStyles, runs);
            }
            break;
        }
        case Type::Image: {
            const QString destination = QString::fromUtf8(child.url());
            const auto range = byteRange(child);
            // Without a range the atom is an empty string but still set, so mergedRuns leaves the
            // image as a run of its own.
            InlineRun run = makeRun(plainText(child), style, renderLink(destination), linkSource,
                                    range ? pageText(range->start, range->end) : QString());
            run.image = imageFileURL(destination);
            runs.append(run);
            break;
        }
        case Type::HtmlInline: {
            const QByteArray raw = child.literal();
            // Lower case and without blanks, so that "</ U >" compares like "</u>". The atom keeps
            // the tag as it was written.
            QByteArray normalized = raw.toLower();
            normalized.replace(" ", "");
            const QString rawText = QString::fromUtf8(raw);
            // Tests run from the most specific: line break, style tag, image, then any other tag.
            // A style tag that counts adds no run and just changes tagStyles. An opening
            // "<strong>" counts while its bit is clear and "</strong>" while it is set, so a
            // second "<strong>" inside the first stays a raw piece.
            if (normalized.startsWith("<br")) {
                runs.append(makeRun(QString(lineSeparator), style, link, linkSource, rawText));
            } else if (const qint64 bit = styleTagBit(normalized);
                       bit && (bit == Style::underline || bool(tagStyles & bit) == normalized.startsWith("</"))) {
                // Tags other than "<u>" count only in pairs: a stray closing tag (say,
                // after an opening tag with attributes) stays a raw piece.
                if (normalized.startsWith("</"))
                    tagStyles &= ~bit;
                else
                    tagStyles |= bit;
            } else if (const auto image = ImageMarkdown::parse(raw, 0); image && image->form == ImageMarkdown::Form::html) {
                InlineRun run = makeRun(image->alt, style, renderLink(image->source), linkSource, rawText);
                run.image = imageFileURL(image->source);
                runs.append(run);
            } else {
                runs.append(makeRun(QString(wordJoiner), style, link, linkSource, rawText));
            }
            break;
        }
        default:
            // Other node types add no style of their own; the walk just goes on into their
            // children.
            appendInlineRuns(child, style, link, linkSource, tagStyles, runs);
            break;
        }
    }
}

// Splits a text node where its source and its decoded literal differ, by walking both side by
// side: j runs over the source and i over the literal. For "a &amp; b" the pieces are "a ", "&"
// with the atom "&amp;", and " b". It returns std::nullopt if there is no range, nothing to split,
// or the two do not line up.
std::optional<QList<RenderContext::TextPiece>> RenderContext::textPieces(const MarkdownNode &text) const
{
    const auto range = byteRange(text);
    if (!range)
        return std::nullopt;
    const QByteArray decoded = text.literal();
    const QByteArrayView source(bytes.constData() + range->start, range->size());
    if (source == QByteArrayView(decoded))
        return std::nullopt;
    QList<TextPiece> pieces;
    // Bytes are collected and converted together, and a piece is closed before an ASCII character
    // or at the end, so a multi-byte character is not cut in two.
    QByteArray pending;
    auto closePending = [&] {
        if (!pending.isEmpty())
            pieces.append({QString::fromUtf8(pending), std::nullopt});
        pending.clear();
    };
    qsizetype i = 0, j = 0;
    const qsizetype n = source.size();
    while (j < n) {
        const char c = source[j];
        if (c == '&') {
            qsizetype k = j + 1;
            if (k < n && source[k] == '#')
                ++k;
            const qsizetype nameStart = k;
            // At most 32 letters or digits are read; without a ";" right after them the "&" is
            // ordinary text.
            while (k < n && k - nameStart < 32 && isAsciiAlphanumeric(source[k]))
                ++k;
            if (k > nameStart && k < n && source[k] == ';') {
                const QByteArrayView reference = source.sliced(j, k + 1 - j);
                // If the literal has the same characters at this point, the parser left the
                // reference undecoded, and it is copied as plain text below.
                if (!QByteArrayView(decoded).sliced(i).startsWith(reference)) {
                    if (i >= decoded.size())
                        return std::nullopt;
                    closePending();
                    const QString rest = QString::fromUtf8(decoded.constData() + i, decoded.size() - i);
                    // A reference can decode to more than one code point, so the piece takes one
                    // grapheme cluster and not one QChar.
                    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
                    const qsizetype next = finder.toNextBoundary();
                    const QString character = rest.left(next < 0 ? rest.size() : next);
                    pieces.append({character, QString::fromUtf8(reference.toByteArray())});
                    // The finder counts UTF-16 units while i counts UTF-8 bytes, so the character
                    // is encoded again to get the step. "&copy;" moves i by 2 and j by 6.
                    i += character.toUtf8().size();
                    j = k + 1;
                    continue;
                }
            }
        } else if (c == '\\' && j + 1 < n && isAsciiPunctuation(source[j + 1])) {
            if (i >= decoded.size() || decoded[i] != source[j + 1])
                return std::nullopt;
            closePending();
            pieces.append({QString(QLatin1Char(source[j + 1])), QString::fromUtf8(source.sliced(j, 2).toByteArray())});
            j += 2;
            i += 1;
            continue;
        }
        // Every byte outside an escape or reference must be equal on both sides. On a mismatch the
        // split is given up and the caller shows the literal without atoms.
        if (i >= decoded.size() || decoded[i] != c)
            return std::nullopt;
        pending.append(c);
        ++i;
        ++j;
    }
    if (i != decoded.size())
        return std::nullopt;
    closePending();
    return pieces;
}

// Cuts the text at each "[^label]" and passes the parts on to appendTextRun in order. In
// "see[^1]." open is 3 and close is 6, so the label is the one character at 5.
void RenderContext::appendFootnoteReferences(const QString &text, Style style, const std::optional<RenderLink> &link,
                                             const std::optional<LinkSource> &linkSource, QList<InlineRun> &runs)
{
    QString rest = text;
    while (true) {
        const qsizetype open = rest.indexOf(QLatin1String("[^"));
        const qsizetype close = open < 0 ? -1 : rest.indexOf(QLatin1Char(']'), open + 2);
        const QString label = close < 0 ? QString() : rest.mid(open + 2, close - open - 2);
        // A label must not be empty or hold white space, so "[^]" and "[^a b]" are not references.
        const bool wellFormed = close >= 0 && !label.isEmpty()
            && std::none_of(label.begin(), label.end(), [](QChar c) { return c.isSpace(); });
        if (!wellFormed) {
            if (!rest.isEmpty())
                appendTextRun(InlineRun(rest, style, link), link, linkSource, runs);
            return;
        }
        if (open > 0)
            appendTextRun(InlineRun(rest.left(open), style, link), link, linkSource, runs);
        // Numbers follow first use and start at 1, so 0 can mean not seen yet. The labels b, a, b
        // get the numbers 1, 2, 1.
        qint64 number = footnoteNumbers.value(label, 0);
        if (number == 0) {
            number = footnoteNumbers.size() + 1;
            footnoteNumbers.insert(label, number);
        }
        RenderLink footnoteLink{QStringLiteral("#fn-") + label, RenderLink::Target::footnoteNumber(number), std::nullopt};
        InlineRun reference(QString::number(number), style.adding(Style::footnoteReference), footnoteLink);
        // The run shows just the number, so the atom keeps the label as written. It also makes
        // appendTextRun append the run without looking for addresses.
        reference.atom = QStringLiteral("[^") + label + QStringLiteral("]");
        appendTextRun(reference, link, linkSource, runs);
        rest = rest.mid(close + 1);
    }
}

// Appends the run, splitting off bare web addresses. Text that is already inside a link, or that
// has an atom, goes in unsplit.
void RenderContext::appendTextRun(InlineRun run, const std::optional<RenderLink> &link,
                                  const std::optional<LinkSource> &linkSource, QList<InlineRun> &runs)
{
    run.linkSource = linkSource;
    if (link || run.atom) {
        runs.append(run);
        return;
    }
    const auto ranges = autolinkRanges(run.text);
    if (ranges.isEmpty()) {
        runs.append(run);
        return;
    }
    const QString text = run.text;
    qsizetype previous = 0;
    // Relies on autolinkRanges giving ranges in ascending order without overlap; the text between
    // them keeps the style of the run.
    for (const auto &[start, end] : ranges) {
        if (start > previous) {
            InlineRun part = run;
            part.text = text.mid(previous, start - previous);
            runs.append(part);
        }
        const QString address = text.mid(start, end - start);
        // An address without a scheme needs one to be opened; the shown text and the atom stay as
        // typed.
        const QString destination = address.startsWith(QLatin1String("www."), Qt::CaseInsensitive)
            ? QStringLiteral("http://") + address
            : address;
        InlineRun autolink(address, run.style, renderLink(destination));
        autolink.atom = address;
        autolink.linkSource = linkSource;
        runs.append(autolink);
        previous = end;
    }
    if (previous < text.size()) {
        InlineRun part = run;
        part.text = text.mid(previous);
        runs.append(part);
    }
}

// Finds bare web addresses and returns them as start and end offsets, the end excluded.
QList<std::pair<qsizetype, qsizetype>> RenderContext::autolinkRanges(const QString &text)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    if (text.isEmpty()
        || (!text.contains(QLatin1String("://")) && !text.contains(QLatin1String("www."), Qt::CaseInsensitive)))
        return ranges;
    static const QLatin1String prefixes[] = {QLatin1String("https://"), QLatin1String("http://"),
                                             QLatin1String("ftp://"), QLatin1String("www.")};
    qsizetype p = 0;
    while (p < text.size()) {
        const QString head = text.mid(p, 8).toLower();
        const bool prefixed = std::any_of(std::begin(prefixes), std::end(prefixes),
                                          [&](QLatin1String prefix) { return head.startsWith(prefix); });
        if (!prefixed) {
            ++p;
            continue;
        }
        if (p > 0) {
            // An address may start only at the beginning of the text, after white space or after
            // one of these characters, so a prefix in the middle of a word is passed over.
            const QChar before = text[p - 1];
            if (!before.isSpace() && before != QLatin1Char('*') && before != QLatin1Char('_')
                && before != QLatin1Char('~') && before != QLatin1Char('(')) {
                ++p;
                continue;
            }
        }
        qsizetype end = p;
        while (end < text.size() && !text[end].isSpace() && text[end] != QLatin1Char('<'))
            ++end;
        QString candidate = text.mid(p, end - p);
        // Punctuation at the end belongs to the sentence. A closing parenthesis goes only while it
        // has no partner: "x(y))" loses one and "x(y)" stays whole.
        while (!candidate.isEmpty()) {
            const QChar last = candidate.back();
            if (QStringLiteral("?!.,:*_~'\"").contains(last)) {
                candidate.chop(1);
            } else if (last == QLatin1Char(')') && candidate.count(QLatin1Char(')')) > candidate.count(QLatin1Char('('))) {
                candidate.chop(1);
            } else {
                break;
            }
        }
        QString host;
        if (candidate.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
            host = candidate.mid(4);
        else if (const qsizetype scheme = candidate.indexOf(QLatin1String("://")); scheme >= 0)
            host = candidate.mid(scheme + 3);
        // A prefix alone is not enough: the text after it must hold a dot or "localhost".
        if (!host.contains(QLatin1Char('.')) && !host.contains(QLatin1String("localhost"))) {
            ++p;
            continue;
        }
        ranges.append({p, p + candidate.size()});
        // Going on behind the range keeps the ranges apart, and the trimmed punctuation is scanned
        // again as ordinary text.
        p += std::max<qsizetype>(candidate.size(), 1);
    }
    return ranges;
}

} // namespace Tarvel
