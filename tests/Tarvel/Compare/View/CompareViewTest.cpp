#include "Tarvel/Compare/View/CompareSheet.h"
#include "Tarvel/Compare/View/ConflictEditor.h"
#include "Tarvel/Compare/View/PageBanner.h"
#include "Tarvel/Documents/PageDocument.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace Tarvel {
namespace {

const QByteArray base = "# Guide\n\n## Setup\n\nAlpha.\n\n## Usage\n\nBeta.\n";

std::unique_ptr<CompareModel> twoConflicts()
{
    CompareModel::Initial values;
    values.title = QStringLiteral("Guide");
    values.base = base;
    values.disk = QByteArray(base).replace("Alpha.", "Alpha on disk.").replace("Beta.", "Beta on disk.");
    values.mine = QByteArray(base).replace("Alpha.", "Alpha of mine.").replace("Beta.", "Beta of mine.");
    values.baseDate = QDateTime::currentDateTime();
    return std::make_unique<CompareModel>(values);
}

bool hasLabel(const QWidget &widget, const QString &text)
{
    for (const QLabel *label : widget.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&widget) && label->text() == text)
            return true;
    }
    return false;
}

TEST(CompareSheet, ConflictsAreWrittenOneAfterTheOtherInTheEditor)
{
    std::unique_ptr<CompareModel> model = twoConflicts();
    ASSERT_EQ(model->merge().conflicts.size(), 2);
    CompareSheet sheet(model.get());
    QSignalSpy saves(&sheet, &CompareSheet::saveRequested);
    sheet.show();
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Resolve 2 Conflicts"));
    sheet.primaryButton()->click();
    EXPECT_EQ(saves.count(), 0);

    sheet.editConflicts();
    ASSERT_NE(sheet.conflictEditor(), nullptr);
    const BlockMerge::Conflict first = model->merge().conflicts.at(0);
    EXPECT_EQ(sheet.conflictEditor()->conflict().id, first.id);
    EXPECT_EQ(sheet.conflictEditor()->textEdit()->toPlainText(), QStringLiteral("Alpha on disk.\n\nAlpha of mine.\n\n"));
    sheet.conflictEditor()->textEdit()->setPlainText(QStringLiteral("Alpha, both."));
    sheet.conflictEditor()->useText();
    QApplication::processEvents();
    EXPECT_EQ(model->resolutions().value(first.id), BlockMerge::Resolution::makeCustom("Alpha, both.\n\n"));
    EXPECT_TRUE(hasLabel(sheet, QStringLiteral("Written in Markdown")));
    for (QFrame *row : sheet.findChildren<QFrame *>(QStringLiteral("conflictRow"))) {
        if (row->property("conflictID").toString() == first.id) {
            EXPECT_FALSE(row->findChild<QPushButton *>(QStringLiteral("chooseDiskButton"))->isChecked());
            EXPECT_FALSE(row->findChild<QPushButton *>(QStringLiteral("chooseMineButton"))->isChecked());
        }
    }

    sheet.editConflicts();
    ASSERT_NE(sheet.conflictEditor(), nullptr);
    EXPECT_EQ(sheet.conflictEditor()->conflict().id, model->merge().conflicts.at(1).id);
    sheet.conflictEditor()->reject();
    QApplication::processEvents();
    EXPECT_EQ(model->resolutions().size(), 1) << "cancelling the editor changes nothing";

    for (QFrame *row : sheet.findChildren<QFrame *>(QStringLiteral("conflictRow"))) {
        if (row->property("conflictID").toString() != first.id)
            row->findChild<QPushButton *>(QStringLiteral("chooseMineButton"))->click();
    }
    QApplication::processEvents();
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Save Result"));
    sheet.editConflicts();
    EXPECT_EQ(sheet.conflictEditor()->conflict().id, first.id) << "with all resolved the first opens again";
    sheet.primaryButton()->click();
    ASSERT_EQ(saves.count(), 1);
    EXPECT_EQ(saves.at(0).at(0).value<CompareModel::Primary>(), CompareModel::Primary::of(CompareModel::Primary::Kind::result));
    EXPECT_EQ(model->resultBytes(), QByteArray(base).replace("Alpha.", "Alpha, both.").replace("Beta.", "Beta of mine."));
}

TEST(CompareSheet, WithoutConflictsThereIsNoEditButtonAndTheHintSaysSo)
{
    CompareModel::Initial values;
    values.title = QStringLiteral("Guide");
    values.base = base;
    values.disk = QByteArray(base).replace("Beta.", "Beta on disk.");
    values.mine = QByteArray(base).replace("Alpha.", "Alpha of mine.");
    CompareModel model(values);
    CompareSheet sheet(&model);
    sheet.show();
    EXPECT_FALSE(sheet.findChild<QPushButton *>(QStringLiteral("editBothButton"))->isVisible());
    EXPECT_TRUE(hasLabel(sheet, QStringLiteral("These edits touch different blocks and were checked against the "
                                               "version both started from. Untick a change to leave it out.")));
    EXPECT_TRUE(hasLabel(sheet, QStringLiteral("CHANGES SINCE THE LAST SAVE · 2")));
    EXPECT_TRUE(sheet.findChildren<QFrame *>(QStringLiteral("conflictRow")).isEmpty());
    EXPECT_EQ(sheet.findChildren<QFrame *>(QStringLiteral("changeRow")).size(), 2);
}

TEST(CompareSheet, PreviewTextRules)
{
    EXPECT_EQ(CompareSheet::pieceText(" \t\n\r\n"), QString()) << "white space alone shows nothing";
    EXPECT_EQ(CompareSheet::pieceText("\n  Text \n\n"), QStringLiteral("  Text ")) << "only line ends are trimmed";
    EXPECT_EQ(CompareSheet::tableRows(QStringLiteral("| A | B |\n|---|---|\n| 1 |   |\n")),
              (QList<QStringList>{{"A", "B"}, {"1"}}));
    EXPECT_EQ(CompareSheet::calloutMarkerLabel(QStringLiteral("WARNING")), QStringLiteral("Warning"));
    EXPECT_EQ(CompareSheet::calloutMarkerLabel(QStringLiteral("foo")), QStringLiteral("Foo"));
}

// The banner's button of that name now shown (buttons of an earlier state go later).
QPushButton *shownButton(QWidget &banner, const QString &name)
{
    for (QPushButton *button : banner.findChildren<QPushButton *>(name)) {
        if (button->isVisibleTo(&banner))
            return button;
    }
    return nullptr;
}

TEST(PageBanner, ShowsOnlyForFailedConflictAndDeletedPages)
{
    auto document = std::make_shared<PageDocument>(QStringLiteral("a.md"), QUrl::fromLocalFile(QStringLiteral("/nowhere/a.md")),
                                                   QByteArray("# A\n"));
    QWidget host;
    auto *banner = new PageBanner(&host);
    host.show();
    banner->setDocument(document, QStringLiteral("A"));
    using State = PageDocumentState;
    struct Case
    {
        const char *name;
        State state;
        QString title; // empty: hidden
        QStringList buttons;
    } const cases[] = {
        {"rest", State::rest(), {}, {}},
        {"unsaved", State::unsaved(), {}, {}},
        {"saved", State::saved(), {}, {}},
        {"moved", State::moved(QStringLiteral("b.md")), {}, {}},
        {"failed", State::failed(SaveFailure::diskFull()), "Couldn’t Save — changes are kept in this window",
         {"Try Again", "Save a Copy…"}},
        {"conflict", State::conflict(std::nullopt), "This page changed on disk while you were editing",
         {"Compare Versions…", "Discard My Edits and Reload…", "Replace Disk Version with Mine…"}},
        {"deleted", State::deleted(), "This page’s file was deleted outside Tarvel.",
         {"Restore Page", "Save a Copy…", "Close Page"}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        document->setState(test.state);
        QApplication::processEvents();
        EXPECT_EQ(banner->isVisibleTo(&host), !test.title.isEmpty());
        if (test.title.isEmpty())
            continue;
        EXPECT_EQ(banner->findChild<QLabel *>(QStringLiteral("pageBannerTitle"))->text(), test.title);
        QStringList shown;
        for (QPushButton *button : banner->findChildren<QPushButton *>()) {
            if (button->isVisibleTo(banner))
                shown.append(button->text());
        }
        EXPECT_EQ(shown, test.buttons);
    }

    document->setState(State::conflict(std::nullopt));
    banner->setCompareAvailable(false);
    QApplication::processEvents();
    ASSERT_NE(shownButton(*banner, QStringLiteral("compareButton")), nullptr);
    EXPECT_FALSE(shownButton(*banner, QStringLiteral("compareButton"))->isEnabled());
    EXPECT_TRUE(shownButton(*banner, QStringLiteral("discardButton"))->isEnabled());
    EXPECT_TRUE(shownButton(*banner, QStringLiteral("replaceButton"))->isEnabled());
}

} // namespace
} // namespace Tarvel
