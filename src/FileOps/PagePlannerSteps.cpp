/*
 * Plans the file changes that follow from moving, retitling or reordering pages, without touching
 * the disk: the functions take bytes and return new bytes or writes. linkUpdates asks LinkRewrites
 * for the edits a set of moves causes, drops those it may not make, and pairs a page's old and new
 * bytes as a write while counting links for the summary. Paths come in two forms there, before and
 * after the move, and must not be mixed. retitle and orderWrite stand alone, and the PrintTo
 * functions write the results as text.
 */
#include "FileOps/PagePlanner.h"

#include "FileOps/LinkRewrites_p.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Workspace/PageOrder.h"

#include <algorithm>

namespace Tarvel::PagePlanner {

namespace {

// Compares UTF-8 bytes, which is code point order; QString's own comparison by UTF-16 units would
// put a character beyond U+FFFF before U+FFFD.
bool utf8Less(const QString &a, const QString &b)
{
    return a.toUtf8() < b.toUtf8();
}

bool isContentBlock(const MarkdownBlock &block)
{
    using Tag = MarkdownBlock::Kind::Tag;
    const Tag tag = block.kind.tag;
    return tag != Tag::frontMatter && tag != Tag::linkReferenceDefinitions && tag != Tag::raw;
}

QByteArray lineBreakOf(const MarkdownSource &source)
{
    // A page with no line ending of its own gets LF.
    return source.lineEnding() ? MarkdownSource::rawValue(*source.lineEnding()) : QByteArrayLiteral("\n");
}

// The byte range of an ATX level-1 heading's text inside its block.
ByteRange atxTextRange(const QByteArray &bytes, ByteRange block)
{
    qsizetype start = block.start;
    while (start < block.end && bytes.at(start) == ' ')
        ++start;
    while (start < block.end && bytes.at(start) == '#')
        ++start;
    while (start < block.end && (bytes.at(start) == ' ' || bytes.at(start) == '\t'))
        ++start;
    qsizetype end = block.end;
    while (end > start && (bytes.at(end - 1) == ' ' || bytes.at(end - 1) == '\r' || bytes.at(end - 1) == '\n'))
        --end;
    // A closing run of "#" counts only after a space: "# Title #" gives {2, 7}, while "# C#" keeps
    // its "#" and gives {2, 4}.
    qsizetype closing = end;
    while (closing > start && bytes.at(closing - 1) == '#')
        --closing;
    if (closing < end && closing > start && bytes.at(closing - 1) == ' ') {
        end = closing - 1;
        while (end > start && bytes.at(end - 1) == ' ')
            --end;
    }
    return {start, end};
}

} // namespace

Planned linkUpdates(const QString &pageFile, const QList<PageOperation::Move> &moves, const PageSnapshot &snapshot,
                    bool rewritesOtherPages, const QString &name)
{
    Planned result;
    result.operation.name = name;
    result.operation.moves = moves;
    Summary &summary = result.summary;
    summary.newFile = LinkRewrites::movedPath(pageFile, moves);

    LinkRewrites::Plan plan = LinkRewrites::plan(moves, snapshot);
    // Edits are keyed by the path after the move, so they are compared with the values of
    // movedFiles; what stays is links inside the moved files themselves.
    if (!rewritesOtherPages) {
        QSet<QString> movedTargets;
        for (const QString &to : std::as_const(plan.movedFiles))
            movedTargets.insert(to);
        for (auto it = plan.edits.begin(); it != plan.edits.end();) {
            if (movedTargets.contains(it.key()))
                ++it;
            else
                it = plan.edits.erase(it);
        }
    }

    // Hash keys come in no fixed order; sorting makes the plan and its summary repeatable.
    QStringList unresolvedPages = plan.unresolved.keys();
    std::sort(unresolvedPages.begin(), unresolvedPages.end(), utf8Less);
    for (const QString &page : std::as_const(unresolvedPages)) {
        // Unresolved links are keyed by the old path, hence the look-up among the keys of
        // movedFiles here.
        if (!rewritesOtherPages && !plan.movedFiles.contains(page))
            continue;
        summary.pagesWithLinksNotUpdated.append(page);
        summary.linksNotUpdated += plan.unresolved.value(page).size();
    }

    // Only moved files change their path, so only they need the way back.
    QHash<QString, QString> oldPaths;
    for (auto it = plan.movedFiles.cbegin(); it != plan.movedFiles.cend(); ++it)
        oldPaths.insert(it.value(), it.key());

    QStringList editedPages = plan.edits.keys();
    std::sort(editedPages.begin(), editedPages.end(), utf8Less);
    for (const QString &newPath : std::as_const(editedPages)) {
        // The snapshot knows a page by its old path; a page that does not move is its own old
        // path.
        const QString oldPath = oldPaths.value(newPath, newPath);
        const auto bytes = snapshot.constFind(oldPath);
        if (bytes == snapshot.constEnd())
            continue;
        const QList<LinkRewrites::Edit> edits = plan.edits.value(newPath);
        const auto newBytes = LinkRewrites::applyEdits(edits, *bytes);
        if (!newBytes)
            continue;
        result.operation.writes.append({newPath, *bytes, *newBytes});
        // Pages that move along with the page count as inside it; the rest are named in the
        // summary by the old path.
        if (newPath == summary.newFile || plan.movedFiles.contains(oldPath)) {
            summary.linksInsidePage += edits.size();
        } else {
            summary.linkingPages.append(oldPath);
            summary.linksInOtherPages += edits.size();
        }
    }
    return result;
}

// Replaces the text of a level-1 heading if that is the first content block; otherwise puts a new
// heading before that block, or at the end of a page without content.
QByteArray retitle(const QByteArray &bytes, const QString &title)
{
    const MarkdownDocument document{MarkdownSource(bytes), true};
    const QByteArray lineBreak = lineBreakOf(document.source());
    const QByteArray titleBytes = title.toUtf8();

    const auto &blocks = document.blocks();
    const auto first = std::find_if(blocks.cbegin(), blocks.cend(), isContentBlock);
    QByteArray result = bytes;
    if (first == blocks.cend()) {
        // A page that ends inside a line (front matter without its last break) would
        // otherwise glue the heading onto that line.
        if (!result.isEmpty() && !result.endsWith('\n') && !result.endsWith('\r'))
            result.append(lineBreak);
        return result.append("# " + titleBytes + lineBreak);
    }

    const ByteRange block = first->range;
    using Tag = MarkdownBlock::Kind::Tag;
    if (first->kind.tag == Tag::heading && first->kind.level == 1) {
        if (first->kind.style == MarkdownBlock::HeadingStyle::atx) {
            const ByteRange text = atxTextRange(bytes, block);
            // An empty heading ("#") needs the space that makes the title its text.
            const bool needsSpace = text.isEmpty() && text.start > 0 && bytes.at(text.start - 1) == '#';
            // For a bare "#" the text range is {1, 1} and the result is "# Title"; without the
            // added space it would be "#Title", a paragraph.
            return result.replace(text.start, text.size(), needsSpace ? ' ' + titleBytes : titleBytes);
        }
        // In a setext heading the title replaces the text up to the line break, so the underline
        // below stays.
        qsizetype lineEnd = block.start;
        while (lineEnd < block.end && bytes.at(lineEnd) != '\n' && bytes.at(lineEnd) != '\r')
            ++lineEnd;
        return result.replace(block.start, lineEnd - block.start, titleBytes);
    }
    return result.insert(block.start, "# " + titleBytes + lineBreak + lineBreak);
}

// Both names are taken out before the insertion, so an entry that moves is not listed twice and
// index counts without it: moving a to 2 in a, b, c gives b, c, a. An index out of range is
// clamped, none means the end.
std::optional<PageOperation::Write> orderWrite(const FolderOrder &order, const std::optional<QString> &remove,
                                               const std::optional<QString> &insert, std::optional<qsizetype> index)
{
    QStringList list;
    for (const QString &entry : order.entries) {
        if ((remove && entry == *remove) || (insert && entry == *insert))
            continue;
        list.append(entry);
    }
    if (insert) {
        const qsizetype at = index ? std::clamp<qsizetype>(*index, 0, list.size()) : list.size();
        list.insert(at, *insert);
    }
    const auto rewrite = PageOrder::rewrite(order.pages, list, remove);
    if (!rewrite)
        return std::nullopt;
    return PageOperation::Write{orderFilePath(order.folder), order.pages, rewrite->bytes};
}

QString orderFilePath(const QString &folder)
{
    // The root folder is the empty path and must not yield a leading slash.
    return folder.isEmpty() ? PageOrder::fileName : folder + u'/' + PageOrder::fileName;
}

void PrintTo(const Summary &summary, std::ostream *out)
{
    *out << "{linking:";
    for (const QString &page : summary.linkingPages)
        *out << ' ' << page.toStdString();
    *out << "; other " << summary.linksInOtherPages << ", inside " << summary.linksInsidePage << "; newFile "
         << summary.newFile.toStdString();
    if (summary.linksNotUpdated > 0) {
        *out << "; " << summary.linksNotUpdated << " not updated in";
        for (const QString &page : summary.pagesWithLinksNotUpdated)
            *out << ' ' << page.toStdString();
    }
    *out << '}';
}

void PrintTo(const Planned &planned, std::ostream *out)
{
    Tarvel::PrintTo(planned.operation, out);
    *out << ' ';
    PrintTo(planned.summary, out);
}

} // namespace Tarvel::PagePlanner
