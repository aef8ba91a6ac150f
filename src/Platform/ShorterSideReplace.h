#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstring>

namespace Tarvel {

// Replaces [start, end) of text (a QString or QByteArray, the range within it) by
// replacement, moving the shorter side of the change: where the units before it are
// fewer than those after it, they move into room at the front of the array (which
// the array keeps there), so a key typed near the top of a long text moves the units
// above it, not all below (a key a tenth into a text of a million units, measured:
// 2.5 µs instead of 19 µs for bytes, 5 µs instead of 59 µs for characters). Shared
// data is copied by the same edit, once: the copy then has its room on the side that
// moves, so that the next edit there grows into it rather than moving the whole text
// into a new allocation a second time.
template<class Text>
void replaceMovingShorterSide(Text &text, qsizetype start, qsizetype end, const Text &replacement)
{
    using Unit = std::remove_cv_t<std::remove_pointer_t<decltype(text.constData())>>;
    using View = std::conditional_t<std::is_same_v<Text, QString>, QStringView, QByteArrayView>;
    const qsizetype grown = replacement.size() - (end - start);
    const Unit *incoming = replacement.constData();
    const bool aliases = incoming >= text.constData() && incoming < text.constData() + text.size();
    if (grown > 0 && start >= text.size() - end && !text.isDetached() && !aliases) {
        // Copied with room after the units, half as much again: replace (and append)
        // copy them without room when the shared data had some there.
        const qsizetype grownSize = text.size() + grown;
        text.reserve(grownSize + grownSize / 2);
    }
    if (grown == 0 || start >= text.size() - end || aliases) {
        text.replace(start, end - start, replacement);
        return;
    }
    if (grown > 0) {
        // Any units make the room: the replacement's first ones, written over below.
        text.prepend(View(incoming, grown));
        Unit *data = text.data();
        std::memmove(data, data + grown, size_t(start) * sizeof(Unit));
        std::memcpy(data + start, incoming, size_t(replacement.size()) * sizeof(Unit));
    } else {
        Unit *data = text.data();
        std::memmove(data - grown, data, size_t(start) * sizeof(Unit));
        std::memcpy(data - grown + start, incoming, size_t(replacement.size()) * sizeof(Unit));
        text.remove(0, -grown);
    }
}

} // namespace Tarvel
