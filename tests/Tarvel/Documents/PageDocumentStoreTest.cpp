/*
 * Checks that a PageDocumentStore keeps one document for each page id while pages are opened,
 * inserted, moved, listed, copied out and saved together. An open runs through the writer's read
 * and comes back as a future, which tests wait for before using the result. The first group works
 * on a fake writer, whose file table stands for the disk and whose read counter and pending writes
 * show what the store asked for and in what order. The second group has a real folder with
 * symbolic links and a real writer, and checks that pages leading out of the folder can be read
 * but not written.
 */
#include "Documents/PageDocumentTestSupport.h"

#include "Platform/FileSystem.h"
#include "Tarvel/Documents/CoordinatedPageWriter.h"
#include "Tarvel/Documents/PageDocumentStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace Tarvel;
using namespace Tarvel::Testing;
using State = PageDocument::State;

namespace {

class Store : public DocumentFixture
{
protected:
    // Uses EXPECT because googletest's ASSERT macros can't be used in a function that returns a
    // value. A null result is a valid outcome and means that the page could not be read.
    std::shared_ptr<PageDocument> openNow(PageDocumentStore &store, const QString &pageID)
    {
        auto future = store.open(pageID, url(pageID));
        EXPECT_TRUE(waitFor(future));
        return future.result();
    }

    static QUrl url(const QString &pageID) { return QUrl::fromLocalFile(QStringLiteral("/docs/") + pageID); }

    // The key is the local path of the same URL that openNow() passes to the store. A page put
    // under another path would not be found.
    void putPage(const QString &pageID, const QByteArray &bytes)
    {
        writer->files[url(pageID).toLocalFile()] = bytes;
    }

    // Built together with the test object, after the base class but before SetUp() runs, so
    // environment() has to be usable by then.
    PageDocumentStore store{environment()};
};

TEST_F(Store, ConcurrentOpensShareOneReadAndOneDocument)
{
    putPage(QStringLiteral("a.md"), "alpha");
    auto first = store.open(QStringLiteral("a.md"), url(QStringLiteral("a.md")));
    // Asked for while the first read is still under way, so it must join that read. A second
    // document for the same page would carry its own edits and its own saves.
    auto second = store.open(QStringLiteral("a.md"), url(QStringLiteral("a.md")));
    EXPECT_TRUE(store.isLoading(QStringLiteral("a.md")));
    ASSERT_TRUE(waitFor(first));
    ASSERT_TRUE(waitFor(second));
    ASSERT_TRUE(first.result());
    // Compares the pointers, not the content: both callers hold the same document.
    EXPECT_EQ(first.result(), second.result());
    EXPECT_EQ(first.result()->bytes(), "alpha");
    EXPECT_EQ(writer->reads, 1);
    EXPECT_FALSE(store.isLoading(QStringLiteral("a.md")));
    EXPECT_EQ(openNow(store, QStringLiteral("a.md")), first.result());
    EXPECT_EQ(writer->reads, 1) << "an open document is returned without touching the disk";
}

// A failed read leaves neither a document nor a loading mark behind. The next open therefore reads
// again, which gives two reads in total, and finds the page once it exists.
TEST_F(Store, UnreadablePageGivesNothingAndIsReadAgainNextTime)
{
    EXPECT_EQ(openNow(store, QStringLiteral("gone.md")), nullptr);
    EXPECT_TRUE(store.documents().empty());
    EXPECT_FALSE(store.isLoading(QStringLiteral("gone.md")));
    putPage(QStringLiteral("gone.md"), "back");
    auto document = openNow(store, QStringLiteral("gone.md"));
    ASSERT_TRUE(document);
    EXPECT_EQ(writer->reads, 2);
}

TEST_F(Store, DocumentInsertedWhileLoadingWins)
{
    putPage(QStringLiteral("a.md"), "from disk");
    auto loading = store.open(QStringLiteral("a.md"), url(QStringLiteral("a.md")));
    auto inserted = makeDocument("inserted");
    // Takes the place while the read is still pending. When the read returns, the store has to
    // look again and drop what it loaded; otherwise edits in the inserted document would be cut
    // off from the store.
    store.insertDocument(QStringLiteral("a.md"), inserted);
    ASSERT_TRUE(waitFor(loading));
    EXPECT_EQ(loading.result(), inserted);
    EXPECT_EQ(store.document(QStringLiteral("a.md")), inserted);
}

TEST_F(Store, MovesAreAppliedAllAtOnce)
{
    auto a = makeDocument("a");
    auto b = makeDocument("b");
    auto c = makeDocument("c");
    store.insertDocument(QStringLiteral("a.md"), a);
    store.insertDocument(QStringLiteral("b.md"), b);
    store.insertDocument(QStringLiteral("c.md"), c);
    // Counts the signals: a whole set of moves is announced once, after which listeners can look
    // at the final arrangement.
    int changes = 0;
    QObject::connect(&store, &PageDocumentStore::documentsChanged, [&] { ++changes; });
    // The first two entries swap a.md and b.md. Applied one after the other, the first would put a
    // over b and lose b before its own move. No document is open under x.md, so that entry changes
    // nothing and no y.md appears.
    store.applyMoves({{QStringLiteral("a.md"), QStringLiteral("b.md")}, {QStringLiteral("b.md"), QStringLiteral("a.md")},
                      {QStringLiteral("c.md"), QStringLiteral("d.md")}, {QStringLiteral("x.md"), QStringLiteral("y.md")}});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(store.document(QStringLiteral("b.md")), a);
    EXPECT_EQ(store.document(QStringLiteral("a.md")), b);
    EXPECT_EQ(store.document(QStringLiteral("d.md")), c);
    EXPECT_EQ(store.document(QStringLiteral("c.md")), nullptr);
    EXPECT_EQ(store.documents().size(), 3u);

    // The document b was under a.md until now, so three documents become two.
    store.moveDocument(QStringLiteral("d.md"), QStringLiteral("a.md"));
    EXPECT_EQ(store.document(QStringLiteral("a.md")), c) << "the moved document replaces the one there";
    EXPECT_EQ(store.documents().size(), 2u);
    store.removeDocument(QStringLiteral("a.md"));
    EXPECT_EQ(store.documents().size(), 1u);
}

TEST_F(Store, UnsavedDocumentsNeedAttentionInPageIdOrder)
{
    // The four pages here have no edits. The failed and the conflicted one are listed for their
    // state alone, while the one at rest and the deleted one have nothing to lose.
    const std::vector<std::pair<QString, State>> pages = {
        {QStringLiteral("zeta.md"), State::deleted()},
        {QStringLiteral("clean.md"), State::rest()},
        {QStringLiteral("beta.md"), State::conflict(std::nullopt)},
        {QStringLiteral("alpha.md"), State::failed(SaveFailure::diskFull())},
    };
    for (const auto &[pageID, state] : pages) {
        auto document = std::make_shared<PageDocument>(pageID, url(pageID), "same", environment());
        document->setState(state);
        store.insertDocument(pageID, document);
    }
    auto edited = std::make_shared<PageDocument>(QStringLiteral("gamma.md"), url(QStringLiteral("gamma.md")), "x", environment());
    edited->replace(0, 1, "y", QStringLiteral("Edit"), false);
    store.insertDocument(QStringLiteral("gamma.md"), edited);
    // Deleted on disk: only what was typed since it was read is at stake.
    auto deletedWithEdits = std::make_shared<PageDocument>(QStringLiteral("omega.md"), url(QStringLiteral("omega.md")), "x", environment());
    deletedWithEdits->replace(0, 1, "y", QStringLiteral("Edit"), false);
    deletedWithEdits->setState(State::deleted());
    store.insertDocument(QStringLiteral("omega.md"), deletedWithEdits);
    // An untitled page with typed text has no saved version to fall back on, so it belongs in the
    // list too.
    auto untitled = PageDocument::untitled(QStringLiteral("Éclair.md"), url(QStringLiteral("Éclair.md")), environment());
    untitled->replace(0, 0, "draft", QStringLiteral("Typing"), true);
    store.insertDocument(QStringLiteral("Éclair.md"), untitled);

    QStringList unsaved;
    for (const auto &document : store.unsavedDocuments())
        unsaved.append(document->pageID());
    // The order goes by character code, not by the rules of a language: É (U+00C9) comes after the
    // o of omega.md, where a dictionary would put it near e.
    EXPECT_EQ(unsaved, (QStringList{QStringLiteral("alpha.md"), QStringLiteral("beta.md"), QStringLiteral("gamma.md"),
                                    QStringLiteral("omega.md"), QStringLiteral("Éclair.md")}))
        << "zeta.md was only viewed before it was deleted";
    EXPECT_EQ(store.conflictedPageIDs(), QSet<QString>{QStringLiteral("beta.md")});
}

// The flag reaches the documents already open and is also remembered by the store, so that b.md,
// opened while it is set, starts out waiting. Clearing it must reach both.
TEST_F(Store, WaitingForTheFolderMarksEveryDocumentAndLaterOpens)
{
    putPage(QStringLiteral("a.md"), "a");
    putPage(QStringLiteral("b.md"), "b");
    auto a = openNow(store, QStringLiteral("a.md"));
    store.setIsWaitingForFolder(true);
    EXPECT_TRUE(a->isWaitingForFolder());
    auto b = openNow(store, QStringLiteral("b.md"));
    EXPECT_TRUE(b->isWaitingForFolder());
    store.setIsWaitingForFolder(false);
    EXPECT_FALSE(a->isWaitingForFolder());
    EXPECT_FALSE(b->isWaitingForFolder());
}

TEST_F(Store, SaveCopiesUsesFreeNamesAndSkipsUntitledPages)
{
    QTemporaryDir target;
    // Differs from index.md only in case. Names are compared without regard to case, as the two
    // would be one file on a file system that ignores it and a copy would replace this one.
    ASSERT_EQ(FileSystem::writeAtomically(target.filePath(QStringLiteral("INDEX.md")), "theirs"), std::nullopt);
    store.insertDocument(QStringLiteral("index.md"),
                         std::make_shared<PageDocument>(QStringLiteral("index.md"), url(QStringLiteral("index.md")), "top", environment()));
    store.insertDocument(QStringLiteral("guide/index.md"),
                         std::make_shared<PageDocument>(QStringLiteral("guide/index.md"), url(QStringLiteral("guide/index.md")), "guide", environment()));
    store.insertDocument(QStringLiteral("notes"),
                         std::make_shared<PageDocument>(QStringLiteral("notes"), url(QStringLiteral("notes")), "plain", environment()));
    // Has no page behind it yet, so it is left out of the copies, as the list of names below
    // shows.
    store.insertDocument(QStringLiteral("new"), PageDocument::untitled(QStringLiteral("new"), url(QStringLiteral("new.md")), environment()));

    // Copies go flat into the target, so guide/index.md and index.md compete for one name. With
    // INDEX.md already there, the first becomes index-2.md and the second index-3.md, while notes
    // is free and stays as it is.
    const auto copies = store.saveCopies(target.path());
    ASSERT_TRUE(std::holds_alternative<QList<QUrl>>(copies));
    QStringList names;
    for (const QUrl &copy : std::get<QList<QUrl>>(copies))
        names.append(QFileInfo(copy.toLocalFile()).fileName());
    // In page-id order: guide/index.md, index.md, notes.
    EXPECT_EQ(names, (QStringList{QStringLiteral("index-2.md"), QStringLiteral("index-3.md"), QStringLiteral("notes")}));
    QFile guide(target.filePath(QStringLiteral("index-2.md")));
    ASSERT_TRUE(guide.open(QIODevice::ReadOnly));
    EXPECT_EQ(guide.readAll(), "guide");
    // The three copies and the INDEX.md that was there before, which has not been replaced.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 4);
}

// The result is either the list of copies or an error. A target folder that doesn't exist is not
// created, and the caller gets the error instead of an empty list.
TEST_F(Store, SaveCopiesStopsAtTheFirstFailure)
{
    store.insertDocument(QStringLiteral("a.md"),
                         std::make_shared<PageDocument>(QStringLiteral("a.md"), url(QStringLiteral("a.md")), "a", environment()));
    const auto copies = store.saveCopies(QStringLiteral("/nonexistent-folder-for-copies"));
    ASSERT_TRUE(std::holds_alternative<FileError>(copies));
    EXPECT_TRUE(std::get<FileError>(copies).isNotFound());
}

TEST_F(Store, FlushAllSavesOneDocumentAfterTheOther)
{
    putPage(QStringLiteral("a.md"), "a");
    putPage(QStringLiteral("b.md"), "b");
    auto a = openNow(store, QStringLiteral("a.md"));
    auto b = openNow(store, QStringLiteral("b.md"));
    // An empty range at the end of the single byte, so this appends: a becomes a!.
    a->replace(1, 1, "!", QStringLiteral("Edit"), false);
    b->replace(1, 1, "?", QStringLiteral("Edit"), false);
    QFuture<void> flushed = store.flushAll();
    drainEvents();
    // Both pages have edits, but only one write has been started. The second waits for the first
    // to be completed.
    ASSERT_EQ(writer->writes.size(), 1u);
    EXPECT_EQ(writer->writes[0].bytes, "a!");
    writer->completeSaved();
    ASSERT_EQ(writer->writes.size(), 2u);
    EXPECT_EQ(writer->writes[1].bytes, "b?");
    EXPECT_FALSE(flushed.isFinished());
    // A failure doesn't hold up the flush: the future finishes all the same, and the error is
    // found in the state of the document concerned.
    writer->complete(WriteResult::failed(SaveFailure::locked()));
    EXPECT_TRUE(flushed.isFinished());
    // A flush ends in rest, without the saved notice that an explicit save shows.
    EXPECT_EQ(a->state(), State::rest());
    EXPECT_EQ(b->state(), State::failed(SaveFailure::locked()));
}

} // namespace

namespace {

// A real folder and the real page writer: pages that are symbolic links, to a file
// inside the folder or to one outside it.
class FolderBoundStore : public DocumentFixture
{
protected:
    // Sets up two links: link.md leads to a file in the other temporary folder, alias.md to
    // page.md beside it. The store is made only now because it needs the real writer.
    void SetUp() override
    {
        DocumentFixture::SetUp();
        ASSERT_TRUE(root.isValid() && outside.isValid());
        write(outside.filePath(QStringLiteral("target.md")), "# Outside\n");
        write(root.filePath(QStringLiteral("page.md")), "# Inside\n");
        ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("target.md")), root.filePath(QStringLiteral("link.md"))));
        ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("page.md")), root.filePath(QStringLiteral("alias.md"))));
        PageDocument::Environment realWriter = environment();
        realWriter.writer = std::make_shared<CoordinatedPageWriter>();
        store = std::make_unique<PageDocumentStore>(realWriter);
        // The temporary folder's own path may contain a link. Resolving it first lets the resolved
        // path of a page be compared with the root; otherwise pages inside could look as if they
        // were outside.
        store->setFolderRoot(FileSystem::realPath(root.path()));
    }

    // A failed ASSERT leaves only this helper, not the test that called it. The bytes reach the
    // disk when the QFile is destroyed at the end.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Opening follows links, so reading alias.md or link.md would give the target's content. Tests
    // therefore read the target itself.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    std::shared_ptr<PageDocument> openNow(const QString &pageID)
    {
        auto future = store->open(pageID, QUrl::fromLocalFile(root.filePath(pageID)));
        EXPECT_TRUE(waitFor(future));
        return future.result();
    }

    QTemporaryDir root;
    QTemporaryDir outside;
    // Declared after the two folders and so destroyed before them, while the files of its
    // documents still exist.
    std::unique_ptr<PageDocumentStore> store;
};

TEST_F(FolderBoundStore, PageLinkedOutside_IsReadOnlyAndItsSaveFailsWithoutWriting)
{
    auto document = openNow(QStringLiteral("link.md"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->bytes(), "# Outside\n");
    // The reason is already set on opening, so the page can be shown as read-only before anyone
    // types.
    EXPECT_EQ(document->readOnlyReason(), std::optional<QString>(PageDocumentStore::outsideFolderReason()));

    document->replace(0, 0, "x", QStringLiteral("Typing"), true);
    EXPECT_EQ(document->bytes(), "# Outside\n") << "a read-only page refuses edits";
    // There are no edits to write, yet an explicit save must not end as if it had worked. It
    // reports the failure, and the target outside keeps its content.
    ASSERT_TRUE(waitFor(document->save(true)));
    EXPECT_EQ(document->state(), State::failed(SaveFailure::outsideFolder()));
    EXPECT_NE(document->state().statusText(), State::saved().statusText());
    EXPECT_EQ(read(outside.filePath(QStringLiteral("target.md"))), "# Outside\n");
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("link.md"))).isSymLink());
}

TEST_F(FolderBoundStore, LinkInsideTheFolder_IsWrittenThrough)
{
    auto document = openNow(QStringLiteral("alias.md"));
    ASSERT_TRUE(document);
    EXPECT_FALSE(document->isReadOnly());
    // An empty range at the end of the text, so the line is appended.
    document->replace(document->bytes().size(), document->bytes().size(), "More.\n", QStringLiteral("Typing"), false);
    ASSERT_TRUE(waitFor(document->save(true)));
    EXPECT_EQ(document->state().kind, State::Kind::saved);
    EXPECT_EQ(read(root.filePath(QStringLiteral("page.md"))), "# Inside\nMore.\n");
    // The write has to go to page.md, where the link leads. Replacing alias.md itself by a new
    // file would turn the link into a separate page and leave page.md with the old text.
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("alias.md"))).isSymLink());
}

TEST_F(FolderBoundStore, LinkRetargetedOutsideAfterOpening_SaveFailsWithoutWriting)
{
    auto document = openNow(QStringLiteral("alias.md"));
    ASSERT_TRUE(document);
    // The link led inside the folder when the page was opened, so the document accepts edits. The
    // check on opening is thus not enough, and the target has to be looked at again for each save.
    ASSERT_TRUE(QFile::remove(root.filePath(QStringLiteral("alias.md"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("target.md")), root.filePath(QStringLiteral("alias.md"))));

    document->replace(0, 0, "x", QStringLiteral("Typing"), false);
    ASSERT_TRUE(waitFor(document->save(true)));
    // The file outside also differs from the base # Inside, but the result is the failure for
    // leaving the folder and not a conflict, which would offer to replace that file.
    EXPECT_EQ(document->state(), State::failed(SaveFailure::outsideFolder()));
    EXPECT_EQ(read(outside.filePath(QStringLiteral("target.md"))), "# Outside\n");
}

} // namespace
