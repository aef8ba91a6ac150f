#pragma once

#include "Platform/AttributedText.h"

#include <functional>

class QTextCursor;
class QTextDocument;

namespace Tarvel {

// Writes page text into a QTextDocument so that character index i of the text is
// document position i: every LF becomes one block break, everything else one
// character. Block formats come from the paragraph style at each paragraph's start.
namespace DocumentMirror {

// The document holds exactly text afterwards.
void reset(QTextDocument &document, const AttributedText &text);
// The same; beforeLayout runs once the text is in and before it is laid out (to put
// cursors at the start cheaply).
void reset(QTextDocument &document, const AttributedText &text, const std::function<void()> &beforeLayout);
// Document [location, location + removed) is replaced by text's [location,
// location + inserted) (text is already the text after the change).
void replace(QTextDocument &document, const AttributedText &text, qsizetype location, qsizetype removed,
             qsizetype inserted);
// The character and block formats of [location, location + length) are set anew.
void restyle(QTextDocument &document, const AttributedText &text, qsizetype location, qsizetype length);
// The block formats of the paragraphs that meet [location, location + length).
void restyleBlocks(QTextDocument &document, const AttributedText &text, qsizetype location, qsizetype length);

// Whether the document's link characters keep their targets (TextFormats::LinkTargets);
// set before the text is written. Off unless set.
void setKeepsLinkTargets(QTextDocument &document, bool keep);
bool keepsLinkTargets(const QTextDocument &document);

// Inserts text's [start, end) at the cursor.
void insertRange(QTextCursor &cursor, const AttributedText &text, qsizetype start, qsizetype end);

// The document's characters as the page text holds them (block breaks as LF).
QString plainText(const QTextDocument &document);

} // namespace DocumentMirror

} // namespace Tarvel
