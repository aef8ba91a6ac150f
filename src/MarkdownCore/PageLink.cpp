/*
 * Prints a link on one line, with "none" for a missing destination range; kinds is indexed by the
 * enum's value, so its order must follow PageLink::Kind.
 */
#include "MarkdownCore/PageLink.h"

namespace Tarvel {

std::ostream &operator<<(std::ostream &out, const PageLink &link)
{
    static const char *const kinds[] = {"link", "image", "autolink", "htmlImage"};
    out << kinds[int(link.kind)] << " \"" << link.destination.toStdString() << "\" at ";
    if (link.destinationRange)
        out << *link.destinationRange;
    else
        out << "none";
    if (link.isAngleBracketed)
        out << " angled";
    if (link.referenceLabel)
        out << " label \"" << link.referenceLabel->toStdString() << '"';
    return out << " in " << link.range;
}

} // namespace Tarvel
