/*
 * Checks a text whose characters carry values by key, held as maximal runs [start, end): touching
 * runs of one value join. The first tests fix small results by hand. Later ones make random
 * changes and compare them with a slower reference, such as pieces cut and joined, one
 * setAttribute per span, or PlainText, which keeps a value per character. Copies share their runs
 * until one changes, so several tests change one text and dump the other. Weak pointers show when
 * a stored object is let go.
 */
#include "Platform/AttributedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>

using namespace Tarvel;

namespace {

// "key: [s,e)=value ..." for integer values.
std::string dump(const AttributedText &text, const QString &key)
{
    // Two dumps are equal only if the runs have the same borders, so a run left split shows up
    // even where each character reads the right value. std::get throws for a value that is not an
    // integer; keys that hold tags go through dumpTags.
    std::string out;
    for (const auto &span : text.spans(key)) {
        out += "[" + std::to_string(span.start) + "," + std::to_string(span.end) + ")=";
        out += std::to_string(std::get<qint64>(span.value)) + " ";
    }
    return out;
}

// Every key's runs, one key a line.
std::string dumpAll(const AttributedText &text)
{
    // The length comes first, so that texts differing only in characters without values still give
    // different dumps.
    std::string out = std::to_string(text.length()) + " characters\n";
    for (const QString &key : text.keys())
        out += key.toStdString() + ": " + dump(text, key) + "\n";
    return out;
}

} // namespace

TEST(AttributedText, SetAttributeSplitsAndMergesRuns)
{
    AttributedText text(QStringLiteral("abcdefghij"));
    text.setAttribute("k", qint64(1), 0, 10);
    // Start and length, not start and end: 3 and 4 cover [3,7). The run [0,10) is cut in three,
    // and setting 1 there again must join all three back into one.
    text.setAttribute("k", qint64(2), 3, 4);
    EXPECT_EQ(dump(text, "k"), "[0,3)=1 [3,7)=2 [7,10)=1 ");
    text.setAttribute("k", qint64(1), 3, 4);
    EXPECT_EQ(dump(text, "k"), "[0,10)=1 ");
    // Takes [2,4) out of the single run. The two halves keep the same value but no longer touch,
    // so they stay two runs.
    text.removeAttribute("k", 2, 2);
    EXPECT_EQ(dump(text, "k"), "[0,2)=1 [4,10)=1 ");
    AttributedText::Span span;
    // The span is filled in only when a value is found, hence the ASSERT before it is read. It
    // reports the whole run around character 5, which starts at 4.
    ASSERT_NE(text.attribute("k", 5, &span), nullptr);
    EXPECT_EQ(span.start, 4);
    EXPECT_EQ(text.attribute("k", 3), nullptr);
    // Index 10 is the text's length, one past its last character. It reads as having no value and
    // is no error.
    EXPECT_EQ(text.attribute("k", 10), nullptr);
}

TEST(AttributedText, AppendJoinsEqualRunsAtTheSeam)
{
    AttributedText text(QStringLiteral("ab"), {{"k", qint64(1)}});
    // The new characters come with the value that ends the text, so [0,2) and [2,4) must become
    // one run. The next append brings another value and must start a run of its own.
    text.append(QStringLiteral("cd"), {{"k", qint64(1)}});
    text.append(QStringLiteral("ef"), {{"k", qint64(2)}});
    EXPECT_EQ(dump(text, "k"), "[0,4)=1 [4,6)=2 ");
}

TEST(AttributedText, ObjectsCompareByIdentity)
{
    auto first = std::make_shared<AttributeObject>();
    auto second = std::make_shared<AttributeObject>();
    // The two objects have equal contents but are distinct, so the border at 2 stays. The second
    // append passes the same pointer again and [2,4) grows to [2,6).
    AttributedText text(QStringLiteral("ab"), {{"o", first}});
    text.append(QStringLiteral("cd"), {{"o", second}});
    text.append(QStringLiteral("ef"), {{"o", second}});
    ASSERT_EQ(text.spans("o").size(), 2u);
    EXPECT_EQ(text.spans("o")[1].start, 2);
    EXPECT_EQ(text.spans("o")[1].end, 6);
}

TEST(AttributedText, DeleteShiftsLaterRunsAndJoinsNeighbours)
{
    AttributedText text(QStringLiteral("aaXbb"));
    text.setAttribute("k", qint64(1), 0, 2);
    text.setAttribute("k", qint64(9), 2, 1);
    text.setAttribute("k", qint64(1), 3, 2);
    // The run [2,3)=9 disappears with its character, and [3,5)=1 moves down to [2,4). It now
    // touches [0,2)=1, so the two must join although neither was set anew.
    text.deleteCharacters(2, 1);
    EXPECT_EQ(text.string(), QStringLiteral("aabb"));
    EXPECT_EQ(dump(text, "k"), "[0,4)=1 ");
}

TEST(AttributedText, DeleteOfTheEndTrimsRunsAcrossItAndDropsKeysWithin)
{
    AttributedText text(QStringLiteral("abcdef"));
    text.setAttribute("k", qint64(1), 0, 3);
    text.setAttribute("k", qint64(2), 3, 2);
    text.setAttribute("k", qint64(3), 5, 1);
    text.setAttribute("tail", qint64(4), 4, 2);
    // Deletes [4,6). The run [3,5)=2 crosses the cut and is trimmed to [3,4), and [5,6)=3 lies
    // inside it and goes. The key "tail" covered just the deleted characters, so it must vanish
    // from keys() and not stay behind with no runs.
    text.deleteCharacters(4, 2);
    EXPECT_EQ(text.string(), QStringLiteral("abcd"));
    EXPECT_EQ(dump(text, "k"), "[0,3)=1 [3,4)=2 ");
    EXPECT_EQ(text.keys(), QStringList{QStringLiteral("k")});
}

TEST(AttributedText, EnumerateYieldsGapsAsAbsent)
{
    AttributedText text(QStringLiteral("0123456789"));
    text.setAttribute("k", qint64(1), 2, 2);
    text.setAttribute("k", qint64(2), 4, 2);
    std::string out;
    // Walks [1,9). A stretch without a value is reported with a null pointer, and the first and
    // last stretches are clipped to the range asked for: the gap after 6 is given as 6+3 though it
    // runs on to 10.
    text.enumerate("k", 1, 8, [&](const AttributeValue *value, qsizetype at, qsizetype n) {
        out += std::to_string(at) + "+" + std::to_string(n) + (value ? "=" + std::to_string(std::get<qint64>(*value)) : "") + " ";
    });
    EXPECT_EQ(out, "1+1 2+2=1 4+2=2 6+3 ");
}

TEST(AttributedText, ParagraphRangeIncludesItsLineBreak)
{
    // The line breaks stand at 2, 5 and 6. A break belongs to the paragraph it ends, so index 2
    // gives [0,3), and the empty paragraph at 6 is the break alone. The last paragraph has no
    // break and ends at the text's length, 9.
    const AttributedText text(QStringLiteral("ab\ncd\n\nef"));
    EXPECT_EQ(text.paragraphRange(0), (std::pair<qsizetype, qsizetype>{0, 3}));
    EXPECT_EQ(text.paragraphRange(2), (std::pair<qsizetype, qsizetype>{0, 3}));
    EXPECT_EQ(text.paragraphRange(3), (std::pair<qsizetype, qsizetype>{3, 6}));
    EXPECT_EQ(text.paragraphRange(6), (std::pair<qsizetype, qsizetype>{6, 7}));
    EXPECT_EQ(text.paragraphRange(8), (std::pair<qsizetype, qsizetype>{7, 9}));
}

TEST(AttributedText, RemovingNothingLeavesTheRunWhole)
{
    AttributedText text(QStringLiteral("abcd"), {{"k", qint64(1)}});
    // An empty range in the middle of a run must not cut it: a split at 2 would leave [0,2) and
    // [2,4) with one value, which breaks the rule that runs are maximal.
    text.removeAttribute("k", 2, 0);
    EXPECT_EQ(dump(text, "k"), "[0,4)=1 ");
}

TEST(AttributedText, ReplacingOneRunJoinsEqualNeighbours)
{
    AttributedText text(QStringLiteral("aabbcc"));
    text.setAttribute("k", qint64(1), 0, 2);
    text.setAttribute("k", qint64(2), 2, 2);
    text.setAttribute("k", qint64(1), 4, 2);
    // Replaces exactly one run with a value that neither neighbour holds, so the borders stay. The
    // next call gives it the value on both sides, and the join has to reach left and right at
    // once.
    text.setAttribute("k", qint64(3), 2, 2);
    EXPECT_EQ(dump(text, "k"), "[0,2)=1 [2,4)=3 [4,6)=1 ");
    text.setAttribute("k", qint64(1), 2, 2);
    EXPECT_EQ(dump(text, "k"), "[0,6)=1 ");
}

namespace {

// The replacement as the three pieces cut and joined: what an in-place replace must equal.
AttributedText replacedByPieces(const AttributedText &text, qsizetype start, qsizetype length,
                                const AttributedText &replacement)
{
    // The range is clamped as a range, not start and length apart: the end is counted from the
    // start as given. A start of -1 with length 3 covers [0,2), not [0,3).
    const qsizetype from = std::clamp<qsizetype>(start, 0, text.length());
    const qsizetype to = std::clamp<qsizetype>(start + length, from, text.length());
    AttributedText result = text.substring(0, from);
    // append joins equal runs at each seam, so the pieces put together have maximal runs and can
    // be compared with the text replaced in place.
    result.append(replacement);
    result.append(text.substring(to, text.length() - to));
    return result;
}

// A text of length characters with runs of keys "a" … "c" over small integer values,
// gaps included, from a seeded generator.
AttributedText randomText(std::mt19937 &random, qsizetype length)
{
    // With a length of 0 the inner loop does not run, and the text comes back without any key.
    AttributedText text(QString(length, QLatin1Char('x')));
    for (const char *key : {"a", "b", "c"}) {
        for (int i = 0; i < int(length); ++i) {
            // The start may equal the length, and start plus size may lie past the end, so
            // building the text already exercises empty and clamped ranges. Values are just 0, 1
            // and 2, which makes equal neighbours and joins frequent.
            const qsizetype start = qsizetype(random() % (length + 1));
            const qsizetype size = qsizetype(random() % 4);
            if (random() % 5 == 0)
                text.removeAttribute(key, start, size);
            else
                text.setAttribute(key, qint64(random() % 3), start, size);
        }
    }
    return text;
}

} // namespace

TEST(AttributedText, ReplaceCharactersEqualsCuttingAndJoiningThePieces)
{
    std::mt19937 random(28);
    for (int round = 0; round < 3000; ++round) {
        AttributedText text = randomText(random, qsizetype(random() % 12));
        const AttributedText replacement = randomText(random, qsizetype(random() % 4));
        // Gives -1 to length + 1, so the range may begin before the text or beyond its end.
        // Together with lengths from 0 to 4 this covers pure insertion, deletion and appending.
        const qsizetype start = qsizetype(random() % (text.length() + 3)) - 1;
        const qsizetype length = qsizetype(random() % 5);
        // Worked out before the text is changed in place; replacedByPieces reads the text as it
        // was.
        const AttributedText expected = replacedByPieces(text, start, length, replacement);
        const std::string before = dumpAll(text) + "by\n" + dumpAll(replacement);
        text.replaceCharacters(start, length, replacement);
        ASSERT_TRUE(text == expected) << "round " << round << ": replacing [" << start << ", +" << length
                                      << ") gave\n" << dumpAll(text) << "instead of\n" << dumpAll(expected) << "from\n" << before;
        // Looks at the runs themselves: a key that is listed must have runs, and two runs that
        // touch must differ in value. This holds the replaced text to the rule directly, whatever
        // operator== makes of split runs.
        for (const QString &key : text.keys()) {
            const auto &spans = text.spans(key);
            ASSERT_FALSE(spans.empty()) << "round " << round;
            for (size_t i = 1; i < spans.size(); ++i)
                ASSERT_FALSE(spans[i - 1].end == spans[i].start && spans[i - 1].value == spans[i].value)
                    << "round " << round << ": runs left unjoined";
        }
    }
}

// Changing the values from a character on gives what setting each later run's new
// value gives: runs that meet on one value join, earlier runs keep theirs though
// they held the same value, and each distinct value is asked once.
TEST(AttributedText, ChangeValuesEqualsSettingEachLaterRun)
{
    std::mt19937 random(29);
    // The values are 0, 1 and 2. Halving sends 0 and 1 to 0 and 2 to 1, so runs that differed may
    // have to join. The last change answers none for 1, which means keep the value.
    const std::function<std::optional<AttributeValue>(qint64)> changes[] = {
        [](qint64 v) { return AttributeValue(v + 10); },                                   // distinct stay distinct
        [](qint64 v) { return AttributeValue(v / 2); },                                    // values meet
        [](qint64 v) { return v == 1 ? std::nullopt : std::optional(AttributeValue(v)); }, // some kept
    };
    for (int round = 0; round < 3000; ++round) {
        const AttributedText original = randomText(random, qsizetype(random() % 12));
        // From 0, where all runs change, to one past the length, where none may.
        const qsizetype from = qsizetype(random() % (original.length() + 2));
        const auto &change = changes[random() % std::size(changes)];
        AttributedText expected = original;
        std::vector<AttributedText::Span> spans;
        for (const auto &span : original.spans("b")) {
            const qint64 value = std::get<qint64>(span.value);
            // A run that crosses the border is listed as two spans: [2,6) with the border at 4
            // becomes [2,4) with its old value and [4,6) with the new one.
            if (span.start < from)
                spans.push_back({span.start, std::min(span.end, from), AttributeValue(value)});
            if (span.end > from) {
                const auto changed = change(value);
                spans.push_back({std::max(span.start, from), span.end, changed ? *changed : AttributeValue(value)});
            }
        }
        // Where a change gives the old value back, the two parts of a crossing run reach this as
        // touching spans of one value. They are handed over as they are and must come out joined.
        expected.replaceSpans("b", std::move(spans));
        const std::string originalDump = dumpAll(original);
        AttributedText text = original;
        std::vector<qint64> asked;
        text.changeValues("b", from, [&](const AttributeValue &value, qsizetype start) {
            // For a run that crosses the border the callback must be told where the changed part
            // begins, not where the run does.
            EXPECT_GE(start, from);
            asked.push_back(std::get<qint64>(value));
            return change(std::get<qint64>(value));
        });
        const std::string trace = "round " + std::to_string(round) + " from " + std::to_string(from) + "\n"
                                + dumpAll(original);
        ASSERT_EQ(dumpAll(text), dumpAll(expected)) << trace;
        ASSERT_TRUE(text == expected) << trace;
        // Sorting puts equal values side by side, so a single pass over neighbours finds any value
        // that was asked for twice. The order in which the values are asked is left open.
        std::sort(asked.begin(), asked.end());
        EXPECT_EQ(std::adjacent_find(asked.begin(), asked.end()), asked.end()) << "a value asked twice; " << trace;
        // The copy it was made from is as it was, and the changed text stays usable.
        EXPECT_EQ(dumpAll(original), originalDump) << trace;
        // A further change to both texts brings out damage that reading alone would not show, such
        // as values that share a place they should no longer share.
        text.setAttribute("b", qint64(1), 0, text.length() / 2);
        expected.setAttribute("b", qint64(1), 0, expected.length() / 2);
        ASSERT_EQ(dumpAll(text), dumpAll(expected)) << trace;
    }
}

// Setting the values of sorted, disjoint spans at once gives what setting them one
// by one gives: spans that meet, that touch runs of their value, that cut a run in
// three or reach past the text, of a key the text holds or not; and the copy it was
// made from stays as it was.
TEST(AttributedText, SetSpansEqualsSettingEachSpan)
{
    std::mt19937 random(31);
    for (int round = 0; round < 3000; ++round) {
        const AttributedText original = randomText(random, qsizetype(random() % 12));
        // randomText sets keys a, b and c only, so "d" makes setSpans build a key from nothing in
        // about a quarter of the rounds.
        const QString key = random() % 4 == 0 ? QStringLiteral("d") : QStringLiteral("b");
        std::vector<AttributedText::Span> spans;
        std::string steps;
        // The first span starts between -1 and 1, and spans are added until one starts past the
        // text or there are five. The list always comes out sorted and disjoint, which is what the
        // test promises setSpans.
        for (qsizetype at = qsizetype(random() % 3) - 1; at < original.length() + 2 && spans.size() < 5;) {
            // The size may be 0, and an empty span must change nothing, as an empty setAttribute
            // does.
            const qsizetype end = at + qsizetype(random() % 4);
            spans.push_back({at, end, AttributeValue(qint64(random() % 3))});
            steps += "[" + std::to_string(at) + "," + std::to_string(end) + ")="
                + std::to_string(std::get<qint64>(spans.back().value)) + " ";
            // The gap to the next span is 0 to 2 characters. With 0 the spans touch, and if they
            // also hold the same value they must end up as one run.
            at = end + qsizetype(random() % 3);
        }
        AttributedText expected = original;
        for (const auto &span : spans)
            expected.setAttribute(key, span.value, span.start, span.end - span.start);
        const std::string originalDump = dumpAll(original);
        AttributedText text = original;
        text.setSpans(key, spans);
        const std::string trace = "round " + std::to_string(round) + ": " + key.toStdString() + " " + steps + "on\n"
            + originalDump;
        ASSERT_EQ(dumpAll(text), dumpAll(expected)) << trace;
        ASSERT_TRUE(text == expected) << trace;
        EXPECT_EQ(dumpAll(original), originalDump) << trace;
        // The table stays usable: later changes give what they give the expected text.
        text.setAttribute(key, qint64(1), 0, text.length() / 2);
        expected.setAttribute(key, qint64(1), 0, expected.length() / 2);
        ASSERT_EQ(dumpAll(text), dumpAll(expected)) << trace;
    }
}

// The values the set spans cover up are let go; those still held somewhere stay.
TEST(AttributedText, SetSpansLetsGoOfTheValuesItCoversUp)
{
    auto covered = std::make_shared<AttributeObject>();
    auto split = std::make_shared<AttributeObject>();
    // Weak pointers watch the objects without keeping them alive; a shared pointer kept here would
    // hold them whatever the text did.
    const std::weak_ptr<AttributeObject> coveredAlive = covered;
    const std::weak_ptr<AttributeObject> splitAlive = split;
    AttributedText text(QStringLiteral("aabbbbcc"));
    // Moved in, so that the text is left as the sole owner. With a plain copy the local pointer
    // would keep the object alive and expired() could not become true.
    text.setAttribute("o", std::move(covered), 0, 2);
    text.setAttribute("o", std::move(split), 2, 4);
    auto fresh = std::make_shared<AttributeObject>();
    // Covers [0,2) whole, so its object must go. The span [3,5) lies inside the run [2,6) and
    // leaves its value at [2,3) and [5,6), so that object must stay.
    text.setSpans("o", {{0, 2, fresh}, {3, 5, fresh}});
    EXPECT_TRUE(coveredAlive.expired());
    EXPECT_FALSE(splitAlive.expired());
    EXPECT_EQ(text.object<AttributeObject>("o", 2), splitAlive.lock());
    EXPECT_EQ(text.object<AttributeObject>("o", 5), splitAlive.lock());
    EXPECT_EQ(text.object<AttributeObject>("o", 4), fresh);
    // Fills the two remaining pieces. With them the split object loses its last run, and the fresh
    // value now holds [0,6) without a break: one run.
    text.setSpans("o", {{2, 3, fresh}, {5, 6, fresh}});
    EXPECT_TRUE(splitAlive.expired());
    EXPECT_EQ(text.spans("o").size(), 1u);
}

// Copies share their runs until one of them changes: every change of a copy leaves
// the original as it was, and gives the copy what a text of its own would get.
TEST(AttributedText, ChangingACopyLeavesTheOriginalAsItWas)
{
    // A function, not a text: each call builds a new one from nothing, so the text used for
    // comparison shares no runs with the one being copied.
    const auto original = [] {
        AttributedText text(QStringLiteral("abcdefghij"));
        text.setAttribute("a", qint64(1), 0, 10);
        text.setAttribute("b", qint64(2), 2, 3);
        text.setAttribute("b", qint64(3), 6, 2);
        text.setAttribute("c", qint64(5), 4, 4);
        return text;
    };
    // The tail brings the key "b", which the text has, and "d", which it lacks, so that appending
    // and replacing have to merge into an existing key and add a new one.
    const AttributedText tail = [] {
        AttributedText text(QStringLiteral("XY"));
        text.setAttribute("b", qint64(2), 0, 2);
        text.setAttribute("d", qint64(4), 1, 1);
        return text;
    }();
    // A method that changes a text and can run on shared runs belongs in this table. One that
    // writes without first taking runs of its own shows up as a change in the original.
    const struct
    {
        const char *name;
        std::function<void(AttributedText &)> change;
    } changes[] = {
        {"setAttribute", [](AttributedText &t) { t.setAttribute("b", qint64(9), 1, 5); }},
        {"setAttribute new key", [](AttributedText &t) { t.setAttribute("z", qint64(9), 1, 5); }},
        {"removeAttribute", [](AttributedText &t) { t.removeAttribute("b", 0, 10); }},
        {"replaceSpans", [](AttributedText &t) { t.replaceSpans("a", {{0, 2, AttributeValue(qint64(7))}}); }},
        {"append", [&](AttributedText &t) { t.append(tail); }},
        {"append moved", [&](AttributedText &t) { t.append(AttributedText(tail)); }},
        {"deleteCharacters", [](AttributedText &t) { t.deleteCharacters(3, 4); }},
        {"replaceCharacters", [&](AttributedText &t) { t.replaceCharacters(5, 1, tail); }},
        {"squeeze", [](AttributedText &t) { t.squeeze(); }},
        {"changeValues", [](AttributedText &t) {
             // The border at 4 falls inside the run [2,5)=2: the copy gets [2,4)=2, [4,5)=12 and
             // [6,8)=13, while the original keeps its two runs of "b".
             t.changeValues("b", 4, [](const AttributeValue &v, qsizetype) { return AttributeValue(std::get<qint64>(v) + 10); });
         }},
    };
    for (const auto &c : changes) {
        const AttributedText first = original();
        const std::string before = dumpAll(first);
        // The copy is changed while the original is still alive, which is what makes the shared
        // runs matter. The separately built text gets the same change with nothing shared and
        // shows what the copy must read.
        AttributedText copy = first;
        c.change(copy);
        AttributedText own = original();
        c.change(own);
        EXPECT_EQ(dumpAll(first), before) << c.name;
        EXPECT_EQ(dumpAll(copy), dumpAll(own)) << c.name;
    }
}

// A text appended to an empty one shares its runs; changing either afterwards
// leaves the other as it was.
TEST(AttributedText, AppendedTextKeepsItsRunsWhenThePartChanges)
{
    AttributedText part(QStringLiteral("abc"));
    part.setAttribute("k", qint64(1), 0, 3);
    AttributedText whole;
    // With nothing there before, the appended text's runs can be taken over whole. Changes are
    // then made on both sides in turn, since either text could be the one that wrongly writes to
    // the shared runs.
    whole.append(part);
    part.setAttribute("k", qint64(2), 0, 1);
    EXPECT_EQ(dump(whole, "k"), "[0,3)=1 ");
    whole.setAttribute("k", qint64(3), 2, 1);
    EXPECT_EQ(dump(part, "k"), "[0,1)=2 [1,3)=1 ");
    EXPECT_EQ(dump(whole, "k"), "[0,2)=1 [2,3)=3 ");
}

namespace {

// An object told apart by its id. The tests cast stored objects back to this type without a check,
// so a key read that way must hold nothing but tags.
struct Tag : AttributeObject
{
    explicit Tag(int id) : id(id) {}
    const int id;
};

} // namespace

// Runs keep a value once however many of them hold it, and give it up with the last
// run that held it: after any sequence of changes each character reads the object
// last set there, and exactly the objects some character holds are still alive.
TEST(AttributedText, ValuesLiveExactlyAsLongAsARunHoldsThem)
{
    std::mt19937 random(37);
    for (int round = 0; round < 200; ++round) {
        AttributedText text(QString(8, QLatin1Char('x')));
        std::vector<int> model(8, 0); // the tag id at each character, 0 none
        // Starts with one empty entry, so that a tag's id is also its index here and id 0 is free
        // to mean no tag. The first tag made gets id 1.
        std::vector<std::weak_ptr<AttributeObject>> made{{}};
        // The list keeps a weak pointer and the caller gets the owning one, so a tag lives on only
        // where the text, or a local variable, holds it.
        const auto make = [&] {
            auto tag = std::make_shared<Tag>(int(made.size()));
            made.push_back(tag);
            return std::shared_ptr<AttributeObject>(tag);
        };
        for (int step = 0; step < 30; ++step) {
            const qsizetype length = qsizetype(model.size());
            const qsizetype start = qsizetype(random() % (length + 1));
            // Cut to what is left of the text. AttributedText clamps ranges itself, but the model
            // is changed through iterators, which must not run past its end.
            const qsizetype size = std::min<qsizetype>(qsizetype(random() % 4), length - start);
            std::string what;
            switch (random() % 5) {
            case 0:
            case 1: {
                // A fresh object, or one the text already holds elsewhere.
                std::shared_ptr<AttributeObject> value = length && random() % 2
                    ? text.object<AttributeObject>("k", qsizetype(random() % length))
                    : nullptr;
                // Null when the text is empty, when the draw asks for a fresh object, or when the
                // character picked has no tag.
                if (!value)
                    value = make();
                const int id = static_cast<const Tag &>(*value).id;
                // The size may be 0. A tag just made is then held by no character and must be gone
                // by the check below; the braces of this case end the local pointer's life before
                // that check.
                text.setAttribute("k", value, start, size);
                std::fill(model.begin() + start, model.begin() + start + size, id);
                what = "set";
                break;
            }
            case 2:
                text.removeAttribute("k", start, size);
                std::fill(model.begin() + start, model.begin() + start + size, 0);
                what = "remove";
                break;
            case 3:
                text.deleteCharacters(start, size);
                model.erase(model.begin() + start, model.begin() + start + size);
                what = "delete";
                break;
            default: {
                // 0 to 2 characters, and id 0 where they carry no tag. An empty replacement makes
                // this a deletion, and an empty range makes it an insertion, which may split a run
                // and so leave one object held by two runs.
                const qsizetype inserted = qsizetype(random() % 3);
                AttributedText replacement(QString(inserted, QLatin1Char('y')));
                int id = 0;
                if (inserted && random() % 2) {
                    auto value = make();
                    id = static_cast<const Tag &>(*value).id;
                    replacement.setAttribute("k", value, 0, inserted);
                }
                text.replaceCharacters(start, size, replacement);
                model.erase(model.begin() + start, model.begin() + start + size);
                model.insert(model.begin() + start, size_t(inserted), id);
                what = "replace";
                break;
            }
            }
            ASSERT_EQ(text.length(), qsizetype(model.size()));
            for (size_t i = 0; i < model.size(); ++i) {
                const auto tag = text.object<Tag>("k", qsizetype(i));
                ASSERT_EQ(tag ? tag->id : 0, model[i]) << "round " << round << " step " << step << " (" << what
                                                       << ") at " << i;
            }
            for (size_t id = 1; id < made.size(); ++id) {
                // Checked in both directions after each step: an object still alive though no
                // character holds it is a leak, and one that is gone though the model has its id
                // was let go too early.
                const bool held = std::find(model.begin(), model.end(), int(id)) != model.end();
                ASSERT_EQ(!made[id].expired(), held) << "round " << round << " step " << step << " (" << what
                                                     << "): object " << id;
            }
        }
    }
}

// Writing a text front to back gives what appending its characters and setting
// each value gives, whether a range continues the key's runs, leaves a gap,
// reaches back into them or lies beyond the text, and whether its value is one the
// key held before or a new one.
TEST(AttributedText, WriterGivesWhatSettingGives)
{
    std::mt19937 random(53);
    for (int round = 0; round < 2000; ++round) {
        AttributedText written;
        AttributedText set;
        // The writer works on the text it was made from while that text already has to read
        // correctly; nothing is called here to finish the writing before the two are compared.
        AttributedText::Writer writer(written);
        std::string steps;
        for (int step = 0; step < 12; ++step) {
            if (random() % 3 == 0) {
                const QString characters(qsizetype(random() % 4), QLatin1Char('x'));
                writer.append(characters);
                set.append(characters);
                steps += "append " + std::to_string(characters.size()) + "\n";
                continue;
            }
            const QString key = random() % 2 ? QStringLiteral("a") : QStringLiteral("b");
            const qsizetype length = set.length();
            // Mostly near the end, as a builder writes; now and then further back.
            const qsizetype start = random() % 4 == 0 ? qsizetype(random() % (length + 2)) - 1
                                                      : length - qsizetype(random() % 3);
            const qsizetype end = start + qsizetype(random() % 4);
            // Now and then a value given for the first time, as setNew takes.
            const bool fresh = random() % 4 == 0;
            // Fresh values are 100 plus the step, so no two in a round are equal and none equals
            // the usual 0 or 1. setNew depends on that: it is given values that the key has not
            // held.
            const AttributeValue value = fresh ? qint64(100 + step) : qint64(random() % 2);
            if (fresh)
                writer.setNew(key, AttributeValue(value), start, end);
            else
                writer.set(key, value, start, end);
            // The writer takes start and end where setAttribute takes start and length, hence the
            // subtraction.
            set.setAttribute(key, value, start, end - start);
            steps += key.toStdString() + (fresh ? " new [" : " [") + std::to_string(start) + "," + std::to_string(end)
                + ")=" + std::to_string(std::get<qint64>(value)) + "\n";
        }
        ASSERT_TRUE(written == set) << "round " << round << " gave\n"
                                    << dumpAll(written) << "instead of\n"
                                    << dumpAll(set) << "after\n"
                                    << steps;
    }
}

// Runs written many at once give what setting each gives: numbers that count up
// again and again as code lines do, a few values by turns, numbers no place is kept
// for, ranges that continue the key's runs, leave gaps, are empty, reach back into
// them (the batch's own ones too) or lie beyond the text, and changes made through
// the text between writes, which let go of the places values were kept in and give
// them to others.
TEST(AttributedText, WriterRunsAtOnceGiveWhatSettingGives)
{
    std::mt19937 random(61);
    for (int round = 0; round < 3000; ++round) {
        AttributedText written;
        AttributedText set;
        AttributedText::Writer writer(written);
        std::string steps;
        std::vector<AttributeValue> values;
        for (int step = 0; step < 10; ++step) {
            const QString key = random() % 3 ? QStringLiteral("a") : QStringLiteral("b");
            const QString characters(qsizetype(random() % 6), QLatin1Char('x'));
            writer.append(characters);
            set.append(characters);
            steps += "append " + std::to_string(characters.size()) + "\n";
            // Changes the text behind the writer's back while the writer lives on. Whatever the
            // writer remembers about the key's runs or values must still be right, or be looked up
            // again, at the next write.
            if (random() % 3 == 0) {
                const qsizetype start = qsizetype(random() % (set.length() + 1));
                const qsizetype length = qsizetype(random() % 4);
                // The values 1 to 4 are the same numbers that the counting batches use, so a
                // change made here can meet a value that the writer has already stored.
                const qint64 value = qint64(random() % 4) + 1;
                written.setAttribute(key, value, start, length);
                set.setAttribute(key, value, start, length);
                steps += key.toStdString() + " through the text [" + std::to_string(start) + ","
                    + std::to_string(start + length) + ")=" + std::to_string(value) + "\n";
                continue;
            }
            // Now and then the values of the batch before, as they were or changed in place.
            const bool counting = random() % 2;
            const int valueCount = 1 + int(random() % 4);
            // In about a third of the steps the batch before is passed again, so that a vector
            // seen earlier comes back with the same or with altered contents.
            if (random() % 3 || values.empty()) {
                values.assign(size_t(valueCount), AttributeValue());
                for (int i = 0; i < valueCount; ++i)
                    values[size_t(i)] = counting ? i + 1 : qint64(random() % 3);
            }
            // Puts a negative number or one from 5000 up in place of some values, numbers that lie
            // far from the small ones the batches are otherwise made of.
            for (size_t i = 0; i < values.size(); ++i) {
                if (random() % 8 == 0)
                    values[i] = random() % 2 ? -1 - qint64(i) : 5000 + qint64(i);
            }
            std::vector<AttributedText::Writer::ValueRange> ranges;
            // Mostly starts 0 to 5 characters before the end, so a batch often begins inside runs
            // already written. One in six starts anywhere from -1 to the length.
            qsizetype at = random() % 6 == 0 ? qsizetype(random() % (set.length() + 2)) - 1
                                             : set.length() - qsizetype(random() % 6);
            const int rangeCount = int(random() % 6);
            steps += key.toStdString() + " at once:";
            for (int i = 0; i < rangeCount; ++i) {
                // Mostly where the one before ends; now and then after a gap, or back over it.
                const qsizetype start = random() % 6 == 0 ? at - qsizetype(random() % 4) : at + (random() % 4 == 0 ? 1 : 0);
                const qsizetype end = start + qsizetype(random() % 3);
                // An index into the values, not a value. When counting, the indexes go 0, 1, 2 and
                // start over, as with three values for five ranges: 0, 1, 2, 0, 1.
                const qsizetype value = counting ? i % qsizetype(values.size()) : qsizetype(random() % values.size());
                ranges.push_back({start, end, value});
                at = end;
                steps += " [" + std::to_string(start) + "," + std::to_string(end)
                    + ")=" + std::to_string(std::get<qint64>(values[size_t(value)]));
            }
            steps += "\n";
            writer.setEach(key, values, ranges);
            // The reference sets the ranges one at a time in the order of the batch, so overlaps
            // are settled by the last range written.
            for (const AttributedText::Writer::ValueRange &range : ranges)
                set.setAttribute(key, values[size_t(range.value)], range.start, range.end - range.start);
        }
        ASSERT_TRUE(written == set) << "round " << round << " gave\n"
                                    << dumpAll(written) << "instead of\n"
                                    << dumpAll(set) << "after\n"
                                    << steps;
    }
}

// A text written while a copy of it is kept leaves the copy as it was.
TEST(AttributedText, WriterLeavesCopiesAsTheyWere)
{
    AttributedText text(QStringLiteral("ab"), {{"k", qint64(1)}});
    const AttributedText copy = text;
    // The copy is taken before the writer is made, so the writer starts on runs that are shared.
    // It has to part from them before its first write.
    AttributedText::Writer writer(text);
    writer.append(QStringLiteral("cd"));
    // Continues the run [0,2)=1 that the copy also reads. Lengthening it in place would give the
    // copy a run longer than its two characters.
    writer.set("k", qint64(1), 2, 4);
    writer.set("n", qint64(2), 3, 4);
    EXPECT_EQ(dumpAll(copy), "2 characters\nk: [0,2)=1 \n");
    EXPECT_EQ(dumpAll(text), "4 characters\nk: [0,4)=1 \nn: [3,4)=2 \n");
}

// A cut of a text with many runs, of few or of many distinct values: each character
// reads what it read in the original, the runs stay maximal, the cut holds alive
// exactly the objects its characters hold, and it takes further changes as a text
// of its own.
TEST(AttributedText, SubstringOfManyRunsReadsAsTheOriginalAndHoldsOnlyItsValues)
{
    constexpr qsizetype length = 240;
    // The cuts vary in how much of the text they take and how many values it has: a cut may hold
    // nearly all of the original's values or very few of them. Several cuts reach past the end, so
    // that [200,300) has to come out as [200,240).
    const struct
    {
        const char *name;
        qsizetype start;
        qsizetype length;
        int distinct; // tags to draw from; 0: a fresh tag for every run
    } cuts[] = {
        {"whole, a tag per run", 0, length, 0},
        {"middle, a tag per run", 37, 150, 0},
        {"inside one run", 41, 1, 0},
        {"past the end", 200, 100, 0},
        {"whole, few tags", 0, length, 3},
        {"tail, few tags", 120, length, 3},
        {"middle, many tags", 10, 200, 40},
    };
    for (const auto &cut : cuts) {
        std::vector<std::shared_ptr<AttributeObject>> pool;
        for (int i = 0; i < cut.distinct; ++i)
            pool.push_back(std::make_shared<Tag>(i + 1));
        int nextId = 1000;
        std::vector<int> model(size_t(length), 0);
        // Held by pointer so that it can be destroyed further down while the cut lives on.
        auto text = std::make_unique<AttributedText>(QString(length, QLatin1Char('x')));
        std::vector<std::weak_ptr<AttributeObject>> made;
        for (qsizetype at = 0; at < length;) {
            // Gives sizes of 1 to 3 that depend on the position alone, so the layout is the same
            // for all cuts and the expected tags can be worked out by hand.
            const qsizetype size = 1 + at % 3;
            if (at % 7 != 3) { // every seventh stretch without the key
                std::shared_ptr<AttributeObject> value =
                    cut.distinct ? pool[size_t(at % cut.distinct)] : std::make_shared<Tag>(nextId++);
                made.push_back(value);
                text->setAttribute("k", value, at, size);
                for (qsizetype i = at; i < std::min(at + size, length); ++i)
                    model[size_t(i)] = static_cast<const Tag &>(*value).id;
            }
            // This key covers the whole text without gaps, which is why a missing "n" in the cut
            // is a failure at any index, while a missing "k" can be right.
            text->setAttribute("n", qint64(at % 5), at, size);
            at += size;
        }
        // The bounds are clamped here the same way as the text is expected to do it, so that the
        // model's slice has the length of the cut.
        const qsizetype from = std::min(cut.start, length);
        const qsizetype to = std::min(cut.start + cut.length, length);
        AttributedText part = text->substring(cut.start, cut.length);
        ASSERT_EQ(part.length(), to - from) << cut.name;
        for (qsizetype i = 0; i < part.length(); ++i) {
            const auto tag = part.object<Tag>("k", i);
            ASSERT_EQ(tag ? tag->id : 0, model[size_t(from + i)]) << cut.name << " at " << i;
            const qint64 *n = part.value<qint64>("n", i);
            ASSERT_TRUE(n) << cut.name << " at " << i;
            EXPECT_EQ(*n, *text->value<qint64>("n", from + i)) << cut.name << " at " << i;
        }
        for (const QString &key : part.keys()) {
            const auto &spans = part.spans(key);
            for (size_t i = 1; i < spans.size(); ++i)
                ASSERT_FALSE(spans[i - 1].end == spans[i].start && spans[i - 1].value == spans[i].value)
                    << cut.name << ": runs left unjoined in " << key.toStdString();
        }
        // The original and the pool are let go before the weak pointers are read. From here on the
        // cut is the one owner left, so a tag still alive is alive because of the cut.
        text.reset();
        pool.clear();
        for (const auto &weak : made) {
            const auto held = weak.lock();
            const int id = held ? static_cast<const Tag &>(*held).id : 0;
            // A tag that is still alive must stand somewhere in the model's slice for this cut.
            // One that does not was carried over along with the runs and would live as long as the
            // cut without being readable.
            const bool inCut = held && std::find(model.begin() + from, model.begin() + to, id) != model.begin() + to;
            EXPECT_EQ(bool(held), inCut) << cut.name << ": tag " << id;
        }
        // Slots let go by the cut are taken again by new values.
        std::vector<int> partModel(model.begin() + from, model.begin() + to);
        // Sets two characters in five to new tags, which replaces some values wholly and others in
        // part. The characters in between must keep what they read, even when a place freed by the
        // cut is used for a new value.
        for (qsizetype at = 0; at < part.length(); at += 5) {
            auto value = std::make_shared<Tag>(nextId++);
            const qsizetype size = std::min<qsizetype>(2, part.length() - at);
            part.setAttribute("k", std::shared_ptr<AttributeObject>(value), at, size);
            std::fill(partModel.begin() + at, partModel.begin() + at + size, value->id);
        }
        for (qsizetype i = 0; i < part.length(); ++i) {
            const auto tag = part.object<Tag>("k", i);
            ASSERT_EQ(tag ? tag->id : 0, partModel[size_t(i)]) << cut.name << " after changes, at " << i;
        }
    }
}

namespace {

// Tags of one id stand for the same thing.
bool sameTagId(const QString &, const AttributeValue &a, const AttributeValue &b)
{
    // Anything that is not an object answers false, which claims no likeness beyond plain
    // equality. The key is ignored, and both objects must be tags for the casts to hold.
    const auto *x = std::get_if<std::shared_ptr<AttributeObject>>(&a);
    const auto *y = std::get_if<std::shared_ptr<AttributeObject>>(&b);
    return x && y && static_cast<const Tag &>(**x).id == static_cast<const Tag &>(**y).id;
}

// "key: [s,e)=id ..." for tag values.
std::string dumpTags(const AttributedText &text, const QString &key)
{
    // Prints ids and not addresses, so texts with different objects of the same id give the same
    // dump.
    std::string out;
    for (const auto &span : text.spans(key)) {
        const auto &object = std::get<std::shared_ptr<AttributeObject>>(span.value);
        out += "[" + std::to_string(span.start) + "," + std::to_string(span.end) + ")=";
        out += std::to_string(static_cast<const Tag &>(*object).id) + " ";
    }
    return out;
}

// Every key's runs: integers, and the tags of key "o".
std::string dumpWithTags(const AttributedText &text)
{
    std::string out = text.string().toStdString() + "\n";
    // Only "o" holds tags here; reading it with dump would throw, since its values are not
    // integers.
    for (const QString &key : text.keys())
        out += key.toStdString() + ": " + (key == "o" ? dumpTags(text, key) : dump(text, key)) + "\n";
    return out;
}

bool holdsSameRuns(const AttributedText &a, const AttributedText &b, const QString &key)
{
    // Compares where the first run's value lies, not what it is: one address means that both texts
    // read from one place. A key without runs in either text answers false.
    const auto spansA = a.spans(key);
    const auto spansB = b.spans(key);
    return !spansA.empty() && !spansB.empty() && &spansA[0].value == &spansB[0].value;
}

} // namespace

// A text takes over the runs of another text's keys where they read the same (equal
// values, or values the caller finds alike) and its characters where they are equal;
// it reads as before, and a change of either text afterwards leaves the other as it was.
TEST(AttributedText, SharedStorageReadsAsBeforeAndEitherTextChangesAlone)
{
    const auto one = std::make_shared<Tag>(1);
    const auto two = std::make_shared<Tag>(2);
    // All texts made here get the same two tag objects, so their "o" runs are equal by identity
    // until a case puts other objects in.
    const auto made = [&](const QString &characters) {
        AttributedText text(characters);
        text.setAttribute("a", qint64(1), 0, 10);
        text.setAttribute("b", qint64(2), 2, 3);
        text.setAttribute("b", qint64(3), 6, 2);
        text.setAttribute("o", std::shared_ptr<AttributeObject>(one), 0, 4);
        text.setAttribute("o", std::shared_ptr<AttributeObject>(two), 4, 2);
        text.setAttribute("o", std::shared_ptr<AttributeObject>(one), 6, 4);
        return text;
    };
    const AttributedText other = made(QStringLiteral("abcdefghij"));
    // The letters in taken are both the keys that must share and, by their number, the count that
    // shareStorage must return. A key the other text lacks, like "z", stays with the text and is
    // not counted.
    const struct
    {
        const char *name;
        QString characters;
        std::function<void(AttributedText &)> change; // makes the text differ from other
        bool alike;
        const char *taken; // keys that come to share other's runs
    } cases[] = {
        {"equal", QStringLiteral("abcdefghij"), [](AttributedText &) {}, false, "abo"},
        {"other characters", QStringLiteral("ABCDEFGHIJ"), [](AttributedText &) {}, false, "abo"},
        {"a value differs", QStringLiteral("abcdefghij"), [](AttributedText &t) { t.setAttribute("b", qint64(9), 6, 2); },
         false, "ao"},
        {"a range differs", QStringLiteral("abcdefghij"), [](AttributedText &t) { t.setAttribute("b", qint64(2), 1, 1); },
         false, "ao"},
        {"a key is missing there", QStringLiteral("abcdefghij"), [](AttributedText &t) { t.setAttribute("z", qint64(1), 0, 1); },
         false, "abo"},
        {"equal tags, other objects",  QStringLiteral("abcdefghij"),
         [](AttributedText &t) {
             // New objects with the ids of the old ones: by identity the runs differ and "o" stays
             // apart, while sameTagId finds them alike and lets it be shared. The last run keeps
             // the common object, so one key holds equal and merely alike values together.
             t.setAttribute("o", std::shared_ptr<AttributeObject>(std::make_shared<Tag>(1)), 0, 4);
             t.setAttribute("o", std::shared_ptr<AttributeObject>(std::make_shared<Tag>(2)), 4, 2);
         },
         false, "ab"},
        {"equal tags, other objects, alike", QStringLiteral("abcdefghij"),
         [](AttributedText &t) {
             t.setAttribute("o", std::shared_ptr<AttributeObject>(std::make_shared<Tag>(1)), 0, 4);
             t.setAttribute("o", std::shared_ptr<AttributeObject>(std::make_shared<Tag>(2)), 4, 2);
         },
         true, "abo"},
    };
    // Each of these follows each case, so that a text is changed after it took over all, some or
    // none of the other's keys.
    const std::function<void(AttributedText &)> changes[] = {
        [](AttributedText &t) { t.setAttribute("a", qint64(7), 1, 2); },
        [](AttributedText &t) { t.replaceCharacters(3, 2, AttributedText(QStringLiteral("xyz"), {{"b", qint64(5)}})); },
        [](AttributedText &t) { t.deleteCharacters(0, 5); },
    };
    const std::string otherBefore = dumpWithTags(other);
    for (const auto &c : cases) {
        for (const auto &change : changes) {
            AttributedText text = made(c.characters);
            c.change(text);
            const std::string before = dumpWithTags(text);
            const std::string taken = c.taken;
            // Without the comparison function a null is passed, and then equality of the values
            // alone decides.
            EXPECT_EQ(text.shareStorage(other, c.alike ? AttributedText::ValuesAlike(sameTagId) : nullptr),
                      qsizetype(taken.size()))
                << c.name;
            EXPECT_EQ(dumpWithTags(text), before) << c.name;
            for (const char key : std::string("abo"))
                EXPECT_EQ(holdsSameRuns(text, other, QString(QChar(key))), taken.find(key) != std::string::npos)
                    << c.name << ": key " << key;
            // The characters must be one buffer exactly when the strings are equal. In the case
            // with other characters the runs are still shared, so the two kinds of storage are
            // settled apart from each other.
            EXPECT_EQ(text.string().constData() == other.string().constData(), text.string() == other.string())
                << c.name;
            // Changed afterwards, it reads as a text that never shared.
            AttributedText alone = made(c.characters);
            c.change(alone);
            change(alone);
            change(text);
            EXPECT_EQ(dumpWithTags(text), dumpWithTags(alone)) << c.name;
            EXPECT_EQ(dumpWithTags(other), otherBefore) << c.name;
        }
    }
    // A value read twice here is compared again where the other text holds another.
    AttributedText twice(QStringLiteral("abcdef"));
    AttributedText three(QStringLiteral("abcdef"));
    for (AttributedText *text : {&twice, &three}) {
        text->setAttribute("o", std::shared_ptr<AttributeObject>(one), 0, 2);
        text->setAttribute("o", std::shared_ptr<AttributeObject>(two), 2, 2);
    }
    // The first object comes back in the third run, where the other text holds tag 3. Having
    // matched the first runs, the object must not be taken as matched here too: nothing may be
    // shared, and the count is 0.
    twice.setAttribute("o", std::shared_ptr<AttributeObject>(one), 4, 2);
    three.setAttribute("o", std::shared_ptr<AttributeObject>(std::make_shared<Tag>(3)), 4, 2);
    EXPECT_EQ(twice.shareStorage(three, sameTagId), 0);
    EXPECT_EQ(dumpTags(twice, "o"), "[0,2)=1 [2,4)=2 [4,6)=1 ");
}

// Values that come back again and again, written and set run by run, are each kept
// once: every run of one value reads it from one place.
TEST(AttributedText, ValuesThatTakeTurnsAreKeptOnceEach)
{
    constexpr int distinct = 12;
    AttributedText written;
    AttributedText set;
    AttributedText::Writer writer(written);
    for (int run = 0; run < 600; ++run) {
        // Evaluated left to right: 0, 5000, 10000, 3000, 8000 and so on. As 5 and 12 have no
        // common factor, all 12 values come by before one returns, and neighbours differ, so
        // nothing joins and the key ends with 600 runs.
        const qint64 value = (run * 5) % distinct * 1000;
        writer.append(QStringLiteral("ab"));
        writer.set("k", value, 2 * run, 2 * run + 2);
        set.append(QStringLiteral("ab"));
        set.setAttribute("k", value, 2 * run, 2);
    }
    for (const AttributedText *text : {&written, &set}) {
        // Collects addresses, not values. 600 runs over 12 values must lead to 12 places; more
        // would mean that a value that came back was stored again.
        std::set<const AttributeValue *> places;
        for (const auto &span : text->spans("k"))
            places.insert(&span.value);
        EXPECT_EQ(places.size(), size_t(distinct));
    }
}

namespace {

// A text as the plain model: its characters and, per key, each character's value.
struct PlainText
{
    QString characters;
    // A key's vector is as long as the text once set or replace has touched it, and none marks a
    // character without a value. Nothing is joined or split here, so there is no run logic that
    // could share a mistake with the real text.
    std::map<std::string, std::vector<std::optional<qint64>>> values;

    qsizetype length() const { return characters.size(); }
    std::pair<qsizetype, qsizetype> clamped(qsizetype start, qsizetype length) const
    {
        const qsizetype from = std::clamp<qsizetype>(start, 0, characters.size());
        // The end is counted from the start as given and then held between from and the length. In
        // a text of 10, start -2 with length 5 gives [0,3), and a range wholly outside gives an
        // empty one.
        return {from, std::clamp<qsizetype>(start + length, from, characters.size())};
    }
    void set(const std::string &key, std::optional<qint64> value, qsizetype start, qsizetype length)
    {
        const auto [from, to] = clamped(start, length);
        // Leaves before the key is touched, so that an empty range does not add an entry for a key
        // the model lacks.
        if (from == to)
            return;
        auto &of = values[key];
        of.resize(size_t(characters.size()));
        std::fill(of.begin() + from, of.begin() + to, value);
    }
    void replace(qsizetype start, qsizetype length, const PlainText &by)
    {
        const auto [from, to] = clamped(start, length);
        // Brings the vectors to the length the text has before the change, so that erasing and
        // inserting at from and to stays inside them.
        for (auto &[key, of] : values)
            of.resize(size_t(characters.size()));
        // Keys that only the new piece holds are added first, without values, so that the loop
        // below treats them like the text's own keys.
        for (const auto &[key, of] : by.values)
            values[key].resize(size_t(characters.size()));
        for (auto &[key, of] : values) {
            // Starts out as none for the whole piece. A key that the piece lacks therefore gets a
            // gap over the inserted characters and does not spread into them.
            std::vector<std::optional<qint64>> inserted(size_t(by.length()));
            if (const auto found = by.values.find(key); found != by.values.end())
                std::copy(found->second.begin(), found->second.end(), inserted.begin());
            of.erase(of.begin() + from, of.begin() + to);
            of.insert(of.begin() + from, inserted.begin(), inserted.end());
        }
        // Comes last, because the steps above size the vectors by the old characters.
        characters.replace(from, to - from, by.characters);
    }
    // The maximal runs of a key, as the dump of a text reads them.
    std::string dump(const std::string &key) const
    {
        std::string out;
        const auto found = values.find(key);
        if (found == values.end())
            return out;
        const auto &of = found->second;
        for (size_t i = 0; i < of.size();) {
            size_t end = i + 1;
            // Stretches without a value are walked the same way and then left out: 1, 1, none, 2
            // gives "[0,2)=1 [3,4)=2 ".
            while (end < of.size() && of[end] == of[i])
                ++end;
            if (of[i])
                out += "[" + std::to_string(i) + "," + std::to_string(end) + ")=" + std::to_string(*of[i]) + " ";
            i = end;
        }
        return out;
    }
    std::string dumpAll() const
    {
        std::string out = std::to_string(length()) + " characters\n";
        for (const auto &[key, of] : values) {
            // A key whose last value was removed stays in the map but must not be dumped, as
            // keys() of the text no longer lists it. The map goes through its keys in sorted
            // order, and the two dumps match only if keys() does too.
            if (std::any_of(of.begin(), of.end(), [](const auto &value) { return value.has_value(); }))
                out += key + ": " + dump(key) + "\n";
        }
        return out;
    }
    // The same text built afresh, one setAttribute per run.
    AttributedText built() const
    {
        AttributedText text(characters);
        for (const auto &[key, of] : values) {
            // Sets one character at a time, so equality with a text changed in many steps also
            // depends on setAttribute joining what touches.
            for (size_t i = 0; i < of.size(); ++i) {
                if (of[i])
                    text.setAttribute(QString::fromStdString(key), *of[i], qsizetype(i), 1);
            }
        }
        return text;
    }
};

// A short text of both kinds, with runs of small values over some of its characters.
std::pair<AttributedText, PlainText> randomPiece(std::mt19937 &random)
{
    const qsizetype length = qsizetype(random() % 5);
    PlainText plain{QString(length, QLatin1Char('y')), {}};
    AttributedText text(plain.characters);
    // The piece draws from "a", "c" and "d", while the edited text starts with "a", "b" and "c".
    // An insertion thus meets keys on both sides, on one side only, and a key that is new to the
    // text.
    for (const char *key : {"a", "c", "d"}) {
        // An empty piece has no character to start at; leaving here also keeps the remainder by
        // length below from dividing by zero.
        if (random() % 2 == 0 || length == 0)
            continue;
        const qsizetype start = qsizetype(random() % length);
        // From 1 up to what is left after the start, so a run in a piece is never empty and never
        // needs clamping.
        const qsizetype size = 1 + qsizetype(random() % (length - start));
        const qint64 value = qint64(random() % 3);
        text.setAttribute(key, value, start, size);
        plain.set(key, value, start, size);
    }
    return {std::move(text), std::move(plain)};
}

} // namespace

// Long sequences of changes, mostly typing and restyling around one place that moves
// now and then, as an editor makes them, give after every step what the plain model
// gives: the same runs read through every reader, a text equal to one built afresh, and
// copies taken on the way stay as they were.
TEST(AttributedText, ChangeSequencesReadAsThePlainModel)
{
    const std::vector<std::string> keys = {"a", "b", "c"};
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        PlainText plain{QString(120, QLatin1Char('x')), {}};
        AttributedText text(plain.characters);
        for (const std::string &key : keys) {
            // Moves on by 1 to 6 characters and sets 3 each time, so that later runs partly cover
            // earlier ones and gaps are left between others.
            for (qsizetype at = 0; at < plain.length(); at += 1 + qsizetype(random() % 6)) {
                const qint64 value = qint64(random() % 3);
                text.setAttribute(QString::fromStdString(key), value, at, 3);
                plain.set(key, value, at, 3);
            }
        }
        std::vector<std::pair<AttributedText, std::string>> copies; // with their dumps when taken
        qsizetype caret = plain.length() / 2;
        std::string steps;
        for (int step = 0; step < 300; ++step) {
            if (random() % 8 == 0)
                caret = qsizetype(random() % (plain.length() + 1));
            // Within 4 characters of the caret and never negative, but it may lie past the end,
            // where a change has to act at the end or not at all.
            const qsizetype near = std::max<qsizetype>(0, caret + qsizetype(random() % 9) - 4);
            const qsizetype length = qsizetype(random() % 4);
            const std::string key = keys[random() % keys.size()];
            const QString qkey = QString::fromStdString(key);
            const qint64 value = qint64(random() % 3);
            switch (random() % 9) {
            case 0:
            case 1:
            case 2: {
                auto [piece, plainPiece] = randomPiece(random);
                text.replaceCharacters(near, length, piece);
                plain.replace(near, length, plainPiece);
                // Follows the inserted piece, so that the next change most likely falls right
                // behind it, as in typing. The caret is not clamped and may lie past the end until
                // a later draw moves it.
                caret = near + piece.length();
                steps += "replace " + std::to_string(near) + "+" + std::to_string(length) + " by "
                    + std::to_string(piece.length()) + "; ";
                break;
            }
            case 3:
                text.deleteCharacters(near, length);
                plain.replace(near, length, PlainText{});
                steps += "delete " + std::to_string(near) + "+" + std::to_string(length) + "; ";
                break;
            case 4:
            case 5:
                // Begins up to two characters before the text when near is small, and always
                // covers at least two positions, some of which may fall outside.
                text.setAttribute(qkey, value, near - 2, length + 2);
                plain.set(key, value, near - 2, length + 2);
                steps += "set " + key + " " + std::to_string(near - 2) + "+" + std::to_string(length + 2) + "; ";
                break;
            case 6:
                text.removeAttribute(qkey, near, length);
                plain.set(key, std::nullopt, near, length);
                steps += "remove " + key + " " + std::to_string(near) + "+" + std::to_string(length) + "; ";
                break;
            case 7: {
                // Two spans in order with one character between them. The second may be empty. For
                // value 1 both hold the same value and still must not join, as the character at
                // near - 1 keeps what it had.
                std::vector<AttributedText::Span> spans = {{near - 3, near - 1, AttributeValue(value)},
                                                           {near, near + length, AttributeValue(qint64(2 - value))}};
                text.setSpans(qkey, spans);
                for (const auto &span : spans)
                    plain.set(key, std::get<qint64>(span.value), span.start, span.end - span.start);
                steps += "spans " + key + " at " + std::to_string(near) + "; ";
                break;
            }
            case 8:
                if (random() % 4 == 0) {
                    auto [piece, plainPiece] = randomPiece(random);
                    text.append(piece);
                    plain.replace(plain.length(), 0, plainPiece);
                    steps += "append; ";
                } else {
                    // The dump is taken from the model and not from the text, so the copy is later
                    // held to what it should have read at this moment.
                    copies.emplace_back(text, plain.dumpAll());
                    steps += "copy; ";
                }
                break;
            }
            const std::string trace = "seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + steps;
            ASSERT_EQ(text.string(), plain.characters) << trace;
            ASSERT_EQ(dumpAll(text), plain.dumpAll()) << trace;
            // Compares with a text that has none of the history of changes: equality must depend
            // on what the runs read, not on how the storage came to be.
            ASSERT_TRUE(text == plain.built()) << trace;
            // Lookups and walks of a range read the same runs.
            const qsizetype index = qsizetype(random() % (plain.length() + 1));
            for (const std::string &each : keys) {
                const QString eachKey = QString::fromStdString(each);
                const auto found = plain.values.find(each);
                // The index may equal the length, where no character stands and a lookup must find
                // nothing.
                const std::optional<qint64> expected = found != plain.values.end() && index < plain.length()
                    ? found->second[size_t(index)]
                    : std::nullopt;
                AttributedText::Span effective;
                const AttributeValue *at = text.attribute(eachKey, index, &effective);
                ASSERT_EQ(at ? std::optional<qint64>(std::get<qint64>(*at)) : std::nullopt, expected) << trace;
                if (at) {
                    // The reported run has to contain the index that was asked for and carry the
                    // value read there; its full extent is already checked by the dump.
                    ASSERT_LE(effective.start, index) << trace;
                    ASSERT_GT(effective.end, index) << trace;
                    ASSERT_EQ(std::get<qint64>(effective.value), *expected) << trace;
                }
                std::string walked;
                // The range may start before the text and end after it. The callback must still
                // get positions within the text, since they are used to index the model.
                text.enumerate(eachKey, index - 5, 12, [&](const AttributeValue *seen, qsizetype start, qsizetype size) {
                    for (qsizetype i = start; i < start + size; ++i) {
                        const std::optional<qint64> model
                            = found != plain.values.end() ? found->second[size_t(i)] : std::nullopt;
                        // Differences are gathered in a string, because a failed ASSERT inside the
                        // callback would leave just the callback and not the test.
                        if ((seen ? std::optional<qint64>(std::get<qint64>(*seen)) : std::nullopt) != model)
                            walked += "differs at " + std::to_string(i) + " ";
                    }
                });
                ASSERT_EQ(walked, "") << trace;
            }
            const AttributedText cut = text.substring(index - 7, 15);
            PlainText plainCut = plain;
            const auto [from, to] = plain.clamped(index - 7, 15);
            // The tail goes first, so that from and to still mean the same places. For a text of
            // 20 and a cut of [3,18) this removes [18,20) and then [0,3).
            plainCut.replace(to, plain.length() - to, PlainText{});
            plainCut.replace(0, from, PlainText{});
            ASSERT_EQ(dumpAll(cut), plainCut.dumpAll()) << trace;
        }
        // Checked after all 300 steps, so that a copy has lived through whatever changes came
        // after it was taken.
        for (const auto &[copy, dumped] : copies)
            ASSERT_EQ(dumpAll(copy), dumped) << "seed " << seed << ": a copy changed with its original";
    }
}

// Fonts, colours and paragraph styles are kept in boxes: two boxes of equal values are
// one value, whether set, appended or written, and each reads back as it was given.
TEST(AttributedText, BoxedValuesCompareByWhatTheyHold)
{
    ParagraphStyle wide;
    wide.headIndent = 12;
    // The styles differ in one field only, so a comparison that skipped it would take them for
    // equal. The other cases differ in a single trait or in the alpha value for the same reason.
    ParagraphStyle narrow = wide;
    narrow.tailIndent = -4;
    struct Case
    {
        const char *name;
        std::function<AttributeValue()> make; // a new box of the same value each call
        AttributeValue other;
    };
    const std::vector<Case> cases{
        {"font", [] { return AttributeValue(FontDescriptor{QStringLiteral("system"), 15, 0.3, 0}); },
         AttributeValue(FontDescriptor{QStringLiteral("system"), 15, 0.3, FontDescriptor::italicTrait})},
        {"colour", [] { return AttributeValue(Color{0.1, 0.2, 0.3, 1}); }, AttributeValue(Color{0.1, 0.2, 0.3, 0.5})},
        {"paragraph style", [&] { return AttributeValue(SharedParagraphStyle(wide)); },
         AttributeValue(SharedParagraphStyle(narrow))},
    };
    for (const Case &c : cases) {
        // Two calls give two boxes. Their equality shows that what is compared is the content,
        // unlike objects, which compare by identity.
        ASSERT_EQ(c.make(), c.make()) << c.name;
        ASSERT_NE(c.make(), c.other) << c.name;

        AttributedText set(QStringLiteral("abcdefgh"));
        set.setAttribute("k", c.make(), 0, 4);
        set.setAttribute("k", c.make(), 4, 4);
        EXPECT_EQ(set.spans("k").size(), 1u) << c.name;
        // Puts another value into the middle and then an equal value in a new box back over it.
        // The three parts must join again, though the middle one came in another box.
        set.setAttribute("k", c.other, 2, 2);
        set.setAttribute("k", c.make(), 2, 2);
        EXPECT_EQ(set.spans("k").size(), 1u) << c.name;
        set.setAttribute("k", c.other, 6, 2);
        ASSERT_EQ(set.spans("k").size(), 2u) << c.name;
        EXPECT_EQ(set.spans("k")[1].value, c.other) << c.name;

        AttributedText appended(QStringLiteral("ab"), {{"k", c.make()}});
        appended.append(QStringLiteral("cd"), {{"k", c.make()}});
        EXPECT_EQ(appended.spans("k").size(), 1u) << c.name;

        AttributedText written;
        AttributedText::Writer writer(written);
        writer.append(QStringLiteral("abcdef"));
        writer.set("k", c.make(), 0, 2);
        writer.set("k", c.other, 2, 4);
        writer.set("k", c.make(), 4, 6);
        // Writes a value behind the writer's end where an equal one already stands. Nothing may
        // change: the runs stay [0,2), [2,4) and [4,6).
        writer.set("k", c.make(), 1, 2);
        ASSERT_EQ(written.spans("k").size(), 3u) << c.name;
        EXPECT_EQ(written.spans("k")[0].value, written.spans("k")[2].value) << c.name;
        // The first and last run came from different boxes and do not touch, yet both must read
        // the value from one place.
        EXPECT_EQ(&written.spans("k")[0].value, &written.spans("k")[2].value) << c.name << ": equal boxes kept twice";
    }
    AttributedText text(QStringLiteral("ab"), {{"font", FontDescriptor{QStringLiteral("monospaced"), 13, 0, 0}},
                                               {"colour", Color{1, 0, 0, 1}}, {"style", SharedParagraphStyle(wide)}});
    ASSERT_NE(text.value<FontDescriptor>("font", 1), nullptr);
    EXPECT_EQ(*text.value<FontDescriptor>("font", 1), (FontDescriptor{QStringLiteral("monospaced"), 13, 0, 0}));
    ASSERT_NE(text.value<Color>("colour", 0), nullptr);
    EXPECT_EQ(*text.value<Color>("colour", 0), (Color{1, 0, 0, 1}));
    // The style was given as a SharedParagraphStyle and is read back as the plain ParagraphStyle
    // inside it.
    ASSERT_NE(text.value<ParagraphStyle>("style", 0), nullptr);
    EXPECT_EQ(*text.value<ParagraphStyle>("style", 0), wide);
    // Asking for a type that the key does not hold gives null, the same answer as for a character
    // without a value.
    EXPECT_EQ(text.value<Color>("font", 0), nullptr);
    EXPECT_EQ(text.value<FontDescriptor>("colour", 0), nullptr);
}
