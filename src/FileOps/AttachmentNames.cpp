/*
 * Works out names for page attachments: the base name taken from a page's path, the random suffix
 * behind it and numbered alternatives for names in use. ownedSuffix() is the reverse of joining
 * baseName(), "-" and randomSuffix(), so the length and alphabet in the two must stay the same.
 * Nothing here looks at the disk.
 */
#include "FileOps/AttachmentNames_p.h"

#include "MarkdownCore/LinkTarget.h"
#include "MarkdownCore/MarkdownDocument.h"
#include "MarkdownCore/PageLinks.h"

#include <QRandomGenerator>

namespace Tarvel::AttachmentNames {

namespace {

QString withoutExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot in first place is part of the name: ".notes" stays whole, while "a.b.md" gives "a.b".
    return dot > 0 ? name.left(dot) : name;
}

bool isSuffixCharacter(QChar c)
{
    const QChar lower = c.toLower();
    return (lower >= u'a' && lower <= u'z') || (lower >= u'0' && lower <= u'9');
}

} // namespace

QString baseName(const QString &pagePath)
{
    const QStringList components = pagePath.split(u'/', Qt::SkipEmptyParts);
    if (components.isEmpty())
        return QStringLiteral("page");
    const QString stem = withoutExtension(components.last());
    const QString lower = stem.toLower();
    if (lower == QLatin1String("readme") || lower == QLatin1String("index"))
        return components.size() >= 2 ? components.at(components.size() - 2) : QStringLiteral("home");
    return stem;
}

std::optional<QString> ownedSuffix(const QString &name, const QString &pagePath)
{
    const QString prefix = baseName(pagePath).toLower() + u'-';
    // For "guide/setup.md" the prefix is "setup-": "Setup-a1B2c3" gives "a1B2c3", while
    // "setup-a1b2c3d" is one character too long.
    if (name.size() != prefix.size() + 6 || !name.toLower().startsWith(prefix))
        return std::nullopt;
    const QString rest = name.right(6);
    for (QChar c : rest) {
        if (!isSuffixCharacter(c))
            return std::nullopt;
    }
    return rest;
}

QStringList linkedPaths(const MarkdownDocument &document, const QString &pagePath)
{
    QStringList paths;
    const QByteArray &bytes = document.source().bytes();
    for (const PageLink &link : PageLinks::extract(document)) {
        // A link with a range is read from the source bytes there and unescaped; otherwise the
        // parsed destination is used.
        const QString destination = link.destinationRange ? PageLinks::unescaped(bytes, *link.destinationRange)
                                                          : link.destination;
        const LinkTarget target = LinkTarget::classify(destination, pagePath);
        if (target.tag == LinkTarget::Tag::documentation && !target.path.isEmpty())
            paths.append(target.path);
    }
    // A file that is linked twice is listed twice.
    return paths;
}

// Does not try the name itself, so callers check that first. "plan.pdf" with "plan-2.pdf" in the
// set gives "plan-3.pdf".
QString freeName(const QString &name, const QSet<QString> &names)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (qint64 number = 2;; ++number) {
        const QString candidate = stem + u'-' + QString::number(number) + extension;
        if (!names.contains(candidate))
            return candidate;
    }
}

// One of 36^6, about 2.2 billion, values. Whether the resulting name is free is for the caller to
// check.
QString randomSuffix()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix.append(QChar(alphabet[QRandomGenerator::global()->bounded(36)]));
    return suffix;
}

} // namespace Tarvel::AttachmentNames
