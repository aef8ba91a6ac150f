/*
 * Tests the objects through which commands reach the active window. A WindowContext looks up the
 * selected page's open document, a PageOperationRequester puts requests into a presentation, and
 * FocusedValues passes on what the active WindowFocusSource supplies. The sources are built from
 * lambdas over local objects, so a test can change those objects and see whether the answers
 * follow.
 */
#include "Tarvel/Documents/PageDocumentStore.h"
#include "Tarvel/Window/WindowContext.h"
#include "Tarvel/Window/WindowFocusValues.h"
#include "Tarvel/Window/WindowNavigation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

TEST(Context, SelectedDocument_NeedsASelectionAndAnOpenDocument)
{
    WindowNavigation navigation;
    PageDocumentStore store;
    WindowContext context{{}, &navigation, nullptr, nullptr, &store};
    EXPECT_EQ(context.selectedDocument(), nullptr);
    navigation.navigate(QStringLiteral("a.md"));
    // Now there is a selection, but the store has not opened that page. Asking for the document
    // must not open it.
    EXPECT_EQ(context.selectedDocument(), nullptr);
    EXPECT_EQ(WindowEnvironment{}.pageDocuments, nullptr);
    EXPECT_FALSE(WindowEnvironment{}.openPageElsewhere);
    EXPECT_FALSE(WindowEnvironment{}.requestPageOperation);
}

TEST(Context, Requester_SetsAFreshRequestEachTime)
{
    WindowPresentation presentation;
    const PageOperationRequester requester = PageOperationRequester::forPresentation(&presentation);
    using Kind = WindowPresentation::PageRequest::Kind;
    requester.request(Kind::rename, QStringLiteral("a.md"));
    // Keeps a copy, because the second request takes the first one's place in the presentation.
    const auto first = presentation.pageRequest();
    requester.request(Kind::rename, QStringLiteral("a.md"));
    ASSERT_TRUE(first && presentation.pageRequest());
    EXPECT_EQ(presentation.pageRequest()->kind, Kind::rename);
    EXPECT_EQ(presentation.pageRequest()->page, QStringLiteral("a.md"));
    // Kind and page are the same both times, so only the id tells an observer that the user asked
    // again.
    EXPECT_NE(presentation.pageRequest()->id, first->id);
    // A requester made without a presentation equals the bound one, so equality does not tell
    // which window a requester acts on.
    EXPECT_TRUE(PageOperationRequester{} == requester);
}

TEST(Focus, ValuesFollowTheActiveDocumentationWindowOnly)
{
    FocusedValues focused;
    QSignalSpy changed(&focused, &FocusedValues::changed);
    EXPECT_EQ(focused.windowPresentation(), nullptr);
    EXPECT_FALSE(focused.documentationTree());
    EXPECT_FALSE(focused.canGoBack());

    WindowNavigation navigation;
    WindowPresentation presentation;
    DocumentationTree tree;
    tree.setChildren({TreeNode{QStringLiteral("a.md"), TreeNode::Kind::page, QStringLiteral("A"), {}, {}, {}}});
    // Both lambdas capture by reference, so each call sees the tree as it is then. The locals must
    // outlive the source.
    auto source = std::make_unique<WindowFocusSource>(
        [&] { return WindowFocusValues{&navigation, &presentation, tree}; },
        [&] { return WindowContext{{}, &navigation, &presentation, nullptr, nullptr}; });
    focused.setActiveSource(source.get());
    EXPECT_EQ(focused.windowPresentation(), &presentation);
    EXPECT_EQ(focused.windowNavigation(), &navigation);
    navigation.navigate(QStringLiteral("a.md"));
    // This page is not in the tree. Selecting it puts a.md into the history, where going back can
    // find it.
    navigation.navigate(QStringLiteral("gone.md"));
    EXPECT_TRUE(focused.canGoBack());
    // The tree is read when asked, so a rescan retargets back at once.
    tree.setChildren({});
    // The history still holds a.md, but with no such page in the tree there is nowhere to go back
    // to.
    EXPECT_FALSE(focused.canGoBack());

    changed.clear();
    // The source is destroyed while still active. FocusedValues must notice, announce the change
    // once and stop using the pointer.
    source.reset();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(focused.windowPresentation(), nullptr);
    EXPECT_FALSE(focused.windowContext());
}

} // namespace
