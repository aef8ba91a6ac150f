#pragma once

#include "MarkdownCore/PageLink.h"

#include <QString>

#include <optional>
#include <ostream>

namespace Tarvel {

// One link of a page with where it leads and what is wrong with it. Paths are
// documentation paths (relative to the root, "/" between components, decoded).
struct ResolvedLink
{
    struct Target
    {
        enum class Tag { page, section, file, external, sameDocument, outside, missing };

        Tag tag = Tag::sameDocument;
        // page, section: the node id; file, missing: the path; external, outside: the
        // trimmed destination; sameDocument: empty.
        QString text;
        // page: the decoded fragment, present whenever the destination holds "#";
        // sameDocument: always present, possibly empty.
        std::optional<QString> anchor;

        static Target page(QString id, std::optional<QString> anchor = {}) { return {Tag::page, std::move(id), std::move(anchor)}; }
        static Target section(QString id) { return {Tag::section, std::move(id), {}}; }
        static Target file(QString path) { return {Tag::file, std::move(path), {}}; }
        static Target external(QString destination) { return {Tag::external, std::move(destination), {}}; }
        static Target sameDocument(QString anchor) { return {Tag::sameDocument, {}, std::move(anchor)}; }
        static Target outside(QString destination) { return {Tag::outside, std::move(destination), {}}; }
        static Target missing(QString path) { return {Tag::missing, std::move(path), {}}; }

        friend bool operator==(const Target &, const Target &) = default;
    };

    struct Problem
    {
        enum class Tag { caseMismatch, missingAnchor, missingFile, outsideDocumentation };

        Tag tag = Tag::missingFile;
        QString text; // caseMismatch: the existing path; missingAnchor: the anchor

        static Problem caseMismatch(QString actual) { return {Tag::caseMismatch, std::move(actual)}; }
        static Problem missingAnchor(QString anchor) { return {Tag::missingAnchor, std::move(anchor)}; }
        static Problem missingFile() { return {Tag::missingFile, {}}; }
        static Problem outsideDocumentation() { return {Tag::outsideDocumentation, {}}; }

        friend bool operator==(const Problem &, const Problem &) = default;
    };

    PageLink link;
    Target target;
    std::optional<Problem> problem;

    bool isBroken() const { return problem.has_value(); }

    friend bool operator==(const ResolvedLink &, const ResolvedLink &) = default;
};

std::ostream &operator<<(std::ostream &out, const ResolvedLink::Target &target);
std::ostream &operator<<(std::ostream &out, const ResolvedLink::Problem &problem);
std::ostream &operator<<(std::ostream &out, const ResolvedLink &link);

} // namespace Tarvel
