/*
 * Makes the immutable snapshots of a page, either parsed only or fully rendered. Both roads start
 * from the bytes and reuse the document of a previous snapshot when it has one, then infer the
 * page's habits from the result. A render goes on to blocks and then to page text, each stage
 * reading the one before it, so their order matters. It updates the previous blocks and text only
 * if that snapshot still stands for the new settings; otherwise it builds both whole.
 */
#include "Preview/Session/PageSnapshot.h"

#include "MarkdownCore/HouseStyle.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/Session/SourceTrim.h"

#include <QSet>

namespace Tarvel {

namespace {

// Without a resolver in the settings, every destination resolves to a missing file, so callers can
// call the result without testing it for null.
LinkResolver resolverOf(const PageRenderSettings &settings)
{
    if (settings.resolve)
        return settings.resolve;
    return [](const QString &) {
        return LinkIndex::Resolution{ResolvedLink::Target::missing(QString()), ResolvedLink::Problem::missingFile()};
    };
}

// The settings that the render model and page text take as values; the callbacks
// are the caller's to keep.
bool sameRendering(const PageRenderSettings &a, const PageRenderSettings &b)
{
    // linksVersion is not compared here: a new version alone need not change what the links
    // resolve to, and isCurrentFor decides that link by link.
    return a.root == b.root && a.pageFile == b.pageFile && a.offersTitleLine == b.offersTitleLine
        && a.titlePlaceholder == b.titlePlaceholder && a.style == b.style;
}

} // namespace

// Leaves rendered false, so isCurrentFor refuses such a snapshot: passed to render as previous, it
// lends its document but no blocks or text.
std::shared_ptr<const PageSnapshot> PageSnapshot::parse(const QByteArray &bytes, qint64 revision,
                                                        const std::shared_ptr<const PageSnapshot> &previous)
{
    auto snapshot = std::make_shared<PageSnapshot>();
    snapshot->bytes = bytes;
    snapshot->revision = revision;
    snapshot->document =
        previous && previous->document
            ? std::make_shared<const MarkdownDocument>(MarkdownDocument::updated(*previous->document, bytes))
            : std::make_shared<const MarkdownDocument>(bytes, true);
    snapshot->houseStyle = HouseStyle::infer(*snapshot->document);
    snapshot->editStyle = PageEditing::Style(snapshot->houseStyle);
    return snapshot;
}

std::shared_ptr<const PageSnapshot> PageSnapshot::render(const QByteArray &bytes, qint64 revision,
                                                         const PageRenderSettings &settings,
                                                         const std::shared_ptr<const PageSnapshot> &previous,
                                                         std::shared_ptr<const MarkdownDocument> document)
{
    auto snapshot = std::make_shared<PageSnapshot>();
    snapshot->bytes = bytes;
    // A document handed in is used only if its source equals bytes; one parsed from other bytes is
    // dropped and the page parsed here.
    snapshot->revision = revision;
    // A page parsed whole keeps its tree for the render, which then need not parse it again.
    if (!document || document->source().bytes() != bytes)
        document = previous && previous->document
                       ? std::make_shared<const MarkdownDocument>(MarkdownDocument::updated(*previous->document, bytes))
                       : std::make_shared<const MarkdownDocument>(MarkdownDocument::keepingParse(bytes));
    snapshot->document = std::move(document);
    snapshot->rendered = true;
    snapshot->settings = settings;
    const LinkResolver resolve = resolverOf(settings);

    if (previous && previous->document && previous->isCurrentFor(settings)) {
        // The edit's range counts in the previous bytes, while its length is that of the new bytes
        // put there.
        const ByteReplacement replacement = trimmedReplacement(previous->bytes, bytes);
        const RenderModel::Edit edit{replacement.range, replacement.bytes.size()};
        RenderModel::Update blocks =
            RenderModel::update(*previous->document, previous->blocks, *snapshot->document, edit, settings.root,
                                settings.pageFile, settings.offersTitleLine, settings.titlePlaceholder, resolve,
                                settings.fileExists, &previous->houseStyle);
        // The block update may bring no style; the habits are then inferred from the whole
        // document.
        snapshot->houseStyle = blocks.style ? *blocks.style : HouseStyle::infer(*snapshot->document);
        snapshot->editStyle = PageEditing::Style(snapshot->houseStyle);
        // Reads blocks, so it has to run before their list is moved into the snapshot below.
        PageTextUpdate::Result text =
            PageTextUpdate::update(previous->pageText, previous->textCheckpoints, previous->textWholeBuildOnly,
                                   previous->settings.style, blocks, settings.style);
        snapshot->blocks = std::move(blocks.blocks);
        snapshot->pageText = std::move(text.page.text);
        snapshot->textCheckpoints = std::move(text.page.checkpoints);
        snapshot->textWholeBuildOnly = text.page.wholeBuildOnly;
        snapshot->document->releaseParse();
        if (!text.rebuilt) {
            // The text after the change is equally long in both versions, which gives the previous
            // end. With 100 units before, 103 now and changedEnd 13, after is 90 and
            // previousChangedEnd is 10.
            const qsizetype after = snapshot->pageText.string.length() - text.changedEnd;
            // from is a plain pointer that does not keep previous alive.
            snapshot->textChange = TextChange{previous.get(), text.changedStart, text.changedEnd,
                                              previous->pageText.string.length() - after};
        }
        return snapshot;
    }

    snapshot->houseStyle = HouseStyle::infer(*snapshot->document);
    snapshot->editStyle = PageEditing::Style(snapshot->houseStyle);
    snapshot->blocks = RenderModel::build(*snapshot->document, settings.root, settings.pageFile,
                                          settings.offersTitleLine, settings.titlePlaceholder, resolve,
                                          settings.fileExists);
    // The parse is let go only once the blocks are built; the page text needs just the blocks.
    snapshot->document->releaseParse();
    PageTextBlocks text = PageTextUpdate::build(snapshot->blocks, settings.style);
    snapshot->pageText = std::move(text.text);
    snapshot->textCheckpoints = std::move(text.checkpoints);
    snapshot->textWholeBuildOnly = text.wholeBuildOnly;
    return snapshot;
}

bool PageSnapshot::isCurrentFor(const PageRenderSettings &other) const
{
    if (!rendered || !sameRendering(settings, other))
        return false;
    // Equal versions promise equal answers, so no link is resolved.
    if (settings.linksVersion == other.linksVersion)
        return true;
    const LinkResolver before = resolverOf(settings);
    const LinkResolver after = resolverOf(other);
    // A destination linked several times is resolved once under each resolver. The first that
    // differs makes render build the page whole.
    QSet<QString> checked;
    for (const RenderLink &link : pageText.links) {
        if (checked.contains(link.destination))
            continue;
        checked.insert(link.destination);
        if (before(link.destination) != after(link.destination))
            return false;
    }
    return true;
}

} // namespace Tarvel
