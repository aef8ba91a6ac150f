#pragma once

#include "MarkdownCore/LinkTarget.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Render/RenderModel.h"

#include <QString>

#include <functional>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Tarvel::Testing {

// A folder where "*.md" paths are pages, "missing*" names nothing and every other
// path is a file; destinations are classified relative to the page.
inline LinkIndex::Resolution fakeResolve(const QString &destination)
{
    using Target = ResolvedLink::Target;
    const LinkTarget target = LinkTarget::classify(destination, QStringLiteral("page.md"));
    switch (target.tag) {
    case LinkTarget::Tag::external: return {Target::external(target.destination), {}};
    case LinkTarget::Tag::sameDocument: return {Target::sameDocument(target.anchor.value_or(QString())), {}};
    case LinkTarget::Tag::outside:
        return {Target::outside(target.destination), ResolvedLink::Problem::outsideDocumentation()};
    case LinkTarget::Tag::documentation: break;
    }
    if (target.path.startsWith(QLatin1String("missing")))
        return {Target::missing(target.path), ResolvedLink::Problem::missingFile()};
    if (target.path.endsWith(QLatin1String(".md")))
        return {Target::page(target.path, target.anchor), {}};
    return {Target::file(target.path), {}};
}

// The attributes of shown text that stands for the page's bytes from `offset` on.
inline AttributedText::Attributes sourceOffsetAt(qint64 offset)
{
    return {{PageAttribute::sourceOffset,
             AttributeValue(std::shared_ptr<AttributeObject>(std::make_shared<SourceOffsetBox>(offset)))}};
}

inline QList<RenderBlock> render(const QByteArray &page, bool offersTitleLine = false,
                                 std::optional<QString> placeholder = {},
                                 LinkResolver resolve = fakeResolve)
{
    // As an opened page is rendered: from the tree its document was read from.
    const MarkdownDocument document = MarkdownDocument::keepingParse(page);
    return RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"),
                              offersTitleLine, placeholder, resolve, [](const QString &) { return false; });
}

// Shown text with every atom replaced by its source.
inline QString sourceForm(const QList<InlineRun> &runs)
{
    QString text;
    for (const InlineRun &run : runs)
        text += run.atom ? *run.atom : run.text;
    return text;
}

inline QString shown(const QList<InlineRun> &runs)
{
    QString text;
    for (const InlineRun &run : runs)
        text += run.text;
    return text;
}

} // namespace Tarvel::Testing
