/*
 * Converts the route types to JSON and back and hashes them for use as keys. The two route types
 * nest the folder's own JSON object, so DocumentationID decides its form for both. Each fromJson
 * reads all its members first and then gives either a complete route or nothing. The hash
 * functions take in the same members that the defaulted equality compares, so equal routes hash
 * alike.
 */
#include "Tarvel/State/WindowRoute.h"

#include "Tarvel/State/JsonRead_p.h"

namespace Tarvel {

QString uuidText(const QUuid &uuid)
{
    // QUuid writes lower-case digits, hence the conversion.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QJsonObject DocumentationID::toJson() const
{
    return QJsonObject{{QStringLiteral("rawValue"), uuidText(rawValue)}};
}

std::optional<DocumentationID> DocumentationID::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const auto uuid = JsonRead::uuid(value.toObject().value(QStringLiteral("rawValue")));
    if (!uuid)
        return std::nullopt;
    return DocumentationID{*uuid};
}

QJsonObject WindowRoute::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), uuidText(id)}, {QStringLiteral("folder"), folder.toJson()}};
    if (page)
        object.insert(QStringLiteral("page"), *page);
    if (mode)
        object.insert(QStringLiteral("mode"), rawValue(*mode));
    return object;
}

std::optional<WindowRoute> WindowRoute::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = JsonRead::uuid(object.value(QStringLiteral("id")));
    const auto folder = DocumentationID::fromJson(object.value(QStringLiteral("folder")));
    const auto page = JsonRead::optionalMember(object, QStringLiteral("page"), JsonRead::string);
    // An unknown mode text or a value that is no string gives nothing, which optionalMember passes
    // on as a failure rather than as an absent mode.
    const auto mode = JsonRead::optionalMember(object, QStringLiteral("mode"), [](const QJsonValue &v) {
        return v.isString() ? editorModeFromRawValue(v.toString()) : std::nullopt;
    });
    // These tests see only the outer optional: a missing page or mode passes, with an empty inner
    // optional that is copied into the route.
    if (!id || !folder || !page || !mode)
        return std::nullopt;
    return WindowRoute{*id, *folder, *page, *mode};
}

QJsonObject TableWindowRoute::toJson() const
{
    QJsonObject object{{QStringLiteral("folder"), folder.toJson()},
                       {QStringLiteral("page"), page},
                       {QStringLiteral("ordinal"), ordinal}};
    // Written even when false, because equality tells an absent value from false and the
    // difference must survive a round trip.
    if (editable)
        object.insert(QStringLiteral("editable"), *editable);
    return object;
}

std::optional<TableWindowRoute> TableWindowRoute::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto folder = DocumentationID::fromJson(object.value(QStringLiteral("folder")));
    const auto page = JsonRead::string(object.value(QStringLiteral("page")));
    const auto ordinal = JsonRead::integer(object.value(QStringLiteral("ordinal")));
    const auto editable = JsonRead::optionalMember(object, QStringLiteral("editable"), JsonRead::boolean);
    if (!folder || !page || !ordinal || !editable)
        return std::nullopt;
    return TableWindowRoute{*folder, *page, *ordinal, *editable};
}

namespace {
// Mixes in whether there is a value before the value itself, so that an absent text and an empty
// text feed different input into the hash.
template<typename T>
size_t combineOptional(size_t seed, const std::optional<T> &value)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, value.has_value());
    return value ? combine(seed, *value) : seed;
}
} // namespace

size_t qHash(const DocumentationID &id, size_t seed) noexcept
{
    return qHash(id.rawValue, seed);
}

size_t qHash(const WindowRoute &route, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, route.id);
    seed = combine(seed, route.folder.rawValue);
    seed = combineOptional(seed, route.page);
    // The mode is hashed through its raw text, the same form that toJson stores.
    return combineOptional(seed, route.mode ? std::optional<QString>(rawValue(*route.mode)) : std::nullopt);
}

size_t qHash(const TableWindowRoute &route, size_t seed) noexcept
{
    // A member added to the struct joins the defaulted equality by itself; leaving it out here
    // only causes more collisions, whereas hashing something equality ignores would break lookups.
    QtPrivate::QHashCombine combine;
    seed = combine(seed, route.folder.rawValue);
    seed = combine(seed, route.page);
    seed = combine(seed, route.ordinal);
    return combineOptional(seed, route.editable);
}

} // namespace Tarvel
