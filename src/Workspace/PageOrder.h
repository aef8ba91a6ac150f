#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace Tarvel::PageOrder {

// The per-folder file that fixes the order of the folder's entries.
inline const QString fileName = QStringLiteral(".pages");

// The order list of a ".pages" text: distinct entry names in file order. Comment
// lines ("#"), blank lines, lines with "/" and repeated names are left out. Never fails.
QStringList parse(const QString &text);

// The file browser's name order: letter case ignored, digit runs compared by value,
// the user's locale. Negative, zero or positive.
int compareTitles(const QString &a, const QString &b);

// Display order of a folder's entries as indices into names/titles (same length):
// listed names first in list order, then the rest by title, equal titles by name
// in Unicode scalar order. A name is listed only when it is canonically equal to a
// listed name (case and extension count).
std::vector<qsizetype> displayOrder(const QStringList &names, const QStringList &titles,
                                    const QStringList &orderList);

template<typename Entry, typename NameOf, typename TitleOf>
QList<Entry> sorted(const QList<Entry> &entries, const QStringList &orderList, NameOf nameOf,
                    TitleOf titleOf)
{
    QStringList names;
    QStringList titles;
    names.reserve(entries.size());
    titles.reserve(entries.size());
    for (const Entry &entry : entries) {
        names.append(nameOf(entry));
        titles.append(titleOf(entry));
    }
    QList<Entry> result;
    result.reserve(entries.size());
    for (qsizetype index : displayOrder(names, titles, orderList))
        result.append(entries.at(index));
    return result;
}

// A new ".pages" content, with the bytes the write expects to find on disk (absent
// when there was no file).
struct Rewrite
{
    QByteArray bytes;
    std::optional<QByteArray> expectedBytes;
    friend bool operator==(const Rewrite &, const Rewrite &) = default;
};

// The rewritten file for a new order of names: leading comments of the previous file
// kept, previously listed names that are neither in `newOrder` nor `removedName` kept
// after their nearest listed predecessor, CR LF kept when the previous text had one,
// every line ended. Absent when the bytes would not change.
std::optional<Rewrite> rewrite(const std::optional<QByteArray> &previousBytes,
                               const QStringList &newOrder,
                               const std::optional<QString> &removedName = std::nullopt);

// The previous ".pages" bytes with the line that lists `oldName` (its first entry
// line) naming `newName` instead; every other byte (spaces around the name,
// comments, line breaks, invalid UTF-8 elsewhere) stays. Absent when the file does
// not list `oldName`, or already lists `newName` on another line (an in-place edit
// would not keep the renamed entry's place).
std::optional<QByteArray> renamed(const QByteArray &previousBytes, const QString &oldName, const QString &newName);

} // namespace Tarvel::PageOrder
