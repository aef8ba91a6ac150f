#pragma once

#include "Diagrams/DiagramAppearance.h"
#include "Platform/DiagramNotation.h"

#include <QHashFunctions>
#include <QString>

namespace Tarvel {

// Names one drawing in the memory cache, the disk cache and the set of drawings that
// timed out: the SHA-256 (64 lowercase hex digits) of the engine id, the engine and
// host versions, the appearance, the notation, the page and the source.
class DiagramKey
{
public:
    DiagramKey() = default;
    // Page 0 is a fenced block; a diagram file's pages count from 0, and pages below 1
    // do not enter the digest. Reads the versions from DiagramEngines.
    DiagramKey(DiagramNotation notation, const QString &source, DiagramAppearance appearance, int page = 0);
    // The same with the version text ("<engine version or ?>/<host version>") given.
    static DiagramKey withVersionText(const QString &versionText, DiagramNotation notation, const QString &source,
                                      DiagramAppearance appearance, int page);
    // "<engine version or ?>/<host version>" of the installed engines.
    static QString versionText(DiagramNotation notation);

    const QString &hex() const { return m_hex; }
    bool isNull() const { return m_hex.isEmpty(); }
    // The first 12 hex digits, for display only.
    QString description() const { return m_hex.left(12); }

    friend bool operator==(const DiagramKey &, const DiagramKey &) = default;
    friend size_t qHash(const DiagramKey &key, size_t seed = 0) { return qHash(key.m_hex, seed); }

private:
    QString m_hex;
};

} // namespace Tarvel

template<>
struct std::hash<Tarvel::DiagramKey>
{
    size_t operator()(const Tarvel::DiagramKey &key) const { return qHash(key.hex()); }
};
