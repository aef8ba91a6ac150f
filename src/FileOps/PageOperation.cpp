/*
 * Writes page operations to a stream as readable text, through PrintTo overloads that GoogleTest
 * finds by argument lookup. The overload for a whole operation calls those for its parts, section
 * by section.
 */
#include "FileOps/PageOperation.h"

namespace Tarvel {

namespace {

void printBytes(const std::optional<QByteArray> &bytes, std::ostream *out)
{
    // Absent content prints as a bare none and empty content as a pair of quotes, so deleting a
    // file can be told from emptying it.
    if (!bytes)
        *out << "none";
    else
        *out << '"' << bytes->toStdString() << '"';
}

} // namespace

void PrintTo(const PageOperation::Move &move, std::ostream *out)
{
    *out << move.from.toStdString() << " -> " << move.to.toStdString();
}

void PrintTo(const PageOperation::Write &write, std::ostream *out)
{
    *out << "write " << write.path.toStdString() << " expected ";
    printBytes(write.expected, out);
    *out << " bytes ";
    printBytes(write.bytes, out);
}

void PrintTo(const PageOperation::Restore &restore, std::ostream *out)
{
    *out << "restore " << restore.from.toStdString() << " -> " << restore.to.toStdString();
}

void PrintTo(const PageOperation &operation, std::ostream *out)
{
    *out << "{" << operation.name.toStdString() << "; restores:";
    for (const auto &restore : operation.restores) {
        *out << ' ';
        PrintTo(restore, out);
    }
    *out << "; moves:";
    for (const auto &move : operation.moves) {
        *out << ' ';
        PrintTo(move, out);
    }
    *out << "; writes:";
    for (const auto &write : operation.writes) {
        *out << ' ';
        PrintTo(write, out);
    }
    *out << "; trash:";
    for (const auto &path : operation.trash)
        *out << ' ' << path.toStdString();
    *out << "; removeIfEmpty:";
    // Quoted because "" is a valid path here, the root, and would otherwise print as nothing.
    for (const auto &path : operation.removeIfEmpty)
        *out << " \"" << path.toStdString() << '"';
    // Only an inverse plan fills this list, so other plans print without the section.
    if (!operation.createdFolders.isEmpty()) {
        *out << "; createdFolders:";
        for (const auto &path : operation.createdFolders)
            *out << " \"" << path.toStdString() << '"';
    }
    *out << "}";
}

} // namespace Tarvel
