/*
 * Builds the Markdown for a link to a page, and packs a link's path and title into one string that
 * read can take apart again.
 */
#include "Preview/Clipboard/PageLinkPasteboard.h"

namespace Tarvel::PageLinkPasteboard {

QString markdown(const QString &title, const QString &destination)
{
    QString escaped = title;
    // The backslash comes first, or the ones added before the brackets would be doubled: a]b has
    // to become a\]b.
    escaped.replace(u'\\', QLatin1String("\\\\"));
    escaped.replace(u'[', QLatin1String("\\["));
    escaped.replace(u']', QLatin1String("\\]"));
    return u'[' + escaped + QLatin1String("](") + wrappedDestination(destination) + u')';
}

QString wrappedDestination(const QString &destination)
{
    for (QChar character : destination) {
        if (character == u' ' || character == u'(' || character == u')')
            return u'<' + destination + u'>';
    }
    return destination;
}

QString value(const PageLink &link)
{
    return link.path + u'\n' + link.title;
}

std::optional<PageLink> read(const QString &value)
{
    const qsizetype split = value.indexOf(u'\n');
    const QString path = split < 0 ? value : value.left(split);
    if (path.isEmpty())
        return std::nullopt;
    // Only the first line break separates, so a title may hold further ones but a path may not.
    if (split >= 0)
        return PageLink{path, value.mid(split + 1)};
    // Without a slash lastIndexOf gives -1, and adding 1 makes the whole path the title.
    return PageLink{path, path.mid(path.lastIndexOf(u'/') + 1)};
}

} // namespace Tarvel::PageLinkPasteboard
