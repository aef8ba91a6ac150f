#pragma once

#include <QString>

#include <optional>

namespace Tarvel::PageLinkPasteboard {

// A link to a page of the folder: its path within the folder and its title.
struct PageLink
{
    QString path;
    QString title;
    friend bool operator==(const PageLink &, const PageLink &) = default;
};

// "[" + title with "\", "[" and "]" escaped + "](" + wrapped destination + ")".
QString markdown(const QString &title, const QString &destination);
// A destination holding a space, "(" or ")" goes in angle brackets; others unchanged.
QString wrappedDestination(const QString &destination);

// The private value: the path, "\n", the title unescaped.
QString value(const PageLink &link);
// None when the path part (up to the first "\n") is empty; without a "\n" the title
// is the path's last component, extension included.
std::optional<PageLink> read(const QString &value);

} // namespace Tarvel::PageLinkPasteboard
