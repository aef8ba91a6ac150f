/*
 * Turns command identifiers, and the small enums they can carry, into text and hash values. Raw
 * values are fixed, untranslated strings, and parsing compares the text with the same rawValue()
 * results, so both directions agree; titles are looked up in the current language instead. The
 * value accessors decide by the stored case whether m_value means anything, and name() and qHash()
 * build on them.
 */
#include "Tarvel/Commands/CommandID.h"

#include <QCoreApplication>

#include <iterator>

namespace Tarvel {

QString rawValue(CalloutKind kind)
{
    switch (kind) {
    case CalloutKind::note: return QStringLiteral("Note");
    case CalloutKind::tip: return QStringLiteral("Tip");
    case CalloutKind::important: return QStringLiteral("Important");
    case CalloutKind::warning: return QStringLiteral("Warning");
    case CalloutKind::caution: return QStringLiteral("Caution");
    }
    // Reached only for a number outside the enumerators; the answer is then a null QString.
    return {};
}

std::optional<CalloutKind> calloutKindFromRawValue(QStringView text)
{
    for (CalloutKind kind : allCalloutKinds) {
        if (text == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

QString title(CalloutKind kind)
{
    switch (kind) {
    // The third argument lets translators tell this short word from the same word used elsewhere
    // in the "Tarvel" context.
    case CalloutKind::note: return QCoreApplication::translate("Tarvel", "Note", "Callout type");
    case CalloutKind::tip: return QCoreApplication::translate("Tarvel", "Tip", "Callout type");
    case CalloutKind::important: return QCoreApplication::translate("Tarvel", "Important", "Callout type");
    case CalloutKind::warning: return QCoreApplication::translate("Tarvel", "Warning", "Callout type");
    case CalloutKind::caution: return QCoreApplication::translate("Tarvel", "Caution", "Callout type");
    }
    return {};
}

QString rawValue(TableAlignment alignment)
{
    switch (alignment) {
    case TableAlignment::left: return QStringLiteral("left");
    case TableAlignment::center: return QStringLiteral("center");
    case TableAlignment::right: return QStringLiteral("right");
    }
    return {};
}

std::optional<TableAlignment> tableAlignmentFromRawValue(QStringView text)
{
    for (TableAlignment alignment : allTableAlignments) {
        if (text == rawValue(alignment))
            return alignment;
    }
    return std::nullopt;
}

std::optional<CalloutKind> CommandID::calloutKind() const
{
    // The number is the enumerator's value, as withCallout() stored it. A plain CommandID(callout)
    // keeps m_value 0 and so reads as note.
    return m_case == callout ? std::optional(CalloutKind(m_value)) : std::nullopt;
}

std::optional<qint64> CommandID::headingLevel() const
{
    return m_case == heading ? std::optional(m_value) : std::nullopt;
}

std::optional<TableAlignment> CommandID::alignment() const
{
    return m_case == alignColumn ? std::optional(TableAlignment(m_value)) : std::nullopt;
}

QString CommandID::name() const
{
    static const char *const names[] = {
#define TARVEL_COMMAND_NAME(name) #name,
        TARVEL_COMMAND_CASES(TARVEL_COMMAND_NAME)
#undef TARVEL_COMMAND_NAME
    };
    static_assert(std::size(names) == caseCount);
    // Enum and table expand the same macro list, so the case is the index: callout with tip gives
    // "callout(Tip)".
    const QString base = QString::fromLatin1(names[m_case]);
    if (auto kind = calloutKind())
        return base + u'(' + rawValue(*kind) + u')';
    if (auto level = headingLevel())
        return base + u'(' + QString::number(*level) + u')';
    if (auto value = alignment())
        return base + u'(' + rawValue(*value) + u')';
    return base;
}

size_t qHash(const CommandID &id, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, id.ordinal());
    // An identifier has one case, so at most one of the three values is mixed in, and equal
    // identifiers hash alike.
    if (auto kind = id.calloutKind())
        return combine(seed, rawValue(*kind));
    if (auto level = id.headingLevel())
        return combine(seed, *level);
    if (auto alignment = id.alignment())
        return combine(seed, rawValue(*alignment));
    return seed;
}

} // namespace Tarvel
