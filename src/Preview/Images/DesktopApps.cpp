/*
 * Looks up desktop applications by their desktop-file id or name, works out which one opens a file
 * by default, and starts programs with a file. A lookup goes from find through the application
 * folders to read, which builds an application from the keys of the first matching entry. For a
 * default, the file's type is checked against the remembered answers, and xdg-mime and then the
 * list files are asked when there is none. What is remembered is an id, not an application, so the
 * entry is read anew on each use. That store is one static hash without a lock, so calls that
 * reach it belong on one thread. Starting goes through command, which turns Exec into a word list.
 */
#include "Preview/Images/DesktopApps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace Tarvel::DesktopApps {

QString xdgMimeProgram();

namespace {

// The text arrives in a variable, which the translation tools cannot extract. Callers therefore
// mark their literals with QT_TRANSLATE_NOOP, using the same context as here, or the lookup finds
// no translation.
QString translated(const char *text)
{
    return QCoreApplication::translate("Tarvel::DesktopApps", text);
}

QString environment(const char *name, const QString &fallback)
{
    // A variable that is set but empty counts as unset, so the fallback applies to both.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

// The general escapes of a desktop entry's string values.
QString unescaped(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 >= value.size()) {
            out.append(c);
            continue;
        }
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out.append(u' '); break;
        case 'n': out.append(u'\n'); break;
        case 't': out.append(u'\t'); break;
        case 'r': out.append(u'\r'); break;
        case '\\': out.append(u'\\'); break;
        // An unknown escape keeps its backslash, because Exec has a second level of escaping that
        // command undoes later. Four backslashes in the file become two here and one inside quotes
        // there.
        default: out.append(u'\\').append(next); break;
        }
    }
    return out;
}

// The [Desktop Entry] group's keys; localised keys are left out.
QHash<QString, QString> entryKeys(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    // A file that cannot be opened or is larger than 1 MiB gives no keys. read then finds no Type
    // and reports no application.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return keys;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Any other group header switches reading off again, so the Name and Exec of an action
            // group do not mix with those of the application.
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inEntry || line.startsWith(u'#') || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of two equal keys wins. A key such as Name[de] differs from Name and so cannot
        // take its place.
        if (!keys.contains(key))
            keys.insert(key, line.mid(equals + 1).trimmed());
    }
    return keys;
}

QStringList mimeappsFiles()
{
    QStringList files;
    // The order is the precedence: the user's configuration, the system's configuration, then the
    // data folders. defaultFromLists stops at the first file that names an installed application.
    files.append(environment("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))
                 + QStringLiteral("/mimeapps.list"));
    for (const QString &folder : environment("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(u':', Qt::SkipEmptyParts))
        files.append(folder + QStringLiteral("/mimeapps.list"));
    for (const QString &folder : applicationFolders()) {
        files.append(folder + QStringLiteral("/mimeapps.list"));
        files.append(folder + QStringLiteral("/defaults.list"));
    }
    return files;
}

std::optional<QString> defaultFromLists(const QString &mimeType)
{
    for (const QString &path : mimeappsFiles()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool inDefaults = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'[')) {
                inDefaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            // The equals sign is part of the comparison, so text/x does not match a line for
            // text/xml.
            if (!inDefaults || !line.startsWith(mimeType + u'='))
                continue;
            // A line may name several ids, as in "a.desktop;b.desktop;". Those that find rejects
            // are passed over, and when none is left the search goes on with later lines and
            // files.
            for (const QString &id : line.mid(mimeType.size() + 1).split(u';', Qt::SkipEmptyParts)) {
                if (find(id.trimmed()))
                    return id.trimmed();
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> defaultFromXdgMime(const QString &mimeType)
{
    const QString program = xdgMimeProgram();
    if (program.isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(program, {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    // This blocks the caller for up to two seconds. It also returns false when the program could
    // not be started. The short second wait lets a killed process end before the QProcess is
    // destroyed.
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(200);
        return std::nullopt;
    }
    const QString id = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // Empty output means that xdg-mime knows no default. An id is a plain file name, so output
    // with a slash is refused. Whether the application is installed is left to rememberDefault.
    if (process.exitCode() != 0 || id.isEmpty() || id.contains(u'/'))
        return std::nullopt;
    return id;
}

} // namespace

QStringList applicationFolders()
{
    QStringList folders{environment("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))
                        + QStringLiteral("/applications")};
    // Empty parts are skipped, so "/a::/b" gives two folders and not a third one at the root.
    for (const QString &folder :
         environment("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(u':', Qt::SkipEmptyParts))
        folders.append(folder + QStringLiteral("/applications"));
    return folders;
}

std::optional<DesktopApp> read(const QString &path, const QString &id)
{
    const QHash<QString, QString> keys = entryKeys(path);
    // Type must be present and match exactly. NoDisplay is not looked at, so an entry that menus
    // leave out can still be found and started.
    if (keys.value(QStringLiteral("Type")) != QLatin1String("Application")
        || keys.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return std::nullopt;
    // Escapes are undone once, here, so users of the struct must not undo them again. The values
    // follow the order of the struct's fields: id, name, icon, exec.
    DesktopApp app{id, unescaped(keys.value(QStringLiteral("Name"))), unescaped(keys.value(QStringLiteral("Icon"))),
                   unescaped(keys.value(QStringLiteral("Exec")))};
    if (app.name.isEmpty() || app.exec.isEmpty())
        return std::nullopt;
    return app;
}

std::optional<DesktopApp> find(const QString &id)
{
    // The id becomes part of a path below, so a slash or a leading dot is refused to keep it a
    // plain file name.
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(u'/') || id.startsWith(u'.'))
        return std::nullopt;
    // "vendor-app.desktop" may also stand in the folder "vendor" as "app.desktop".
    QStringList relatives{id};
    // One dash at a time becomes a slash: "a-b-c.desktop" also tries "a/b-c.desktop" and
    // "a-b/c.desktop", but not "a/b/c.desktop". A dash at the very start ends the loop at once.
    for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
        QString nested = id;
        nested[dash] = u'/';
        relatives.append(nested);
    }
    for (const QString &folder : applicationFolders()) {
        for (const QString &relative : relatives) {
            const QString path = folder + u'/' + relative;
            // The first file that exists decides, even when read rejects it. A user's entry with
            // Hidden=true thus hides the system's entry of the same id instead of letting it
            // through.
            if (QFileInfo(path).isFile())
                return read(path, id);
        }
    }
    return std::nullopt;
}

std::optional<DesktopApp> findByName(const QString &prefix)
{
    for (const QString &folder : applicationFolders()) {
        const QStringList names = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString &name : names) {
            // The name goes through find rather than being read from this folder, so an entry in
            // an earlier folder still overrides it. Entries in subfolders are not listed. The
            // prefix is compared with case, and an empty one would match the first usable
            // application.
            const std::optional<DesktopApp> app = find(name);
            if (app && app->name.startsWith(prefix))
                return app;
        }
    }
    return std::nullopt;
}

namespace {

// Answers are kept per type and environment, so a toolbar refresh asks once.
QHash<QString, std::optional<QString>> &knownDefaults()
{
    // An empty value is an answer too: the type was asked for and has no default. Entries stay
    // until the process ends.
    static QHash<QString, std::optional<QString>> known;
    return known;
}

QString defaultKey(const QString &mimeType)
{
    // Line feeds keep the parts apart. When one of these variables changes, the key changes with
    // it and the type is asked for again.
    return mimeType + u'\n' + qEnvironmentVariable("XDG_DATA_DIRS") + u'\n' + qEnvironmentVariable("XDG_DATA_HOME")
         + u'\n' + qEnvironmentVariable("XDG_CONFIG_HOME");
}

} // namespace

QString mimeTypeOf(const QString &filePath)
{
    // The default matching mode looks at the file's content as well as its name, so the file
    // should exist for the best answer.
    return QMimeDatabase().mimeTypeForFile(filePath).name();
}

QString xdgMimeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
}

std::optional<std::optional<DesktopApp>> knownDefault(const QString &mimeType)
{
    const auto found = knownDefaults().constFind(defaultKey(mimeType));
    if (found == knownDefaults().constEnd())
        return std::nullopt;
    // The conditional yields an optional application, which the return wraps once more. An empty
    // inner value therefore means "asked, but no application", while the bare nullopt above means
    // "not asked yet". Running find again notices an application removed since.
    return *found ? find(**found) : std::nullopt;
}

void rememberDefault(const QString &mimeType, const std::optional<QString> &xdgMimeAnswer)
{
    std::optional<QString> id = xdgMimeAnswer;
    // An id from xdg-mime counts only when its entry can be read. Otherwise the lists decide, and
    // their answer is stored even when it is empty, so the same type is not asked for again.
    if (!id || id->contains(u'/') || !find(*id))
        id = defaultFromLists(mimeType);
    knownDefaults().insert(defaultKey(mimeType), id);
}

std::optional<DesktopApp> defaultFor(const QString &filePath)
{
    const QString mimeType = mimeTypeOf(filePath);
    if (const auto known = knownDefault(mimeType))
        return *known;
    // The first question for a type waits for xdg-mime; later ones are answered from the store.
    // The second knownDefault reads back what was just stored, and value_or only removes the outer
    // optional.
    rememberDefault(mimeType, defaultFromXdgMime(mimeType));
    return knownDefault(mimeType).value_or(std::nullopt);
}

std::optional<QStringList> command(const DesktopApp &app, const QString &filePath)
{
    // Arguments split at blanks outside double quotes; inside quotes \" \` \$ \\ escape.
    QStringList arguments;
    QString argument;
    bool inQuotes = false;
    // Records that a quote was opened, so that a quoted empty word still counts as a word. With
    // Exec "" app the program is then empty and refused below, instead of app moving up to become
    // the program.
    bool started = false;
    const QString &exec = app.exec;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec.at(i + 1))) {
                argument.append(exec.at(++i));
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                argument.append(c);
            }
        } else if (c == u'"') {
            inQuotes = true;
            started = true;
        } else if (c == u' ' || c == u'\t') {
            if (started || !argument.isEmpty())
                arguments.append(argument);
            argument.clear();
            started = false;
        } else {
            argument.append(c);
        }
    }
    // A quote left open makes the word borders unknown, so nothing is started.
    if (inQuotes)
        return std::nullopt;
    if (started || !argument.isEmpty())
        arguments.append(argument);
    if (arguments.isEmpty())
        return std::nullopt;
    QStringList result;
    bool fileGiven = false;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &word = arguments.at(index);
        // Field codes count as the file only after the first word, so the file can never become
        // the program. The list codes %F and %U receive the same single file.
        if (index > 0 && (word == QLatin1String("%f") || word == QLatin1String("%F"))) {
            result.append(filePath);
            fileGiven = true;
        } else if (index > 0 && (word == QLatin1String("%u") || word == QLatin1String("%U"))) {
            result.append(QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded));
            fileGiven = true;
        } else if (index > 0 && word == QLatin1String("%i")) {
            if (!app.icon.isEmpty())
                result.append({QStringLiteral("--icon"), app.icon});
        } else {
            QString expanded;
            for (qsizetype i = 0; i < word.size(); ++i) {
                // A percent sign at the end of a word has no code after it and stays.
                if (word.at(i) != u'%' || i + 1 >= word.size()) {
                    expanded.append(word.at(i));
                    continue;
                }
                const QChar code = word.at(++i);
                if (code == u'%')
                    expanded.append(u'%');
                else if (code == u'c')
                    expanded.append(app.name);
                // Other field codes are dropped, as deprecated or empty here.
            }
            // A word made only of dropped codes, such as %k, disappears instead of becoming an
            // empty argument. The first word is kept even when empty, so that front() below has
            // something to look at.
            if (!expanded.isEmpty() || index == 0)
                result.append(expanded);
        }
    }
    if (result.front().isEmpty())
        return std::nullopt;
    if (!fileGiven)
        result.append(filePath);
    return result;
}

bool launch(const DesktopApp &app, const QString &filePath)
{
    const std::optional<QStringList> words = command(app, filePath);
    if (!words)
        return false;
    // The words go to the process as a list, so blanks in the file's path need no quoting. The
    // result tells only whether the program could be started, not how it ended.
    return QProcess::startDetached(words->front(), words->mid(1));
}

bool launchProgram(const QString &program, const QString &filePath)
{
    // Folders usually carry the executable permission as well, hence the second test. The program
    // is taken as a path and not searched for in PATH.
    if (!QFileInfo(program).isExecutable() || QFileInfo(program).isDir())
        return false;
    return QProcess::startDetached(program, {filePath});
}

QList<DiagramApp> diagramApps(bool bpmn)
{
    // The list is built on each call, so its translated parts follow the language in use at that
    // time. An entry without ids is found by its name alone.
    const QString vsCode = QStringLiteral("Visual Studio Code");
    const QStringList codeIDs{QStringLiteral("code.desktop"), QStringLiteral("com.visualstudio.code.desktop")};
    const QStringList ideaIDs{QStringLiteral("jetbrains-idea.desktop"), QStringLiteral("jetbrains-idea-ce.desktop"),
                              QStringLiteral("com.jetbrains.IntelliJ-IDEA-Ultimate.desktop"),
                              QStringLiteral("com.jetbrains.IntelliJ-IDEA-Community.desktop")};
    const QStringList cursorIDs{QStringLiteral("cursor.desktop")};
    if (bpmn) {
        const QString bpmnExtension = translated(QT_TRANSLATE_NOOP("Tarvel::DesktopApps", "with the BPMN Editor extension"));
        return {
            {QStringLiteral("Camunda Modeler"), {QStringLiteral("camunda-modeler.desktop")},
             QStringLiteral("https://camunda.com/download/modeler/"), std::nullopt},
            {vsCode, codeIDs, QStringLiteral("https://marketplace.visualstudio.com/items?itemName=bpmn-io.vs-code-bpmn-io"),
             bpmnExtension},
            {QStringLiteral("IntelliJ IDEA"), ideaIDs, QStringLiteral("https://plugins.jetbrains.com/search?search=bpmn"),
             translated(QT_TRANSLATE_NOOP("Tarvel::DesktopApps", "with a BPMN plugin"))},
            {QStringLiteral("Visual Paradigm"), {}, QStringLiteral("https://www.visual-paradigm.com/download/"),
             std::nullopt},
            {QStringLiteral("Cursor"), cursorIDs, QStringLiteral("https://cursor.com/"), bpmnExtension},
        };
    }
    const QString drawioExtension =
        translated(QT_TRANSLATE_NOOP("Tarvel::DesktopApps", "with the Draw.io Integration extension"));
    return {
        {QStringLiteral("draw.io"), {QStringLiteral("drawio.desktop"), QStringLiteral("com.jgraph.drawio.desktop.desktop")},
         QStringLiteral("https://www.drawio.com/"), std::nullopt},
        {vsCode, codeIDs,
         QStringLiteral("https://marketplace.visualstudio.com/items?itemName=hediet.vscode-drawio"), drawioExtension},
        {QStringLiteral("IntelliJ IDEA"), ideaIDs,
         QStringLiteral("https://plugins.jetbrains.com/plugin/15635-diagrams-net-integration"),
         translated(QT_TRANSLATE_NOOP("Tarvel::DesktopApps", "with the Diagrams.net Integration plugin"))},
        {QStringLiteral("Cursor"), cursorIDs, QStringLiteral("https://cursor.com/"), drawioExtension},
        {QStringLiteral("VSCodium"), {QStringLiteral("codium.desktop"), QStringLiteral("com.vscodium.codium.desktop")},
         QStringLiteral("https://vscodium.com/"), drawioExtension},
    };
}

std::optional<DesktopApp> installedApp(const DiagramApp &app)
{
    // An id whose entry is missing or rejected leads on to the next one. The name comes last
    // because a prefix is looser and may match a longer name.
    for (const QString &id : app.ids) {
        if (std::optional<DesktopApp> found = find(id))
            return found;
    }
    return findByName(app.name);
}

} // namespace Tarvel::DesktopApps
