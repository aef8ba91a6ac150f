#pragma once

#include "Tarvel/Documents/PageDocumentState.h"
#include "Tarvel/Window/PageOperationsFooter.h"

#include <QString>

#include <functional>
#include <optional>

namespace Tarvel {

// What a documentation window speaks to assistive technologies: changes of the shown
// page's state, of the folder's availability and of the page operations' footer.
// Each observed value is compared with the one before; the first value of each is
// only remembered, and a change posts at most one text at once. Main thread.
class WindowAnnouncements
{
public:
    using Post = std::function<void(const QString &text)>;

    explicit WindowAnnouncements(Post post) : m_post(std::move(post)) {}

    // The shown page's state (none without a document) and its title.
    void observePage(const std::optional<PageDocumentState> &state, const QString &title);
    void observeAvailability(bool isUnavailable, const QString &folderName);
    void observeFooter(const std::optional<PageOperations::Footer> &footer);

    // The text for a page entering `state`; none for the quiet states.
    static std::optional<QString> pageStateText(const PageDocumentState &state, const QString &title);
    static QString availabilityText(bool isUnavailable, const QString &folderName);
    // The message up to its first full stop, with the stop; an empty message as it is.
    static QString firstSentence(const QString &message);

private:
    Post m_post;
    std::optional<std::optional<PageDocumentState>> m_page;
    std::optional<bool> m_unavailable;
    std::optional<std::optional<QUuid>> m_footer;
};

} // namespace Tarvel
