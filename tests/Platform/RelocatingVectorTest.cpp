#include "Platform/RelocatingVector.h"

#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <variant>

using namespace Tarvel;

namespace {

// Values that hold a count and a string: a value freed twice or lost shows in the
// count, a value copied from bytes that were given back shows in its characters.
struct Counted
{
    Counted(std::shared_ptr<int> count, QString text) : count(std::move(count)), text(std::move(text)) {}

    std::shared_ptr<int> count;
    QString text;
    static constexpr bool relocatesByBytes = true; // a shared_ptr and a QString
};

// Only types that opt in move by their bytes: a short std::string points into itself.
static_assert(!RelocatesByBytes<std::string>::value);
static_assert(!RelocatesByBytes<std::variant<qint64, std::string>>::value);
static_assert(RelocatesByBytes<std::variant<qint64, QString, std::shared_ptr<int>>>::value);
static_assert(RelocatesByBytes<Counted>::value);

struct Room
{
    alignas(Counted) std::array<std::byte, 3 * sizeof(Counted)> bytes;
    Counted *data() { return reinterpret_cast<Counted *>(bytes.data()); }
};

QString texts(const RelocatingVector<Counted> &vector)
{
    QString out;
    for (const Counted &value : vector)
        out += value.text;
    return out;
}

} // namespace

// A vector that starts in room of its owner's keeps its values there until it needs
// more, then in bytes of its own; shrinking, moving or copying it never takes the
// room along or frees it, and every value is let go of once.
TEST(RelocatingVector, VectorInRoomOfItsOwnerLeavesTheRoomAndKeepsItsValues)
{
    const auto count = std::make_shared<int>(0);
    Room room;
    {
        RelocatingVector<Counted> vector;
        vector.useRoom(room.data(), 3);
        for (const char *text : {"a", "b"})
            vector.emplace_back(count, QString::fromLatin1(text));
        EXPECT_EQ(vector.data(), room.data());
        vector.shrink_to_fit();
        EXPECT_EQ(vector.data(), room.data());

        RelocatingVector<Counted> moved(std::move(vector));
        EXPECT_NE(moved.data(), room.data());
        EXPECT_EQ(texts(moved), QStringLiteral("ab"));
        EXPECT_TRUE(vector.empty());
        EXPECT_EQ(count.use_count(), 3);

        RelocatingVector<Counted> grown;
        grown.useRoom(room.data(), 3);
        for (const char *text : {"c", "d", "e", "f"})
            grown.emplace_back(count, QString::fromLatin1(text));
        EXPECT_NE(grown.data(), room.data());
        EXPECT_EQ(texts(grown), QStringLiteral("cdef"));

        RelocatingVector<Counted> assigned;
        assigned.useRoom(room.data(), 3);
        assigned.emplace_back(count, QStringLiteral("g"));
        assigned = moved;
        EXPECT_EQ(texts(assigned), QStringLiteral("ab"));
        assigned = std::move(grown);
        EXPECT_EQ(texts(assigned), QStringLiteral("cdef"));
        EXPECT_EQ(count.use_count(), 7);
    }
    EXPECT_EQ(count.use_count(), 1);
}
