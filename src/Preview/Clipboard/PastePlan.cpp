/*
 * Decides in which order a paste tries the forms the clipboard offers, and recognises text that is
 * a single web address. The function steps looks only at the flags and the text it is given,
 * adding the more specific forms before plain text. Its list is never empty: it ends with
 * attachments, plainText or refuse.
 */
#include "Preview/Clipboard/PastePlan.h"

#include <QUrl>

namespace Tarvel::PastePlan {

QList<Step> steps(const Offer &offer, const State &state)
{
    QList<Step> order;
    const bool textAllowed = state.editable && !state.inCode && !state.tableSelected;
    if (textAllowed && offer.pageLink)
        order.append(Step::pageLink);
    // The text is checked here only to decide whether the step belongs in the list; the address
    // itself is not passed on.
    if (textAllowed && !offer.fileURLs && offer.plainText && webAddress(offer.text))
        order.append(Step::webAddress);
    if (textAllowed && !state.lineSelection && offer.media)
        order.append(Step::media);
    // Plain text that comes along with files or a picture does not count as Markdown, but a real
    // Markdown record still does.
    const bool foreignFiles = offer.fileURLs || offer.imageData;
    // Spreadsheet rows make a table rather than lines of text.
    if (state.editable && !state.inCode && !state.lineSelection && !state.tableSelected && !offer.spreadsheet
        && (offer.markdown || (!foreignFiles && offer.plainText)))
        order.append(Step::markdown);
    // Text is preferred to picture data; file URLs always go to the adder.
    if (state.editable && (offer.fileURLs || (offer.imageData && !offer.plainText))) {
        // Returning here leaves out both plainText and refuse, so nothing follows the attachments.
        order.append(Step::attachments);
        return order;
    }
    if (textAllowed && !state.lineSelection && offer.spreadsheet)
        order.append(Step::cells);
    // Code is not excluded here, so plain text pasted into a code block gets this as its only
    // step. For a page link with ordinary text, pasted into a paragraph, the list is pageLink,
    // markdown, plainText.
    if (state.editable && !state.lineSelection && !state.tableSelected && offer.plainText)
        order.append(Step::plainText);
    else
        order.append(Step::refuse);
    return order;
}

std::optional<QString> webAddress(const QString &text)
{
    QString candidate = text;
    // Trimmed of white space and line breaks at both ends only.
    while (!candidate.isEmpty() && candidate.front().isSpace())
        candidate.remove(0, 1);
    while (!candidate.isEmpty() && candidate.back().isSpace())
        candidate.chop(1);
    if (candidate.isEmpty())
        return std::nullopt;
    for (QChar character : candidate) {
        if (character.isSpace())
            return std::nullopt;
    }
    // Must happen before parsing, since without a scheme the address would fail the scheme test
    // below.
    if (candidate.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        candidate.prepend(QLatin1String("https://"));
    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? std::nullopt : std::optional<QString>(candidate);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    const QString host = url.host();
    // A one-word host such as "intranet" is turned down, so that only localhost passes without a
    // dot.
    if (host.contains(u'.') || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return candidate;
    return std::nullopt;
}

} // namespace Tarvel::PastePlan
