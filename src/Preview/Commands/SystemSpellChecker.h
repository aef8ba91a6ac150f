#pragma once

#include "Preview/Commands/InputTargets.h"

#include <QStringList>

#include <memory>

namespace Tarvel {

// The system's Hunspell dictionaries for English (US) and Russian: a word is correct
// when one of them knows it. Null when Hunspell or both dictionaries are missing,
// so that callers run without spelling marks.
std::shared_ptr<const SpellChecker> makeSystemSpellChecker(const QStringList &dictionaryFolders = {},
                                                           const QStringList &languages = {});

// One checker of the system's dictionaries for the whole program, loaded on first use.
std::shared_ptr<const SpellChecker> sharedSystemSpellChecker();

} // namespace Tarvel
