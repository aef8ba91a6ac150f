#include "Preview/Render/RenderBlock.h"

#include "MarkdownCore/LinkTarget.h"

#include <QCoreApplication>
#include <QHashFunctions>

#include <algorithm>

namespace Tarvel {

bool RenderLink::isFollowable() const
{
    switch (target.tag) {
    case Target::Tag::page:
    case Target::Tag::section:
    case Target::Tag::file:
    case Target::Tag::sameDocument:
    case Target::Tag::footnote:
        return true;
    case Target::Tag::external: {
        const QString scheme = target.url.scheme().toLower();
        return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
    }
    case Target::Tag::broken:
        return false;
    }
    return false;
}

size_t qHash(const RenderLink::Target &target, size_t seed)
{
    return qHashMulti(seed, int(target.tag), target.id, target.anchor.value_or(QString()), target.anchor.has_value(),
                      target.url, target.footnote);
}

size_t qHash(const RenderLink &link, size_t seed)
{
    return qHashMulti(seed, link.destination, link.target, link.problem.value_or(QString()), link.problem.has_value());
}

size_t qHash(const TextContainer &c, size_t seed)
{
    seed = qHashMulti(seed, c.byteRange.start, c.byteRange.end, int(c.kind.tag), c.kind.level, c.continuationPrefix,
                      c.isATX, c.blockRange.start, c.blockRange.end);
    return qHashMulti(seed, c.pending ? int(*c.pending) : -1, c.insertPrefix, c.pendingPrefix, c.trailingWhitespace,
                      c.listItem ? int(*c.listItem) : -1, c.codePrefixes, c.opensLine);
}

size_t qHash(const LinkSource &source, size_t seed)
{
    return qHashMulti(seed, source.index, source.suffix);
}

size_t qHash(const InlineRun &run, size_t seed)
{
    seed = qHashMulti(seed, run.text, run.style.rawValue, run.link.has_value(), run.atom.has_value(),
                      run.linkSource.has_value());
    if (run.link)
        seed = qHash(*run.link, seed);
    if (run.atom)
        seed = qHash(*run.atom, seed);
    if (run.linkSource)
        seed = qHash(*run.linkSource, seed);
    return seed;
}

namespace {

void printText(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

} // namespace

void PrintTo(const RenderLink &link, std::ostream *out)
{
    *out << "link(";
    printText(link.destination, out);
    *out << " tag " << int(link.target.tag);
    if (!link.target.id.isEmpty())
        *out << " id " << link.target.id.toStdString();
    if (link.target.anchor)
        *out << " #" << link.target.anchor->toStdString();
    if (!link.target.url.isEmpty())
        *out << " url " << link.target.url.toString().toStdString();
    if (link.problem)
        *out << " problem " << link.problem->toStdString();
    *out << ')';
}

void PrintTo(const TextContainer &c, std::ostream *out)
{
    *out << "container(" << c.byteRange << " kind " << int(c.kind.tag) << " prefix ";
    printText(c.continuationPrefix, out);
    *out << (c.isATX ? " atx" : "") << " block " << c.blockRange;
    if (c.pending)
        *out << " pending " << int(*c.pending);
    *out << " insert ";
    printText(c.insertPrefix, out);
    *out << " pendingPrefix ";
    printText(c.pendingPrefix, out);
    *out << " trailing ";
    printText(c.trailingWhitespace, out);
    if (c.listItem)
        *out << " list " << int(*c.listItem);
    *out << ')';
}

void PrintTo(const InlineRun &run, std::ostream *out)
{
    *out << '{';
    printText(run.text, out);
    if (run.style.rawValue)
        *out << " style " << run.style.rawValue;
    if (run.atom) {
        *out << " atom ";
        printText(*run.atom, out);
    }
    if (run.link) {
        *out << ' ';
        PrintTo(*run.link, out);
    }
    if (run.linkSource)
        *out << " source " << run.linkSource->index << ' ' << run.linkSource->suffix.toStdString();
    if (run.container)
        *out << " in " << run.container->byteRange;
    *out << '}';
}

using Kind = RenderBlock::Kind;
using Payload = RenderBlock::Kind::Payload;

namespace {

const Payload &emptyPayload()
{
    static const Payload payload;
    return payload;
}

} // namespace

// The empty payload is shared without an owner: a default kind allocates nothing.
Kind::Kind() : m_tag(Tag::divider), m_payload(std::shared_ptr<const Payload>(), &emptyPayload()) {}

Kind Kind::make(Tag tag, Payload &&payload)
{
    return Kind(tag, std::make_shared<const Payload>(std::move(payload)));
}

// The factories fill each payload in its own box, not in a value moved there.
Kind Kind::title(QList<InlineRun> runs)
{
    auto payload = std::make_shared<Payload>();
    payload->runs = std::move(runs);
    return Kind(Tag::title, std::move(payload));
}

Kind Kind::titleLine(TitleLine line)
{
    auto payload = std::make_shared<Payload>();
    payload->titleLine = std::move(line);
    return Kind(Tag::titleLine, std::move(payload));
}

Kind Kind::heading(qint64 level, std::optional<QString> anchor, QList<InlineRun> runs)
{
    auto payload = std::make_shared<Payload>();
    payload->level = level;
    payload->anchor = std::move(anchor);
    payload->runs = std::move(runs);
    return Kind(Tag::heading, std::move(payload));
}

Kind Kind::paragraph(QList<InlineRun> runs)
{
    auto payload = std::make_shared<Payload>();
    payload->runs = std::move(runs);
    return Kind(Tag::paragraph, std::move(payload));
}

Kind Kind::list(bool ordered, qint64 start, QList<ListItem> items)
{
    auto payload = std::make_shared<Payload>();
    payload->ordered = ordered;
    payload->start = start;
    payload->items = std::move(items);
    return Kind(Tag::list, std::move(payload));
}

Kind Kind::quote(QList<Kind> content)
{
    auto payload = std::make_shared<Payload>();
    payload->content = std::move(content);
    return Kind(Tag::quote, std::move(payload));
}

Kind Kind::callout(MarkdownBlock::AlertType type, QList<Kind> content)
{
    auto payload = std::make_shared<Payload>();
    payload->alert = type;
    payload->content = std::move(content);
    return Kind(Tag::callout, std::move(payload));
}

Kind Kind::code(std::optional<QString> language, QString text, CodePosition editable)
{
    auto payload = std::make_shared<Payload>();
    payload->language = std::move(language);
    payload->text = std::move(text);
    payload->editable = std::move(editable);
    return Kind(Tag::code, std::move(payload));
}

Kind Kind::table(Table table)
{
    auto payload = std::make_shared<Payload>();
    payload->table = std::move(table);
    return Kind(Tag::table, std::move(payload));
}

Kind Kind::image(Image image)
{
    auto payload = std::make_shared<Payload>();
    payload->image = std::move(image);
    return Kind(Tag::image, std::move(payload));
}

Kind Kind::imageRow(QList<Image> images)
{
    auto payload = std::make_shared<Payload>();
    payload->images = std::move(images);
    return Kind(Tag::imageRow, std::move(payload));
}

Kind Kind::chipRow(QList<FileChip> chips)
{
    auto payload = std::make_shared<Payload>();
    payload->chips = std::move(chips);
    return Kind(Tag::chipRow, std::move(payload));
}

Kind Kind::fileChip(FileChip chip)
{
    auto payload = std::make_shared<Payload>();
    payload->fileChip = std::move(chip);
    return Kind(Tag::fileChip, std::move(payload));
}

Kind Kind::labelled(Labelled labelled)
{
    auto payload = std::make_shared<Payload>();
    payload->labelled = std::move(labelled);
    return Kind(Tag::labelled, std::move(payload));
}

Kind Kind::footnotes(QList<Footnote> footnotes)
{
    auto payload = std::make_shared<Payload>();
    payload->footnotes = std::move(footnotes);
    return Kind(Tag::footnotes, std::move(payload));
}

Kind Kind::divider()
{
    return Kind();
}

const QList<InlineRun> &Kind::runs() const { return m_payload->runs; }
qint64 Kind::level() const { return m_payload->level; }
const std::optional<QString> &Kind::anchor() const { return m_payload->anchor; }
bool Kind::ordered() const { return m_payload->ordered; }
qint64 Kind::start() const { return m_payload->start; }
const QList<RenderBlock::ListItem> &Kind::items() const { return m_payload->items; }
const QList<Kind> &Kind::content() const { return m_payload->content; }
MarkdownBlock::AlertType Kind::alert() const { return m_payload->alert; }
const std::optional<QString> &Kind::language() const { return m_payload->language; }
const QString &Kind::text() const { return m_payload->text; }
const RenderBlock::CodePosition &Kind::editable() const { return m_payload->editable; }
const RenderBlock::TitleLine &Kind::titleLineValue() const { return m_payload->titleLine; }
const RenderBlock::Table &Kind::tableValue() const { return m_payload->table; }
const RenderBlock::Image &Kind::imageValue() const { return m_payload->image; }
const QList<RenderBlock::Image> &Kind::images() const { return m_payload->images; }
const QList<RenderBlock::FileChip> &Kind::chips() const { return m_payload->chips; }
const RenderBlock::FileChip &Kind::fileChipValue() const { return m_payload->fileChip; }
const RenderBlock::Labelled &Kind::labelledValue() const { return m_payload->labelled; }
const QList<RenderBlock::Footnote> &Kind::footnoteList() const { return m_payload->footnotes; }

bool operator==(const Kind &a, const Kind &b)
{
    return a.m_tag == b.m_tag && (a.m_payload == b.m_payload || *a.m_payload == *b.m_payload);
}

double RenderBlock::Image::displayWidth(double available, std::optional<double> natural) const
{
    switch (width.tag) {
    case ImageMarkdown::Width::Tag::percent: return std::min(available, available * width.value / 100.0);
    case ImageMarkdown::Width::Tag::pixels: return std::min(available, width.value);
    case ImageMarkdown::Width::Tag::fit: return natural ? std::min(available, *natural) : available;
    }
    return available;
}

QString RenderBlock::Image::fileName() const
{
    if (url)
        return url->fileName();
    const QString decoded = LinkTarget::percentDecoded(destination).value_or(destination);
    const qsizetype slash = decoded.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? decoded : decoded.mid(slash + 1);
}

QString RenderBlock::Labelled::Kind::caption() const
{
    switch (tag) {
    case Tag::frontMatter:
        return QCoreApplication::translate("Preview", "Page properties · ") + QString::number(count)
            + QCoreApplication::translate("Preview", " fields");
    case Tag::html:
        return QCoreApplication::translate("Preview", "HTML block · ") + QString::number(count)
            + QCoreApplication::translate("Preview", " lines");
    case Tag::comment:
        return QCoreApplication::translate("Preview", "Comment");
    }
    return {};
}

std::ostream &operator<<(std::ostream &out, RenderBlock::Kind::Tag tag)
{
    static const char *const names[] = {"title", "titleLine", "heading", "paragraph", "list", "quote",
                                        "callout", "code", "table", "image", "imageRow", "chipRow",
                                        "fileChip", "labelled", "footnotes", "divider"};
    return out << names[int(tag)];
}

void PrintTo(const RenderBlock::Kind &kind, std::ostream *out)
{
    *out << kind.tag();
    if (!kind.runs().isEmpty()) {
        *out << '[';
        for (const InlineRun &run : kind.runs())
            PrintTo(run, out);
        *out << ']';
    }
    if (!kind.content().isEmpty()) {
        *out << '(';
        for (const Kind &child : kind.content()) {
            PrintTo(child, out);
            *out << ' ';
        }
        *out << ')';
    }
    for (const RenderBlock::ListItem &item : kind.items()) {
        *out << " item(";
        for (const Kind &child : item.content)
            PrintTo(child, out);
        *out << ')';
    }
}

void PrintTo(const RenderBlock &block, std::ostream *out)
{
    *out << "block(" << (block.sourceID ? std::to_string(*block.sourceID) : std::string("-")) << ' ';
    if (block.kindShift != 0)
        *out << "shift " << block.kindShift << ' ';
    PrintTo(block.kind, out);
    *out << ')';
}

} // namespace Tarvel
