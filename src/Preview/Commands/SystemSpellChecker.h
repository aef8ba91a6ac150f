#pragma once

#include "Preview/Commands/InputTargets.h"

#include <QPointer>
#include <QStringList>

#include <functional>

#include <memory>

namespace Tarvel {

// The system's Hunspell dictionaries for English (US) and Russian: a word is correct
// when one of them knows it. Null when Hunspell or both dictionaries are missing,
// so that callers run without spelling marks. The first dictionary found is loaded
// at once; a later one only when a word comes that has a letter of its scripts and
// that the earlier ones do not know (an English page never loads the Russian one).
// That load runs on a worker thread; until it is in, such words are taken as correct,
// and then the checker's listeners are told that its answers changed.
std::shared_ptr<const SpellChecker> makeSystemSpellChecker(const QStringList &dictionaryFolders = {},
                                                           const QStringList &languages = {});

// How many of a system checker's dictionaries are loaded so far.
int loadedDictionaryCount(const SpellChecker &checker);

// One checker of the system's dictionaries for the whole program, loaded on first use.
std::shared_ptr<const SpellChecker> sharedSystemSpellChecker();

// The same for callers that must not wait: the dictionaries (large; the Russian one
// takes a noticeable part of a second) load once on a worker thread, and `ready` runs
// later on the main thread, unless `receiver` is gone by then.
void whenSystemSpellCheckerLoaded(QObject *receiver, std::function<void(std::shared_ptr<const SpellChecker>)> ready);

} // namespace Tarvel
