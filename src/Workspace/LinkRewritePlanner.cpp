/*
 * Works out which link destinations must change when files or folders move, and applies such
 * changes to a page's bytes. plan maps each page through movedPath, gathers its links with
 * rewritableLinks and lets editsForPage compare where each link leads before and after the moves;
 * rewrittenDestination then spells the new destination. Edits are filed under the page's path
 * after the move, but their ranges count in the bytes given to plan, so applyEdits must get
 * exactly those bytes. Links that need attention but cannot be edited are gathered as unresolved.
 */
#include "Workspace/LinkRewritePlanner.h"

#include "MarkdownCore/LinkTarget.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/PageLinks.h"
#include "MarkdownCore/ReferenceDefinitions.h"
#include "Platform/UnicodeText.h"

#include <QSet>

#include <algorithm>

namespace Tarvel::LinkRewritePlanner {

namespace {

// Gives -1 for anything but a hex digit, which bracketDecoded uses as its test for a real escape;
// 'F' and 'f' both give 15.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// Characters that stay percent-encoded between angle brackets: a line break, "<" or
// ">" would end or break the brackets, a backslash could escape what follows, and
// "%", "#" and "?" would read back as an escape, a fragment or a query.
bool staysEncodedInBrackets(int c)
{
    return c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == '\\' || c == '%' || c == '#' || c == '?';
}

// Decodes the "%XX" escapes of an encoded path except those of staysEncodedInBrackets.
// The writers of LinkTarget encode ASCII only, so every escape is one ASCII character.
QString bracketDecoded(const QString &encoded)
{
    QString result;
    result.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        // Both digits must lie inside the string, so a "%" or "%2" at the end is copied as it is.
        if (encoded[i] == u'%' && i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0
            && hexValue(encoded[i + 2]) >= 0) {
            const int value = hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]);
            // For "a%20b%23c" the result is "a b%23c": 0x20 is decoded, while 0x23 is "#" and
            // stays. A refused escape has only its "%" copied here; its two digits follow as
            // ordinary characters in the next turns.
            if (value < 0x80 && !staysEncodedInBrackets(value)) {
                result += QChar(char16_t(value));
                i += 2;
                continue;
            }
        }
        result += encoded[i];
    }
    return result;
}

// Only documentation targets can match, so two equal external addresses still give false. Paths
// are compared without regard to Unicode normalisation, anchors and queries exactly.
bool reachesSameTarget(const LinkTarget &a, const LinkTarget &b)
{
    return a.tag == LinkTarget::Tag::documentation && b.tag == LinkTarget::Tag::documentation
        && UnicodeText::same(a.path, b.path) && a.anchor == b.anchor && a.query == b.query;
}

// The ".." components of a destination's path.
qsizetype parentSteps(const QString &destination)
{
    const QString written = UnicodeText::trimmedHorizontal(destination);
    qsizetype end = written.size();
    // Cuts at whichever of "#" and "?" comes first, so that dots in a fragment or query are not
    // counted: "../../a.md#x/../y" gives 2.
    for (const QChar stop : {u'#', u'?'}) {
        const qsizetype at = written.indexOf(stop);
        if (at >= 0)
            end = std::min(end, at);
    }
    qsizetype steps = 0;
    for (const QStringView component : QStringView(written).left(end).split(u'/'))
        steps += component == u"..";
    return steps;
}

} // namespace

QList<PageLink> rewritableLinks(const MarkdownDocument &document)
{
    QList<PageLink> links = PageLinks::extract(document);
    if (!document.source().isParseable() || !ReferenceDefinitions::mayHoldDefinition(document.source().bytes()))
        return links;
    // The start of the destination identifies a definition, since links that use the definition
    // carry that same range.
    QSet<qsizetype> used;
    for (const PageLink &link : std::as_const(links)) {
        if (link.destinationRange)
            used.insert(link.destinationRange->start);
    }
    const ReferenceDefinitions definitions = ReferenceDefinitions::collect(document);
    QList<PageLink> unused;
    for (auto it = definitions.byLabel.cbegin(); it != definitions.byLabel.cend(); ++it) {
        const ReferenceDefinitions::Definition &definition = it.value();
        if (used.contains(definition.destinationRange.start))
            continue;
        // A definition that no link uses is presented as a link of its own, so that its
        // destination follows a move too. With no link text to point at, its range is the
        // destination itself, which the sort below relies on.
        PageLink link;
        link.destination = definition.destination;
        link.destinationRange = definition.destinationRange;
        link.isAngleBracketed = definition.angled;
        link.referenceLabel = it.key();
        link.range = definition.destinationRange;
        unused.append(link);
    }
    // In page order, whatever order the labels hash in.
    std::sort(unused.begin(), unused.end(),
              [](const PageLink &a, const PageLink &b) { return a.range.start < b.range.start; });
    // The unused definitions follow all real links, so the joined list is not in page order;
    // editsForPage sorts its edits for that reason.
    return links + unused;
}

// The first move that matches decides, and its result is not passed through later moves. A path
// that no move touches comes back unchanged.
QString movedPath(const QString &path, const QList<Move> &moves)
{
    const QString canonicalPath = UnicodeText::canonical(path);
    for (const Move &move : moves) {
        if (path == move.from)
            return move.to;
        // The character after the prefix must be a slash: moving "docs" to "guide" turns
        // "docs/a.md" into "guide/a.md" but leaves "docs-old/a.md" alone.
        if (path.size() > move.from.size() && path.startsWith(move.from) && path[move.from.size()] == u'/')
            return move.to + path.mid(move.from.size());
        // Tried only after the exact spelling, for a path and a move that write the same name in
        // different Unicode forms.
        const QString from = UnicodeText::canonical(move.from);
        if (canonicalPath == from)
            return move.to;
        if (canonicalPath.size() > from.size() && canonicalPath.startsWith(from)
            && canonicalPath[from.size()] == u'/') {
            // The part below the moved item keeps the path's own spelling, which
            // names the file on disk; find where that part starts in it.
            for (qsizetype slash = path.indexOf(u'/'); slash > 0; slash = path.indexOf(u'/', slash + 1)) {
                // The length of the canonical form cannot serve as an index into path, because an
                // accented letter may take two code units in one form and one in the other. Each
                // leading run of whole components is compared instead.
                if (UnicodeText::canonical(path.left(slash)) == from)
                    return move.to + path.mid(slash);
            }
        }
    }
    return path;
}

QString rewrittenDestination(const QString &oldDestination, bool isAngleBracketed, const QString &pagePath,
                             const QString &targetPath, const std::optional<QString> &anchor,
                             const std::optional<QString> &query)
{
    const QString written = UnicodeText::trimmedHorizontal(oldDestination);
    const qsizetype hash = written.indexOf(u'#');
    // Still holds the query, if there is one; only the fragment is cut off.
    const QString pathPart = hash >= 0 ? written.left(hash) : written;

    // Keeps the style of the old link: one that began with a slash stays rooted, any other is
    // written relative to the page.
    QString path = pathPart.startsWith(u'/') ? LinkTarget::rootedDestination(targetPath)
                                              : LinkTarget::relativeDestination(pagePath, targetPath);
    // From a page at the root to the root folder itself; an empty destination would
    // name the page instead.
    if (path.isEmpty())
        path = QStringLiteral(".");
    // A trailing slash is looked for before the query, so "old/?v=1" keeps its slash as "old/"
    // does.
    const qsizetype question = pathPart.indexOf(u'?');
    if ((question >= 0 ? pathPart.left(question) : pathPart).endsWith(u'/') && !path.endsWith(u'/'))
        path += u'/';

    QString tail;
    if (query)
        tail += u'?' + *query;
    // The anchor argument only decides whether a fragment is written. Its text is copied from the
    // old destination, which keeps the escapes as they were.
    if (anchor && hash >= 0)
        tail += u'#' + written.mid(hash + 1);

    const QString encoded = path + tail;
    if (!isAngleBracketed)
        return encoded;
    // Unencoded only where it reads back as the same target (a leading space or a
    // "name:" first component would not).
    const QString decoded = bracketDecoded(path) + tail;
    // Two equal spellings need no check. Otherwise both are read back from the page's new place,
    // and the encoded one is kept unless they agree on path, anchor and query.
    if (decoded != encoded
        && !reachesSameTarget(LinkTarget::classify(decoded, pagePath), LinkTarget::classify(encoded, pagePath)))
        return encoded;
    return decoded;
}

QList<Edit> editsForPage(const QString &page, const QString &movedPage, const QList<PageLink> &links,
                         const QList<Move> &moves, QList<Unresolved> *unresolved)
{
    // page is where the links are read from now, movedPage where the page will lie. Links are
    // classified from the first and written for the second.
    const bool pageMoves = !UnicodeText::same(movedPage, page);
    QList<Edit> edits;
    QSet<qsizetype> editedStarts;
    for (const PageLink &link : links) {
        const LinkTarget target = LinkTarget::classify(link.destination, page);
        if (target.tag == LinkTarget::Tag::outside) {
            // A relative path that leaves the documentation may lead elsewhere once the page
            // moves, and the moves say nothing about its target, so it is reported and not edited.
            // While the page stays, the link keeps its meaning.
            if (pageMoves && unresolved)
                unresolved->append({page, link.destination});
            continue;
        }
        if (target.tag != LinkTarget::Tag::documentation)
            continue;

        const QString movedTarget = movedPath(target.path, moves);
        // With neither the page nor the target moving, the link is left exactly as written.
        if (!pageMoves && UnicodeText::same(movedTarget, target.path))
            continue;
        LinkTarget expected = target;
        expected.path = movedTarget;
        // A link of a moved page may still reach its file by a detour ("../setup/x.md"
        // inside "setup/"); it is written the short way, so that moving back gives
        // the bytes the page had.
        const bool stillReaches = reachesSameTarget(LinkTarget::classify(link.destination, movedPage), expected);
        // A link that still works and has no range to edit is passed over here, before the branch
        // below would report it as unresolved.
        if (stillReaches && (!pageMoves || !link.destinationRange))
            continue;
        if (!link.destinationRange) {
            if (unresolved)
                unresolved->append({page, link.destination});
            continue;
        }
        // Reference links that share a definition share its destination range.
        if (editedStarts.contains(link.destinationRange->start))
            continue;
        const QString replacement = rewrittenDestination(link.destination, link.isAngleBracketed, movedPage,
                                                         movedTarget, target.anchor, target.query);
        // A link that still works is changed only if the new form climbs less. "../setup/x.md" has
        // one parent step and "x.md" none, so it is shortened. When a folder moves as a whole,
        // "y.md" between two of its pages has none before or after and stays.
        if (stillReaches && parentSteps(replacement) >= parentSteps(link.destination))
            continue;
        editedStarts.insert(link.destinationRange->start);
        edits.append({*link.destinationRange, replacement});
    }
    std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.range.start < b.range.start; });
    return edits;
}

Plan plan(const QList<Move> &moves, const QMap<QString, QByteArray> &pages)
{
    Plan result;
    QStringList paths = pages.keys();
    // Sets the order in which pages are read, and with it the order of the unresolved list.
    std::sort(paths.begin(), paths.end(), UnicodeText::scalarLess);

    for (const QString &page : std::as_const(paths)) {
        const QString movedPage = movedPath(page, moves);
        if (!UnicodeText::same(movedPage, page))
            result.movedFiles.insert(page, movedPage);
        const MarkdownDocument document(pages.value(page), /*countsMarkers=*/false);
        // The links come from the page's present bytes, while the new destinations are written for
        // its place after the move.
        const QList<Edit> edits = editsForPage(page, movedPage, rewritableLinks(document), moves, &result.unresolved);
        if (!edits.isEmpty())
            result.edits.insert(movedPage, edits);
    }
    return result;
}

std::optional<QByteArray> applyEdits(const QList<Edit> &edits, const QByteArray &bytes)
{
    // Works on a sorted copy, so the caller may pass the edits in any order.
    QList<Edit> ordered = edits;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Edit &a, const Edit &b) { return a.range.start < b.range.start; });
    qsizetype previousEnd = 0;
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        // Every range is checked before a byte is written, so one bad edit yields nothing instead
        // of a half-changed page.
        const ByteRange &range = ordered[i].range;
        if (range.start < 0 || range.end < range.start || range.end > bytes.size())
            return std::nullopt;
        // Ranges may touch but not overlap: [3,5) and [5,8) pass, [3,5) and [4,8) do not. The test
        // for equal starts also refuses two empty ranges at one offset, which do not overlap but
        // have no clear order.
        if (i > 0 && (range.start < previousEnd || range.start == ordered[i - 1].range.start))
            return std::nullopt;
        previousEnd = range.end;
    }

    QByteArray result;
    result.reserve(bytes.size());
    // The offset in the old bytes up to which everything has been carried over. For "(a.md)" with
    // [1,5) replaced by "b/a.md", the loop appends "(" and "b/a.md" and sets this to 5; the last
    // append adds ")".
    qsizetype copied = 0;
    for (const Edit &edit : std::as_const(ordered)) {
        result.append(bytes.constData() + copied, edit.range.start - copied);
        result.append(edit.replacement.toUtf8());
        copied = edit.range.end;
    }
    // Without edits this copies the whole page.
    result.append(bytes.constData() + copied, bytes.size() - copied);
    return result;
}

std::ostream &operator<<(std::ostream &out, const Move &move)
{
    return out << move.from.toStdString() << " -> " << move.to.toStdString();
}

std::ostream &operator<<(std::ostream &out, const Edit &edit)
{
    return out << edit.range << " \"" << edit.replacement.toStdString() << '"';
}

std::ostream &operator<<(std::ostream &out, const Unresolved &unresolved)
{
    return out << unresolved.file.toStdString() << ": \"" << unresolved.destination.toStdString() << '"';
}

std::ostream &operator<<(std::ostream &out, const Plan &plan)
{
    // Each entry brings its own separator, so an empty plan prints as "edits { } moved { }
    // unresolved []".
    out << "edits {";
    for (auto it = plan.edits.cbegin(); it != plan.edits.cend(); ++it) {
        out << ' ' << it.key().toStdString() << ": [";
        for (const Edit &edit : it.value())
            out << edit << "; ";
        out << ']';
    }
    out << " } moved {";
    for (auto it = plan.movedFiles.cbegin(); it != plan.movedFiles.cend(); ++it)
        out << ' ' << it.key().toStdString() << " -> " << it.value().toStdString() << ';';
    out << " } unresolved [";
    for (const Unresolved &unresolved : plan.unresolved)
        out << unresolved << "; ";
    return out << ']';
}

} // namespace Tarvel::LinkRewritePlanner
