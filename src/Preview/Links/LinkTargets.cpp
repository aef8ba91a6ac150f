/*
 * Builds the texts shown for link targets: breadcrumbs, heading subtitles with a translated
 * ordinal, and the flat candidate list for completion. The texts are made afresh from the value's
 * fields on each call, and nothing is written back. A heading's count decides whether naming its
 * page is enough or its position among equal headings must be added.
 */
#include "Preview/Links/LinkTargets.h"

#include <QCoreApplication>

namespace Tarvel {

namespace {

// 1st, 2nd, 3rd, 4th … in the interface's language.
QString ordinalText(qint64 number)
{
    // The English suffix picks the text; each language words its own ordinal for it.
    const qint64 magnitude = number < 0 ? -number : number;
    const QString digits = QString::number(number);
    // The last two digits are tested before the last one, because 11 to 13 take "th" despite
    // ending in 1 to 3: 112 gives "112th", while 122 goes on to the switch and gives "122nd".
    if (magnitude % 100 >= 11 && magnitude % 100 <= 13)
        return QCoreApplication::translate("LinkSearch", "%1th", "ordinal number").arg(digits);
    switch (magnitude % 10) {
    case 1:
        return QCoreApplication::translate("LinkSearch", "%1st", "ordinal number").arg(digits);
    case 2:
        return QCoreApplication::translate("LinkSearch", "%1nd", "ordinal number").arg(digits);
    case 3:
        return QCoreApplication::translate("LinkSearch", "%1rd", "ordinal number").arg(digits);
    default:
        return QCoreApplication::translate("LinkSearch", "%1th", "ordinal number").arg(digits);
    }
}

} // namespace

QString LinkTargets::Page::breadcrumb() const
{
    return location.isEmpty() ? title : location + QStringLiteral(" › ") + title;
}

QString LinkTargets::Heading::id() const
{
    return pageID + u'#' + slug;
}

QString LinkTargets::Heading::subtitle() const
{
    // One multi-argument pass, so a "%2" inside a page title is never substituted.
    if (count < 2)
        return QCoreApplication::translate("LinkSearch", "in %1").arg(pageTitle);
    return QCoreApplication::translate("LinkSearch", "in %1 · %2 of %3")
        .arg(pageTitle, ordinalText(ordinal), QString::number(qint64(count)));
}

PathCompletion LinkTargets::completion() const
{
    PathCompletion completion;
    completion.candidates.reserve(pages.size() + headings.size() + files.size());
    for (const Page &page : pages)
        completion.candidates.append({page.destination, page.title});
    for (const Heading &heading : headings) {
        // Headings with equal text on one page would otherwise get equal titles, so the ordinal is
        // added: the second "Setup" on the page "Guide" reads "Guide › Setup (2)".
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
