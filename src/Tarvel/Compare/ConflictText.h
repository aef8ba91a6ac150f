#pragma once

#include "Sync/BlockMerge.h"

#include <QByteArray>
#include <QString>

namespace Tarvel {

// The texts of the conflict editor, where the user writes one conflict's result by hand.
namespace ConflictText {

// The disk version, then the user's, separated so that exactly one empty line lies
// between them when the disk version ends with a line break.
QString prefill(const BlockMerge::Conflict &conflict);

// The bytes to store for the written text: when the passage it replaces (the user's
// units, else the disk units) ends with a blank line, so does the result.
QByteArray accepted(const BlockMerge::Conflict &conflict, const QString &text);

} // namespace ConflictText

} // namespace Tarvel
