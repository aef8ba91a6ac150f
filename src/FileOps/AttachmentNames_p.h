#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tarvel {

class MarkdownDocument;

// Naming rules of page attachments, private to this module.
namespace AttachmentNames {

inline const QString folderName = QStringLiteral("assets");
inline const QString unusedFolderPath = QStringLiteral("assets/_unused");

// The name a page's attachments are named after: its file name without extension;
// for a section page ("readme"/"index") its folder's name, "home" at the root.
QString baseName(const QString &pagePath);

// The six a–z/0–9 characters after "<base name>-" (case ignored), as spelled.
std::optional<QString> ownedSuffix(const QString &name, const QString &pagePath);

// Root-relative paths of the documentation files the page's links and images reach,
// in page order, fragments and queries cut off.
QStringList linkedPaths(const MarkdownDocument &document, const QString &pagePath);

// stem-N[.extension] for N = 2, 3, … not in names (exact comparison).
QString freeName(const QString &name, const QSet<QString> &names);

QString randomSuffix();

} // namespace AttachmentNames
} // namespace Tarvel
