#pragma once

#include "Tarvel/State/EditorMode.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace Tarvel {

// Identity of a documentation folder known to the application; the same UUID keys
// the folder's recent-folders entry, so a stored route still names it after relaunch.
struct DocumentationID
{
    QUuid rawValue;

    // {"rawValue": "<UUID upper case>"}
    QJsonObject toJson() const;
    // Nothing unless an object with a well-formed "rawValue" UUID text.
    static std::optional<DocumentationID> fromJson(const QJsonValue &value);

    friend bool operator==(const DocumentationID &, const DocumentationID &) = default;
};

// What one documentation window shows. `id` is the window's own identity: two
// windows on the same folder and page are still two routes.
struct WindowRoute
{
    QUuid id;
    DocumentationID folder;
    std::optional<QString> page; // path relative to the folder root, "/" between components
    std::optional<EditorMode> mode;

    // "page" and "mode" are left out when absent.
    QJsonObject toJson() const;
    // "id" and "folder" required; "page" and "mode" may be missing or null; a "mode"
    // other than the three raw values fails the whole route.
    static std::optional<WindowRoute> fromJson(const QJsonValue &value);

    friend bool operator==(const WindowRoute &, const WindowRoute &) = default;
};

// What one table window shows: the table numbered `ordinal` among a page's tables.
struct TableWindowRoute
{
    DocumentationID folder;
    QString page;
    qint64 ordinal = 0;
    std::optional<bool> editable; // absent counts as not editable, yet differs from false

    QJsonObject toJson() const;
    static std::optional<TableWindowRoute> fromJson(const QJsonValue &value);

    friend bool operator==(const TableWindowRoute &, const TableWindowRoute &) = default;
};

// The canonical 36-character text with upper-case hexadecimal digits.
QString uuidText(const QUuid &uuid);

size_t qHash(const DocumentationID &id, size_t seed = 0) noexcept;
size_t qHash(const WindowRoute &route, size_t seed = 0) noexcept;
size_t qHash(const TableWindowRoute &route, size_t seed = 0) noexcept;

} // namespace Tarvel
