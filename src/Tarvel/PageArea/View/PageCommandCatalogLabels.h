#pragma once

#include "Preview/View/PageCommands.h"
#include "Tarvel/Commands/CommandID.h"

#include <optional>

namespace Tarvel {

// The page's command titles and shortcuts as the application's command catalog has
// them, so that the page's keys and context menus agree with the menus.
class PageCommandCatalogLabels : public PageCommandLabels
{
public:
    QString title(PageCommand command) const override;
    QKeySequence shortcut(PageCommand command) const override;

    // The catalog's command for a page command; none for a command it does not list.
    static std::optional<CommandID> commandID(PageCommand command);
};

} // namespace Tarvel
