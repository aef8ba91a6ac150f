/*
 * Checks when a rendered page may be kept and when it must be rendered again as link targets
 * change. Fake resolvers stand in for a link index and feed settings that carry a version number.
 * One test asks a finished render whether it still fits other settings, and the other renders an
 * edit on top of an earlier snapshot.
 */
#include "Preview/Session/PageSnapshot.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using Resolution = LinkIndex::Resolution;

// Resolves every destination to the page it names, except those in `gone`.
LinkResolver resolverWithout(QStringList gone, int *calls = nullptr)
{
    return [gone, calls](const QString &destination) {
        // Counted before the lookup, so found and missing destinations both register; the counter
        // must outlive the resolver, which holds only its address.
        if (calls)
            ++*calls;
        if (gone.contains(destination))
            return Resolution{ResolvedLink::Target::missing(destination), ResolvedLink::Problem::missingFile()};
        return Resolution{ResolvedLink::Target::page(destination), std::nullopt};
    };
}

PageRenderSettings settingsWith(LinkResolver resolve, qint64 version)
{
    PageRenderSettings settings;
    settings.pageFile = QStringLiteral("README.md");
    settings.resolve = std::move(resolve);
    settings.linksVersion = version;
    return settings;
}

RenderLink::Target::Tag targetOf(const PageSnapshot &snapshot, const char *destination)
{
    for (const RenderLink &link : snapshot.pageText.links) {
        if (link.destination == QLatin1String(destination))
            return link.target.tag;
    }
    // A link that is absent records a failure here, because the fallback value alone would satisfy
    // a test that expects broken.
    ADD_FAILURE() << "no link to " << destination;
    return RenderLink::Target::Tag::broken;
}

const QByteArray page = "# Home\n\nSee [Alpha](topics/alpha.md) and [Install](install.md).\n\nMore text.\n";

TEST(PageSnapshot, ARenderStandsForOtherSettingsOnlyWhileEachOfItsLinksResolvesAlike)
{
    const auto rendered = PageSnapshot::render(page, 0, settingsWith(resolverWithout({}), 1));
    ASSERT_EQ(targetOf(*rendered, "topics/alpha.md"), RenderLink::Target::Tag::page);

    int calls = 0;
    EXPECT_TRUE(rendered->isCurrentFor(settingsWith(resolverWithout({QStringLiteral("topics/alpha.md")}, &calls), 1)))
        << "one version of the settings resolves alike by its word";
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(rendered->isCurrentFor(settingsWith(resolverWithout({QStringLiteral("elsewhere.md")}), 2)))
        << "another resolver that answers the same for this page's links";
    EXPECT_FALSE(rendered->isCurrentFor(settingsWith(resolverWithout({QStringLiteral("topics/alpha.md")}), 2)))
        << "a link of the page leads nowhere now";
    // The version stays at 1, so only the differing page file can make this render stale.
    PageRenderSettings moved = settingsWith(resolverWithout({}), 1);
    moved.pageFile = QStringLiteral("guide/README.md");
    EXPECT_FALSE(rendered->isCurrentFor(moved)) << "the page's own place changed";
}

TEST(PageSnapshot, AnEditRenderedAfterTheLinksChangedMarksTheLinksTheOldRenderHeld)
{
    const auto before = PageSnapshot::render(page, 0, settingsWith(resolverWithout({}), 1));
    const PageRenderSettings now = settingsWith(resolverWithout({QStringLiteral("topics/alpha.md")}), 2);
    QByteArray edited = page;
    // Only the last paragraph changes, so the paragraph holding both links has the same text in
    // both renders.
    edited.replace("More text.", "More text, edited.");
    const auto after = PageSnapshot::render(edited, 1, now, before);
    EXPECT_EQ(targetOf(*after, "topics/alpha.md"), RenderLink::Target::Tag::broken)
        << "an unchanged block is not taken over with its old links";
    // Rendering on top of an earlier snapshot must give the same links as rendering from scratch.
    EXPECT_EQ(after->pageText.links, PageSnapshot::render(edited, 1, now)->pageText.links);
}

} // namespace
} // namespace Tarvel
