/*
 * Checks the value types a rendered page is built from, mostly on values made by hand rather than
 * on rendered Markdown. The first tests pin single answers: image widths, file names, links,
 * captions and what equality leaves out. A parameterized test then holds CharacterOffsets, and the
 * builder that makes it, against a plain list of the same offsets. The last tests share a value
 * between holders, write through one of them and look at the others, since a write must never show
 * in a copy.
 */
#include "PreviewTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

using namespace Tarvel;

// The first argument is the room available and caps the result: 150 percent and 800 pixels both
// come out as 600, while 50 percent gives 300. With fit, the second argument decides if it is
// given (400), and otherwise the image takes the full 600.
TEST(RenderTypes, ImageDisplayWidth)
{
    RenderBlock::Image image;
    image.width = ImageMarkdown::Width::percent(150);
    EXPECT_EQ(image.displayWidth(600, {}), 600);
    image.width = ImageMarkdown::Width::percent(50);
    EXPECT_EQ(image.displayWidth(600, {}), 300);
    image.width = ImageMarkdown::Width::pixels(800);
    EXPECT_EQ(image.displayWidth(600, {}), 600);
    image.width = ImageMarkdown::Width::fit();
    EXPECT_EQ(image.displayWidth(600, 400.0), 400);
    EXPECT_EQ(image.displayWidth(600, {}), 600);
}

// Only the last path component is kept, and its percent escapes are decoded, so %20 becomes a
// space.
TEST(RenderTypes, ImageFileNameDecodesDestination)
{
    RenderBlock::Image image;
    image.destination = QStringLiteral("assets/sub/My%20Picture.png");
    EXPECT_EQ(image.fileName(), QStringLiteral("My Picture.png"));
}

// Two runs that differ only in their container are equal. The hash has to leave the container out
// as well, because equal keys with different hashes break lookups in a QHash.
TEST(RenderTypes, EqualityIgnoresContainersWhereCallersRelyOnIt)
{
    InlineRun a(QStringLiteral("x"), {});
    InlineRun b = a;
    b.container = TextContainer({1, 2}, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    // The same holds one level up: a code block with an editable position equals one without.
    RenderBlock::CodePosition editable;
    editable.container = b.container;
    EXPECT_EQ(RenderBlock::Kind::code(QStringLiteral("c"), QStringLiteral("t"), editable),
              RenderBlock::Kind::code(QStringLiteral("c"), QStringLiteral("t"), {}));

    RenderBlock::TitleLine first{QStringLiteral("p"), {}, {}};
    RenderBlock::TitleLine second = first;
    // A title line keeps its container directly, and a moved byte range there must not make the
    // kinds differ either.
    second.container.byteRange = {3, 3};
    EXPECT_EQ(RenderBlock::Kind::titleLine(first), RenderBlock::Kind::titleLine(second));

    // A third field of 0 is a value and must not equal an unset one. The extra parentheses keep
    // the macro from splitting its arguments at the commas inside the braces.
    EXPECT_NE((RenderBlock{1, RenderBlock::Kind::divider(), 0}), (RenderBlock{1, RenderBlock::Kind::divider(), {}}));
}

// For external targets the scheme decides, in either letter case: https, http and mailto can be
// followed, file and javascript cannot. A page target can be followed without any scheme, and a
// broken one cannot.
TEST(RenderTypes, OnlySafeSchemesAndInternalTargetsAreFollowable)
{
    auto external = [](const char *url) {
        return RenderLink{QString::fromLatin1(url), RenderLink::Target::external(QUrl(QString::fromLatin1(url))), {}};
    };
    EXPECT_TRUE(external("https://a.org").isFollowable());
    EXPECT_TRUE(external("HTTP://a.org").isFollowable());
    EXPECT_TRUE(external("mailto:a@b.org").isFollowable());
    EXPECT_FALSE(external("file:///etc/passwd").isFollowable());
    EXPECT_FALSE(external("javascript:alert(1)").isFollowable());
    EXPECT_TRUE((RenderLink{"x.md", RenderLink::Target::page(QStringLiteral("x.md")), {}}).isFollowable());
    EXPECT_FALSE((RenderLink{"x", RenderLink::Target::broken(), {}}).isFollowable());
}

// The HTML caption carries the line count it was made with; the comment caption has no count.
TEST(RenderTypes, LabelledCaptions)
{
    EXPECT_EQ(RenderBlock::Labelled::Kind::html(4).caption(), QStringLiteral("HTML block · 4 lines"));
    EXPECT_EQ(RenderBlock::Labelled::Kind::comment().caption(), QStringLiteral("Comment"));
}

namespace {

// One named list for the parameterized test. The offsets must never decrease, because the test
// runs std::lower_bound over them; repeated values are allowed.
struct OffsetsCase
{
    const char *name;
    QList<qint32> offsets;
};

// GoogleTest finds this overload through the type's namespace and prints the case name instead of
// the object's raw bytes.
void PrintTo(const OffsetsCase &c, std::ostream *out) { *out << c.name; }

// Entry i is start + i * step, so ascending(33, 1, 5) runs from 5 to 37.
QList<qint32> ascending(qsizetype count, qint32 step, qint32 start = 0)
{
    QList<qint32> offsets;
    for (qsizetype i = 0; i < count; ++i)
        offsets.append(start + qint32(i) * step);
    return offsets;
}

// Steps of 0 (an atom's characters), 1, 2 and 3 mixed, past several checkpoints.
QList<qint32> mixedSteps()
{
    // The step (i * 7) % 4 cycles through 3, 2, 1, 0, so the list begins 0, 3, 5, 6, 6, 9 and
    // contains repeated offsets.
    QList<qint32> offsets{0};
    for (int i = 1; i < 200; ++i)
        offsets.append(offsets.last() + (i * 7) % 4);
    return offsets;
}

// Stretches one apart broken by an atom's characters (all at its start), a code
// span's delimiters and a long link suffix.
QList<qint32> stretchesWithJumps()
{
    // Gives 0 to 39, then 40 three times, 52 to 101, 402 to 431, and 433. The jump from 101 to 402
    // is 301, more than one byte can hold.
    QList<qint32> offsets = ascending(40, 1);
    offsets << 40 << 40 << 40;
    offsets += ascending(50, 1, 52);
    offsets += ascending(30, 1, 402);
    offsets.append(433);
    return offsets;
}

// Stretches of five one apart, two apart from each other: short enough that a
// step byte per entry is smaller, and some run across a checkpoint.
QList<qint32> shortStretches()
{
    // Begins 0 to 4, then 6 to 10, then 12 to 16.
    QList<qint32> offsets{0};
    for (int i = 1; i < 200; ++i)
        offsets.append(offsets.last() + (i % 5 == 0 ? 2 : 1));
    return offsets;
}

// Holds no state; it only gives TEST_P a fixture whose GetParam returns an OffsetsCase.
class CharacterOffsetsTest : public ::testing::TestWithParam<OffsetsCase>
{
};

} // namespace

// The plain list is the reference: size, entries, searches, copies and both ways of building must
// agree with it for each case, the empty list included.
TEST_P(CharacterOffsetsTest, KeepsEveryOffset)
{
    const QList<qint32> &offsets = GetParam().offsets;
    const CharacterOffsets compact(offsets);
    ASSERT_EQ(compact.size(), offsets.size());
    EXPECT_EQ(compact.isEmpty(), offsets.isEmpty());
    // The assertion is fatal, so a broken encoding reports its first wrong entry and not hundreds
    // that follow from it.
    for (qsizetype i = 0; i < offsets.size(); ++i)
        ASSERT_EQ(compact[i], offsets[i]) << "entry " << i;
    EXPECT_EQ(compact.toList(), offsets);
    // Searches, through the iterators and through lowerBound, find what they find in the list.
    QList<qint64> wanted{-1, 0, 1, 40, 300, 1 << 20};
    // Each offset is searched with both its neighbours. That covers values falling in gaps, and
    // repeated offsets, where the search must land on the first of the equal entries. The fixed
    // values add -1, below every entry, and 1 << 20, above every entry, where the answer is the
    // list's size.
    for (const qint32 offset : offsets)
        wanted << offset - 1 << offset << offset + 1;
    for (const qint64 value : wanted) {
        const qsizetype expected = std::lower_bound(offsets.begin(), offsets.end(), value) - offsets.begin();
        EXPECT_EQ(std::lower_bound(compact.begin(), compact.end(), value) - compact.begin(), expected)
            << "wanted " << value;
        EXPECT_EQ(compact.lowerBound(value), expected) << "wanted " << value;
    }
    const CharacterOffsets copy = compact;
    EXPECT_EQ(copy, compact);
    EXPECT_EQ(copy, CharacterOffsets(offsets));
    // Built a stretch at a time, or an entry at a time with every other stretch
    // given whole, the list takes the same encoding and gives back its entries.
    CharacterOffsets::Builder whole;
    CharacterOffsets::Builder mixed;
    // Cuts the list into runs of offsets one apart. For 0, 1, 2, 300, 301, 100000 the stretches
    // are 0 to 2, 300 to 301 and 100000 alone; whole gets all three as stretches, while mixed gets
    // the first and third entry by entry and the second as a stretch.
    for (qsizetype i = 0, stretch = 0; i < offsets.size(); ++stretch) {
        // A stretch has at least one entry, so the loop always advances; a repeated offset starts
        // a new stretch.
        qsizetype end = i + 1;
        while (end < offsets.size() && offsets[end] == offsets[end - 1] + 1)
            ++end;
        whole.appendStretch(offsets[i], end - i);
        for (qsizetype k = i; k < end; ++k) {
            if (stretch % 2 == 0)
                mixed.append(offsets[k]);
        }
        // Even stretches went in through append above, so each stretch reaches mixed exactly once
        // and in order.
        if (stretch % 2 == 1)
            mixed.appendStretch(offsets[i], end - i);
        i = end;
    }
    // The builder's entries are read back before build is called, so they must be readable while
    // it is still collecting.
    QList<qint32> given;
    whole.forEach([&](qint32 offset) { given.append(offset); });
    EXPECT_EQ(given, offsets);
    EXPECT_EQ(whole.size(), offsets.size());
    EXPECT_EQ(whole.build(), compact);
    EXPECT_EQ(mixed.build(), compact);
    // Raising the last entry keeps the order intact and changes one value, which equality has to
    // notice.
    if (!offsets.isEmpty()) {
        QList<qint32> changed = offsets;
        changed.last() += 1;
        EXPECT_NE(CharacterOffsets(changed), compact);
    }
}

// Most cases aim at a step size: 0, 255, 256, 511 has steps of 255, the largest that fits an
// unsigned byte, and wideStep jumps by 99699, beyond 16 bits. The lambda turns the names into test
// names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lists, CharacterOffsetsTest,
    ::testing::Values(OffsetsCase{"empty", {}}, OffsetsCase{"one", {7}},
                      OffsetsCase{"oneCheckpoint", ascending(32, 1)}, OffsetsCase{"pastCheckpoint", ascending(33, 1, 5)},
                      OffsetsCase{"mixed", mixedSteps()}, OffsetsCase{"largestNarrowStep", {0, 255, 256, 511}},
                      OffsetsCase{"wideStep", {0, 1, 2, 300, 301, 100000}},
                      OffsetsCase{"wideLong", ascending(100, 1000, 3)},
                      OffsetsCase{"oneApart", ascending(1000, 1)}, OffsetsCase{"oneApartFromBase", ascending(70, 1, 12)},
                      OffsetsCase{"stretchesWithJumps", stretchesWithJumps()},
                      OffsetsCase{"stretchesWithWideStep", ascending(100, 1) + ascending(100, 1, 100000)},
                      OffsetsCase{"threeApart", ascending(100, 3)}, OffsetsCase{"shortStretches", shortStretches()}),
    [](const auto &info) { return std::string(info.param.name); });

// Asking a kind for a field its tag lacks must give a neutral value: level 0, no anchor, empty
// lists and text, and a list start of 1.
TEST(RenderTypes, KindsAnswerOnlyForTheirOwnTag)
{
    using Kind = RenderBlock::Kind;
    const QList<InlineRun> runs{InlineRun(QStringLiteral("a"), {})};
    const Kind heading = Kind::heading(2, QStringLiteral("a"), runs);
    EXPECT_EQ(heading.runs(), runs);
    EXPECT_EQ(heading.level(), 2);
    EXPECT_EQ(heading.anchor(), QStringLiteral("a"));
    const Kind paragraph = Kind::paragraph(runs);
    EXPECT_EQ(paragraph.runs(), runs);
    EXPECT_EQ(paragraph.level(), 0);
    EXPECT_FALSE(paragraph.anchor());
    EXPECT_TRUE(paragraph.items().isEmpty());
    EXPECT_TRUE(paragraph.content().isEmpty());

    const Kind callout = Kind::callout(MarkdownBlock::AlertType::warning, {paragraph});
    EXPECT_EQ(callout.alert(), MarkdownBlock::AlertType::warning);
    EXPECT_EQ(callout.content(), QList<Kind>{paragraph});
    EXPECT_TRUE(callout.runs().isEmpty());
    const Kind list = Kind::list(true, 3, {RenderBlock::ListItem{std::nullopt, {paragraph}, std::nullopt, {}}});
    EXPECT_TRUE(list.ordered());
    EXPECT_EQ(list.start(), 3);
    EXPECT_EQ(list.items().size(), 1);
    EXPECT_EQ(paragraph.start(), 1);
    const Kind code = Kind::code(QStringLiteral("c"), QStringLiteral("t"), {});
    EXPECT_EQ(code.text(), QStringLiteral("t"));
    EXPECT_EQ(paragraph.text(), QString());

    // Equal fields of one tag are equal kinds; a different tag never is.
    EXPECT_EQ(Kind::paragraph(runs), paragraph);
    EXPECT_NE(Kind::title(runs), paragraph);
    // From here each comparison changes one thing, such as the level, the anchor, the alert type
    // or the ordered flag, so a field left out of equality shows up by itself.
    EXPECT_NE(Kind::heading(3, QStringLiteral("a"), runs), heading);
    EXPECT_NE(Kind::heading(2, std::nullopt, runs), heading);
    EXPECT_NE(Kind::callout(MarkdownBlock::AlertType::note, {paragraph}), callout);
    EXPECT_NE(Kind::quote({paragraph}), callout);
    EXPECT_NE(Kind::list(false, 3, list.items()), list);
    // A default-constructed kind is a divider. Next to an empty paragraph, which has no content
    // either, only the tag tells them apart.
    EXPECT_EQ(Kind::divider(), Kind());
    EXPECT_NE(Kind::divider(), Kind::paragraph({}));
}

// Copies share one box until edit is called on a holder that is not alone; that holder then moves
// to a box of its own.
TEST(RenderTypes, EditingASharedValueLeavesItsCopiesAlone)
{
    SharedOptional<TextContainer> a(TextContainer({1, 2}, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false));
    SharedOptional<TextContainer> b = a;
    EXPECT_TRUE(b.sharesBoxWith(a));
    b.edit().byteRange = {5, 6};
    EXPECT_FALSE(b.sharesBoxWith(a));
    EXPECT_EQ(a->byteRange, (ByteRange{1, 2}));
    EXPECT_EQ(b->byteRange, (ByteRange{5, 6}));
    // A move hands over the box and leaves the source empty, so the edit on the next line finds a
    // single holder.
    SharedOptional<TextContainer> c = std::move(b);
    EXPECT_FALSE(b.has_value());
    TextContainer &own = c.edit(); // alone in its box: no copy
    own.byteRange = {7, 8};
    EXPECT_EQ(c->byteRange, (ByteRange{7, 8}));
    // Assigning lets go of the old box with range 1 to 2 and joins the other one. The reset below
    // gives up only one hold, so the value 7 to 8 stays readable.
    a = c;
    EXPECT_TRUE(a.sharesBoxWith(c));
    c.reset();
    EXPECT_EQ(a->byteRange, (ByteRange{7, 8}));
}

// Copies made in one step count as copies made one by one: a holder of the same box
// or of another lets go of it, and the count is exact.
TEST(RenderTypes, CopiesMadeAtOnceAreCountedOneByOne)
{
    // The start value makes containers distinguishable, so a holder left in its old box would be
    // noticed.
    const auto container = [](qint64 start) {
        return TextContainer({start, start + 1}, TextContainer::Kind::of(TextContainer::Kind::Tag::paragraph), {}, false);
    };
    SharedOptional<TextContainer> shared(container(1));
    // The three holders start out differently: one already shares the box, one holds another box
    // and one is empty. The first must not be counted twice, and the second must release what it
    // had.
    std::array<SharedOptional<TextContainer>, 3> holders{shared, SharedOptional<TextContainer>(container(5)), {}};
    shared.shareWith(qsizetype(holders.size()),
                     [&](qsizetype i) -> SharedOptional<TextContainer> & { return holders[size_t(i)]; });
    for (const SharedOptional<TextContainer> &holder : holders)
        EXPECT_TRUE(holder.sharesBoxWith(shared));
    // editHeldBy returns a pointer only when the number of holders is exactly the one given. Four
    // hold the box here, so 3 is refused.
    EXPECT_EQ(shared.editHeldBy(3), nullptr);
    EXPECT_NE(shared.editHeldBy(4), nullptr); // the three and shared itself
    // Dropping the three holders at once must bring the count back to one and leave the value
    // untouched.
    holders = {};
    EXPECT_NE(shared.editHeldBy(1), nullptr);
    EXPECT_EQ(shared->byteRange, (ByteRange{1, 2}));
}

// A container copy shares its rarely set fields; a write to one copy's field must
// leave the other as it was, and equality must still compare the values.
TEST(RenderTypes, ContainerCopiesChangeTheirRareFieldsAlone)
{
    // Built from scratch on each call, so comparing with another result of original cannot succeed
    // merely because the two share storage.
    const auto original = [] {
        TextContainer container({1, 4}, TextContainer::Kind::of(TextContainer::Kind::Tag::code), QStringLiteral("  "),
                                false);
        container.setInsertPrefix(QStringLiteral("\n> "));
        container.setPendingPrefix(QStringLiteral("# "));
        container.setTrailingWhitespace(QStringLiteral(" \t"));
        container.setCodePrefixes({0, 2});
        return container;
    };
    const auto expectOriginal = [](const TextContainer &container) {
        EXPECT_EQ(container.insertPrefix(), QStringLiteral("\n> "));
        EXPECT_EQ(container.pendingPrefix(), QStringLiteral("# "));
        EXPECT_EQ(container.trailingWhitespace(), QStringLiteral(" \t"));
        EXPECT_EQ(container.codePrefixes(), (QList<qint64>{0, 2}));
    };
    // One setter under test: change writes a value that differs from the original, and restore
    // writes the original value back. The restored values must match those in original.
    struct Writer
    {
        const char *name;
        std::function<void(TextContainer &)> change;
        std::function<void(TextContainer &)> restore;
    };
    const Writer writers[] = {
        {"insertPrefix", [](TextContainer &c) { c.setInsertPrefix(QStringLiteral(" ")); },
         [](TextContainer &c) { c.setInsertPrefix(QStringLiteral("\n> ")); }},
        {"pendingPrefix", [](TextContainer &c) { c.setPendingPrefix({}); },
         [](TextContainer &c) { c.setPendingPrefix(QStringLiteral("# ")); }},
        {"trailingWhitespace", [](TextContainer &c) { c.setTrailingWhitespace(QStringLiteral("\t")); },
         [](TextContainer &c) { c.setTrailingWhitespace(QStringLiteral(" \t")); }},
        {"codePrefixes", [](TextContainer &c) { c.setCodePrefixes({0, 2, 4}); },
         [](TextContainer &c) { c.setCodePrefixes({0, 2}); }},
    };
    for (const Writer &writer : writers) {
        SCOPED_TRACE(writer.name);
        const TextContainer first = original();
        TextContainer copy = first;
        ASSERT_EQ(copy, first);
        // Until this write the copy shares its rare fields with first, so a setter that wrote in
        // place would change first too.
        writer.change(copy);
        expectOriginal(first);
        EXPECT_NE(copy, first);
        EXPECT_NE(copy, original());
        // The values match again although the copy was written to separately, so equality and hash
        // have to go by content.
        writer.restore(copy);
        EXPECT_EQ(copy, first);
        EXPECT_EQ(qHash(copy), qHash(first));
    }

    // Emptying every rare field gives a container equal to one that never had them.
    TextContainer emptied = original();
    // An empty value has to count as unset, in the hash as well as in equality.
    emptied.setInsertPrefix({});
    emptied.setPendingPrefix({});
    emptied.setTrailingWhitespace({});
    emptied.setCodePrefixes({});
    const TextContainer plain({1, 4}, TextContainer::Kind::of(TextContainer::Kind::Tag::code), QStringLiteral("  "),
                              false);
    EXPECT_EQ(emptied, plain);
    EXPECT_EQ(qHash(emptied), qHash(plain));
    EXPECT_NE(plain, original());
}

// Texts taken from a kind must equal their sources, stay null-terminated, outlive the kind and
// never change through another copy.
TEST(RenderTypes, RunTextsOfAKindShareABufferButChangeAlone)
{
    using Kind = RenderBlock::Kind;
    const QList<QString> texts{QStringLiteral("first"), QString::number(42), QStringLiteral("é ü"), QString(),
                               QString::fromUtf8("last one")};
    QList<InlineRun> runs;
    for (const QString &text : texts)
        runs.append(InlineRun(QString(text.constData(), text.size()), {})); // each in an allocation of its own
    // Declared outside the block so that its texts are still in use after the kind is destroyed.
    QList<InlineRun> held;
    {
        const Kind kind = Kind::paragraph(runs);
        ASSERT_EQ(kind.runs().size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString &text = kind.runs()[i].text;
            EXPECT_EQ(text, texts[i]);
            // Every string stays null-terminated for callers of utf16().
            EXPECT_EQ(text.utf16()[text.size()], 0) << "run " << i;
        }
        held = kind.runs();
        QString changed = held[1].text;
        changed += QStringLiteral("!");
        // An append in place could overwrite the terminator or the text of a neighbouring run, so
        // the string must first move to storage of its own.
        held[2].text.append(u'x');
        EXPECT_EQ(kind.runs()[1].text, QString::number(42));
        EXPECT_EQ(kind.runs()[2].text, QStringLiteral("é ü"));
        EXPECT_EQ(kind.runs()[3].text, QString());
        EXPECT_EQ(changed, QStringLiteral("42!"));
        // Runs that already come from a kind can be used to make another, and the result must be
        // equal.
        EXPECT_EQ(Kind::paragraph(kind.runs()), kind);
        EXPECT_EQ(kind, Kind::paragraph(runs));
    }
    // The last holder of the buffer may grow a text in place; the rest stays readable.
    QString last = held[4].text;
    // The kind is gone by now, so clearing held leaves last as the only user of the buffer.
    held.clear();
    last += QStringLiteral(" and more");
    EXPECT_EQ(last, QStringLiteral("last one and more"));
    EXPECT_EQ(last.utf16()[last.size()], 0);
}
