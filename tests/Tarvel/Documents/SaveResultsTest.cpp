/*
 * Pins down the exact text a failed save shows and what makes two write results equal. The
 * messages are compared whole, so a changed word, dash or curly apostrophe in SaveFailure fails
 * here. A WriteResult can carry a SaveFailure, so its inequality rests on that type's comparison
 * too.
 */
#include "Tarvel/Documents/SaveFailure.h"
#include "Tarvel/Documents/WriteResult.h"

#include <gtest/gtest.h>

using namespace Tarvel;

TEST(SaveFailure, OtherMessageWrapsTheReasonWithSingleSpaces)
{
    // The reason arrives as a full sentence with its own period, and the expected text has one
    // space on either side of it.
    EXPECT_EQ(SaveFailure::other(QStringLiteral("The file no longer exists.")).message(),
              QStringLiteral("Tarvel couldn’t save this page. The file no longer exists. Your changes are still "
                             "here. Try again — or save a copy somewhere else."));
    // A reason that itself looks like a placeholder is inserted as it stands.
    EXPECT_TRUE(SaveFailure::other(QStringLiteral("%1 %2")).message().contains(QStringLiteral(" %1 %2 ")));
}

TEST(SaveFailure, FixedMessagesNameTheFileManager)
{
    EXPECT_EQ(SaveFailure::diskFull().message(),
              QStringLiteral("Tarvel couldn’t save this page because the disk is full. Your changes are still here. "
                             "Free up space, then try again — or save a copy somewhere else."));
    EXPECT_EQ(SaveFailure::permission().message(),
              QStringLiteral("Tarvel couldn’t save this page because it no longer has permission to write to it. "
                             "Your changes are still here. Fix access in the file manager, then try again — or "
                             "save a copy somewhere else."));
    EXPECT_EQ(SaveFailure::locked().message(),
              QStringLiteral("Tarvel couldn’t save this page because the file is locked. Your changes are still "
                             "here. Unlock it in the file manager, then try again — or save a copy somewhere else."));
}

TEST(WriteResult, EqualityComparesKindAndPayload)
{
    // The {100, 6} used below differs from this in its second part alone.
    const FileTimestamp stamp{100, 5};
    EXPECT_EQ(WriteResult::conflict(std::nullopt), WriteResult::conflict(std::nullopt));
    EXPECT_NE(WriteResult::conflict(std::nullopt), WriteResult::conflict(stamp));
    EXPECT_NE(WriteResult::conflict(stamp), WriteResult::conflict(FileTimestamp{100, 6})) << "nanoseconds count";
    // Both sides build their own QByteArray, so equality has to look at the 32 bytes and not at
    // shared storage.
    EXPECT_EQ(WriteResult::saved(QByteArray(32, 'a')), WriteResult::saved(QByteArray(32, 'a')));
    EXPECT_NE(WriteResult::saved(QByteArray(32, 'a')), WriteResult::saved(QByteArray(32, 'b')));
    EXPECT_NE(WriteResult::failed(SaveFailure::other(QStringLiteral("a"))),
              WriteResult::failed(SaveFailure::other(QStringLiteral("b"))));
    // Neither side is given a reason text, so the difference has to come from which failure it is.
    EXPECT_NE(WriteResult::failed(SaveFailure::locked()), WriteResult::failed(SaveFailure::permission()));
}
