#pragma once

#include "Preview/Highlighting/CodeHighlighter.h"

namespace Tarvel::CodeHighlighter {

struct GrammarEntry
{
    QString word;
    Grammar grammar;
};

// Every fence word with its grammar, built and compiled once per process.
const QList<GrammarEntry> &grammarTable();

// Shared by all grammars.
const QRegularExpression &wordExpression();
const QRegularExpression &numberExpression();

} // namespace Tarvel::CodeHighlighter
