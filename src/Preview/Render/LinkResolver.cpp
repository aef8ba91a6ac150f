/*
 * Turns link destinations into resolutions by looking at the file system instead of an index. The
 * returned function classifies the destination first, and touches the disk just for paths inside
 * the documentation.
 */
#include "Preview/Render/LinkResolver.h"

#include "MarkdownCore/LinkTarget.h"

#include <QDir>
#include <QFileInfo>

namespace Tarvel {

LinkResolver resolverOnDisk(const QString &folder, const QString &pageFile)
{
    // Both strings are captured by value, so the resolver stays usable after the caller's own are
    // gone.
    return [folder, pageFile](const QString &destination) {
        using Target = ResolvedLink::Target;
        const LinkTarget target = LinkTarget::classify(destination, pageFile);
        switch (target.tag) {
        case LinkTarget::Tag::external: return LinkIndex::Resolution{Target::external(target.destination), {}};
        case LinkTarget::Tag::sameDocument:
            return LinkIndex::Resolution{Target::sameDocument(target.anchor.value_or(QString())), {}};
        case LinkTarget::Tag::outside:
            return LinkIndex::Resolution{Target::outside(target.destination),
                                         ResolvedLink::Problem::outsideDocumentation()};
        case LinkTarget::Tag::documentation: break;
        }
        if (!QFileInfo::exists(QDir(folder).filePath(target.path)))
            return LinkIndex::Resolution{Target::missing(target.path), ResolvedLink::Problem::missingFile()};
        // The suffix test is case-sensitive: "guide.md" is a page, "guide.MD" a plain file. The
        // anchor is passed on without a check that the page has it.
        if (target.path.endsWith(QLatin1String(".md")))
            return LinkIndex::Resolution{Target::page(target.path, target.anchor), {}};
        return LinkIndex::Resolution{Target::file(target.path), {}};
    };
}

} // namespace Tarvel
