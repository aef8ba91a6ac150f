#pragma once

#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

// Keeps a page's footnote definitions in step with its references. Works on the
// page bytes alone: definitions are found by the parser, references by a byte scan
// ("[^" label "]" not followed by ":", code included).
namespace Tarvel::Footnotes {

// The labels of every reference, invalid UTF-8 repaired.
QSet<QString> referencedLabels(const QByteArray &bytes);

// after without the definitions whose last reference the edit from before to after
// removed; after itself when nothing was orphaned. Definitions that were already
// unreferenced before stay.
QByteArray removeOrphanedDefinitions(const QByteArray &before, const QByteArray &after);

// One more than the largest numbered label (1 to 6 digits) of references and
// definitions alike; 1 when there is none.
qint64 nextNumber(const QByteArray &bytes);

// A numbered reference at offset (a source offset) and its empty definition at the
// end of the page. None for an offset outside the page or inside a UTF-8 sequence.
std::optional<ListEditing::Edit> insertFootnote(qsizetype offset, const QByteArray &bytes, const QString &lineEnding);

} // namespace Tarvel::Footnotes
