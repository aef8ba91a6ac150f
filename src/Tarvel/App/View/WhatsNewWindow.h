#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace Tarvel {

// The release notes of one version in a small window of their own: the version now
// running, what changed, a button that opens the full changelog in the browser, and
// Continue. At most one is open at a time.
class WhatsNewWindow final : public QWidget
{
    Q_OBJECT

public:
    // The notes of a version as Markdown, when there are any.
    using Notes = std::function<std::optional<QString>(const QString &version)>;
    // The notes compiled in for this program's own version; none for any other.
    static std::optional<QString> bundledNotes(const QString &version);
    // The host name of the product's web site.
    static QString siteHost();
    // The changelog on the web site, under "ru" when the program runs in Russian.
    static QUrl changelogURL(bool russian);

    WhatsNewWindow(const QString &version, const QString &notes, QWidget *parent = nullptr);

    // Opens the one window for a version, or brings the open one forward as it is.
    static WhatsNewWindow *showShared(const QString &version, const Notes &notes);
    static WhatsNewWindow *shared();

    // Opens a URL in the user's browser; replaceable for tests.
    static void setURLOpener(std::function<void(const QUrl &)> opener);
};

} // namespace Tarvel
