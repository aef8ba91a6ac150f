/*
 * Converts the window list of a session to JSON and back and moves it to and from the state
 * folder. Writing goes from windowJson for each window through jsonData to writeStateFile. Reading
 * goes from readStateFile to load, which tries the current format first and then the older array
 * of folders. Both parsers work all or nothing, so load never hands out part of a list. A missing
 * file and a damaged one give the same empty session, so callers cannot tell them apart.
 */
#include "Tarvel/State/SessionFile.h"

#include "Platform/FileSystem.h"
#include "Tarvel/State/JsonRead_p.h"
#include "Tarvel/State/JsonWriter.h"

#include <QJsonArray>

#include <cmath>

namespace Tarvel {

namespace {

// Writer and reader share these names; changing one makes the files already written lose that
// member, and for a required one the whole session.
const QString routeKey = QStringLiteral("route");
const QString isSideBySideKey = QStringLiteral("isSideBySide");
const QString splitFractionKey = QStringLiteral("splitFraction");
const QString sidebarVisibleKey = QStringLiteral("sidebarVisible");
const QString sidebarWidthKey = QStringLiteral("sidebarWidth");
const QString expandedKey = QStringLiteral("expanded");
const QString starredCollapsedKey = QStringLiteral("starredCollapsed");
const QString pageInfoShownKey = QStringLiteral("pageInfoShown");
const QString frameKey = QStringLiteral("frame");
const QString tabGroupKey = QStringLiteral("tabGroup");
const QString tabIndexKey = QStringLiteral("tabIndex");
const QString topSourceOffsetKey = QStringLiteral("topSourceOffset");
const QString versionKey = QStringLiteral("version");
const QString windowsKey = QStringLiteral("windows");

QJsonObject windowJson(const WindowState &window)
{
    QJsonObject object{
        {routeKey, window.route.toJson()},
        {isSideBySideKey, window.isSideBySide},
        {splitFractionKey, window.splitFraction},
        {sidebarVisibleKey, window.sidebarVisible},
        {expandedKey, QJsonArray::fromStringList(window.expanded)},
        {pageInfoShownKey, window.pageInfoShown},
        {tabGroupKey, window.tabGroup},
        {tabIndexKey, window.tabIndex},
    };
    // An absent optional gets no member at all, not a null, and the reader takes the gap as absent
    // again.
    if (window.sidebarWidth)
        object.insert(sidebarWidthKey, *window.sidebarWidth);
    if (window.starredCollapsed)
        object.insert(starredCollapsedKey, *window.starredCollapsed);
    if (window.frame)
        object.insert(frameKey, *window.frame);
    if (window.topSourceOffset)
        object.insert(topSourceOffsetKey, *window.topSourceOffset);
    return object;
}

std::optional<WindowState> windowFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto route = WindowRoute::fromJson(object.value(routeKey));
    const auto isSideBySide = JsonRead::boolean(object.value(isSideBySideKey));
    const auto splitFraction = JsonRead::number(object.value(splitFractionKey));
    const auto sidebarVisible = JsonRead::boolean(object.value(sidebarVisibleKey));
    // The result has two layers: the outer one is tested below for a wrong type, the inner one is
    // stored as it is. A missing width passes with an empty inner value, while a text such as
    // "wide" fails the window.
    const auto sidebarWidth = JsonRead::optionalMember(object, sidebarWidthKey, JsonRead::number);
    const auto expanded = JsonRead::stringList(object.value(expandedKey));
    const auto starredCollapsed = JsonRead::optionalMember(object, starredCollapsedKey, JsonRead::boolean);
    const auto pageInfoShown = JsonRead::boolean(object.value(pageInfoShownKey));
    const auto frame = JsonRead::optionalMember(object, frameKey, JsonRead::string);
    const auto tabGroup = JsonRead::integer(object.value(tabGroupKey));
    const auto tabIndex = JsonRead::integer(object.value(tabIndexKey));
    if (!route || !isSideBySide || !splitFraction || !sidebarVisible || !sidebarWidth || !expanded
        || !starredCollapsed || !pageInfoShown || !frame || !tabGroup || !tabIndex)
        return std::nullopt;
    // The reading position is a nicety: a value that is not a page offset reads as none.
    std::optional<qint64> topSourceOffset = JsonRead::integer(object.value(topSourceOffsetKey));
    // Offset -5 becomes absent here; a text is absent already, since the reader gave nothing for
    // it. Neither rejects the window.
    if (topSourceOffset && *topSourceOffset < 0)
        topSourceOffset.reset();
    // The values are matched to the fields of WindowState by position, so this order must follow
    // the order of declaration there; swapped neighbours of the same type would still compile.
    return WindowState{*route,    *isSideBySide,  *splitFraction, *sidebarVisible, *sidebarWidth, *expanded,
                       *starredCollapsed, *pageInfoShown, *frame,   *tabGroup,       *tabIndex, topSourceOffset};
}

std::optional<SessionFile> currentFromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto version = JsonRead::integer(object.value(versionKey));
    const QJsonValue windows = object.value(windowsKey);
    if (!version || !windows.isArray())
        return std::nullopt;
    // Any integer version is taken here; load decides whether it is the one it accepts.
    SessionFile file{*version, {}};
    for (const QJsonValue &element : windows.toArray()) {
        auto window = windowFromJson(element);
        if (!window)
            return std::nullopt;
        file.windows.append(std::move(*window));
    }
    return file;
}

// The first format: the folders whose windows were open, in order.
std::optional<QList<DocumentationID>> firstFormatFromJson(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<DocumentationID> folders;
    for (const QJsonValue &element : value.toArray()) {
        auto folder = DocumentationID::fromJson(element);
        if (!folder)
            return std::nullopt;
        folders.append(*folder);
    }
    return folders;
}

} // namespace

std::optional<QByteArray> SessionFile::jsonData(qint64 version, const QList<WindowState> &windows)
{
    QJsonArray array;
    // Windows are written in the order given; nothing here sorts them.
    for (const WindowState &window : windows)
        array.append(windowJson(window));
    return JsonWriter::write(QJsonObject{{versionKey, version}, {windowsKey, array}}, JsonWriter::Layout::pretty);
}

SessionFile SessionFile::load(const QByteArray &bytes)
{
    const auto json = JsonRead::parse(bytes);
    if (!json)
        return SessionFile{};
    // An object with version 3 fails this test, then fails the older format too because it is no
    // array, and so loads as no windows.
    if (auto current = currentFromJson(*json); current && current->version == currentVersion)
        return *current;
    const auto folders = firstFormatFromJson(*json);
    if (!folders)
        return SessionFile{};
    SessionFile file;
    for (qsizetype i = 0; i < folders->size(); ++i) {
        WindowState window;
        window.route = WindowRoute{QUuid::createUuid(), folders->at(i), std::nullopt, std::nullopt};
        // Each folder gets a tab group of its own: three folders give groups 0, 1 and 2, all at
        // tab index 0.
        window.tabGroup = i;
        file.windows.append(window);
    }
    return file;
}

SessionFile SessionFile::read(const AppStateLocation &location)
{
    const std::optional<QByteArray> bytes = readStateFile(location.filePath(AppStateLocation::sessionFileName));
    if (!bytes)
        return SessionFile{};
    return load(*bytes);
}

StateWriteResult SessionFile::write(const AppStateLocation &location, const QList<WindowState> &windows)
{
    const auto bytes = jsonData(currentVersion, windows);
    if (!bytes)
        return StateWriteResult::notEncodable;
    return writeStateFile(location.filePath(AppStateLocation::sessionFileName), *bytes);
}

} // namespace Tarvel
