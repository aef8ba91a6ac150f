#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace Tarvel {

// What the folder's link index answers for one destination of a page: where it
// leads and what is wrong with it. Paths are relative to the documentation root.
namespace ResolvedLink {

struct Target
{
    enum class Tag { page, section, file, external, sameDocument, outside, missing };
    Tag tag = Tag::missing;
    QString text;                  // page, section: id; file, missing: path; external, outside: destination; sameDocument: anchor
    std::optional<QString> anchor; // page

    static Target page(QString id, std::optional<QString> anchor = {}) { return {Tag::page, std::move(id), std::move(anchor)}; }
    static Target section(QString id) { return {Tag::section, std::move(id), {}}; }
    static Target file(QString path) { return {Tag::file, std::move(path), {}}; }
    static Target external(QString text) { return {Tag::external, std::move(text), {}}; }
    static Target sameDocument(QString anchor) { return {Tag::sameDocument, std::move(anchor), {}}; }
    static Target outside(QString text) { return {Tag::outside, std::move(text), {}}; }
    static Target missing(QString path) { return {Tag::missing, std::move(path), {}}; }

    friend bool operator==(const Target &, const Target &) = default;
};

struct Problem
{
    enum class Tag { caseMismatch, missingAnchor, missingFile, outsideDocumentation };
    Tag tag = Tag::missingFile;
    QString text; // caseMismatch: the name as written on disk; missingAnchor: the anchor

    static Problem caseMismatch(QString actual) { return {Tag::caseMismatch, std::move(actual)}; }
    static Problem missingAnchor(QString anchor) { return {Tag::missingAnchor, std::move(anchor)}; }
    static Problem missingFile() { return {Tag::missingFile, {}}; }
    static Problem outsideDocumentation() { return {Tag::outsideDocumentation, {}}; }

    friend bool operator==(const Problem &, const Problem &) = default;
};

struct Resolution
{
    Target target;
    std::optional<Problem> problem;
    friend bool operator==(const Resolution &, const Resolution &) = default;
};

} // namespace ResolvedLink

// Resolves a destination exactly as written in the page being rendered; callers
// bind it to the folder's link index. Called synchronously on the caller's thread.
using LinkResolver = std::function<ResolvedLink::Resolution(const QString &destination)>;

} // namespace Tarvel
