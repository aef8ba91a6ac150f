/*
 * Turns the target of a link into the action the host may take, with refusal as the outcome of
 * every path that matches no rule. The target's tag picks the branch; file targets, and external
 * ones with the file scheme, share one route, where a check of the real path on disk comes before
 * any open action is built. The refusal carries its reason, so the caller can tell a wrong scheme
 * from a file that fails a check.
 */
#include "Preview/Pointer/LinkSafety.h"

#include <QDir>
#include <QFileInfo>

namespace Tarvel {

namespace {

// Ends the root in a slash so that whole folder names are compared: with root "/docs",
// "/docs/a.md" is inside, while "/docs2/a.md" and "/docs" itself are not. The test is purely
// textual, so both paths must already be canonical.
bool isInside(const QString &path, const QString &root)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

bool isDesktopScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

LinkAction fileAction(const QUrl &url, const QString &folder)
{
    if (!url.isLocalFile())
        return LinkAction::refused(LinkAction::Refusal::scheme);
    const QString path = url.toLocalFile();
    const LinkAction::Refusal why = localFileRefusal(path, folder);
    if (why != LinkAction::Refusal::none)
        return LinkAction::refused(why);
    LinkAction action;
    action.tag = LinkAction::Tag::openFile;
    // The action names the resolved file, not the path written in the link, which may be a
    // symbolic link.
    action.url = QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath());
    return action;
}

} // namespace

LinkAction::Refusal localFileRefusal(const QString &path, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo info(path);
    // The real path: a symbolic link inside the folder may point anywhere.
    const QString real = info.canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, which includes a symbolic link
    // with a missing target.
    if (real.isEmpty())
        return LinkAction::Refusal::notAFile;
    if (!isInside(real, root))
        return LinkAction::Refusal::outsideFolder;
    const QFileInfo target(real);
    if (!target.isFile())
        return LinkAction::Refusal::notAFile;
    constexpr QFile::Permissions execute = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    if (target.permissions() & execute)
        return LinkAction::Refusal::executable;
    // Both names count, because a link and its target can differ: "a.desktop" may resolve to
    // "a.txt", or the other way round.
    if (target.fileName().endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive)
        || info.fileName().endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        return LinkAction::Refusal::launcher;
    return LinkAction::Refusal::none;
}

LinkAction classifyLink(const RenderLink &link, const QString &folder)
{
    using Tag = RenderLink::Target::Tag;
    const RenderLink::Target &target = link.target;
    switch (target.tag) {
    case Tag::page:
    case Tag::section: {
        LinkAction action;
        action.tag = LinkAction::Tag::openPage;
        action.page = target.id;
        action.anchor = target.tag == Tag::page ? target.anchor : std::nullopt;
        return action;
    }
    case Tag::file: return fileAction(target.url, folder);
    case Tag::external: {
        const QString scheme = target.url.scheme().toLower();
        if (isDesktopScheme(scheme) && target.url.isValid()) {
            LinkAction action;
            action.tag = LinkAction::Tag::openDesktop;
            action.url = target.url;
            return action;
        }
        if (scheme == QLatin1String("file"))
            return fileAction(target.url, folder);
        return LinkAction::refused(LinkAction::Refusal::scheme);
    }
    case Tag::sameDocument:
    case Tag::footnote: // scrolled to by the page view itself
        return LinkAction::refused(LinkAction::Refusal::scheme);
    case Tag::broken: return LinkAction::refused(LinkAction::Refusal::broken);
    }
    return LinkAction::refused(LinkAction::Refusal::scheme);
}

} // namespace Tarvel
