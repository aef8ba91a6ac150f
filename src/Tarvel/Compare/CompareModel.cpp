/*
 * Holds the state of a comparison between a page's disk version and the user's own version, merged
 * block by block against a common base. The constructor builds the merge; the setters then record
 * which changes are included and how conflicts are resolved, and emit changed() only when
 * something differs. The result, the counts, and the main button's action and help text are
 * computed from that state on request, so they cannot go stale. update() rebuilds the merge for
 * new contents while carrying over the choices that still match by ID.
 */
#include "Tarvel/Compare/CompareModel.h"

#include <QLocale>

namespace Tarvel {

namespace {

// Covers the changes only; conflicts are tracked separately, by the IDs in m_resolutions.
QSet<QString> changeIDs(const BlockMerge &merge)
{
    QSet<QString> ids;
    for (const BlockMerge::Change &change : merge.changes)
        ids.insert(change.id);
    return ids;
}

} // namespace

// Every change starts included and no conflict starts resolved. m_included is computed from
// m_merge, and members are initialised in their order of declaration, so m_merge must be declared
// before it.
CompareModel::CompareModel(const Initial &initial, QObject *parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_title(initial.title)
    , m_merge(BlockMerge::build(initial.base, initial.disk, initial.mine))
    , m_disk(initial.disk)
    , m_mine(initial.mine)
    , m_included(changeIDs(m_merge))
    , m_baseDate(initial.baseDate)
    , m_baseWasSaved(initial.baseWasSaved)
    , m_editDate(initial.editDate)
    , m_diskDate(initial.diskDate)
{
}

void CompareModel::setIncluded(const QSet<QString> &included)
{
    // Setting an equal set emits nothing, which keeps a view that writes its state back in
    // response to changed() from looping.
    if (included == m_included)
        return;
    m_included = included;
    Q_EMIT changed();
}

void CompareModel::setChangeIncluded(const QString &changeID, bool included)
{
    // Edits a copy and hands it to setIncluded(), so including a change twice, or removing an
    // absent one, compares equal there and emits no signal.
    QSet<QString> next = m_included;
    if (included)
        next.insert(changeID);
    else
        next.remove(changeID);
    setIncluded(next);
}

void CompareModel::setResolutions(const QHash<QString, BlockMerge::Resolution> &resolutions)
{
    if (resolutions == m_resolutions)
        return;
    m_resolutions = resolutions;
    Q_EMIT changed();
}

void CompareModel::setResolution(const QString &conflictID, const BlockMerge::Resolution &resolution)
{
    QHash<QString, BlockMerge::Resolution> next = m_resolutions;
    // Replaces an earlier resolution of the same conflict. setResolutions() then decides whether
    // anything changed.
    next.insert(conflictID, resolution);
    setResolutions(next);
}

void CompareModel::setShowsMarkdown(bool shows)
{
    if (shows == m_showsMarkdown)
        return;
    m_showsMarkdown = shows;
    Q_EMIT changed();
}

QList<BlockMerge::Piece> CompareModel::pieces() const
{
    return m_merge.merged(m_included, m_resolutions);
}

QList<BlockMerge::Conflict> CompareModel::unresolved() const
{
    QList<BlockMerge::Conflict> open;
    for (const BlockMerge::Conflict &conflict : m_merge.conflicts) {
        // A conflict counts as resolved once it has an entry, whichever resolution that is. The
        // list keeps the merge's order.
        if (!m_resolutions.contains(conflict.id))
            open.append(conflict);
    }
    return open;
}

QString CompareModel::countText() const
{
    // The total includes the conflicts, so 3 changes and 2 conflicts read "5 · 2 conflicts".
    const qsizetype total = m_merge.changes.size() + m_merge.conflicts.size();
    const QString count = QString::number(total);
    const int conflicts = int(m_merge.conflicts.size());
    if (conflicts == 0)
        return count;
    return count + QStringLiteral(" · ")
         + (conflicts == 1 ? tr("%n conflict", nullptr, conflicts) : tr("%n conflicts", nullptr, conflicts));
}

// Decides what the main button does; primaryTitle() and primaryHelp() both switch on this answer,
// so the label and its explanation agree.
CompareModel::Primary CompareModel::primary() const
{
    // Any conflict settles the answer here, even once all are resolved: the action is then result,
    // never mine, disk or combined.
    if (!m_merge.conflicts.isEmpty()) {
        const qsizetype open = unresolved().size();
        return open > 0 ? Primary::resolve(int(open)) : Primary::of(Primary::Kind::result);
    }
    const QByteArray result = resultBytes();
    // The bytes are compared rather than the selection, so any choice that reproduces one version
    // exactly is named after it. The second half of each test excludes the case where both
    // versions are equal, which could not be told apart.
    if (result == m_mine && result != m_disk)
        return Primary::of(Primary::Kind::mine);
    if (result == m_disk && result != m_mine)
        return Primary::of(Primary::Kind::disk);
    // Reached when the result matches neither version alone, or both. An intersection is used
    // instead of an emptiness test because m_included can be set to IDs that the merge does not
    // contain.
    if (!m_included.intersects(changeIDs(m_merge)))
        return Primary::of(Primary::Kind::nothing);
    return Primary::of(Primary::Kind::combined);
}

QString CompareModel::primaryTitle() const
{
    const Primary action = primary();
    switch (action.kind) {
    case Primary::Kind::resolve:
        return action.unresolved == 1 ? tr("Resolve %n Conflict", nullptr, action.unresolved)
                                      : tr("Resolve %n Conflicts", nullptr, action.unresolved);
    case Primary::Kind::combined:
        return tr("Save Combined Version");
    case Primary::Kind::mine:
        return tr("Save My Version");
    case Primary::Kind::disk:
        return tr("Use Disk Version");
    case Primary::Kind::nothing:
        return tr("Nothing Selected");
    case Primary::Kind::result:
        return tr("Save Result");
    }
    return {};
}

QString CompareModel::primaryHelp() const
{
    const Primary action = primary();
    switch (action.kind) {
    case Primary::Kind::resolve:
        // A count of 1 guarantees that unresolved() has a first element, which constFirst()
        // requires.
        if (action.unresolved == 1)
            return tr("Choose a version for the %1, or edit both in Markdown.").arg(unresolved().constFirst().section);
        return tr("Choose a version for each conflict, or edit them in Markdown.");
    case Primary::Kind::combined:
        return tr("Writes one file containing both changes. Ctrl+Z in the page undoes it.");
    case Primary::Kind::mine:
        return tr("Replaces the disk version. A copy of it is kept in the Trash first.");
    case Primary::Kind::disk:
        return tr("Discards your unsaved edits to this page.");
    case Primary::Kind::nothing:
        return tr("Select at least one change.");
    case Primary::Kind::result:
        return tr("Writes the result shown on the right. The other wording is kept in the copy you can save first.");
    }
    return {};
}

// Names the kind of block in conflict and says since when, taking the base time already formatted.
// Each kind has complete sentences of its own, so a translation can adapt gender and word order.
QString CompareModel::conflictSentence(const BlockMerge::Conflict &conflict, const QString &baseTime) const
{
    std::optional<MarkdownBlock::Kind> kind;
    // The disk side's first block names the kind. If that side is empty, as when its block was
    // deleted, the user's side is used; if both are empty, the kind counts as unknown and the text
    // says "block".
    if (!conflict.disk.isEmpty())
        kind = conflict.disk.constFirst().kind;
    if (!kind && !conflict.mine.isEmpty())
        kind = conflict.mine.constFirst().kind;
    using K = MarkdownBlock::Kind::Tag;
    const bool saved = m_baseWasSaved;
    switch (kind ? kind->tag : K::unknown) {
    case K::heading:
        return (saved ? tr("Both versions changed the same heading since %1, when this page was last saved.")
                      : tr("Both versions changed the same heading since %1, when Tarvel read this page."))
            .arg(baseTime);
    case K::list:
        return (saved ? tr("Both versions changed the same list since %1, when this page was last saved.")
                      : tr("Both versions changed the same list since %1, when Tarvel read this page."))
            .arg(baseTime);
    case K::paragraph:
        return (saved ? tr("Both versions changed the same paragraph since %1, when this page was last saved.")
                      : tr("Both versions changed the same paragraph since %1, when Tarvel read this page."))
            .arg(baseTime);
    case K::fencedCode:
    case K::indentedCode:
        return (saved ? tr("Both versions changed the same code block since %1, when this page was last saved.")
                      : tr("Both versions changed the same code block since %1, when Tarvel read this page."))
            .arg(baseTime);
    case K::table:
        return (saved ? tr("Both versions changed the same table since %1, when this page was last saved.")
                      : tr("Both versions changed the same table since %1, when Tarvel read this page."))
            .arg(baseTime);
    default:
        return (saved ? tr("Both versions changed the same block since %1, when this page was last saved.")
                      : tr("Both versions changed the same block since %1, when Tarvel read this page."))
            .arg(baseTime);
    }
}

// Conflicts take precedence: one is described by its kind, several by a general sentence, and only
// a merge without any tells when each side changed.
QString CompareModel::explanation() const
{
    // The base is the version last saved, or, when nothing was saved since the page
    // was read, the version read then.
    const QString baseTime = timeText(m_baseDate);
    const QString compared = m_baseWasSaved ? tr("Tarvel compared them with that saved version.")
                                            : tr("Tarvel compared them with the version it read then.");
    if (m_merge.conflicts.size() == 1)
        return conflictSentence(m_merge.conflicts.constFirst(), baseTime) + u' ' + compared;
    if (m_merge.conflicts.size() > 1)
        return (m_baseWasSaved
                    ? tr("Both versions changed the same parts of the page since %1, when this page was last saved.")
                    : tr("Both versions changed the same parts of the page since %1, when Tarvel read this page."))
                   .arg(baseTime)
            + u' ' + compared;
    // The disk and edit dates are optional, and each sentence has a form without a time. The base
    // date is always shown.
    const QString disk = m_diskDate ? tr("The file changed on disk at %1.").arg(timeText(*m_diskDate))
                                    : tr("The file changed on disk.");
    const QString edits = m_editDate ? tr("You have unsaved edits since %1.").arg(timeText(*m_editDate))
                                     : tr("You have unsaved edits.");
    const QString base = m_baseWasSaved ? tr("Both were compared with the version saved at %1.").arg(baseTime)
                                        : tr("Both were compared with the version Tarvel read at %1.").arg(baseTime);
    return disk + u' ' + edits + u' ' + base;
}

void CompareModel::update(const QByteArray &base, const QByteArray &disk, const QByteArray &mine,
                          const QDateTime &noticed)
{
    // Only the disk and user contents are tested; a call that differs just in base or noticed
    // leaves the state as it was.
    if (disk == m_disk && mine == m_mine)
        return;
    const bool diskChanged = disk != m_disk;
    // The excluded IDs are remembered rather than the included ones, so changes that are new in
    // the rebuilt merge start included. This has to happen before m_merge is replaced. With old
    // changes a, b, c and b excluded, a new merge of b, c, d ends up including c and d.
    QSet<QString> leftOut = changeIDs(m_merge);
    leftOut.subtract(m_included);

    m_merge = BlockMerge::build(base, disk, mine);
    m_disk = disk;
    m_mine = mine;

    m_included = changeIDs(m_merge);
    m_included.subtract(leftOut);

    // Resolutions survive only for conflicts whose ID is still in the new merge. A new conflict
    // has no entry and so counts as unresolved.
    QHash<QString, BlockMerge::Resolution> kept;
    for (const BlockMerge::Conflict &conflict : m_merge.conflicts) {
        const auto found = m_resolutions.constFind(conflict.id);
        if (found != m_resolutions.constEnd())
            kept.insert(conflict.id, *found);
    }
    m_resolutions = kept;

    // Uses the flag taken before m_disk was overwritten. When only the user's text changed, the
    // disk date and any earlier notice stay as they are.
    if (diskChanged) {
        m_diskDate = noticed;
        m_notice = tr("The file changed on disk again at %1. Tarvel compared the versions again; the result preview "
                      "below is up to date. Choices you already made are kept where they still apply.")
                       .arg(timeText(noticed));
    }
    // Emitted once, after the merge and both sets of choices agree again, so a listener never sees
    // a half-updated model.
    Q_EMIT changed();
}

// Gives the time alone for today and the date with the time for any other day.
QString CompareModel::timeText(const QDateTime &date, const QDateTime &now)
{
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    // Both moments are converted to local time before their dates are compared, since the day can
    // differ by zone: 23:30 UTC is already 01:30 of the next day at UTC+2.
    if (local.date() == now.toLocalTime().date())
        return locale.toString(local.time(), QLocale::ShortFormat);
    return locale.toString(local, QLocale::ShortFormat);
}

} // namespace Tarvel
