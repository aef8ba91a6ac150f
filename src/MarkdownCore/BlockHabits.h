#pragma once

#include <QtGlobal>

namespace Tarvel {

struct MarkdownBlock;

namespace BlockHabits {

// The block habit HouseStyle::infer counts for one block (not its children), as a
// byte pair (habit, form); 0 for a block that shows none.
quint16 of(const MarkdownBlock &block);

} // namespace BlockHabits
} // namespace Tarvel
