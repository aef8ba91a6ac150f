#include "Platform/DiagramNotation.h"
#include "Preview/Render/RenderContext_p.h"

#include <QCoreApplication>

namespace Tarvel {

QUrl RenderContext::fileURL(const QString &path) const
{
    QString base = root.toLocalFile();
    if (base.isEmpty())
        base = root.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QUrl::fromLocalFile(base + relative);
}

QString RenderContext::linkProblemMessage(const ResolvedLink::Problem &problem, const QString &destination)
{
    using Tag = ResolvedLink::Problem::Tag;
    switch (problem.tag) {
    case Tag::caseMismatch:
        return QCoreApplication::translate("Preview", "Letter case differs: ") + problem.text;
    case Tag::missingAnchor:
        return QCoreApplication::translate("Preview", "No heading “#") + problem.text
            + QCoreApplication::translate("Preview", "” on that page");
    case Tag::outsideDocumentation:
        return QCoreApplication::translate("Preview", "Points outside this documentation");
    case Tag::missingFile:
        return QCoreApplication::translate("Preview", "Can’t find “") + destination + QStringLiteral("”");
    }
    return {};
}

RenderLink RenderContext::renderLink(const QString &destination) const
{
    RenderLink link;
    link.destination = destination;
    const LinkIndex::Resolution resolution = resolve ? resolve(destination)
                                                    : LinkIndex::Resolution{ResolvedLink::Target::missing({}), {}};
    if (resolution.problem) {
        link.problem = linkProblemMessage(*resolution.problem, destination);
        return link;
    }
    using Tag = ResolvedLink::Target::Tag;
    const ResolvedLink::Target &target = resolution.target;
    switch (target.tag) {
    case Tag::page: link.target = RenderLink::Target::page(target.text, target.anchor); break;
    case Tag::section: link.target = RenderLink::Target::section(target.text); break;
    case Tag::file: link.target = RenderLink::Target::file(fileURL(target.text)); break;
    case Tag::external: {
        const QUrl url = externalURL(target.text);
        if (url.isValid() && !url.isEmpty())
            link.target = RenderLink::Target::external(url);
        break;
    }
    case Tag::sameDocument: link.target = RenderLink::Target::sameDocument(target.anchor.value_or(QString())); break;
    case Tag::outside:
    case Tag::missing: break;
    }
    return link;
}

namespace {

// Letters, digits and the delimiters a URL may hold as they are, without '%', '[' and
// ']': tolerant parsing has nothing to repair in such an address.
bool needsNoRepair(const QString &address)
{
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9'))
            continue;
        switch (u) {
        case u'-': case u'.': case u'_': case u'~': case u':': case u'/': case u'?': case u'#': case u'@':
        case u'!': case u'$': case u'&': case u'\'': case u'(': case u')': case u'*': case u'+': case u',':
        case u';': case u'=':
            continue;
        default:
            return false;
        }
    }
    return true;
}

// The length of "scheme://host" when a path follows it and the address holds no
// query or fragment; 0 otherwise. Only lower-case letters, digits, '.' and '-' make
// the host, so it has no user, port or IP literal.
qsizetype originLength(const QString &address)
{
    const auto lower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    qsizetype at = 0;
    while (at < address.size() && lower(address[at]))
        ++at;
    if (at == 0 || !QStringView(address).sliced(at).startsWith(u"://"))
        return 0;
    at += 3;
    const qsizetype host = at;
    while (at < address.size()
           && (lower(address[at]) || (address[at] >= u'0' && address[at] <= u'9') || address[at] == u'.'
               || address[at] == u'-'))
        ++at;
    if (at == host || at == address.size() || address[at] != u'/' || address.indexOf(u'?', at) >= 0
        || address.indexOf(u'#', at) >= 0)
        return 0;
    return at;
}

} // namespace

// Strict parsing checks every part for bytes it would have to repair. An address
// that needs no repair parses to the same URL either way when the tolerant parse is
// valid; an invalid one is parsed again strictly for its error. Most addresses are a
// path on one of a few sites: the site is parsed once and the path set on a copy.
QUrl strictURL(const QString &address, QHash<QString, QUrl> &origins)
{
    if (needsNoRepair(address)) {
        if (const qsizetype length = originLength(address)) {
            const QString origin = address.first(length);
            auto found = origins.constFind(origin);
            if (found == origins.constEnd())
                found = origins.insert(origin, QUrl(origin, QUrl::TolerantMode));
            if (found->isValid()) {
                QUrl url = *found;
                url.setPath(address.sliced(length), QUrl::TolerantMode);
                if (url.isValid())
                    return url;
            }
        }
        QUrl url(address, QUrl::TolerantMode);
        if (url.isValid())
            return url;
    }
    return QUrl(address, QUrl::StrictMode);
}

QUrl RenderContext::externalURL(const QString &address) const
{
    auto found = externalURLs.constFind(address);
    if (found == externalURLs.constEnd())
        found = externalURLs.insert(address, strictURL(address, webOrigins));
    return *found;
}

std::optional<QUrl> RenderContext::imageFileURL(const QString &destination) const
{
    if (!resolve)
        return std::nullopt;
    const LinkIndex::Resolution resolution = resolve(destination);
    if (resolution.target.tag != ResolvedLink::Target::Tag::file)
        return std::nullopt;
    const QString &path = resolution.target.text;
    if (isShowableImagePath(path) || DiagramNotation::forFileName(path))
        return fileURL(path);
    return std::nullopt;
}

} // namespace Tarvel
