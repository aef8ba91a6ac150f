/*
 * Checks the bar above a code block and the list that picks its language. A controller with
 * callbacks set by the test plays the part of the page view: they say which attachment it holds
 * and what the code is now, while its editable flag and caret header decide between a language
 * button and a plain label. The picker is driven by key presses sent to its filter field.
 */
#include "Preview/View/CodeHeader.h"

#include "Preview/PageText/PageAttachment.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

PageAttachment header(std::optional<QString> language, const QString &code)
{
    PageAttachment::Content content;
    content.tag = PageAttachment::Content::Tag::codeHeader;
    content.language = std::move(language);
    content.text = code;
    return PageAttachment(content, PageStyle{});
}

TEST(CodeHeaderView, TheActiveHeaderOfAnEditablePageOffersTheLanguage)
{
    // Only the first word counts as the language: "js title=x" gives the label JS and the button
    // JavaScript.
    const PageAttachment attachment = header(QStringLiteral("js title=x"), QStringLiteral("let a"));
    CodeHeaderController controller;
    // Compares addresses, so a copy of the attachment would not count as held.
    controller.holds = [&](const PageAttachment *a) { return a == &attachment; };
    CodeHeaderView view(attachment, &controller);
    EXPECT_FALSE(view.canChooseLanguage());
    EXPECT_EQ(view.languageLabel()->text(), QStringLiteral("JS"));

    controller.setEditable(true);
    controller.setCaretHeader(&attachment);
    EXPECT_TRUE(view.canChooseLanguage());
    EXPECT_EQ(view.languageButton()->text(), QStringLiteral("JavaScript ▾"));
    // Read-only again: the word in capitals.
    controller.setEditable(false);
    // The caret header is still set, so losing editability is enough to take the choice away.
    EXPECT_FALSE(view.canChooseLanguage());
}

TEST(CodeHeaderView, NamesWithoutALanguage)
{
    const PageAttachment plain = header(std::nullopt, QString());
    const PageAttachment unknown = header(QStringLiteral("foo"), QString());
    CodeHeaderView noWord(plain, nullptr);
    CodeHeaderView other(unknown, nullptr);
    EXPECT_EQ(noWord.displayName(), QStringLiteral("Plain Text"));
    // Without a word the label stays empty although the display name falls back to Plain Text.
    EXPECT_EQ(noWord.languageLabel()->text(), QString());
    EXPECT_EQ(other.displayName(), QStringLiteral("foo"));
    EXPECT_EQ(other.languageLabel()->text(), QStringLiteral("FOO"));
}

TEST(CodeHeaderView, CopiesTheCodeAsShownAndConfirmsForAWhile)
{
    const PageAttachment attachment = header(QStringLiteral("sh"), QStringLiteral("make"));
    CodeHeaderController controller;
    controller.holds = [&](const PageAttachment *a) { return a == &attachment; };
    // Differs from the attachment's own "make", so the clipboard tells which of the two was
    // copied.
    controller.currentCode = [](const PageAttachment *) { return std::optional<QString>(QStringLiteral("make all")); };
    CodeHeaderView view(attachment, &controller);
    view.copyCode();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("make all"));
    EXPECT_TRUE(view.copied());
    EXPECT_EQ(view.copyButton()->toolTip(), QStringLiteral("Copied"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.copied(); }, 2500));
    EXPECT_EQ(view.copyButton()->toolTip(), QStringLiteral("Copy code"));

    // Without a page view the header copies the code it was built with.
    CodeHeaderView alone(attachment, nullptr);
    alone.copyCode();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("make"));
}

TEST(LanguagePicker, FilterArrowsAndReturnChoose)
{
    LanguagePicker picker(QStringLiteral("js"), false, false);
    QList<std::optional<QString>> chosen;
    QObject::connect(&picker, &LanguagePicker::chosen, &picker,
                     [&](const std::optional<QString> &word) { chosen.append(word); });
    EXPECT_EQ(picker.list()->count(), 1 + 30 + 11);
    EXPECT_FALSE(picker.lineNumbers()->isEnabled());
    QTest::keyClicks(picker.filterField(), QStringLiteral("script"));
    ASSERT_EQ(picker.list()->count(), 3);
    EXPECT_EQ(picker.highlighted(), 0);
    QTest::keyClick(picker.filterField(), Qt::Key_Down);
    QTest::keyClick(picker.filterField(), Qt::Key_Down);
    // Three presses on three rows: 0 to 1, 1 to 2, and the last one stays on row 2 instead of
    // going round to the first.
    QTest::keyClick(picker.filterField(), Qt::Key_Down);
    EXPECT_EQ(picker.highlighted(), 2);
    QTest::keyClick(picker.filterField(), Qt::Key_Up);
    EXPECT_EQ(picker.highlighted(), 1);
    QTest::keyClick(picker.filterField(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    // One step up from row 2 leaves row 1, and the signal carries that row's word in lower case.
    EXPECT_EQ(chosen.first(), std::optional<QString>(QStringLiteral("typescript")));
}

} // namespace
} // namespace Tarvel
