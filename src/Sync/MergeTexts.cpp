// Section names and summaries of a merge's changes and conflicts.

#include "Sync/BlockMerge.h"

#include "Platform/CommonEnds.h"
#include "Platform/Utf8.h"
#include "Platform/UnicodeText.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace Tarvel {

using Unit = BlockMerge::Unit;
using Kind = MarkdownBlock::Kind;
using Tag = MarkdownBlock::Kind::Tag;

namespace {

// Counted in grapheme clusters by cutToCharacters, not in UTF-16 units, and applied to each quoted
// text on its own, so a summary that quotes two texts may hold up to 80.
constexpr int clipLimit = 40;

QString unitText(const Unit &unit)
{
    return Utf8::decodeRepairing(unit.bytes);
}

// Trimming: space separators and the tab, never line breaks.
bool isTrimmedSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}



// Splitting: every White_Space character, line breaks included (QChar::isSpace).
QStringList words(const QString &text)
{
    QStringList result;
    qsizetype start = -1;
    // The loop runs one step past the last character, and that extra step counts as a space, so a
    // word that reaches the end of the text is closed like the others. Runs of spaces and an empty
    // text add nothing.
    for (qsizetype index = 0; index <= text.size(); ++index) {
        const bool space = index == text.size() || text[index].isSpace();
        if (space && start >= 0) {
            result.append(text.mid(start, index - start));
            start = -1;
        } else if (!space && start < 0) {
            start = index;
        }
    }
    return result;
}

// Lines split at LF and CR LF; a lone CR stays in its line.
QStringList lines(const QString &text)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] != u'\n')
            continue;
        // A CR is dropped only when it lies inside the current line; the index > start test also
        // keeps text[index - 1] from reading before the text when it opens with LF. For example,
        // "a\r\nb\n" gives "a", "b" and "".
        const qsizetype end = index > start && text[index - 1] == u'\r' ? index - 1 : index;
        result.append(text.mid(start, end - start));
        start = index + 1;
    }
    // The rest after the last LF is added even when it is empty, so the result has at least one
    // line.
    result.append(text.mid(start));
    return result;
}

// The text cut after limit grapheme clusters and followed by "…" when it is longer.
QString cutToCharacters(const QString &text, int limit)
{
    // Cutting at grapheme boundaries keeps a base letter with its combining marks, and a surrogate
    // pair in one piece. The text comes back unchanged when it ends at or before the limit, so "…"
    // appears only where something was really left out.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    for (int count = 0; count < limit; ++count) {
        cut = finder.toNextBoundary();
        if (cut < 0 || cut >= text.size())
            return text;
    }
    if (cut >= text.size())
        return text;
    return text.left(cut) + QChar(0x2026);
}

// Plain digits without locale grouping: 1200 gives "1200".
QString count(qsizetype number)
{
    return QString::number(qint64(number));
}

bool isHeadingOfLevel1(const Unit &unit)
{
    return unit.kind && unit.kind->is(Tag::heading) && unit.kind->level == 1;
}

// Takes the first line that is not empty and strips the marks around it, so "## Setup ##" gives
// "Setup". With a heading that is underlined on its second line, the underline is left out because
// only that first line is read.
QString headingText(const QString &text)
{
    QString line = text;
    for (const QString &candidate : lines(text)) {
        if (!candidate.isEmpty()) {
            line = candidate;
            break;
        }
    }
    const QString stripped = UnicodeText::trimmedBy(line, [](QChar c) {
        return c == u'#' || c == u' ' || c == u'\t' || c == u'\r';
    });
    return UnicodeText::trimmedHorizontal(stripped);
}

// Drops the units that have no kind, so that summary counts blocks alone.
QList<Unit> withKind(const QList<Unit> &units)
{
    QList<Unit> result;
    for (const Unit &unit : units) {
        if (unit.kind)
            result.append(unit);
    }
    return result;
}

// The kept lines of each side that have no equal on the other side, in order.
struct LineDifference
{
    QStringList added;
    QStringList removed;
};

// Compares by membership in a set of canonical forms, so the position of a line plays no part and
// two encodings of the same text count as equal. Blank lines are dropped before keep is asked. The
// results hold the lines as they were written, in their own order, and a line that stands twice on
// one side and not at all on the other is listed twice.
template<typename Keep>
LineDifference lineDifference(const QString &oldText, const QString &newText, Keep keep)
{
    auto kept = [&](const QString &text) {
        QStringList result;
        for (const QString &line : lines(text)) {
            if (!UnicodeText::trimmedHorizontal(line).isEmpty() && keep(line))
                result.append(line);
        }
        return result;
    };
    auto canonicalSet = [](const QStringList &list) {
        QSet<QString> result;
        for (const QString &line : list)
            result.insert(UnicodeText::canonical(line));
        return result;
    };
    const QStringList oldLines = kept(oldText);
    const QStringList newLines = kept(newText);
    const QSet<QString> oldSet = canonicalSet(oldLines);
    const QSet<QString> newSet = canonicalSet(newLines);
    LineDifference difference;
    for (const QString &line : newLines) {
        if (!oldSet.contains(UnicodeText::canonical(line)))
            difference.added.append(line);
    }
    for (const QString &line : oldLines) {
        if (!newSet.contains(UnicodeText::canonical(line)))
            difference.removed.append(line);
    }
    return difference;
}

// Names a row by its first non-empty cell: "| Ann | 3 |" gives "Ann". A line without such a cell
// stands for itself.
QString rowText(const QString &line)
{
    const QStringList cells = BlockMerge::tableCells(line);
    return cells.isEmpty() ? line : cells.first();
}

} // namespace

// Gives one name per unit, units without a kind included, so that sectionName can index the result
// by base unit. A level 1 heading is itself called "Title" and puts what follows back under
// "Introduction". For example, "# Guide", "Hello", "## Setup", "Run it" give "Title",
// "Introduction", "Setup", "Setup".
QStringList BlockMerge::sectionNames(const QList<Unit> &baseUnits)
{
    //: The part of a page above its first section
    const QString introduction = QCoreApplication::translate("Sync", "Introduction");
    QStringList names;
    names.reserve(baseUnits.size());
    QString current = introduction;
    for (const Unit &unit : baseUnits) {
        if (isHeadingOfLevel1(unit)) {
            //: A page's title line
            names.append(QCoreApplication::translate("Sync", "Title"));
            current = introduction;
        } else if (unit.kind && unit.kind->is(Tag::heading)) {
            current = headingText(unitText(unit));
            names.append(current);
        } else {
            names.append(current);
        }
    }
    return names;
}

QString BlockMerge::sectionName(qint64 lower, qint64 upper, const QList<Unit> &newUnits,
                                const QList<Unit> &baseUnits, const QStringList &names)
{
    // The clamp covers an insertion after the last unit: with 4 names and lower 4, index 3 is
    // read, so the new text belongs to the last section.
    const QString name = names.isEmpty()
        ? QCoreApplication::translate("Sync", "Page")
        : names[std::clamp<qint64>(lower, 0, names.size() - 1)];
    // An empty base range is an insertion, so the first new unit decides whether this is about a
    // table; otherwise the first base unit of the range does. An index outside the base units
    // leaves the plain section name.
    const Unit *deciding = nullptr;
    if (lower == upper) {
        if (newUnits.isEmpty())
            return name;
        deciding = &newUnits.first();
    } else if (lower >= 0 && lower < baseUnits.size()) {
        deciding = &baseUnits[lower];
    }
    if (deciding && deciding->kind && deciding->kind->is(Tag::table)) {
        //: A table under the heading
        return QCoreApplication::translate("Sync", "%1 table").arg(name);
    }
    return name;
}

QString BlockMerge::kindWord(const std::optional<Kind> &kind)
{
    if (!kind)
        return QCoreApplication::translate("Sync", "text");
    switch (kind->tag) {
    case Tag::heading:
        return QCoreApplication::translate("Sync", "heading");
    case Tag::list:
        return QCoreApplication::translate("Sync", "list");
    case Tag::alert:
        return QCoreApplication::translate("Sync", "callout");
    case Tag::fencedCode:
    case Tag::indentedCode:
        return QCoreApplication::translate("Sync", "code block");
    case Tag::frontMatter:
        return QCoreApplication::translate("Sync", "front matter");
    case Tag::paragraph:
        return QCoreApplication::translate("Sync", "paragraph");
    case Tag::quote:
        return QCoreApplication::translate("Sync", "quote");
    case Tag::table:
        return QCoreApplication::translate("Sync", "table");
    case Tag::divider:
        return QCoreApplication::translate("Sync", "divider");
    // These kinds are listed instead of left to a default, so that the compiler can warn when a
    // new tag has no word. They share "text" with units that have no kind.
    case Tag::listItem:
    case Tag::footnoteDefinition:
    case Tag::htmlBlock:
    case Tag::htmlComment:
    case Tag::linkReferenceDefinitions:
    case Tag::unknown:
    case Tag::raw:
        break;
    }
    return QCoreApplication::translate("Sync", "text");
}

// Chooses the sentence from the number of removed and added blocks, leaving out units without a
// kind. One block on one side is quoted, several are counted, and one for one is compared in
// detail. An uneven exchange reports the larger side: 2 blocks replaced by 3 give "Changed 3
// blocks".
QString BlockMerge::summary(const QList<Unit> &oldUnits, const QList<Unit> &newUnits)
{
    const QList<Unit> removed = withKind(oldUnits);
    const QList<Unit> added = withKind(newUnits);
    const qsizetype r = removed.size();
    const qsizetype a = added.size();
    // Both values go into a single arg() call, which fills the places at once. With two chained
    // calls, a "%2" inside the page's own text could be taken for a place to fill.
    if (r == 0 && a == 1) {
        //: Added paragraph “…”
        return QCoreApplication::translate("Sync", "Added %1 “%2”")
            .arg(kindWord(added.first().kind), clipped(unitText(added.first()), clipLimit));
    }
    if (r == 0 && a >= 2)
        return QCoreApplication::translate("Sync", "Added %1 blocks").arg(count(a));
    if (r == 1 && a == 0) {
        //: Removed paragraph “…”
        return QCoreApplication::translate("Sync", "Removed %1 “%2”")
            .arg(kindWord(removed.first().kind), clipped(unitText(removed.first()), clipLimit));
    }
    if (r >= 2 && a == 0)
        return QCoreApplication::translate("Sync", "Removed %1 blocks").arg(count(r));
    if (r == 1 && a == 1) {
        const QString oldText = unitText(removed.first());
        const QString newText = unitText(added.first());
        // The new block's kind picks the comparison, whatever the old one was: a paragraph turned
        // into a list is compared line by line as a list. Reading kind without a test is fine here
        // because withKind kept only units that have one.
        switch (added.first().kind->tag) {
        case Tag::heading:
        case Tag::paragraph:
            return wordSummary(oldText, newText);
        case Tag::list:
            return listSummary(oldText, newText);
        case Tag::table:
            return tableSummary(oldText, newText);
        default:
            //: Changed table
            return QCoreApplication::translate("Sync", "Changed %1").arg(kindWord(added.first().kind));
        }
    }
    return QCoreApplication::translate("Sync", "Changed %1 blocks").arg(count(std::max(r, a)));
}

// Joins the text into one line with single spaces, then strips Markdown marks from it, and only
// then cuts, so that neither marks nor line breaks use up the limit. "## Big\n  news" gives "Big
// news".
QString BlockMerge::clipped(const QString &text, int limit)
{
    const QString oneLine = words(text).join(u' ');
    const QString stripped = UnicodeText::trimmedBy(oneLine, [](QChar c) {
        return c == u'#' || c == u'>' || c == u'-' || c == u'*' || c == u'|' || c == u' ';
    });
    return cutToCharacters(stripped, limit);
}

// Finds the changed middle by taking the common words off both ends. The comparison uses canonical
// forms, while the words shown come from the original lists, which have the same indexes.
QString BlockMerge::wordSummary(const QString &oldText, const QString &newText)
{
    const QStringList oldWords = words(oldText);
    const QStringList newWords = words(newText);
    QStringList oldCanonical, newCanonical;
    for (const QString &word : oldWords)
        oldCanonical.append(UnicodeText::canonical(word));
    for (const QString &word : newWords)
        newCanonical.append(UnicodeText::canonical(word));

    const qsizetype oldCount = oldWords.size();
    const qsizetype newCount = newWords.size();
    const qsizetype prefix = CommonEnds::prefix(oldCanonical, newCanonical);
    // The suffix search is given the prefix because the two must not share words: the lengths
    // below would turn negative, and mid() takes a negative length as "up to the end".
    const qsizetype suffix = CommonEnds::suffix(oldCanonical, newCanonical, prefix);

    QString removed = oldWords.mid(prefix, oldCount - suffix - prefix).join(u' ');
    QString added = newWords.mid(prefix, newCount - suffix - prefix).join(u' ');
    // When words were only added or only removed, the first word of the common suffix joins both
    // sides to show the place. "a cat sat" to "a black cat sat" has prefix 1 and suffix 2, so the
    // anchor is oldWords[1], and the result is “cat” → “black cat”.
    if ((removed.isEmpty() || added.isEmpty()) && suffix >= 1) {
        const QString anchor = oldWords[oldCount - suffix];
        removed = removed.isEmpty() ? anchor : removed + u' ' + anchor;
        added = added.isEmpty() ? anchor : added + u' ' + anchor;
    }
    removed = cutToCharacters(removed, clipLimit);
    added = cutToCharacters(added, clipLimit);
    // One side is still empty only when no common suffix gave an anchor, as when words are added
    // at the end: "a b" to "a b c" gives Added “c”.
    if (removed.isEmpty())
        return QCoreApplication::translate("Sync", "Added “%1”").arg(added);
    if (added.isEmpty())
        return QCoreApplication::translate("Sync", "Removed “%1”").arg(removed);
    return QCoreApplication::translate("Sync", "“%1” → “%2”").arg(removed, added);
}

// Counts each non-blank line as an item. One line on each side is read as the same item edited: "-
// tea" replaced by "- milk" gives "Changed item milk". In a mixed change the larger side is
// reported.
QString BlockMerge::listSummary(const QString &oldText, const QString &newText)
{
    const LineDifference difference = lineDifference(oldText, newText, [](const QString &) { return true; });
    const qsizetype a = difference.added.size();
    const qsizetype r = difference.removed.size();
    if (a == 1 && r == 1)
        return QCoreApplication::translate("Sync", "Changed item %1").arg(itemText(difference.added[0]));
    if (a == 1 && r == 0)
        return QCoreApplication::translate("Sync", "Added item %1").arg(itemText(difference.added[0]));
    if (a == 0 && r == 1)
        return QCoreApplication::translate("Sync", "Removed item %1").arg(itemText(difference.removed[0]));
    if (a >= 2 && r == 0)
        return QCoreApplication::translate("Sync", "Added %1 items").arg(count(a));
    if (a == 0 && r >= 2)
        return QCoreApplication::translate("Sync", "Removed %1 items").arg(count(r));
    return QCoreApplication::translate("Sync", "Changed %1 items").arg(count(std::max(a, r)));
}

// Strips the list marker, then a task box, then clips. The marker loop stops at the first space,
// so digits of the item's own text survive: "1. [x] 3 eggs" loses "1.", then "[x]", and gives "3
// eggs".
QString BlockMerge::itemText(const QString &line)
{
    static const QString markers = QStringLiteral("-*+0123456789.)");
    QString text = UnicodeText::trimmedHorizontal(line);
    qsizetype from = 0;
    while (from < text.size() && markers.contains(text[from]))
        ++from;
    text = UnicodeText::trimmedHorizontal(text.mid(from));
    if (text.startsWith(u"[ ]") || text.startsWith(u"[x]") || text.startsWith(u"[X]"))
        text = UnicodeText::trimmedHorizontal(text.mid(3));
    return clipped(text, clipLimit);
}

// Works as listSummary does, but skips lines that hold "---", as a delimiter row does, so that
// changing "| --- |" to "| :---: |" does not count as a changed row. "| Ann | 3 |" changed to "|
// Ann | 4 |" gives "Changed row Ann".
QString BlockMerge::tableSummary(const QString &oldText, const QString &newText)
{
    const LineDifference difference = lineDifference(
        oldText, newText, [](const QString &line) { return !line.contains(u"---"); });
    const qsizetype a = difference.added.size();
    const qsizetype r = difference.removed.size();
    if (a == 1 && r == 1)
        return QCoreApplication::translate("Sync", "Changed row %1").arg(rowText(difference.added[0]));
    if (a == 1 && r == 0)
        return QCoreApplication::translate("Sync", "Added row %1").arg(rowText(difference.added[0]));
    if (a == 0 && r == 1)
        return QCoreApplication::translate("Sync", "Removed row %1").arg(rowText(difference.removed[0]));
    if (a >= 2 && r == 0)
        return QCoreApplication::translate("Sync", "Added %1 rows").arg(count(a));
    if (a == 0 && r >= 2)
        return QCoreApplication::translate("Sync", "Removed %1 rows").arg(count(r));
    return QCoreApplication::translate("Sync", "Changed %1 rows").arg(count(std::max(a, r)));
}

// Empty cells are left out, so an index in the result is not a column number: "| | `id` |" gives
// just "id".
QStringList BlockMerge::tableCells(const QString &line)
{
    QStringList cells;
    for (const QString &piece : line.split(u'|', Qt::SkipEmptyParts)) {
        const QString cell = UnicodeText::trimmedBy(piece, [](QChar c) { return c == u'`' || isTrimmedSpace(c); });
        if (!cell.isEmpty())
            cells.append(cell);
    }
    return cells;
}

} // namespace Tarvel
