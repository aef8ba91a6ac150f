#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Tarvel {

class MarkdownDocument;

// Where a page's attachments live and how they are named and linked. Paths are
// documentation paths (relative to the root, "/" between components, no leading "/").
// A page owns the folders directly under "assets" named after its base name, alone
// or followed by "-" and a generated suffix, letter case ignored.
namespace AttachmentPaths {

// Answers whether a folder path (such as "assets/setup-k3x9q2") is taken or shared.
using FolderTest = std::function<bool(const QString &folderPath)>;
// Returns a new suffix on every call.
using SuffixSource = std::function<QString()>;

QString folderName();       // "assets"
QString unusedFolderPath(); // "assets/_unused"

QString baseName(const QString &pagePath);
// Six characters from lower-case letters and digits, drawn uniformly.
QString randomSuffix();
// Six characters that, lower-cased, are letters a-z or digits.
bool isGeneratedSuffix(const QString &text);
bool isOwnedName(const QString &folderName, const QString &pagePath);
// The suffix (case kept) of a folder name that the page owns, or none.
std::optional<QString> ownedSuffix(const QString &folderName, const QString &pagePath);
QString newFolder(const QString &pagePath, const FolderTest &taken, const SuffixSource &suffixes);
// A folder the page links into and owns that no other page shares, else a new one.
QString folderForPage(const QString &pagePath, const QStringList &linkedPaths, const FolderTest &shared,
                      const FolderTest &taken, const SuffixSource &suffixes);
// The documentation paths of the page's links and images, in page order, repeats kept.
QStringList linkedPaths(const MarkdownDocument &document, const QString &pagePath);
// "<base name>-NN.png", the first not in `taken` (exact comparison).
QString pastedImageName(const QString &pagePath, const QSet<QString> &taken);
// "<stem>-N.<extension>" for N from 2, the first not in `taken`; never the name itself.
QString freeName(const QString &name, const QSet<QString> &taken);
bool isImage(const QString &path);
bool isDiagramFile(const QString &path);
bool isEmbedded(const QString &path);
// "![text](destination)" for images and diagram files, else "[name](destination)".
QString linkMarkdown(const QString &attachmentPath, const QString &pagePath);
QString escapedLinkText(const QString &text);

} // namespace AttachmentPaths
} // namespace Tarvel
