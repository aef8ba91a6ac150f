#pragma once

#include "Platform/TextTable.h"
#include "Preview/Render/RenderBlock.h"
#include "Preview/Render/RenderLink.h"
#include "Preview/Render/RenderSource_p.h"
#include "Workspace/ResolvedLink.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace Tarvel {

// The links, file links and image files of one render, resolved over its source.
// Pages name a few web addresses many times: each is parsed once per render.
class LinkBuilder
{
public:
    explicit LinkBuilder(const RenderSource &source) : m_source(source) {}

    RenderLink renderLink(const QString &destination) const;
    // A web address parsed strictly.
    QUrl externalURL(const QString &address) const;
    static QString linkProblemMessage(const ResolvedLink::Problem &problem, const QString &destination);
    std::optional<QUrl> imageFileURL(const QString &destination) const;
    // A path of the documentation as a file URL below its root.
    QUrl fileURL(const QString &path) const;
    // Sets where the image's file is, and whether it is remote or missing.
    void placeImage(RenderBlock::Image &image) const;

private:
    const RenderSource &m_source;
    mutable TextTable<QUrl> m_externalURLs;
    mutable TextTable<QUrl> m_webOrigins;
};

// QUrl(address, QUrl::StrictMode), parsed the cheaper way where that gives the same URL.
// origins keeps the sites parsed on the way, for the next addresses.
QUrl strictURL(const QString &address, TextTable<QUrl> &origins);

} // namespace Tarvel
