#pragma once

#include "Preview/Commands/InputTargets.h"

#include <QPointer>
#include <QStringList>

#include <functional>

#include <memory>

namespace Tarvel {

// The system's Hunspell dictionaries for English (US) and Russian: a word is correct
// when one of them knows it. Null when Hunspell or both dictionaries are missing,
// so that callers run without spelling marks.
std::shared_ptr<const SpellChecker> makeSystemSpellChecker(const QStringList &dictionaryFolders = {},
                                                           const QStringList &languages = {});

// One checker of the system's dictionaries for the whole program, loaded on first use.
std::shared_ptr<const SpellChecker> sharedSystemSpellChecker();

// The same for callers that must not wait: the dictionaries (large; the Russian one
// takes a noticeable part of a second) load once on a worker thread, and `ready` runs
// later on the main thread, unless `receiver` is gone by then.
void whenSystemSpellCheckerLoaded(QObject *receiver, std::function<void(std::shared_ptr<const SpellChecker>)> ready);

} // namespace Tarvel
