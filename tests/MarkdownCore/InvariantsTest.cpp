#include "TestSupport.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace Tarvel;

namespace {

QByteArray reassembled(const MarkdownDocument &document)
{
    return document.replacingBlocks({}).value_or(QByteArray("<refused>"));
}

// Pieces that exercise the parser's corners; random pages are glued from them.
const char *const fragments[] = {
    "# Heading\n", "Setext\n===\n", "para *em* **strong** _u_\n", "\n", "\n\n", "\r\n", "\r", "- a\n", "  - nested\n",
    "1. one\n", "3) three\n", "- [ ] task\n", "- [x] done\n", "> quote\n", "> [!NOTE]\n", "> > deep\n", ">\n",
    "```js\n", "~~~\n", "    indented\n", "| a | b |\n", "|---|:-:|\n", "| 1 | 2 |\n", "<div>\n", "</div>\n",
    "<!-- c -->\n", "---\n", "...\n", "***\n", "[^1]: note\n", "[^x]: two words\n", "[ref]: /url\n", "\t\n",
    "   \n", "text\\\n", "*", "[", "]", ":", "^", "`", "\xC3\xA9", "\xEF\xBB\xBF", "\t- tab item\n", "+ plus\n",
};

QByteArray randomPage(QRandomGenerator &random, int pieces)
{
    QByteArray page;
    for (int i = 0; i < pieces; ++i)
        page += fragments[random.bounded(int(std::size(fragments)))];
    return page;
}

} // namespace

TEST(MarkdownInvariants, HoldForRandomPages)
{
    QRandomGenerator random(20261215);
    for (int round = 0; round < 3000; ++round) {
        const QByteArray page = randomPage(random, 1 + random.bounded(24));
        const MarkdownDocument document(page);
        ASSERT_EQ(document.checkInvariants(), QString()) << page.toStdString();
        ASSERT_EQ(reassembled(document), page) << page.toStdString();
    }
}

TEST(MarkdownInvariants, DeepNestingCostsNoStack)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray quotes = QByteArray(100'000, '>') + " x\n";
    const MarkdownDocument quoteDocument(quotes);
    EXPECT_EQ(quoteDocument.checkInvariants(), QString());
    EXPECT_EQ(reassembled(quoteDocument), quotes);

    QByteArray lists;
    for (int depth = 0; depth < 2'000; ++depth)
        lists += QByteArray(depth * 2, ' ') + "- item\n";
    const MarkdownDocument listDocument(lists);
    EXPECT_EQ(listDocument.checkInvariants(), QString());
    EXPECT_EQ(listDocument.allBlocks().size(), 2'000 * 3);
    EXPECT_LT(timer.elapsed(), 20'000);
}

TEST(MarkdownInvariants, OneHugeLineParsesQuickly)
{
    QElapsedTimer timer;
    timer.start();
    const QByteArray page = QByteArray(2'000'000, 'a') + "\n";
    const MarkdownDocument document(page);
    EXPECT_EQ(Testing::describe(document), std::vector<std::string>{"paragraph [0, 2000000)"});
    EXPECT_LT(timer.elapsed(), 5'000);
}

TEST(MarkdownInvariants, HoldForTheFixturePages)
{
    QDirIterator it(QStringLiteral(TARVEL_FIXTURES "/pages"), {QStringLiteral("*.md")}, QDir::Files);
    int pages = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray page = file.readAll();
        const MarkdownDocument document(page);
        EXPECT_EQ(document.checkInvariants(), QString()) << file.fileName().toStdString();
        EXPECT_EQ(reassembled(document), page) << file.fileName().toStdString();
        ++pages;
    }
    EXPECT_GT(pages, 0);
}

// Every *.md below $TARVEL_CORPUS, when set: the failure names the file.
TEST(MarkdownInvariants, HoldForTheCorpus)
{
    const QByteArray root = qgetenv("TARVEL_CORPUS");
    if (root.isEmpty())
        GTEST_SKIP() << "TARVEL_CORPUS is not set";
    QDirIterator it(QString::fromLocal8Bit(root), {QStringLiteral("*.md"), QStringLiteral("*.MD")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int pages = 0;
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray page = file.readAll();
        const MarkdownDocument document(page);
        const QString problem = document.checkInvariants();
        ASSERT_EQ(problem, QString()) << file.fileName().toStdString();
        ASSERT_EQ(reassembled(document), page) << file.fileName().toStdString();
        ++pages;
    }
    std::cout << "corpus pages checked: " << pages << '\n';
}
