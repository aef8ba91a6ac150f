#include "Preview/Render/LinkBuilder_p.h"

#include "MarkdownCore/LinkTarget.h"
#include "Platform/DiagramNotation.h"
#include "Preview/Render/MediaBuilder_p.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>

#include <array>
#include <optional>
#include <string_view>

namespace Tarvel {

QUrl LinkBuilder::fileURL(const QString &path) const
{
    QString base = m_source.root.toLocalFile();
    if (base.isEmpty())
        base = m_source.root.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QString relative = path;
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    return QUrl::fromLocalFile(base + relative);
}

QString LinkBuilder::linkProblemMessage(const ResolvedLink::Problem &problem, const QString &destination)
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

RenderLink LinkBuilder::renderLink(const QString &destination) const
{
    RenderLink link;
    link.destination = destination;
    const LinkIndex::Resolution resolution = m_source.resolve ? m_source.resolve(destination)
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
// ']': tolerant parsing has nothing to repair in an address of only these.
constexpr std::array<bool, 128> plainURLCharacters = [] {
    std::array<bool, 128> plain{};
    for (char c = 'a'; c <= 'z'; ++c)
        plain[size_t(c)] = plain[size_t(c - 'a' + 'A')] = true;
    for (char c = '0'; c <= '9'; ++c)
        plain[size_t(c)] = true;
    for (const char c : std::string_view("-._~:/?#@!$&'()*+,;="))
        plain[size_t(c)] = true;
    return plain;
}();

// The length of "scheme://host" in an address that tolerant parsing has nothing to
// repair in, when a path follows it and the address holds no query or fragment;
// 0 otherwise. Only lower-case letters, digits, '.' and '-' make the host, so it has
// no user, port or IP literal. None for an address with anything to repair.
std::optional<qsizetype> originLength(const QString &address)
{
    const char16_t *const data = reinterpret_cast<const char16_t *>(address.constData());
    const qsizetype size = address.size();
    const auto lower = [](char16_t c) { return c >= u'a' && c <= u'z'; };
    qsizetype at = 0;
    while (at < size && lower(data[at]))
        ++at;
    qsizetype origin = 0;
    if (at > 0 && size - at > 3 && data[at] == u':' && data[at + 1] == u'/' && data[at + 2] == u'/') {
        const qsizetype host = at + 3;
        at = host;
        while (at < size && (lower(data[at]) || (data[at] >= u'0' && data[at] <= u'9') || data[at] == u'.' || data[at] == u'-'))
            ++at;
        if (at > host && at < size && data[at] == u'/')
            origin = at;
    }
    for (qsizetype i = origin; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 128 || !plainURLCharacters[c])
            return std::nullopt;
        if (c == u'?' || c == u'#')
            origin = 0;
    }
    return origin;
}

// The sites that renders have parsed, for the renders of every page on any thread:
// the pages of a folder name a few sites again and again. Bounded; a QUrl copy
// shares its data safely across threads.
class ParsedSites
{
public:
    static ParsedSites &instance()
    {
        static ParsedSites sites;
        return sites;
    }

    // The URL of a site's text, parsed tolerantly on first use.
    QUrl parse(const QString &site)
    {
        {
            const QMutexLocker locker(&m_mutex);
            if (const auto found = m_sites.constFind(site); found != m_sites.constEnd())
                return *found;
        }
        const QUrl url(site, QUrl::TolerantMode);
        const QMutexLocker locker(&m_mutex);
        if (m_sites.size() >= capacity)
            m_sites.clear();
        m_sites.insert(site, url);
        return url;
    }

private:
    static constexpr qsizetype capacity = 256;
    QMutex m_mutex;
    QHash<QString, QUrl> m_sites;
};

} // namespace

// Strict parsing checks every part for bytes it would have to repair. An address
// that needs no repair parses to the same URL either way when the tolerant parse is
// valid; an invalid one is parsed again strictly for its error. Most addresses are a
// path on one of a few sites: each site is parsed once, for all renders, and the path
// set on a copy.
QUrl strictURL(const QString &address, TextTable<QUrl> &origins)
{
    if (const std::optional<qsizetype> length = originLength(address)) {
        if (*length) {
            // Looked up without a copy of the site's text; only a new site is copied.
            const QUrl *found = origins.find(QString::fromRawData(address.constData(), *length));
            if (!found) {
                const QString origin = address.first(*length);
                found = &origins.insert(origin, ParsedSites::instance().parse(origin));
            }
            if (found->isValid()) {
                QUrl url = *found;
                url.setPath(address.sliced(*length), QUrl::TolerantMode);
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

QUrl LinkBuilder::externalURL(const QString &address) const
{
    // An address whose URL is empty is parsed again each time.
    QUrl *url = m_externalURLs.find(address);
    if (!url)
        url = &m_externalURLs.insert(address, QUrl());
    if (url->isEmpty())
        *url = strictURL(address, m_webOrigins);
    return *url;
}

std::optional<QUrl> LinkBuilder::imageFileURL(const QString &destination) const
{
    if (!m_source.resolve)
        return std::nullopt;
    const LinkIndex::Resolution resolution = m_source.resolve(destination);
    if (resolution.target.tag != ResolvedLink::Target::Tag::file)
        return std::nullopt;
    const QString &path = resolution.target.text;
    if (isShowableImagePath(path) || DiagramNotation::forFileName(path))
        return fileURL(path);
    return std::nullopt;
}

void LinkBuilder::placeImage(RenderBlock::Image &image) const
{
    const LinkTarget target = LinkTarget::classify(image.destination, m_source.pageFile);
    switch (target.tag) {
    case LinkTarget::Tag::external:
        image.isRemote = true;
        image.url.reset();
        image.isMissing = false;
        break;
    case LinkTarget::Tag::documentation:
        image.url = fileURL(target.path);
        image.isRemote = false;
        image.isMissing = !m_source.fileExists(image.url->toLocalFile());
        break;
    default:
        image.url.reset();
        image.isRemote = false;
        image.isMissing = true;
        break;
    }
}

} // namespace Tarvel
