#pragma once

#include "Tarvel/State/AppStateLocation.h"
#include "Tarvel/State/WindowRoute.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace Tarvel {

// "table-windows.json": the table windows open when the program last ended, in the
// order they were opened. Each names its table by route and, once known, by the
// table's identity, so that it finds its table again after tables above it were
// added or removed.
struct TableWindowSession
{
    static inline const QString fileName = QStringLiteral("table-windows.json");

    struct Entry
    {
        TableWindowRoute route;
        std::optional<QString> identity;
        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // Pretty-printed, sorted keys, absent optionals left out.
    static QByteArray jsonData(const QList<Entry> &entries);
    // Never fails: a file that cannot be read, with one bad entry included, gives none.
    static QList<Entry> load(const QByteArray &bytes);
    static QList<Entry> read(const AppStateLocation &location);
    static StateWriteResult write(const AppStateLocation &location, const QList<Entry> &entries);
};

} // namespace Tarvel
