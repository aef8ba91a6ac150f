/*
 * Builds the digest that names a drawing by feeding its fields to SHA-256 in a fixed order.
 * Changing a field, its order or its separator changes the keys, so drawings stored under the old
 * ones are no longer found.
 */
#include "Diagrams/DiagramKey.h"

#include "Diagrams/DiagramEngines.h"

#include <QCryptographicHash>

namespace Tarvel {

namespace {

// The zero byte ends the field; without it "ab" then "c" would hash like "a" then "bc".
void addField(QCryptographicHash &hash, const QString &text)
{
    hash.addData(text.toUtf8());
    hash.addData(QByteArrayView("\0", 1));
}

} // namespace

DiagramKey::DiagramKey(DiagramNotation notation, const QString &source, DiagramAppearance appearance, int page)
    : DiagramKey(withVersionText(versionText(notation), notation, source, appearance, page))
{
}

DiagramKey DiagramKey::withVersionText(const QString &versionText, DiagramNotation notation, const QString &source,
                                       DiagramAppearance appearance, int page)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addField(hash, notation.engineID());
    addField(hash, versionText);
    addField(hash, rawValue(appearance));
    addField(hash, notation.rawValue());
    // Page 0 adds nothing, so a file's first page shares its key with a fenced block of the same
    // source.
    if (page >= 1)
        addField(hash, QStringLiteral("page %1").arg(page));
    hash.addData(source.toUtf8());
    DiagramKey key;
    key.m_hex = QString::fromLatin1(hash.result().toHex());
    return key;
}

QString DiagramKey::versionText(DiagramNotation notation)
{
    return DiagramEngines::engineVersion(notation.engineID()).value_or(QStringLiteral("?")) + u'/'
           + DiagramEngines::hostVersion();
}

} // namespace Tarvel
