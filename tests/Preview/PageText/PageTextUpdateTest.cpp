#include "PreviewTestSupport.h"

#include "CorpusPages.h"
#include "Preview/PageText/PageAttachment.h"
#include "Preview/PageText/PageTextBuilder.h"
#include "Preview/PageText/PageTextUpdate.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <typeinfo>

using namespace Tarvel;
using namespace Tarvel::Testing;

namespace {

// Compares two page texts by the contents of their boxes; a box shared by several
// runs of one text must be shared by the same runs of the other.
class TextComparison
{
public:
    bool equal(const AttributedText &a, const AttributedText &b, std::string &why)
    {
        if (a.string() != b.string()) {
            why = "strings differ";
            return false;
        }
        QStringList keys = a.keys();
        for (const QString &key : b.keys()) {
            if (!keys.contains(key))
                keys.append(key);
        }
        for (const QString &key : keys) {
            const auto &x = a.spans(key);
            const auto &y = b.spans(key);
            if (x.size() != y.size()) {
                why = "runs of " + key.toStdString() + " differ in number: " + std::to_string(x.size()) + " and "
                    + std::to_string(y.size());
                return false;
            }
            for (size_t i = 0; i < x.size(); ++i) {
                if (x[i].start != y[i].start || x[i].end != y[i].end || !sameValue(x[i].value, y[i].value)) {
                    why = "run " + std::to_string(i) + " of " + key.toStdString() + " at " + std::to_string(x[i].start)
                        + " differs";
                    return false;
                }
            }
        }
        return true;
    }

private:
    bool sameValue(const AttributeValue &a, const AttributeValue &b)
    {
        const auto *x = std::get_if<std::shared_ptr<AttributeObject>>(&a);
        const auto *y = std::get_if<std::shared_ptr<AttributeObject>>(&b);
        if (!x || !y)
            return a == b;
        if (!*x || !*y)
            return !*x && !*y;
        const auto known = forward.constFind(x->get());
        if (known != forward.constEnd())
            return *known == y->get();
        if (backward.contains(y->get()) || !sameObject(**x, **y))
            return false;
        forward.insert(x->get(), y->get());
        backward.insert(y->get(), x->get());
        return true;
    }

    bool sameObject(const AttributeObject &a, const AttributeObject &b)
    {
        if (typeid(a) != typeid(b))
            return false;
        if (const auto *x = dynamic_cast<const TextContainerBox *>(&a)) {
            const auto &y = static_cast<const TextContainerBox &>(b);
            return x->container == y.container && x->container.characterOffsets == y.container.characterOffsets;
        }
        if (const auto *x = dynamic_cast<const SourceOffsetBox *>(&a))
            return x->offset == static_cast<const SourceOffsetBox &>(b).offset;
        if (const auto *x = dynamic_cast<const AtomBox *>(&a))
            return x->source == static_cast<const AtomBox &>(b).source;
        if (const auto *x = dynamic_cast<const LinkSourceBox *>(&a))
            return x->source == static_cast<const LinkSourceBox &>(b).source;
        if (const auto *x = dynamic_cast<const CalloutTitle *>(&a))
            return x->type == static_cast<const CalloutTitle &>(b).type;
        if (const auto *x = dynamic_cast<const BlockDecoration *>(&a)) {
            const auto &y = static_cast<const BlockDecoration &>(b);
            return x->sameLook(y) && x->group == y.group;
        }
        if (const auto *x = dynamic_cast<const SymbolAttachment *>(&a)) {
            const auto &y = static_cast<const SymbolAttachment &>(b);
            return x->symbolName == y.symbolName && x->accessibilityDescription == y.accessibilityDescription
                && x->pointSize == y.pointSize && x->weight == y.weight && x->originY == y.originY
                && x->fallbackSize == y.fallbackSize;
        }
        if (const auto *x = dynamic_cast<const PageAttachment *>(&a)) {
            const auto &y = static_cast<const PageAttachment &>(b);
            const auto &p = x->content, &q = y.content;
            if (p.tag != q.tag || p.language != q.language || p.text != q.text || !(p.table == q.table)
                || !(p.image == q.image) || !(p.chip == q.chip) || p.linkIndex != q.linkIndex
                || !(p.labelled == q.labelled) || !(p.diagram == q.diagram) || !(x->style == y.style)
                || x->leading != y.leading || x->inRow != y.inRow || x->diagramSlot != y.diagramSlot
                || x->tableInfo.has_value() != y.tableInfo.has_value()
                || x->listMarker.has_value() != y.listMarker.has_value())
                return false;
            if (x->tableInfo
                && (x->tableInfo->ordinal != y.tableInfo->ordinal || x->tableInfo->title != y.tableInfo->title
                    || !(x->tableInfo->table == y.tableInfo->table)))
                return false;
            std::string ignored;
            return !x->listMarker || equal(*x->listMarker, *y.listMarker, ignored);
        }
        return false;
    }

    QHash<const void *, const void *> forward;
    QHash<const void *, const void *> backward;
};

QList<RenderBlock> build(const MarkdownDocument &document)
{
    return RenderModel::build(document, QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true,
                              std::nullopt, fakeResolve, [](const QString &) { return false; });
}

// Applies the edit, updates blocks and text from the previous ones and checks the
// text against a whole build; returns whether the text was spliced.
bool checkEdit(const QByteArray &page, qsizetype start, qsizetype removed, const QByteArray &inserted)
{
    const PageStyle style;
    const MarkdownDocument previous(page);
    const QList<RenderBlock> previousBlocks = build(previous);
    const PageTextBlocks shown = PageTextUpdate::build(previousBlocks, style);
    QByteArray bytes = page;
    bytes.replace(start, removed, inserted);
    const MarkdownDocument document(bytes);
    const RenderModel::Update blocks = RenderModel::update(
        previous, previousBlocks, document, {{start, start + removed}, inserted.size()},
        QUrl::fromLocalFile(QStringLiteral("/docs")), QStringLiteral("page.md"), true, std::nullopt, fakeResolve,
        [](const QString &) { return false; });
    const PageTextUpdate::Result result = PageTextUpdate::update(shown, blocks, style);
    const PageTextBlocks whole = PageTextUpdate::build(blocks.blocks, style);
    const PageText plain = PageTextBuilder::build(blocks.blocks, style);
    const std::string trace = "page: " + page.toStdString() + "\nedited: " + bytes.toStdString();
    std::string why;
    EXPECT_TRUE(TextComparison().equal(result.page.text.string, plain.string, why)) << why << "\n" << trace;
    EXPECT_EQ(result.page.text.links, plain.links) << trace;
    EXPECT_EQ(result.page.text.tasks, plain.tasks) << trace;
    EXPECT_EQ(result.page.checkpoints, whole.checkpoints) << trace;
    EXPECT_LE(result.changedStart, result.changedEnd);
    if (!result.rebuilt) {
        // Text outside the changed characters is the previous text's, and the
        // update owns its container boxes.
        const AttributedText &before = shown.text.string;
        const AttributedText &after = result.page.text.string;
        EXPECT_EQ(after.string().left(result.changedStart), before.string().left(result.changedStart));
        EXPECT_EQ(after.string().mid(result.changedEnd),
                  before.string().right(after.length() - result.changedEnd));
        for (qsizetype i = 0; i < std::min(before.length(), after.length()); ++i) {
            const auto box = after.object<TextContainerBox>(PageAttribute::container, i);
            if (box)
                EXPECT_NE(box, before.object<TextContainerBox>(PageAttribute::container, i)) << trace;
        }
    }
    return !result.rebuilt;
}

const char *const blocks[] = {
    "# Title\n",
    "Intro paragraph with *em* and `code` and <https://example.org>.\n",
    "## Section\n",
    "A paragraph with a [link](other.md), [web](https://a.org) and [missing](missing.md).\n",
    "- one\n- two [x](y.md)\n- three\n",
    "- [ ] task\n- [x] done\n",
    "1. first\n2. second\n",
    "> quote line\n> more\n",
    "> [!NOTE]\n> A callout\n",
    "```js\nlet x = 1;\n```\n",
    "| a | b |\n|---|---|\n| c [l](z.md) | d |\n",
    "![image](pic.png)\n",
    "[file](notes.pdf)\n",
    "<!-- comment -->\n",
    "---\n",
    "- item\n\n  ```\n  code\n  ```\n- [ ] nested\n  - [x] deep\n",
    "> - [ ] quoted task\n> | t | u |\n> |---|---|\n> | v | w |\n",
};

const char *const insertions[] = {
    "", "\n", "\n\n", "\n- ", "- ", "x", " words ", "## Other\n\n", "> ", "```\n", "[l](q.md)", "[ ] ",
    "\n\n- [ ] new task\n", "| p | q |\n|---|---|\n", "[w](https://b.org) ", "\n\n## Section\n\n",
};

} // namespace

// Random edits on generated pages: the spliced text equals a whole build, box
// contents and sharing included, and most edits splice.
TEST(PageTextUpdate, RandomEditsOfGeneratedPages_EqualAWholeBuild)
{
    QRandomGenerator random(4028);
    int spliced = 0;
    for (int round = 0; round < 1200 && !testing::Test::HasFailure(); ++round) {
        QByteArray page;
        const int count = 4 + int(random.bounded(14));
        for (int i = 0; i < count; ++i)
            page += QByteArray(blocks[random.bounded(int(std::size(blocks)))]) + "\n";
        const qsizetype start = random.bounded(int(page.size() + 1));
        const qsizetype removed =
            random.bounded(3) == 0 ? random.bounded(int(std::min<qsizetype>(page.size() - start, 10) + 1)) : 0;
        spliced += checkEdit(page, start, removed, insertions[random.bounded(int(std::size(insertions)))]) ? 1 : 0;
    }
    EXPECT_GT(spliced, 400);
}

// Changes that renumber what later blocks show: links, tasks, tables and the
// heading a table is named after.
struct SpliceCase
{
    const char *name;
    QByteArray find; // the edit starts after this text
    qsizetype removed;
    QByteArray inserted;
};

void PrintTo(const SpliceCase &c, std::ostream *out)
{
    *out << c.name;
}

class PageTextUpdateCases : public testing::TestWithParam<SpliceCase>
{
};

TEST_P(PageTextUpdateCases, SplicesAndEqualsAWholeBuild)
{
    const QByteArray page = "# Page\n\nIntro [a](a.md).\n\n## First\n\n- [ ] one [b](b.md)\n- two\n\n"
                            "> quote\n\n| h | i |\n|---|---|\n| [c](c.md) | j |\n\n## Second\n\n| k |\n|---|\n| l |\n\n"
                            "- [x] last [d](https://d.org)\n";
    const SpliceCase &c = GetParam();
    const qsizetype at = page.indexOf(c.find);
    ASSERT_GE(at, 0);
    EXPECT_TRUE(checkEdit(page, at + c.find.size(), c.removed, c.inserted));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, PageTextUpdateCases,
    testing::Values(SpliceCase{"ReturnInTaskList", "one [b](b.md)", 0, "\n- [ ] "},
                    SpliceCase{"LinkAdded", "- two", 0, " [e](e.md)"},
                    SpliceCase{"LinkRemoved", "- [ ] one ", 11, ""},
                    SpliceCase{"TableAdded", "- two\n\n", 0, "| m |\n|---|\n| n |\n\n"},
                    SpliceCase{"QuoteAdded", "- two\n\n", 0, "> another\n\n"},
                    SpliceCase{"HeadingBeforeTableAdded", "> quote\n\n", 0, "## Inserted\n\n"},
                    SpliceCase{"LastBlockEdited", "last [d](https://d.org)", 0, " more"}),
    [](const testing::TestParamInfo<SpliceCase> &info) { return std::string(info.param.name); });

TEST(PageTextUpdate, EditsOfFixtureAndCorpusPages_EqualAWholeBuild)
{
    QList<QByteArray> pages;
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            pages.append(file.readAll());
    }
    for (const CorpusPage &page : corpusPages({.maxPageBytes = 200 * 1024, .maxPages = 200}))
        pages.append(page.bytes);
    ASSERT_FALSE(pages.isEmpty());
    QRandomGenerator random(5028);
    for (const QByteArray &page : pages) {
        for (int round = 0; round < 6 && !testing::Test::HasFailure(); ++round) {
            const qsizetype start = random.bounded(int(page.size() + 1));
            checkEdit(page, start, 0, insertions[random.bounded(int(std::size(insertions)))]);
        }
    }
}
