#include "Preview/Session/PageSnapshot.h"

#include "MarkdownCore/HouseStyle.h"
#include "Preview/PageText/PageTextBuilder.h"

namespace Tarvel {

std::shared_ptr<const PageSnapshot> PageSnapshot::parse(const QByteArray &bytes, qint64 revision)
{
    auto snapshot = std::make_shared<PageSnapshot>();
    snapshot->bytes = bytes;
    snapshot->revision = revision;
    snapshot->document = std::make_shared<const MarkdownDocument>(bytes, true);
    snapshot->editStyle = PageEditing::Style(HouseStyle::infer(*snapshot->document));
    return snapshot;
}

std::shared_ptr<const PageSnapshot> PageSnapshot::render(const QByteArray &bytes, qint64 revision,
                                                         const PageRenderSettings &settings)
{
    auto snapshot = std::make_shared<PageSnapshot>();
    snapshot->bytes = bytes;
    snapshot->revision = revision;
    snapshot->document = std::make_shared<const MarkdownDocument>(bytes, true);
    snapshot->editStyle = PageEditing::Style(HouseStyle::infer(*snapshot->document));
    const LinkResolver resolve = settings.resolve ? settings.resolve : LinkResolver([](const QString &) {
        return LinkIndex::Resolution{ResolvedLink::Target::missing(QString()), ResolvedLink::Problem::missingFile()};
    });
    snapshot->blocks = RenderModel::build(*snapshot->document, settings.root, settings.pageFile,
                                          settings.offersTitleLine, settings.titlePlaceholder, resolve,
                                          settings.fileExists);
    snapshot->pageText = PageTextBuilder::build(snapshot->blocks, settings.style);
    return snapshot;
}

} // namespace Tarvel
