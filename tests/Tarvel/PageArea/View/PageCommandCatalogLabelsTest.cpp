#include "Tarvel/PageArea/View/PageCommandCatalogLabels.h"

#include "Preview/View/PageTextView.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

// The page's own shortcuts, used by a view without labels, are the catalog's, and
// every page command but the quote toggle is a command of the catalog.
TEST(PageCommandCatalogLabels, AgreeWithThePagesOwnShortcuts)
{
    PageTextView view;
    const PageCommandCatalogLabels labels;
    for (PageCommand command : allPageCommands()) {
        const auto id = PageCommandCatalogLabels::commandID(command);
        if (command == PageCommand::quote) {
            EXPECT_FALSE(id);
            continue;
        }
        ASSERT_TRUE(id) << int(command);
        EXPECT_FALSE(labels.title(command).isEmpty()) << id->name().toStdString();
        EXPECT_EQ(labels.shortcut(command), view.commands().shortcut(command)) << id->name().toStdString();
    }
    view.commands().setLabels(&labels);
    EXPECT_EQ(view.commands().title(PageCommand::heading2), labels.title(PageCommand::heading2));
}

} // namespace
} // namespace Tarvel
