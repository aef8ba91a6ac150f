#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextBuilder_p.h"

#include "Platform/DiagramNotation.h"
#include "Preview/PageText/TextMeasurer.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <mutex>

namespace Tarvel {

namespace A = PageAttribute;
using Tag = RenderBlock::Kind::Tag;
using namespace PageTextSupport;

namespace {



bool isBlank(const QString &text)
{
    for (QChar c : text) {
        if (c != u' ' && c != u'\t')
            return false;
    }
    return true;
}

bool holdsOnlyFootnoteMarks(const QList<InlineRun> &runs)
{
    bool anyMark = false;
    for (const InlineRun &run : runs) {
        if (run.style.contains(InlineRun::Style::footnoteReference))
            anyMark = true;
        else if (!isBlank(run.text))
            return false;
    }
    return anyMark;
}

bool isEmptyEditableLine(const QList<InlineRun> &runs)
{
    if (runs.isEmpty() || !runs.first().container)
        return false;
    for (const InlineRun &run : runs) {
        if (!run.text.isEmpty() || run.atom)
            return false;
    }
    return true;
}

// The hash of a kind over every field its equality compares, recursive over nested
// kinds; counts go in too, so nesting and splitting differently hash differently.
size_t hashKind(const RenderBlock::Kind &kind, size_t seed);

size_t hashRuns(const QList<InlineRun> &runs, size_t seed)
{
    seed = qHashMulti(seed, runs.size());
    for (const InlineRun &run : runs)
        seed = qHashMulti(seed, run);
    return seed;
}

size_t hashKinds(const QList<RenderBlock::Kind> &kinds, size_t seed)
{
    seed = qHashMulti(seed, kinds.size());
    for (const auto &kind : kinds)
        seed = hashKind(kind, seed);
    return seed;
}

template<class T>
size_t hashOptional(const std::optional<T> &value, size_t seed)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

size_t hashImage(const RenderBlock::Image &image, size_t seed)
{
    seed = qHashMulti(seed, image.destination, image.url.has_value(), image.url.value_or(QUrl()), image.isRemote,
                      image.alt, image.isMissing, int(image.width.tag), image.width.value);
    seed = hashOptional(image.caption, seed);
    return hashOptional(image.offset, seed);
}

size_t hashChip(const RenderBlock::FileChip &chip, size_t seed)
{
    return hashOptional(chip.offset, qHashMulti(seed, chip.url, chip.name, chip.link));
}

size_t hashKind(const RenderBlock::Kind &kind, size_t seed)
{
    const auto &p = kind.payload();
    seed = qHashMulti(seed, int(kind.tag()));
    switch (kind.tag()) {
    case Tag::title:
    case Tag::paragraph: return hashRuns(p.runs, seed);
    case Tag::heading: return hashRuns(p.runs, hashOptional(p.anchor, qHashMulti(seed, p.level)));
    case Tag::titleLine: return hashOptional(p.titleLine->hint, qHashMulti(seed, p.titleLine->placeholder));
    case Tag::list:
        seed = qHashMulti(seed, p.ordered, p.start, p.items.size());
        for (const auto &item : p.items) {
            // Not where the marker or the empty item stands in the page: a key that
            // moved with the bytes would tell every later list apart after an edit.
            const auto marker = item.taskMarker ? std::optional<qsizetype>(item.taskMarker->size()) : std::nullopt;
            seed = hashOptional(marker, hashOptional(item.checked, seed));
            seed = qHashMulti(seed, item.emptyContainer.has_value());
            seed = hashKinds(item.content, seed);
        }
        return seed;
    case Tag::quote: return hashKinds(p.content, seed);
    case Tag::callout: return hashKinds(p.content, qHashMulti(seed, int(p.alert)));
    case Tag::code: return hashOptional(p.language, qHashMulti(seed, p.text));
    case Tag::table:
        seed = qHashMulti(seed, p.table.alignments.size(), p.table.header.size(), p.table.rows.size());
        for (const auto alignment : p.table.alignments)
            seed = qHashMulti(seed, int(alignment));
        for (const auto &cell : p.table.header)
            seed = hashRuns(cell, seed);
        for (const auto &row : p.table.rows) {
            seed = qHashMulti(seed, row.size());
            for (const auto &cell : row)
                seed = hashRuns(cell, seed);
        }
        return seed;
    case Tag::image: return hashImage(p.image, seed);
    case Tag::imageRow:
        seed = qHashMulti(seed, p.images.size());
        for (const auto &image : p.images)
            seed = hashImage(image, seed);
        return seed;
    case Tag::chipRow:
        seed = qHashMulti(seed, p.chips.size());
        for (const auto &chip : p.chips)
            seed = hashChip(chip, seed);
        return seed;
    case Tag::fileChip: return hashChip(p.fileChip, seed);
    case Tag::labelled: return qHashMulti(seed, int(p.labelled.kind.tag), p.labelled.kind.count);
    case Tag::footnotes:
        seed = qHashMulti(seed, p.footnotes.size());
        for (const auto &note : p.footnotes)
            seed = hashRuns(note.runs, qHashMulti(seed, note.number, note.label));
        return seed;
    case Tag::divider: return seed;
    }
    return seed;
}

struct CompensationTable
{
    std::shared_ptr<const TextMeasurer> measurer;
    QHash<QString, double> lengths;
};

CompensationTable &compensationTable()
{
    static CompensationTable table;
    return table;
}

std::shared_ptr<const TextMeasurer> &installedMeasurer()
{
    static std::shared_ptr<const TextMeasurer> measurer;
    return measurer;
}

} // namespace

void setTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) { installedMeasurer() = std::move(measurer); }
std::shared_ptr<const TextMeasurer> textMeasurer() { return installedMeasurer(); }

qint64 blockKeyOf(const RenderBlock::Kind &kind) { return qint64(hashKind(kind, 0)); }

PageText::PageText(AttributedText string, QList<RenderLink> links, QList<ByteRange> tasks,
                   QHash<qint64, QString> plainCode)
    : string(std::move(string)), links(std::move(links)), tasks(std::move(tasks)), plainCode(std::move(plainCode))
{
}

PageText::PageText(const PageText &other)
    : string(other.string), links(other.links), tasks(other.tasks), plainCode(other.plainCode)
{
    const auto &spans = string.spans(PageAttribute::container);
    if (spans.empty())
        return;
    std::vector<AttributedText::Span> copied;
    copied.reserve(spans.size());
    QHash<const AttributeObject *, std::shared_ptr<AttributeObject>> copies;
    for (const auto &span : spans) {
        AttributedText::Span copy = span;
        if (const auto *object = std::get_if<std::shared_ptr<AttributeObject>>(&span.value)) {
            if (const auto *box = dynamic_cast<const TextContainerBox *>(object->get())) {
                std::shared_ptr<AttributeObject> &own = copies[box];
                if (!own)
                    own = std::make_shared<TextContainerBox>(box->container);
                copy.value = own;
            }
        }
        copied.push_back(std::move(copy));
    }
    string.replaceSpans(PageAttribute::container, std::move(copied));
}

PageText &PageText::operator=(const PageText &other)
{
    if (this != &other)
        *this = PageText(other);
    return *this;
}

PageText PageTextBuilder::build(const QList<RenderBlock> &blocks, const PageStyle &style)
{
    PageTextBuilder builder(style);
    for (const RenderBlock &block : blocks)
        builder.appendBlock(block);
    builder.finishPageText();
    builder.output.squeeze();
    return PageText{std::move(builder.output), std::move(builder.links), std::move(builder.tasks), {}};
}

void PageTextBuilder::appendBlock(const RenderBlock &block)
{
    const qsizetype start = output.length();
    if (!renderDiagramBlock(block))
        renderBlock(block.kind, 0, nullptr);
    const qsizetype length = output.length() - start;
    if (length <= 0)
        return;
    if (block.sourceID)
        output.setAttribute(A::sourceBlock, integer(*block.sourceID), start, length);
    output.setAttribute(A::blockKey, integer(blockKeyOf(block.kind)), start, length);
    if (block.sourceOffset)
        output.setAttribute(A::sourceOffset, object(std::make_shared<SourceOffsetBox>(*block.sourceOffset)), start,
                            length);
}

bool PageTextBuilder::renderDiagramBlock(const RenderBlock &block)
{
    if (!style.drawsDiagrams || !block.kind.is(Tag::code))
        return false;
    const auto notation = DiagramNotation::forInfoString(block.kind.language());
    if (!notation)
        return false;
    PageAttachment::Content content;
    content.tag = PageAttachment::Content::Tag::diagram;
    if (block.sourceOffset && style.openDiagrams.contains(*block.sourceOffset)) {
        renderCodeBlock(block.kind.language(), block.kind.text(), block.kind.editable(), 0);
        content.diagram = DiagramBlock{notation->rawValue(), block.kind.text(), true, true};
    } else {
        content.diagram = DiagramBlock{notation->rawValue(), block.kind.text(), false, style.diagramChrome};
    }
    auto attachment = makeAttachment(std::move(content));
    const ParagraphStyle paragraph = style.paragraphStyle(0, 16, 0, 1.0);
    takePendingMarker(*attachment);
    output.append(objectCharacter() + QLatin1Char('\n'),
                  {{A::paragraphStyle, paragraph}, {A::font, bodyFont()}, {A::attachment, object(attachment)}});
    output.removeAttribute(A::attachment, output.length() - 1, 1);
    return true;
}

void PageTextBuilder::finishPageText(bool endsPage)
{
    // Collect first: adding kern does not touch the link attribute, but keep the walk simple.
    QList<std::pair<qsizetype, qsizetype>> linkRanges;
    output.enumerate(A::externalLink, 0, output.length(), [&](const AttributeValue *value, qsizetype at, qsizetype n) {
        if (value)
            linkRanges.append({at, n});
    });
    for (const auto &[at, n] : linkRanges) {
        const AttributeValue present = qint64(0);
        addExternalLinkSpace(&present, at, n);
    }

    struct Paragraph
    {
        qsizetype start, end;
        std::shared_ptr<BlockDecoration> decoration;
    };
    QList<Paragraph> paragraphs;
    for (qsizetype position = 0; position < output.length();) {
        const auto [start, end] = output.paragraphRange(position);
        paragraphs.append({start, end, output.object<BlockDecoration>(A::decoration, start)});
        position = end > position ? end : position + 1;
    }
    // Paragraph styles are rebuilt in one walk: restyling decorated paragraphs one
    // by one would shift the run table for each.
    const double z = style.zoom;
    std::vector<AttributedText::Span> styles;
    std::vector<AttributedText::Span> positions;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        const Paragraph &p = paragraphs[i];
        const ParagraphStyle *existing =
            p.decoration ? output.value<ParagraphStyle>(A::paragraphStyle, p.start) : nullptr;
        if (p.decoration) {
            const bool first = i == 0 || paragraphs[i - 1].decoration != p.decoration;
            const bool last = i + 1 == paragraphs.size() || paragraphs[i + 1].decoration != p.decoration;
            positions.push_back({p.start, p.end,
                                 integer((first ? DecorationPosition::first : 0) | (last ? DecorationPosition::last : 0))});
            if (existing) {
                ParagraphStyle changed = *existing;
                const double padding = p.decoration->padding;
                const bool isCode = p.decoration->kind.tag == BlockDecoration::Kind::Tag::code;
                const double x = isCode ? 0.6 * padding : 0.7 * padding;
                if (first)
                    changed.spacingBefore = isCode ? x : x + 4 * z;
                if (last)
                    changed.spacingAfter = x + 16 * z;
                else if (!isCode)
                    changed.spacingAfter = std::min(8 * z, changed.spacingAfter);
                styles.push_back({p.start, p.end, changed});
                continue;
            }
        }
        output.enumerate(A::paragraphStyle, p.start, p.end - p.start,
                         [&](const AttributeValue *value, qsizetype at, qsizetype length) {
                             if (value)
                                 styles.push_back({at, at + length, *value});
                         });
    }
    output.replaceSpans(A::paragraphStyle, std::move(styles));
    output.replaceSpans(A::decorationPosition, std::move(positions));

    const qsizetype n = output.length();
    if (endsPage && n > 0 && output.string().at(n - 1) == u'\n' && !output.attribute(A::container, n - 1))
        output.deleteCharacters(n - 1, 1);
}

std::shared_ptr<TextContainerBox> PageTextBuilder::boxFor(const TextContainer &container)
{
    if (lastContainer && lastContainer->container == container)
        return lastContainer;
    lastContainer = std::make_shared<TextContainerBox>(container);
    return lastContainer;
}

std::shared_ptr<PageAttachment> PageTextBuilder::makeAttachment(PageAttachment::Content content) const
{
    return std::make_shared<PageAttachment>(std::move(content), style);
}

void PageTextBuilder::takePendingMarker(PageAttachment &attachment)
{
    attachment.listMarker = std::move(pendingMarker);
    pendingMarker.reset();
}

void PageTextBuilder::emptyLineContainer(const QList<InlineRun> &runs, AttributedText &text)
{
    if (!isEmptyEditableLine(runs) || text.isEmpty())
        return;
    text.setAttribute(A::container, object(boxFor(*runs.first().container)), text.length() - 1, 1);
}

void PageTextBuilder::textParagraph(const QList<InlineRun> &runs, const FontDescriptor &font, const Color &color,
                                    ParagraphStyle paragraph, const std::shared_ptr<BlockDecoration> &decoration)
{
    AttributedText text;
    m_lastLink.reset();
    for (const InlineRun &run : runs)
        appendInlineRun(text, run, font, color, false);
    m_lastLink.reset();
    text.append(QStringLiteral("\n"), {{A::font, font}});
    emptyLineContainer(runs, text);
    if (holdsOnlyFootnoteMarks(runs))
        paragraph.spacingAfter += footnoteMarkCompensation(font, paragraph.lineHeightMultiple);
    text.setAttribute(A::paragraphStyle, paragraph, 0, text.length());
    if (decoration)
        text.setAttribute(A::decoration, object(decoration), 0, text.length());
    output.append(std::move(text));
}

void PageTextBuilder::attachmentLine(const std::shared_ptr<PageAttachment> &attachment, double after, double indent)
{
    ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = 1.0;
    paragraph.spacingAfter = after;
    paragraph.firstLineHeadIndent = paragraph.headIndent = indent;
    takePendingMarker(*attachment);
    AttributedText text(objectCharacter() + QLatin1Char('\n'),
                        {{A::paragraphStyle, paragraph}, {A::font, bodyFont()}});
    text.setAttribute(A::attachment, object(attachment), 0, 1);
    output.append(std::move(text));
}

void PageTextBuilder::renderBlock(const RenderBlock::Kind &kind, qint64 depth,
                                  const std::shared_ptr<BlockDecoration> &decoration)
{
    const double z = style.zoom;
    const double levelIndent = 26 * z * depth;
    const double indent = levelIndent + (decoration ? 14 * z : 0);
    const qsizetype start = output.length();
    using C = PageAttachment::Content::Tag;
    const auto contentOf = [](C tag) {
        PageAttachment::Content content;
        content.tag = tag;
        return content;
    };

    switch (kind.tag()) {
    case Tag::title:
        textParagraph(kind.runs(), style.titleFont(), SemanticColor::label(style.appearance),
                      style.paragraphStyle(4, 20, 0, 1.05), decoration);
        output.setAttribute(A::title, AttributeValue(true), start, output.length() - start);
        output.setAttribute(A::headingLevel, integer(1), start, output.length() - start);
        break;
    case Tag::titleLine: {
        const auto &line = kind.titleLineValue();
        InlineRun run;
        run.container = line.container;
        // The hint's extra 30 points scale with the zoom once, like every page measure.
        const double after = line.hint ? 30 + 20 : 20;
        textParagraph({run}, style.titleFont(), SemanticColor::label(style.appearance),
                      style.paragraphStyle(4, after, 0, 1.05), decoration);
        output.setAttribute(A::placeholder, line.placeholder, start, output.length() - start);
        if (line.hint)
            output.setAttribute(A::hint, *line.hint, start, output.length() - start);
        break;
    }
    case Tag::heading: {
        QString joined;
        for (const InlineRun &run : kind.runs())
            joined += run.text;
        lastHeading = joined.trimmed();
        const auto [before, after] = style.headingSpacing(kind.level());
        textParagraph(kind.runs(), style.headingFont(kind.level()), SemanticColor::label(style.appearance),
                      style.paragraphStyle(before / z, after / z, indent, 1.1), decoration);
        if (kind.anchor())
            output.setAttribute(A::anchor, *kind.anchor(), start, 1);
        output.setAttribute(A::headingLevel, integer(kind.level()), start, output.length() - start);
        break;
    }
    case Tag::paragraph:
        textParagraph(kind.runs(), bodyFont(), SemanticColor::label(style.appearance),
                      style.paragraphStyle(0, 14, indent, 1.35), decoration);
        break;
    case Tag::list: renderList(kind.ordered(), kind.start(), kind.items(), depth, decoration); break;
    case Tag::quote: {
        std::shared_ptr<BlockDecoration> quote = decoration;
        if (!quote) {
            quote = std::make_shared<BlockDecoration>();
            quote->kind.tag = BlockDecoration::Kind::Tag::quote;
            quote->group = ++decorationGroup;
            quote->indent = levelIndent;
            quote->padding = 14 * z;
        }
        for (const auto &child : kind.content())
            renderBlock(child, depth, quote);
        break;
    }
    case Tag::callout: {
        auto callout = std::make_shared<BlockDecoration>();
        callout->kind = {BlockDecoration::Kind::Tag::callout, kind.alert()};
        callout->group = ++decorationGroup;
        callout->indent = levelIndent;
        callout->padding = 14 * z;
        renderCalloutTitle(kind.alert(), callout, 14 * z + indent);
        for (const auto &child : kind.content())
            renderBlock(child, depth, callout);
        break;
    }
    case Tag::code: renderCodeBlock(kind.language(), kind.text(), kind.editable(), levelIndent); break;
    case Tag::table: {
        auto content = contentOf(C::table);
        content.table = kind.tableValue();
        auto attachment = makeAttachment(std::move(content));
        attachment->tableInfo = PageAttachment::TableInfo{tableCount, lastHeading, kind.tableValue()};
        ++tableCount;
        attachmentLine(attachment, 16 * z, indent);
        break;
    }
    case Tag::image: {
        auto content = contentOf(C::image);
        content.image = kind.imageValue();
        auto attachment = makeAttachment(std::move(content));
        registerDiagramSlot(*attachment);
        attachment->leading = itemDepth > 0;
        renderImageParagraph(attachment, itemDepth == 0, indent, 18);
        break;
    }
    case Tag::imageRow: renderImageRow(kind.images(), indent); break;
    case Tag::fileChip: {
        links.append(kind.fileChipValue().link);
        auto content = contentOf(C::fileChip);
        content.chip = kind.fileChipValue();
        content.linkIndex = links.size() - 1;
        attachmentLine(makeAttachment(std::move(content)), 14 * z, indent);
        break;
    }
    case Tag::chipRow: {
        ParagraphStyle paragraph = style.paragraphStyle(0, 14, indent, 1.0);
        paragraph.lineSpacing = 12 * z;
        AttributedText row;
        for (const auto &chip : kind.chips()) {
            links.append(chip.link);
            auto content = contentOf(C::fileChip);
            content.chip = chip;
            content.linkIndex = links.size() - 1;
            auto attachment = makeAttachment(std::move(content));
            attachment->inRow = true;
            if (!attachment->listMarker && row.isEmpty())
                takePendingMarker(*attachment);
            row.append(objectCharacter(), {{A::attachment, object(attachment)}});
        }
        row.append(QStringLiteral("\n"));
        row.setAttributes({{A::paragraphStyle, paragraph}, {A::font, bodyFont()}}, 0, row.length());
        output.append(std::move(row));
        break;
    }
    case Tag::labelled: {
        auto content = contentOf(C::labelled);
        content.labelled = kind.labelledValue();
        attachmentLine(makeAttachment(std::move(content)), 14 * z, indent);
        break;
    }
    case Tag::footnotes: {
        attachmentLine(makeAttachment(contentOf(C::divider)), 8 * z, 0);
        for (const auto &note : kind.footnoteList()) {
            const qsizetype noteStart = output.length();
            QList<InlineRun> runs{InlineRun(QString::number(note.number) + QLatin1String(". "), {})};
            runs += note.runs;
            AttributedText text;
            m_lastLink.reset();
            for (const InlineRun &run : runs)
                text.append(
                    renderInlineRun(run, style.smallFont(), SemanticColor::secondaryLabel(style.appearance), false));
            m_lastLink.reset();
            text.append(QStringLiteral("\n"), {{A::font, style.smallFont()}});
            ParagraphStyle paragraph = style.paragraphStyle(0, 6, 0, 1.35);
            if (holdsOnlyFootnoteMarks(runs))
                paragraph.spacingAfter += footnoteMarkCompensation(style.smallFont(), 1.35);
            text.setAttribute(A::paragraphStyle, paragraph, 0, text.length());
            output.append(std::move(text));
            output.setAttribute(A::anchor, QLatin1String("fn-") + QString::number(note.number), noteStart, 1);
            if (isEmptyEditableLine(note.runs)) {
                const qsizetype last = output.length() - 1;
                output.setAttribute(A::container, object(boxFor(*note.runs.first().container)), last, 1);
                output.setAttribute(A::notePlaceholder,
                                    QCoreApplication::translate("Preview", "<Write here your footnote>"), last, 1);
            }
        }
        break;
    }
    case Tag::divider: attachmentLine(makeAttachment(contentOf(C::divider)), 14 * z, indent); break;
    }
    decorateAttachmentBlock(decoration, kind, start);
}

double PageTextBuilder::footnoteMarkCompensation(const FontDescriptor &font, double lineHeightMultiple)
{
    CompensationTable &table = compensationTable();
    const auto measurer = textMeasurer();
    if (!measurer)
        return 0;
    if (table.measurer != measurer) {
        table.measurer = measurer;
        table.lengths.clear();
    }
    const QString key = font.name() + QLatin1Char(' ') + cacheNumber(font.pointSize) + QLatin1Char(' ')
        + cacheNumber(lineHeightMultiple);
    auto found = table.lengths.constFind(key);
    if (found != table.lengths.cend())
        return *found;
    ParagraphStyle paragraph;
    paragraph.lineHeightMultiple = lineHeightMultiple;
    AttributedText plain(QStringLiteral("1\n"), {{A::font, font}, {A::paragraphStyle, paragraph}});
    AttributedText mark(QStringLiteral("1"), {{A::font, FontCache::resized(font, 0.72 * font.pointSize)},
                                              {A::baselineOffset, 0.35 * font.pointSize},
                                              {A::paragraphStyle, paragraph}});
    mark.append(QStringLiteral("\n"), {{A::font, font}, {A::paragraphStyle, paragraph}});
    const double length =
        std::max(0.0, measurer->firstLineHeight(plain, 1000) - measurer->firstLineHeight(mark, 1000));
    table.lengths.insert(key, length);
    return length;
}

void PageTextBuilder::registerDiagramSlot(PageAttachment &attachment)
{
    const RenderBlock::Image &image = attachment.content.image;
    if (image.isMissing || !image.url || !DiagramNotation::forFileName(image.url->fileName()))
        return;
    const QString path = QDir::cleanPath(image.url->toLocalFile());
    const qint64 n = diagramPlaces.value(path, 0);
    diagramPlaces[path] = n + 1;
    attachment.diagramSlot = path + QLatin1Char('#') + QString::number(n);
}

} // namespace Tarvel
