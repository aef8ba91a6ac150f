/*
 * Builds the translated texts shown around a page operation: questions before it, results and undo
 * titles after it, and explanations when it fails in part. Longer texts are put together from
 * whole sentences, each translated by itself, and sentences that don't apply are left out. Texts
 * with a number go through one helper, which picks the singular or plural wording. The functions
 * keep no state; just the partial failure text and the file title lookup need the tree, to show
 * page titles instead of paths.
 */
#include "Tarvel/Flows/PageOperationTexts.h"

#include "Tarvel/PageArea/PageLocation.h"
#include "Workspace/DocumentationTree.h"

#include <QCoreApplication>

namespace Tarvel::PageOperationFlow {

// The kinds for Home and for unused files have fixed texts and ignore the name.
QString failureTitle(const QString &name, Kind kind)
{
    // There is no default case, so compilers can warn when a new kind lacks a text. The empty
    // string after the switch is for values outside the listed kinds.
    switch (kind) {
    case Kind::rename: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” couldn't be renamed").arg(name);
    case Kind::move: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” couldn't be moved").arg(name);
    case Kind::duplicate: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” couldn't be duplicated").arg(name);
    case Kind::trash: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” couldn't be moved to the Trash").arg(name);
    case Kind::addChildPage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” couldn't be changed").arg(name);
    case Kind::turnIntoPage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” couldn't be turned into a page").arg(name);
    case Kind::turnIntoFolder: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” couldn't be turned into a folder").arg(name);
    case Kind::addHomePage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "The Home page couldn't be added");
    case Kind::removeHomePage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "The Home page couldn't be removed");
    case Kind::moveToUnused: return QCoreApplication::translate("Tarvel::PageOperationFlow", "The files couldn't be moved to Unused");
    }
    return {};
}

// These texts have no full stop, because partialFailureTexts continues them with ", but" and the
// footer puts a separator after them.
QString successText(const QString &name, Kind kind)
{
    switch (kind) {
    case Kind::rename: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” was renamed").arg(name);
    case Kind::move: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” was moved").arg(name);
    case Kind::duplicate: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” was duplicated").arg(name);
    case Kind::trash: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” was moved to the Trash").arg(name);
    case Kind::addChildPage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” was changed").arg(name);
    case Kind::turnIntoPage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” was turned into a page").arg(name);
    case Kind::turnIntoFolder: return QCoreApplication::translate("Tarvel::PageOperationFlow", "“%1” was turned into a folder").arg(name);
    case Kind::addHomePage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "The Home page was added");
    case Kind::removeHomePage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "The Home page was removed");
    case Kind::moveToUnused: return QCoreApplication::translate("Tarvel::PageOperationFlow", "The files were moved to Unused");
    }
    return {};
}

// Each kind needs an entry in all three switches, or the missing text comes out empty.
QString undoTitle(Kind kind)
{
    switch (kind) {
    case Kind::rename: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Rename");
    case Kind::move: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Move");
    case Kind::duplicate: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Duplicate");
    case Kind::trash: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Move to Trash");
    case Kind::addChildPage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Add Child Page");
    case Kind::turnIntoPage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Turn into Page");
    case Kind::turnIntoFolder: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Turn into Folder");
    case Kind::addHomePage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Add Home Page");
    case Kind::removeHomePage: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Remove Home Page");
    case Kind::moveToUnused: return QCoreApplication::translate("Tarvel::PageOperationFlow", "Undo Move to Unused");
    }
    return {};
}

namespace {

// A counted text: English has one form for one and another for the rest; the catalog
// gives each language its own forms of both.
QString counted(qint64 count, const char *one, const char *many)
{
    // The count is used twice: here to choose the source text, and by translate() to fill in %n
    // and pick the catalog's plural form. So 1 gives "1 link updated", while 0 and 2 take the
    // other text, as in "0 links updated".
    return QCoreApplication::translate("Tarvel::PageOperationFlow", count == 1 ? one : many, nullptr, int(count));
}

} // namespace

QString linksUpdatedText(qint64 count)
{
    // The macros leave the strings as they are but mark them for Qt's lupdate tool, which can't
    // find texts that reach translate() through a variable. The context must match the one used in
    // counted(), or the translation isn't found.
    return counted(count, QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "%n link updated"),
                   QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "%n links updated"));
}

QString linksNotUpdatedText(qint64 count)
{
    // Also used as the second half of the partial failure message, so it has no full stop either.
    return counted(count, QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "%n link wasn't updated"),
                   QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "%n links weren't updated"));
}

QString footerText(const QString &text, qint64 count)
{
    // Both values go into one arg() call, which replaces them in a single pass. With two chained
    // calls, a "%2" inside a page name would be taken for the second placeholder.
    return QCoreApplication::translate("Tarvel::PageOperationFlow", "%1 · %2",
                                       "A footer: what was done · how many links were updated")
        .arg(text, linksUpdatedText(count));
}

// Goes from file path to page ID through the file table, and from there to the page's title. If
// either step finds nothing, the path itself is shown, so the text still names the file.
QString titleForFile(const QString &path, const DocumentationTree &tree)
{
    const DocumentationTree::FileTable table = tree.fileTable();
    const auto found = table.constFind(path);
    if (found == table.cend())
        return path;
    const std::optional<PageLocation> location = PageLocation::build(found.value(), tree);
    return location ? location->title : path;
}

// Returns the headline and the details under it, for an operation that was done while some files
// with links to the page could not be changed. It expects at least one failure: an empty list
// would still give a headline, about 0 links.
std::pair<QString, QString> partialFailureTexts(const QString &name, Kind kind,
                                                const QList<PageOperationRunner::Failure> &failures,
                                                const DocumentationTree &tree)
{
    // The success text comes first because the operation itself did take place.
    const QString message = QCoreApplication::translate("Tarvel::PageOperationFlow", "%1, but %2",
                                                        "“Deployment” was moved, but 2 links weren't updated")
                                .arg(successText(name, kind), linksNotUpdatedText(failures.size()));
    QStringList sentences;
    // Each failed file gets its own sentence with its own reason, in the order of the list.
    for (const PageOperationRunner::Failure &failure : failures) {
        const QString title = titleForFile(failure.path, tree);
        sentences.append(failures.size() == 1
                             ? QCoreApplication::translate("Tarvel::PageOperationFlow",
                                                           "%1 couldn't be changed because %2. Its link still points to the old location.")
                                   .arg(title, failure.reason)
                             : QCoreApplication::translate("Tarvel::PageOperationFlow",
                                                           "%1 couldn't be changed because %2. Its links still point to the old location.")
                                   .arg(title, failure.reason));
    }
    // This sentence closes the details however many files are listed.
    sentences.append(QCoreApplication::translate("Tarvel::PageOperationFlow", "Nothing was deleted."));
    return {message, sentences.join(QLatin1Char(' '))};
}

QString conflictText(const QString &title)
{
    return QCoreApplication::translate("Tarvel::PageOperationFlow",
                                       "“%1” changed on disk while you were editing it. Resolve that first.")
        .arg(title);
}

// Callers ask for this just when the count is above zero; otherwise it would warn about "0 pages".
QString brokenLinksWarning(qint64 count)
{
    return counted(count,
        QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "%n page links to it. That link will stop working."),
        QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "%n pages link to it. Those links will stop working."));
}

// Each warning appears just when its count is above zero, and the note on restoring is there in
// each case. With no links and 2 attachments, the text starts at "Its 2 attachments".
QString trashInformativeText(qint64 linkCount, qint64 attachmentCount)
{
    QStringList sentences;
    if (linkCount > 0)
        sentences.append(brokenLinksWarning(linkCount));
    if (attachmentCount > 0)
        sentences.append(counted(attachmentCount,
            QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "Its %n attachment that no other page uses goes to the Trash too."),
            QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "Its %n attachments that no other page uses go to the Trash too.")));
    sentences.append(QCoreApplication::translate("Tarvel::PageOperationFlow", "You can restore it from the Trash."));
    return sentences.join(QLatin1Char(' '));
}

// Returns the question and the text below it, which shows the file's path before and after the
// change along with the effect on links.
std::pair<QString, QString> childPageAlertTexts(const QString &title, const QString &file, qint64 linkingCount)
{
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    // The dot counts as the start of an extension just when it comes after the first character of
    // the last path component. "guide/setup.md" has its dot at 11 and its slash at 5, and 11 > 6
    // gives "guide/setup". In "guide/.notes" the dot is at 6, so the name stays whole, as does one
    // whose only dot is in a folder name.
    const QString stem = dot > file.lastIndexOf(QLatin1Char('/')) + 1 ? file.left(dot) : file;
    const QString message = QCoreApplication::translate("Tarvel::PageOperationFlow", "Add a child page to “%1”?").arg(title);
    QString informative =
        QCoreApplication::translate("Tarvel::PageOperationFlow",
                                    "%1 will become a page with child pages. Its content does not change.")
            .arg(title);
    // The paths are joined on outside the translated texts and after arg() has run, so they appear
    // exactly as they are, even with a percent sign in them. For "guide/setup.md" the line reads
    // "guide/setup.md → guide/setup/README.md".
    informative += QStringLiteral("\n\n") + file + QStringLiteral(" → ") + stem + QStringLiteral("/README.md\n\n");
    // This line is shown for a count of 0 as well, since its second half is about the page's own
    // links: the file moves one folder deeper, so its relative paths need another "../".
    informative += counted(linkingCount,
        QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "The link to it from %n page is updated · its own relative links and image paths gain ../"),
        QT_TRANSLATE_N_NOOP("Tarvel::PageOperationFlow", "Links to it from %n pages are updated · its own relative links and image paths gain ../"));
    informative += QLatin1Char('\n');
    informative += QCoreApplication::translate("Tarvel::PageOperationFlow",
                                               "Section links keep working · the new child is created next to README.md");
    return {message, informative};
}

// Returns the question and its details. The broken link warning is the same as for moving a page
// to the Trash.
std::pair<QString, QString> homePageRemovalTexts(const QString &file, qint64 linkCount, const QString &presentName,
                                                 const QString &nameWithoutHome)
{
    QStringList parts;
    parts.append(QCoreApplication::translate("Tarvel::PageOperationFlow",
                                             "%1 goes to the Trash; the pages stay where they are.")
                     .arg(file));
    if (linkCount > 0)
        parts.append(brokenLinksWarning(linkCount));
    // The new name is worth a sentence just when removing Home changes what the documentation is
    // called.
    if (nameWithoutHome != presentName)
        parts.append(QCoreApplication::translate("Tarvel::PageOperationFlow", "The documentation will be called “%1”.")
                         .arg(nameWithoutHome));
    parts.append(QCoreApplication::translate("Tarvel::PageOperationFlow", "You can restore it from the Trash."));
    return {QCoreApplication::translate("Tarvel::PageOperationFlow", "Remove the Home page?"),
            parts.join(QLatin1Char(' '))};
}

} // namespace Tarvel::PageOperationFlow
