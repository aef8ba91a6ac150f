#pragma once

#include <QByteArrayView>
#include <QString>

namespace Tarvel::Utf8 {

// Strict validation: rejects overlong forms, surrogates, code points above U+10FFFF
// and truncated sequences. An empty view is valid.
bool isValid(QByteArrayView bytes);

// Decodes UTF-8, replacing every invalid sequence with U+FFFD.
QString decodeRepairing(QByteArrayView bytes);

// Length in bytes of the UTF-8 sequence starting with lead byte, or 1 for a byte
// that cannot start one (used to step over bytes without splitting characters).
int sequenceLength(unsigned char lead);

} // namespace Tarvel::Utf8
