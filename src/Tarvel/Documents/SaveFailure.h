#pragma once

#include <QString>

#include <iosfwd>

namespace Tarvel {

// Why a page write failed, with the words the user reads for it.
struct SaveFailure
{
    // outsideFolder: the file lies outside the documentation folder's real path.
    enum class Kind { other, diskFull, permission, locked, outsideFolder };

    Kind kind = Kind::other;
    QString text; // other only: the reason, inserted into the message

    static SaveFailure other(QString text) { return {Kind::other, std::move(text)}; }
    static SaveFailure diskFull() { return {Kind::diskFull, {}}; }
    static SaveFailure permission() { return {Kind::permission, {}}; }
    static SaveFailure locked() { return {Kind::locked, {}}; }
    static SaveFailure outsideFolder() { return {Kind::outsideFolder, {}}; }

    QString message() const;
    // The message's first sentence: the one that names the cause.
    QString cause() const { return firstSentence(message()); }
    static QString firstSentence(const QString &message);

    friend bool operator==(const SaveFailure &, const SaveFailure &) = default;
};

void PrintTo(const SaveFailure &failure, std::ostream *out);

} // namespace Tarvel
