/*
 * Carries a copied image or file link across the clipboard as a small JSON record, and rewrites
 * its Markdown so that it points at the same file from another page. What decode returns can be
 * handed to markdownForPage, which first asks folderRelativePath whether the file lies under the
 * folder and then swaps in a destination relative to the target page. No state is kept between
 * calls; the disk is consulted only to resolve symbolic links.
 */
#include "Preview/Clipboard/MediaPasteboard.h"

#include "MarkdownCore/LinkTarget.h"
#include "Preview/Clipboard/ClipboardFormats.h"
#include "Preview/Images/ImageMarkdown.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Tarvel::MediaPasteboard {

QByteArray encode(const Media &media)
{
    using ClipboardFormats::jsonString;
    // The literals put no quotes around the two values, so jsonString has to supply them along
    // with the escaping.
    return (QStringLiteral("{\"file\":") + jsonString(media.file) + QStringLiteral(",\"markdown\":") + jsonString(media.markdown) + u'}').toUtf8();
}

std::optional<Media> decode(const QByteArray &bytes)
{
    const auto object = ClipboardFormats::readObject(bytes);
    if (!object)
        return std::nullopt;
    const auto file = ClipboardFormats::stringMember(*object, QStringLiteral("file"));
    const auto markdown = ClipboardFormats::stringMember(*object, QStringLiteral("markdown"));
    // Both members must be present, but empty strings pass here; an empty file path is turned down
    // later by folderRelativePath.
    if (!file || !markdown)
        return std::nullopt;
    return Media{*file, *markdown};
}

namespace {

// The path with symbolic links resolved as far as it exists; what does not exist
// yet is kept lexically cleaned.
QString resolvedPath(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    // Qt gives an empty canonical path for a file that does not exist, which is what leads to the
    // parent lookup below.
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    const QFileInfo info(clean);
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    if (parent.isEmpty())
        return clean;
    // With /link pointing to /real, a missing /link/new.png becomes /real/new.png. The test for a
    // trailing slash keeps a file directly under "/" from getting two.
    return (parent.endsWith(u'/') ? parent : parent + u'/') + info.fileName();
}

QString htmlAttributeValue(const QString &value)
{
    QString escaped = value;
    // The ampersand goes first; after the quotes, it would also escape the ampersand of each new
    // &quot; entity.
    escaped.replace(u'&', QLatin1String("&amp;"));
    escaped.replace(u'"', QLatin1String("&quot;"));
    return u'"' + escaped + u'"';
}

} // namespace

std::optional<QString> folderRelativePath(const QString &file, const QString &rootPath)
{
    if (file.isEmpty() || rootPath.isEmpty() || !QDir::isAbsolutePath(file))
        return std::nullopt;
    QString root = resolvedPath(rootPath);
    // The closing slash makes the prefix test stop at a folder boundary: root /notes/ does not
    // match /notes-old/a.png.
    if (!root.endsWith(u'/'))
        root += u'/';
    const QString path = resolvedPath(file);
    // The size test covers the case where both paths resolve to "/", which would otherwise give an
    // empty relative path.
    if (!path.startsWith(root) || path.size() == root.size())
        return std::nullopt;
    return path.mid(root.size());
}

std::optional<QString> markdownForPage(const Media &media, const QString &pageID, const QString &rootPath)
{
    const auto relative = folderRelativePath(media.file, rootPath);
    if (!relative)
        return std::nullopt;
    const QString destination = LinkTarget::relativeDestination(pageID, *relative);
    const QByteArray bytes = media.markdown.toUtf8();
    // The ranges of the parsed image are byte offsets, so replacements are made in the UTF-8 bytes
    // and not in the QString. Images in reference form go on to the link test below.
    if (const auto image = ImageMarkdown::parse(bytes, 0); image && image->form != ImageMarkdown::Form::reference) {
        QByteArray rewritten = bytes;
        if (image->form == ImageMarkdown::Form::markdown) {
            rewritten.replace(image->destinationRange.start, image->destinationRange.size(),
                              linkDestinationText(destination).toUtf8());
        } else {
            // The white space required before src keeps attributes such as data-src from matching.
            // Group 2 takes the value with its quotes, if it has them, so the newly quoted value
            // replaces it whole.
            static const QRegularExpression source(
                QStringLiteral(R"((\ssrc\s*=\s*)("[^"]*"|'[^']*'|[^\s"'>]+))"),
                QRegularExpression::CaseInsensitiveOption);
            const QString tag = QString::fromUtf8(bytes.mid(image->range.start, image->range.size()));
            const QRegularExpressionMatch match = source.match(tag);
            if (match.hasMatch()) {
                QString replaced = tag;
                replaced.replace(match.capturedStart(2), match.capturedLength(2), htmlAttributeValue(destination));
                rewritten.replace(image->range.start, image->range.size(), replaced.toUtf8());
            }
        }
        return QString::fromUtf8(rewritten);
    }
    // For [a](b.pdf) the split is at 2: "[a" is kept, and everything from the first "](" on is
    // replaced by the new destination and a closing parenthesis.
    const qsizetype split = media.markdown.indexOf(QLatin1String("]("));
    if (media.markdown.startsWith(u'[') && split >= 0)
        return media.markdown.left(split) + QLatin1String("](") + destination + u')';
    return std::nullopt;
}

} // namespace Tarvel::MediaPasteboard
