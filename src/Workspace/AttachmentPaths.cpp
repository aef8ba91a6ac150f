/*
 * Decides which folder under assets holds a page's attachments, what new files are called and
 * which Markdown links to them. folderForPage takes paths such as linkedPaths gathers and reuses a
 * folder the page owns, else newFolder makes up a name. Naming and the ownership test both rest on
 * baseName, so changing it changes which existing folders count as a page's own. Nothing here
 * creates files or folders: callers say through sets and callbacks what is taken or shared.
 */
#include "Workspace/AttachmentPaths.h"

#include "MarkdownCore/LinkTarget.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/PageLinks.h"
#include "Workspace/UniformTypes.h"
#include "Platform/RelativePaths.h"

#include <QRandomGenerator>

namespace Tarvel::AttachmentPaths {

namespace {

// The array also holds a terminating null, hence the separate count of 36. inAlphabet must accept
// the same characters, or generated suffixes would not be recognised.
constexpr char16_t suffixAlphabet[] = u"abcdefghijklmnopqrstuvwxyz0123456789";
constexpr quint32 suffixAlphabetSize = 36;
constexpr qsizetype suffixLength = 6;

// The text after the last "." of the last component, or none.
std::optional<QString> extension(const QString &path)
{
    const QString name = RelativePaths::lastComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    // "notes." gives an empty extension, which is not the same as none; ".env" gives "env".
    return name.mid(dot + 1);
}

// Cuts at the last dot only: "a.tar.gz" becomes "a.tar", and ".env" becomes empty.
QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// Knows lower case only; callers lower the text first.
bool inAlphabet(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

// The characters of `name` after the owned prefix "<base name>-", compared lower-cased.
std::optional<QString> afterOwnedPrefix(const QString &name, const QString &pagePath)
{
    // Ignores case but returns the rest as written: for the page "docs/setup.md", "Setup-AB12cd"
    // gives "AB12cd".
    const QString lowerName = name.toLower();
    const QString prefix = baseName(pagePath).toLower() + u'-';
    if (!lowerName.startsWith(prefix))
        return std::nullopt;
    // Lower-casing rarely changes the length; the rest is taken from the end of the name.
    const qsizetype restLength = lowerName.size() - prefix.size();
    // Asked for more characters than there are, right() would return the whole name, prefix
    // included.
    if (restLength > name.size())
        return std::nullopt;
    return name.right(restLength);
}

} // namespace

// Must stay lower case, since folderForPage compares a lower-cased component with it.
QString folderName()
{
    return QStringLiteral("assets");
}

QString unusedFolderPath()
{
    return QStringLiteral("assets/_unused");
}

// "guide/setup.md" gives "setup", "guide/README.md" gives "guide", a top-level "README.md" gives
// "home" and an empty path "page". Pages in different folders can share a base name, so it does
// not identify a page by itself.
QString baseName(const QString &pagePath)
{
    const QStringList components = pagePath.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return QStringLiteral("page");
    const QString stem = withoutExtension(components.last());
    const QString lowerStem = stem.toLower();
    if (lowerStem == u"readme" || lowerStem == u"index")
        return components.size() > 1 ? components[components.size() - 2] : QStringLiteral("home");
    return stem;
}

QString randomSuffix()
{
    // Rejection sampling keeps every character equally likely.
    constexpr quint32 limit = quint32(0x100000000ull / suffixAlphabetSize * suffixAlphabetSize - 1);
    QString suffix;
    suffix.reserve(suffixLength);
    while (suffix.size() < suffixLength) {
        const quint32 word = QRandomGenerator::system()->generate();
        // The limit is 4294967291, the last word before the final incomplete run of 36. The four
        // words above it would make a to d slightly more likely.
        if (word > limit)
            continue;
        suffix += QChar(suffixAlphabet[word % suffixAlphabetSize]);
    }
    return suffix;
}

// Judges the form alone, so a six-letter word such as "images" passes too.
bool isGeneratedSuffix(const QString &text)
{
    if (text.size() != suffixLength)
        return false;
    const QString lower = text.toLower();
    return std::all_of(lower.cbegin(), lower.cend(), inAlphabet);
}

// The parameter hides the function folderName() here. The bare base name counts as owned even
// without a suffix.
bool isOwnedName(const QString &folderName, const QString &pagePath)
{
    if (folderName.toLower() == baseName(pagePath).toLower())
        return true;
    return ownedSuffix(folderName, pagePath).has_value();
}

std::optional<QString> ownedSuffix(const QString &folderName, const QString &pagePath)
{
    const std::optional<QString> rest = afterOwnedPrefix(folderName, pagePath);
    if (!rest || !isGeneratedSuffix(*rest))
        return std::nullopt;
    return rest;
}

// Tries suffixes until one is free, giving for example "assets/setup-k3x9q2". It ends only if
// `suffixes` varies and `taken` eventually says no.
QString newFolder(const QString &pagePath, const FolderTest &taken, const SuffixSource &suffixes)
{
    const QString prefix = folderName() + u'/' + baseName(pagePath) + u'-';
    for (;;) {
        const QString candidate = prefix + suffixes();
        if (!taken(candidate))
            return candidate;
    }
}

// The first linked folder that the page owns and `shared` does not claim wins, so the order of
// linkedPaths matters.
QString folderForPage(const QString &pagePath, const QStringList &linkedPaths, const FolderTest &shared,
                      const FolderTest &taken, const SuffixSource &suffixes)
{
    for (const QString &path : linkedPaths) {
        const QStringList components = path.split(u'/');
        // Three components are needed, as in "assets/setup-k3x9q2/a.png"; a file directly in
        // assets names no folder to reuse.
        if (components.size() < 3 || components[0].toLower() != folderName())
            continue;
        if (!isOwnedName(components[1], pagePath))
            continue;
        const QString candidate = folderName() + u'/' + components[1];
        if (!shared(candidate))
            return candidate;
    }
    return newFolder(pagePath, taken, suffixes);
}

// Keeps links classified as documentation, and does not remove duplicates.
QStringList linkedPaths(const MarkdownDocument &document, const QString &pagePath)
{
    QStringList paths;
    for (const PageLink &link : PageLinks::extract(document)) {
        const LinkTarget target = LinkTarget::classify(link.destination, pagePath);
        if (target.tag == LinkTarget::Tag::documentation)
            paths.append(target.path);
    }
    return paths;
}

// Numbers have at least two digits: "setup-01.png", later "setup-100.png". Both values go into one
// arg() call, so a "%1" or "%2" within the base name is not replaced.
QString pastedImageName(const QString &pagePath, const QSet<QString> &taken)
{
    const QString base = baseName(pagePath);
    for (int number = 1;; ++number) {
        const QString name = QStringLiteral("%1-%2.png").arg(base, QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')));
        if (!taken.contains(name))
            return name;
    }
}

// Does not test `name` itself, so call it once that is known to be taken; counting starts at 2 for
// that reason. "plan.pdf" becomes "plan-2.pdf", and "notes." becomes "notes-2" without its dot.
QString freeName(const QString &name, const QSet<QString> &taken)
{
    const std::optional<QString> ext = extension(name);
    const QString stem = ext ? name.left(name.size() - ext->size() - 1) : name;
    const QString dottedExtension = ext && !ext->isEmpty() ? u'.' + *ext : QString();
    for (int number = 2;; ++number) {
        const QString candidate = stem + u'-' + QString::number(number) + dottedExtension;
        if (!taken.contains(candidate))
            return candidate;
    }
}

// Goes by the extension, not the contents; an extension without a known type is no image.
bool isImage(const QString &path)
{
    const std::optional<QString> ext = extension(path);
    if (!ext || ext->isEmpty())
        return false;
    const std::optional<QString> type = UniformTypes::typeForExtension(*ext);
    return type && UniformTypes::conformsToImage(*type);
}

// A plain ".svg" is not a diagram here, while "flow.drawio.svg" is.
bool isDiagramFile(const QString &path)
{
    const QString lower = path.toLower();
    return lower.endsWith(u".bpmn") || lower.endsWith(u".drawio") || lower.endsWith(u".dio")
        || lower.endsWith(u".drawio.svg");
}

bool isEmbedded(const QString &path)
{
    return isImage(path) || isDiagramFile(path);
}

// A file that is not embedded keeps its full name as link text. Embedded ones use image syntax and
// drop the extension.
QString linkMarkdown(const QString &attachmentPath, const QString &pagePath)
{
    const QString name = RelativePaths::lastComponent(attachmentPath);
    const QString destination = LinkTarget::relativeDestination(pagePath, attachmentPath);
    if (!isEmbedded(name))
        return QStringLiteral("[") + escapedLinkText(name) + QStringLiteral("](") + destination + u')';
    static const QString drawioSvg = QStringLiteral(".drawio.svg");
    // The double extension goes as a whole, so "flow.drawio.svg" reads "flow" and not
    // "flow.drawio".
    const QString text = name.toLower().endsWith(drawioSvg) ? name.left(name.size() - drawioSvg.size())
                                                            : withoutExtension(name);
    return QStringLiteral("![") + escapedLinkText(text) + QStringLiteral("](") + destination + u')';
}

// Puts a backslash before characters that Markdown could read as markup: "a_[1].pdf" becomes
// "a\_\[1\].pdf". Each character is visited once, so added backslashes are not escaped again.
QString escapedLinkText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': case u'[': case u']': case u'*': case u'_': case u'`': case u'<': case u'>':
            result += u'\\';
            break;
        default:
            break;
        }
        result += c;
    }
    return result;
}

} // namespace Tarvel::AttachmentPaths
