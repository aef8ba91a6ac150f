/*
 * Checks the sentences spoken for changes in a window and, separately, when they are spoken. The
 * static text functions are tested with tables of states and messages; an instance is then fed
 * sequences of observations, with a callback that collects what it posts. Page state, folder
 * availability and the footer are observed through separate calls, and in each sequence the first
 * value only sets the starting point.
 */
#include "Tarvel/Documentation/WindowAnnouncements.h"

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

using State = PageDocumentState;

// An empty optional stands for a state that is not spoken at all. Comparing optionals keeps that
// apart from an empty text, which would count as a different answer.
TEST(WindowAnnouncements, EachPageStateHasItsTextOrNone)
{
    const QString title = QStringLiteral("Install");
    struct Case
    {
        const char *name;
        State state;
        std::optional<QString> text;
    };
    // The disk-full text is put together with firstSentence(), so this table checks the lead-in
    // and the joining, while the cutting itself is checked in the next test.
    const Case cases[] = {
        {"disk full", State::failed(SaveFailure::diskFull()),
         QStringLiteral("Couldn’t Save “Install”. ") + WindowAnnouncements::firstSentence(SaveFailure::diskFull().message())},
        {"conflict", State::conflict(std::nullopt),
         QStringLiteral("“Install” changed on disk. Autosave is paused for this page.")},
        {"moved", State::moved(QStringLiteral("Guide › Setup")), QStringLiteral("Moved to Guide › Setup")},
        {"updated", State::updated(), QStringLiteral("Updated from Disk")},
        {"deleted", State::deleted(),
         QStringLiteral("“Install” was deleted on disk. The text shown is the last version Tarvel had.")},
        {"rest", State::rest(), std::nullopt},
        {"unsaved", State::unsaved(), std::nullopt},
        {"saving", State::saving(), std::nullopt},
        {"saved", State::saved(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowAnnouncements::pageStateText(c.state, title), c.text);
    }
}

// The text is kept up to and including its first stop. A message without one gets a stop added, so
// "No stop at all" becomes "No stop at all.", but an empty message stays empty and gains none.
TEST(WindowAnnouncements, AFailureSpeaksOnlyTheFirstSentenceOfItsMessage)
{
    const struct
    {
        const char *message;
        const char *sentence;
    } cases[] = {
        {"Tarvel couldn’t save this page because the disk is full. Free some space and try again.",
         "Tarvel couldn’t save this page because the disk is full."},
        {"No stop at all", "No stop at all."},
        {"Permission denied.", "Permission denied."},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(WindowAnnouncements::firstSentence(QString::fromUtf8(c.message)), QString::fromUtf8(c.sentence));
    }
    // With no text, value_or() gives an empty string, which fails the checks below instead of
    // throwing.
    const QString full = WindowAnnouncements::pageStateText(
                             State::failed(SaveFailure::other(QStringLiteral("the volume is read-only"))),
                             QStringLiteral("Home"))
                             .value_or(QString());
    EXPECT_TRUE(full.startsWith(QStringLiteral("Couldn’t Save “Home”. "))) << full.toStdString();
    EXPECT_EQ(full.count(u'.'), 2) << full.toStdString(); // the title's stop and the one sentence's
}

TEST(WindowAnnouncements, OnlyChangesAfterTheFirstValueAreSpoken)
{
    QStringList posted;
    // The callback appends to the list by reference, so the list is declared first and outlives
    // the object.
    WindowAnnouncements announcements([&](const QString &text) { posted.append(text); });

    // The page: a state seen first is not spoken, nor repeats, nor quiet states.
    announcements.observePage(State::conflict(std::nullopt), QStringLiteral("Home"));
    // Saving, saved and rest have no text, yet they do count as changes. The conflict after them
    // is therefore new and is spoken, while the one repeated directly after it is not.
    announcements.observePage(State::saving(), QStringLiteral("Home"));
    announcements.observePage(State::saved(), QStringLiteral("Home"));
    announcements.observePage(State::rest(), QStringLiteral("Home"));
    announcements.observePage(State::conflict(std::nullopt), QStringLiteral("Home"));
    announcements.observePage(State::conflict(std::nullopt), QStringLiteral("Home"));
    // Another page with no open document says nothing; one deleted on disk says so.
    announcements.observePage(std::nullopt, QString());
    // The empty observation before this already counts as a value, so the deleted state is a
    // change and is spoken even though it is the first one seen for "Old".
    announcements.observePage(State::deleted(), QStringLiteral("Old"));
    EXPECT_EQ(posted, (QStringList{QStringLiteral("“Home” changed on disk. Autosave is paused for this page."),
                                   QStringLiteral("“Old” was deleted on disk. The text shown is the last version Tarvel had.")}));

    posted.clear();
    // True means the folder is unavailable. False comes first and is silent, true is spoken, the
    // second true is a repeat, and the last false announces the return: two texts from four calls.
    announcements.observeAvailability(false, QStringLiteral("Guide"));
    announcements.observeAvailability(true, QStringLiteral("Guide"));
    announcements.observeAvailability(true, QStringLiteral("Guide"));
    announcements.observeAvailability(false, QStringLiteral("Guide"));
    EXPECT_EQ(posted,
              (QStringList{QStringLiteral("Folder Unavailable. “Guide” is no longer available; edits are kept in this window."),
                           QStringLiteral("“Guide” is available again.")}));

    posted.clear();
    const PageOperations::Footer first{QUuid::createUuid(), QStringLiteral("Moved “A”")};
    const PageOperations::Footer second{QUuid::createUuid(), QStringLiteral("Renamed “B”")};
    // Having no footer is the silent starting value. Each new footer is then spoken once, the
    // repeat is skipped, and its disappearance at the end says nothing.
    announcements.observeFooter(std::nullopt);
    announcements.observeFooter(first);
    announcements.observeFooter(first);
    announcements.observeFooter(second);
    announcements.observeFooter(std::nullopt);
    EXPECT_EQ(posted, (QStringList{first.text, second.text}));
}

} // namespace
} // namespace Tarvel
