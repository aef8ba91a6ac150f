/*
 * Turns a query into sections of result rows, the highlighted row into the destination and text of
 * a link, and an existing link into the words on its card. A new query runs from setQuery()
 * through rebuildSections() to sectionsFor(), and the highlight then returns to row 0. The
 * highlight is one flat index across all sections, so items(), highlightedItem() and
 * moveHighlight() must count rows in the same order. The static functions work from their
 * arguments alone.
 */
#include "Preview/Links/LinkEditorModel.h"

#include "Preview/Editing/PageEditingLinks.h"
#include "Preview/Links/LinkSearch.h"

#include <algorithm>

namespace Tarvel {

namespace {

// "docs/img/a.png" gives "docs/img"; a name without a slash gives an empty string, so its row has
// no subtitle.
QString withoutLastComponent(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// Cuts at the last dot only: "notes.tar.gz" gives "notes.tar". A dot in first place does not
// count, so ".config" keeps its whole name instead of becoming empty.
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// Fills Item by position. The title goes in twice, as the shown title and as the default link
// text; the breadcrumb is the full name.
LinkEditorModel::Item pageRow(const LinkTargets::Page &page)
{
    return {LinkEditorModel::Item::Kind::page, page.id, page.title, page.location, page.destination,
            page.breadcrumb(), page.title};
}

} // namespace

LinkEditorModel::LinkEditorModel(Target target, LinkTargets targets, QString text, QObject *parent)
    : QObject(parent), m_mode(Mode::search), m_target(target), m_targets(std::move(targets)), m_text(text),
      m_originalText(std::move(text))
{
    // Nothing is connected to the signals yet, so a view reads this first state through the
    // getters.
    rebuildSections();
}

// The members are initialised in the order the class declares them, with m_link last. Declaring
// m_link earlier would make the other members read a link already moved from.
LinkEditorModel::LinkEditorModel(LinkInfo link, LinkTargets targets, QObject *parent)
    : QObject(parent), m_mode(Mode::card), m_target(Target::destination(link.range)), m_targets(std::move(targets)),
      m_text(link.text), m_originalText(link.text), m_link(std::move(link))
{
}

// Changes the mode alone. A card turned to search has no rows until rebuildSections() runs or the
// query changes; setting the empty query again returns early and builds nothing.
void LinkEditorModel::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Q_EMIT modeChanged();
}

void LinkEditorModel::setTarget(Target target)
{
    if (target == m_target)
        return;
    m_target = target;
    // placeholder() and hints() depend on the target's kind, so this signal also announces their
    // change.
    Q_EMIT targetChanged();
}

void LinkEditorModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Slots run here with the new query but still the old sections; sectionsChanged() follows if
    // the rows differ.
    Q_EMIT queryChanged();
    rebuildSections();
}

void LinkEditorModel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

// The index is stored without a range check. One outside the rows makes highlightedItem() and
// chosenLink() return nothing.
void LinkEditorModel::setHighlighted(int index)
{
    if (index == m_highlighted)
        return;
    m_highlighted = index;
    Q_EMIT highlightedChanged();
}

QList<LinkEditorModel::Section> LinkEditorModel::sectionsFor(const QString &query, const LinkTargets &targets)
{
    // A blank query gives recent pages only, and a web address gives only the web result.
    const LinkSearch::Results results = LinkSearch::search(query, targets, LinkSearch::editorLimit);
    QList<Section> sections;
    // Just the groups that have results are listed here, so no section is ever shown empty. The
    // web result is not among them and is added below.
    for (const LinkSearch::Section section : LinkSearch::sections(results)) {
        Section shown{LinkSearch::sectionTitle(section), {}};
        switch (section) {
        case LinkSearch::Section::recentPages:
            for (const LinkTargets::Page &page : results.recent)
                shown.items.append(pageRow(page));
            break;
        case LinkSearch::Section::pages:
            for (const LinkTargets::Page &page : results.pages)
                shown.items.append(pageRow(page));
            break;
        // The full name joins page and heading: "Setup" on the page "Guide" becomes "Guide ›
        // Setup".
        case LinkSearch::Section::headings:
            for (const LinkTargets::Heading &heading : results.headings)
                shown.items.append({Item::Kind::heading, heading.id(), heading.text, heading.subtitle(),
                                    heading.destination, heading.pageTitle + QStringLiteral(" › ") + heading.text,
                                    heading.text});
            break;
        case LinkSearch::Section::files:
            for (const LinkTargets::File &file : results.files)
                shown.items.append({Item::Kind::file, file.id, file.name, withoutLastComponent(file.id),
                                    file.destination, file.name, withoutExtension(file.name)});
            break;
        }
        sections.append(std::move(shown));
    }
    // The search stops at a web address, so this row stands alone at index 0, where
    // rebuildSections() puts the highlight.
    if (results.web) {
        const LinkSearch::Web &web = *results.web;
        sections.append({QString(),
                         {{Item::Kind::web, web.address, tr("Link to web address %1").arg(web.host),
                           tr("Opens in the default browser"), web.address, web.host, web.address}}});
    }
    return sections;
}

// The sections are replaced before the highlight is reset, so a slot on sectionsChanged() can
// still see the old index: with 7 highlighted and 3 new rows, highlightedItem() is empty until the
// last step. The reset also happens when the rows stay the same.
void LinkEditorModel::rebuildSections()
{
    QList<Section> sections = sectionsFor(m_query, m_targets);
    if (sections != m_sections) {
        m_sections = std::move(sections);
        Q_EMIT sectionsChanged();
    }
    setHighlighted(0);
}

QList<LinkEditorModel::Item> LinkEditorModel::items() const
{
    QList<Item> all;
    for (const Section &section : m_sections)
        all.append(section.items);
    return all;
}

std::optional<LinkEditorModel::Item> LinkEditorModel::highlightedItem() const
{
    int index = m_highlighted;
    if (index < 0)
        return std::nullopt;
    // Takes each section's size off the index until it falls inside one. With sections of 3 and 4
    // rows, index 5 becomes 2, the third row of the second section.
    for (const Section &section : m_sections) {
        if (index < section.items.size())
            return section.items[index];
        index -= int(section.items.size());
    }
    return std::nullopt;
}

void LinkEditorModel::moveHighlight(int delta)
{
    const qsizetype count = items().size();
    if (count == 0)
        return;
    // The sum is made in qsizetype so that a large delta cannot overflow int. The clamp needs at
    // least one row, which the return above ensures. With 6 rows, index 4 and delta 3 give 5.
    setHighlighted(int(std::clamp<qsizetype>(qsizetype(m_highlighted) + delta, 0, count - 1)));
}

std::optional<std::pair<QString, QString>> LinkEditorModel::chosenLink() const
{
    const std::optional<Item> item = highlightedItem();
    if (!item)
        return std::nullopt;
    // Text of spaces alone counts as not typed. Text given at construction counts as typed, so it
    // wins over the row's default.
    const QString typed = m_text.trimmed();
    return std::pair{item->destination, typed.isEmpty() ? item->defaultText : typed};
}

QString LinkEditorModel::placeholder() const
{
    switch (m_target.kind) {
    case Target::Kind::caret:
    case Target::Kind::brackets: return tr("Search pages or paste a link");
    case Target::Kind::selection:
    case Target::Kind::destination: return tr("Pages, headings or a URL");
    }
    return {};
}

QStringList LinkEditorModel::hints() const
{
    switch (m_target.kind) {
    case Target::Kind::selection:
        return {tr("↵ Insert Link"), tr("⇥ Edit text"), tr("esc Cancel — selection stays")};
    case Target::Kind::caret:
    case Target::Kind::brackets: return {tr("↵ Insert"), tr("esc Cancel")};
    case Target::Kind::destination: return {tr("↵ Change Link"), tr("esc Cancel")};
    }
    return {};
}

// The suffix is what follows the link text. It counts as inline only if linkDestination() finds a
// destination in it.
bool LinkEditorModel::isReference(const std::optional<QString> &suffix)
{
    return !suffix || !PageEditing::linkDestination(*suffix);
}

// Works in two steps: the target gives a title and subtitle, then a problem on the link replaces
// the subtitle and marks it broken, keeping the title. Targets not found in the lists fall back to
// their id or anchor, so the card still has something to show.
LinkEditorModel::Description LinkEditorModel::describeTarget(const std::optional<RenderLink> &link,
                                                             const QString &text, const LinkTargets &targets)
{
    using Tag = RenderLink::Target::Tag;
    Description description;
    const auto pageWithID = [&targets](const QString &id) -> const LinkTargets::Page * {
        const auto found = std::find_if(targets.pages.cbegin(), targets.pages.cend(),
                                        [&id](const LinkTargets::Page &page) { return page.id == id; });
        return found == targets.pages.cend() ? nullptr : &*found;
    };
    // No link and a broken one look alike: the link's own text is the title.
    if (!link || link->target.tag == Tag::broken) {
        description = {text, QString(), true};
    } else {
        const RenderLink::Target &target = link->target;
        switch (target.tag) {
        case Tag::page: {
            // Both page and slug must match, as two pages can hold the same slug. An anchor
            // without a matching heading falls back to its page, and an unknown page to its id.
            const LinkTargets::Heading *heading = nullptr;
            if (target.anchor) {
                const auto found = std::find_if(targets.headings.cbegin(), targets.headings.cend(),
                                                [&target](const LinkTargets::Heading &candidate) {
                                                    return candidate.pageID == target.id
                                                        && candidate.slug == *target.anchor;
                                                });
                heading = found == targets.headings.cend() ? nullptr : &*found;
            }
            if (heading) {
                description = {heading->text, tr("in %1 · heading").arg(heading->pageTitle)};
            } else if (const LinkTargets::Page *page = pageWithID(target.id)) {
                description = {page->title, page->location.isEmpty()
                                                ? QStringLiteral("page")
                                                : page->location + QStringLiteral(" · page")};
            } else {
                description = {target.id, QStringLiteral("page")};
            }
            break;
        }
        case Tag::section: {
            const LinkTargets::Page *page = pageWithID(target.id);
            description = {page ? page->title : target.id, QStringLiteral("section")};
            break;
        }
        case Tag::file: description = {target.url.fileName(), tr("File")}; break;
        case Tag::external: {
            const QString host = target.url.host(QUrl::FullyEncoded);
            // A URL such as a mailto one has no host, so the whole URL becomes the title.
            description = {host.isEmpty() ? target.url.toString(QUrl::FullyEncoded) : host, tr("Web address")};
            break;
        }
        // The "#" test keeps out headings of other pages with the same slug. Without a match, the
        // anchor "setup" is shown as "#setup".
        case Tag::sameDocument: {
            const QString anchor = target.anchor.value_or(QString());
            const auto found = std::find_if(targets.headings.cbegin(), targets.headings.cend(),
                                            [&anchor](const LinkTargets::Heading &candidate) {
                                                return candidate.slug == anchor
                                                    && candidate.destination.startsWith(u'#');
                                            });
            description = {found == targets.headings.cend() ? u'#' + anchor : found->text, tr("on this page")};
            break;
        }
        case Tag::footnote: description = {text, QStringLiteral("footnote")}; break;
        // Handled before the switch; listed to cover every tag.
        case Tag::broken: break;
        }
    }
    if (link && link->problem) {
        description.subtitle = *link->problem;
        description.isBroken = true;
    }
    return description;
}

LinkEditorModel::LinkInfo LinkEditorModel::describe(CharacterRange range, const QString &text,
                                                    const std::optional<QString> &suffix,
                                                    const std::optional<RenderLink> &link, const LinkTargets &targets)
{
    const Description description = describeTarget(link, text, targets);
    // The values follow the field order of LinkInfo, so a field added or moved there needs the
    // same change here.
    return {range, text, description.title, description.subtitle, description.isBroken, isReference(suffix), link};
}

// GoogleTest finds this by argument-dependent lookup and uses it to print rows in failed
// assertions. The kind is printed as its number, 0 for a page.
void PrintTo(const LinkEditorModel::Item &item, std::ostream *out)
{
    *out << "{" << int(item.kind) << " " << item.id.toStdString() << " \"" << item.title.toStdString() << "\" \""
         << item.subtitle.toStdString() << "\" -> " << item.destination.toStdString() << "}";
}

} // namespace Tarvel
