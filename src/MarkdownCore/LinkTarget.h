#pragma once

#include <QString>

#include <bitset>
#include <optional>
#include <ostream>

namespace Tarvel {

// A link destination interpreted relative to the page that holds it, and the writers
// of destinations. Paths are documentation paths: relative to the documentation
// root, components joined by "/", no leading "/", no percent escapes.
struct LinkTarget
{
    enum class Tag { external, sameDocument, documentation, outside };

    // ASCII characters left unencoded; characters outside ASCII are never encoded.
    struct CharacterSet
    {
        std::bitset<128> ascii;
        bool contains(char32_t c) const { return c < 128 && ascii.test(c); }
    };

    Tag tag = Tag::sameDocument;
    QString destination;          // external, outside: the trimmed destination
    QString path;                 // documentation: normalised, "" is the root folder
    std::optional<QString> anchor; // sameDocument (always present), documentation; decoded
    std::optional<QString> query;  // documentation: as written

    static LinkTarget external(QString destination) { return {Tag::external, std::move(destination), {}, {}, {}}; }
    static LinkTarget sameDocument(QString anchor) { return {Tag::sameDocument, {}, {}, std::move(anchor), {}}; }
    static LinkTarget documentation(QString path, std::optional<QString> anchor = {}, std::optional<QString> query = {})
    {
        return {Tag::documentation, {}, std::move(path), std::move(anchor), std::move(query)};
    }
    static LinkTarget outside(QString destination) { return {Tag::outside, std::move(destination), {}, {}, {}}; }

    // The 77 characters of a path segment: letters, digits and -._~!$&'*+,;=:@.
    static const CharacterSet &pathSegmentCharacters();
    // The path segment set plus "/" and "?".
    static const CharacterSet &anchorCharacters();

    // pagePath is the documentation path of the page that holds the destination.
    static LinkTarget classify(const QString &destination, const QString &pagePath);
    // The relative, percent-encoded destination from pagePath to targetPath; query as
    // written, anchor decoded. A ":" in the first component is encoded when the
    // destination would otherwise read as a URL scheme.
    static QString relativeDestination(const QString &pagePath, const QString &targetPath,
                                       const std::optional<QString> &anchor = {},
                                       const std::optional<QString> &query = {});
    // The destination from the documentation root: "/" and the encoded path.
    static QString rootedDestination(const QString &targetPath, const std::optional<QString> &anchor = {},
                                     const std::optional<QString> &query = {});
    // The text begins with an RFC 3986 scheme: an ASCII letter, then letters, digits,
    // "+", "." or "-" up to the first ":".
    static bool hasURLScheme(const QString &text);
    // ASCII characters outside allowed written as "%XX" (upper-case hex).
    static QString percentEncoded(const QString &text, const CharacterSet &allowed);
    // Strict decoding: none when a "%" lacks two hex digits or the bytes are not UTF-8.
    static std::optional<QString> percentDecoded(const QString &text);

    friend bool operator==(const LinkTarget &, const LinkTarget &) = default;
};

std::ostream &operator<<(std::ostream &out, const LinkTarget &target);

} // namespace Tarvel
