#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

namespace Tarvel {

namespace FileOps {
inline const QString moduleName = QStringLiteral("FileOps");
} // namespace FileOps

// A file-level page operation as data, in the order the runner carries it out:
// restores, moves, writes (before the moves when an inverse plan is run), trash,
// then removal of folders left empty (and of the folders an undone run created). Every path is relative to the documentation
// root, "/"-separated, without leading or trailing "/"; "" is the root itself.
struct PageOperation
{
    struct Move
    {
        QString from;
        QString to; // the item's complete new path
        friend bool operator==(const Move &, const Move &) = default;
    };

    // A whole-file write guarded by the exact content the file must have first.
    // expected absent: the file must not exist (create). bytes absent: delete.
    struct Write
    {
        QString path;
        std::optional<QByteArray> expected;
        std::optional<QByteArray> bytes;
        friend bool operator==(const Write &, const Write &) = default;
    };

    // An item to bring back from the Trash: from is its absolute path in the Trash.
    struct Restore
    {
        QString from;
        QString to;
        friend bool operator==(const Restore &, const Restore &) = default;
    };

    QString name; // user-visible; also the undo action name
    QList<Restore> restores;
    QList<Move> moves;
    QList<Write> writes;
    QStringList trash;
    QStringList removeIfEmpty;
    // In an inverse plan: the folders that the run it undoes created, each removed at
    // the end when it is empty (at any depth, deepest first, not walking up).
    QStringList createdFolders;

    // removeIfEmpty does not count: a plan that only lists folders is empty.
    bool isEmpty() const { return restores.isEmpty() && moves.isEmpty() && writes.isEmpty() && trash.isEmpty(); }

    friend bool operator==(const PageOperation &, const PageOperation &) = default;
};

void PrintTo(const PageOperation::Move &move, std::ostream *out);
void PrintTo(const PageOperation::Write &write, std::ostream *out);
void PrintTo(const PageOperation::Restore &restore, std::ostream *out);
void PrintTo(const PageOperation &operation, std::ostream *out);

} // namespace Tarvel
