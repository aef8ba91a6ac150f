#include "Preview/Editing/ContainerShifts.h"

#include <gtest/gtest.h>

#include <vector>

namespace Tarvel {
namespace {

using PageEditing::ContainerUpdate;

BoxPointer box(ByteRange range, std::optional<TextContainer::Pending> pending = {})
{
    TextContainer container(range, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false);
    container.pending = pending;
    container.blockRange = {range.start, range.end + 2};
    return std::make_shared<TextContainerBox>(container);
}

// Boxes of 10 bytes each 12 bytes apart, spanning several groups, with a few out of
// text order and a view-only one at every 50th place.
std::vector<BoxPointer> page(int count)
{
    std::vector<BoxPointer> boxes;
    for (int i = 0; i < count; ++i) {
        const qint64 start = 12 * qint64(i);
        if (i % 50 == 7)
            boxes.push_back(box({start, start}, TextContainer::Pending::after));
        else if (i % 97 == 3)
            boxes.push_back(box({start + 400, start + 410})); // stands far ahead of its neighbours
        else
            boxes.push_back(box({start, start + 10}));
    }
    return boxes;
}

std::vector<BoxPointer> copies(const std::vector<BoxPointer> &boxes)
{
    std::vector<BoxPointer> result;
    for (const BoxPointer &b : boxes)
        result.push_back(std::make_shared<TextContainerBox>(b->container()));
    return result;
}

// An edit at a byte of a box: offset bytes into it, removed bytes replaced by inserted.
struct Edit
{
    const char *name;
    int atBox;
    qsizetype offset;
    qsizetype removed;
    qsizetype inserted;
    bool updatesBox = false;      // the edit stores the box's container, grown by the difference
    bool movesAtInsertion = false; // a view-only box at an insertion moves with it
};

// Each row follows the rows before it.
const Edit edits[] = {
    {"TypedInFirstGroup", 1, 3, 0, 1, true},
    {"TypedInLastGroup", 299, 2, 0, 3, true},
    {"DeletedAcrossGroups", 60, 0, 1000, 0},
    {"InsertedAtViewOnlyStart", 107, 0, 0, 4},
    {"InsertedAtViewOnlyStartThatMoves", 157, 0, 0, 2, false, true},
    {"SameLengthWithUpdate", 200, 0, 4, 4, true},
    {"InsertedBeforeEverything", 0, 0, 0, 9},
    {"TypedIntoFarBox", 100, 1, 0, 5, true},
    {"ReplacedLonger", 120, 2, 10, 30},
    {"DeletedInOneBox", 250, 1, 3, 0, true},
};

TEST(ContainerShifts, MovesEveryBoxAsTheWalkOverAllBoxesDoes)
{
    const std::vector<BoxPointer> grouped = page(300);
    const std::vector<BoxPointer> plain = copies(grouped);
    ContainerShifts shifts(QList<BoxPointer>(grouped.begin(), grouped.end()));
    const QList<BoxPointer> plainList(plain.begin(), plain.end());
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        const size_t at = size_t(edit.atBox);
        const qsizetype lower = plain[at]->byteRange().start + edit.offset;
        const qsizetype upper = lower + edit.removed;
        const qsizetype difference = edit.inserted - edit.removed;
        QList<ContainerUpdate> groupedUpdates, plainUpdates;
        if (edit.updatesBox) {
            TextContainer container = plain[at]->container();
            container.byteRange.end += difference;
            container.blockRange.end += difference;
            groupedUpdates.append({grouped[at], container});
            plainUpdates.append({plain[at], container});
        }
        QSet<const TextContainerBox *> groupedMoves, plainMoves;
        if (edit.movesAtInsertion) {
            groupedMoves.insert(grouped[at].get());
            plainMoves.insert(plain[at].get());
        }
        shifts.shift(lower, upper, edit.inserted, groupedUpdates, groupedMoves);
        PageEditing::shiftContainers(plainList, lower, upper, edit.inserted, plainUpdates, plainMoves);
        for (size_t i = 0; i < plain.size(); ++i) {
            ASSERT_EQ(grouped[i]->byteRange(), plain[i]->byteRange()) << "box " << i;
            ASSERT_EQ(grouped[i]->blockRange(), plain[i]->blockRange()) << "box " << i;
        }
    }
}

TEST(ContainerShifts, BoxesKeepTheirPlaceWhenCopiedOrGroupedAgain)
{
    const std::vector<BoxPointer> boxes = page(200);
    std::optional<ContainerShifts> shifts(std::in_place, QList<BoxPointer>(boxes.begin(), boxes.end()));
    shifts->shift(100, 100, 7, {}, {});
    const ByteRange moved = boxes[150]->byteRange();
    EXPECT_EQ(moved, (ByteRange{12 * 150 + 7, 12 * 150 + 17}));
    // A copy stands where the box stands, and stays there when the group moves on.
    const auto copy = boxes[150]->moved(0);
    EXPECT_EQ(copy->byteRange(), moved);
    EXPECT_TRUE(copy->holdsEqual(*boxes[150]));
    // Grouped anew, the boxes keep their places, and the old groups move them no more.
    ContainerShifts again(QList<BoxPointer>(boxes.begin(), boxes.end()));
    shifts->shift(0, 0, 1000, {}, {});
    EXPECT_EQ(boxes[150]->byteRange(), moved);
    again.shift(0, 0, 1, {}, {});
    EXPECT_EQ(boxes[150]->byteRange(), (ByteRange{moved.start + 1, moved.end + 1}));
    EXPECT_EQ(copy->byteRange(), moved);
    // A container stored in a grouped box stands where it says.
    TextContainer stored = boxes[150]->container();
    stored.byteRange = {5, 6};
    boxes[150]->setContainer(stored);
    EXPECT_EQ(boxes[150]->byteRange(), (ByteRange{5, 6}));
    boxes[151]->takeContainerOf(*copy);
    EXPECT_EQ(boxes[151]->byteRange(), moved);
}

} // namespace
} // namespace Tarvel
