#include "Preview/Links/LinkTargets.h"

namespace Tarvel {

PathCompletion LinkTargets::completion() const
{
    PathCompletion completion;
    completion.candidates.reserve(pages.size() + headings.size() + files.size());
    for (const Page &page : pages)
        completion.candidates.append({page.destination, page.title});
    for (const Heading &heading : headings) {
        const QString title = heading.count > 1
                                  ? QStringLiteral("%1 › %2 (%3)").arg(heading.pageTitle, heading.text).arg(heading.ordinal)
                                  : QStringLiteral("%1 › %2").arg(heading.pageTitle, heading.text);
        completion.candidates.append({heading.destination, title});
    }
    for (const File &file : files)
        completion.candidates.append({file.destination, file.name});
    return completion;
}

} // namespace Tarvel
