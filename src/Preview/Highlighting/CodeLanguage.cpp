/*
 * Holds the fixed table of fence languages, looks rows up in it and cuts words out of info
 * strings. The exact lookup and the picker search both walk the table through all() and return
 * copies of its rows. Both lower-case only the incoming text, so words and aliases in the table
 * must be written in lower case to be found. The info-string helpers do not consult the table, and
 * what they return keeps its case.
 */
#include "Preview/Highlighting/CodeLanguage.h"

#include <algorithm>
#include <initializer_list>

namespace Tarvel {

namespace {

CodeLanguage row(const char *name, const char *word, std::initializer_list<const char *> aliases = {})
{
    CodeLanguage language{QString::fromUtf8(name), QString::fromUtf8(word), {}};
    for (const char *alias : aliases)
        language.aliases.append(QString::fromUtf8(alias));
    return language;
}

QList<CodeLanguage> buildTable()
{
    return {
        row("Bash", "bash", {"sh", "zsh"}),
        row("C", "c", {"h"}),
        row("C#", "csharp", {"cs"}),
        row("C++", "cpp", {"c++", "cc", "hpp"}),
        row("CSS", "css"),
        row("Diff", "diff", {"patch"}),
        row("Dockerfile", "dockerfile", {"docker"}),
        row("Go", "go", {"golang"}),
        row("GraphQL", "graphql", {"gql"}),
        row("HTML", "html", {"xhtml"}),
        row("INI", "ini", {"cfg"}),
        row("Java", "java"),
        row("JavaScript", "javascript", {"js", "jsx"}),
        row("JSON", "json", {"jsonc"}),
        row("Kotlin", "kotlin", {"kt"}),
        row("Makefile", "makefile", {"make", "mk"}),
        row("Markdown", "markdown", {"md"}),
        row("Objective-C", "objectivec", {"objc", "obj-c"}),
        row("PHP", "php"),
        row("PowerShell", "powershell", {"ps1", "pwsh"}),
        row("Python", "python", {"py"}),
        row("Ruby", "ruby", {"rb"}),
        row("Rust", "rust", {"rs"}),
        row("Shell", "shell", {"console", "shell-session"}),
        row("SQL", "sql"),
        row("Swift", "swift"),
        row("TOML", "toml"),
        row("TypeScript", "typescript", {"ts", "tsx"}),
        row("XML", "xml", {"plist", "svg"}),
        row("YAML", "yaml", {"yml"}),
    };
}

// The keys a query is compared with: the lower-cased name, the word, the aliases.
QStringList keys(const CodeLanguage &language)
{
    // Only the display name needs lowering. Including it lets the picker find C# by "c#", which is
    // neither its word nor an alias, so named() gives none for it.
    QStringList result{language.name.toLower(), language.word};
    result.append(language.aliases);
    return result;
}

// Narrower than QChar::isSpace: a line break is not trimmed, so a query holding one matches no
// key.
bool isTrimmedBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

const QList<CodeLanguage> &CodeLanguage::all()
{
    // Built on the first call; initialisation of a local static is thread-safe, and the returned
    // reference stays valid while the program runs.
    static const QList<CodeLanguage> table = buildTable();
    return table;
}

std::optional<CodeLanguage> CodeLanguage::named(const std::optional<QString> &word)
{
    if (!word)
        return std::nullopt;
    const QString lowered = word->toLower();
    if (lowered.isEmpty())
        return std::nullopt;
    for (const CodeLanguage &language : all()) {
        if (language.word == lowered || language.aliases.contains(lowered))
            return language;
    }
    return std::nullopt;
}

QList<CodeLanguage> CodeLanguage::matching(const QString &query)
{
    qsizetype start = 0;
    qsizetype end = query.size();
    while (start < end && isTrimmedBlank(query[start]))
        ++start;
    while (end > start && isTrimmedBlank(query[end - 1]))
        --end;
    const QString needle = query.mid(start, end - start).toLower();
    if (needle.isEmpty())
        return all();

    // Two lists rank prefix matches first while each keeps table order, and the else keeps a row
    // from appearing twice. For "sh" the prefixed rows are Bash (alias sh) and Shell, then C#
    // (csharp) and PowerShell follow as containing it.
    QList<CodeLanguage> prefixed;
    QList<CodeLanguage> containing;
    for (const CodeLanguage &language : all()) {
        const QStringList languageKeys = keys(language);
        if (std::any_of(languageKeys.begin(), languageKeys.end(),
                        [&](const QString &key) { return key.startsWith(needle); }))
            prefixed.append(language);
        else if (std::any_of(languageKeys.begin(), languageKeys.end(),
                             [&](const QString &key) { return key.contains(needle); }))
            containing.append(language);
    }
    return prefixed + containing;
}

std::optional<QString> CodeLanguage::firstInfoWord(const std::optional<QString> &info)
{
    if (!info)
        return std::nullopt;
    const QStringView word = firstInfoWordView(*info);
    if (word.isEmpty())
        return std::nullopt;
    return word.toString();
}

// The result points into the caller's text, which must outlive it. For blank input start and end
// both reach the size, giving an empty view.
QStringView CodeLanguage::firstInfoWordView(QStringView info)
{
    qsizetype start = 0;
    while (start < info.size() && info[start].isSpace())
        ++start;
    qsizetype end = start;
    while (end < info.size() && !info[end].isSpace())
        ++end;
    return info.sliced(start, end - start);
}

// Words are joined, not cut at the first space: "obj c" becomes "objc". The result can be empty.
QString CodeLanguage::sanitizedWord(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace() && c != QLatin1Char('`'))
            result.append(c);
    }
    return result;
}

std::ostream &operator<<(std::ostream &out, const CodeLanguage &language)
{
    return out << language.name.toStdString();
}

} // namespace Tarvel
