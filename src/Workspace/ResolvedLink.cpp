/*
 * Writes a resolved link and its parts as one line of readable text. The operator for ResolvedLink
 * prints the source link, then hands the target and the problem, if there is one, to the other
 * two.
 */
#include "Workspace/ResolvedLink.h"

namespace Tarvel {

namespace {
const char *targetName(ResolvedLink::Target::Tag tag)
{
    // With no default case, a compiler can warn about a tag that has no name here; the final
    // return covers a value outside the enum.
    switch (tag) {
    case ResolvedLink::Target::Tag::page: return "page";
    case ResolvedLink::Target::Tag::section: return "section";
    case ResolvedLink::Target::Tag::file: return "file";
    case ResolvedLink::Target::Tag::external: return "external";
    case ResolvedLink::Target::Tag::sameDocument: return "sameDocument";
    case ResolvedLink::Target::Tag::outside: return "outside";
    case ResolvedLink::Target::Tag::missing: return "missing";
    }
    return "?";
}

const char *problemName(ResolvedLink::Problem::Tag tag)
{
    switch (tag) {
    case ResolvedLink::Problem::Tag::caseMismatch: return "caseMismatch";
    case ResolvedLink::Problem::Tag::missingAnchor: return "missingAnchor";
    case ResolvedLink::Problem::Tag::missingFile: return "missingFile";
    case ResolvedLink::Problem::Tag::outsideDocumentation: return "outsideDocumentation";
    }
    return "?";
}
} // namespace

std::ostream &operator<<(std::ostream &out, const ResolvedLink::Target &target)
{
    out << targetName(target.tag) << "(\"" << target.text.toStdString() << '"';
    // An anchor that is present but empty is still printed, as in sameDocument("" #"").
    if (target.anchor)
        out << " #\"" << target.anchor->toStdString() << '"';
    return out << ')';
}

std::ostream &operator<<(std::ostream &out, const ResolvedLink::Problem &problem)
{
    out << problemName(problem.tag);
    // The test is for null, not empty: missingFile carries no text and prints its bare name.
    if (!problem.text.isNull())
        out << "(\"" << problem.text.toStdString() << "\")";
    return out;
}

std::ostream &operator<<(std::ostream &out, const ResolvedLink &link)
{
    out << link.link << " -> " << link.target;
    if (link.problem)
        out << " problem " << *link.problem;
    return out;
}

} // namespace Tarvel
