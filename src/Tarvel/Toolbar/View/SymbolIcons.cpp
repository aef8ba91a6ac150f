#include "Tarvel/Toolbar/View/SymbolIcons.h"

#include "Tarvel/App/View/ThemeIcon.h"

#include <QHash>

namespace Tarvel {

QIcon symbolIcon(const QString &symbol)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more")},
        {QStringLiteral("rectangle.split.2x1"), QStringLiteral("view-dual")},
        {QStringLiteral("doc.richtext"), QStringLiteral("document-edit")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("text-editor")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal")},
        {QStringLiteral("link"), QStringLiteral("insert-link")},
        {QStringLiteral("tablecells"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("list.bullet"), QStringLiteral("view-list-bullet")},
        {QStringLiteral("list.number"), QStringLiteral("view-list-ordered")},
        {QStringLiteral("checklist"), QStringLiteral("checkbox-checked")},
        {QStringLiteral("list.bullet.indent"), QStringLiteral("format-indent-more")},
        {QStringLiteral("sidebar.right"), QStringLiteral("sidebar-show-right")},
    };
    const QString name = names.value(symbol);
    return name.isEmpty() ? QIcon() : themeIcon(name);
}

} // namespace Tarvel
