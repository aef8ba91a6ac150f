#pragma once

#include "Platform/AttributedText.h"
#include "Preview/Editing/ListKeys.h"
#include "Preview/Editing/ListOperations.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace Tarvel {

struct MarkdownBlock;

// The Format commands "Bulleted List", "Numbered List" and "Task List" and "Toggle
// Task". Character positions are UTF-16 units of the page text; byte offsets UTF-8
// offsets of the page. An edit carries the selection's ends as caret and anchor.
namespace ListEditing {

// Paragraphs become a list, a list of another type is converted, and a list of the
// type given turns its selected items back into paragraphs; in quotes and callouts
// on the quote's interior.
Outcome toggleList(TextContainer::ListType type, const AttributedText &text, qsizetype start, qsizetype length,
                   const QByteArray &bytes, const PageEditing::Style &style);
// The work of toggleList on the page or an interior, containers in its coordinates.
Outcome applyList(TextContainer::ListType type, const QList<TextContainer> &containers, qsizetype caret,
                  std::optional<qsizetype> anchor, const QByteArray &bytes, const PageEditing::Style &style);
// Rewrites every item's marker of list (old kind) for the new type; continuation
// lines follow the change of marker width.
void convertList(const MarkdownBlock &list, TextContainer::ListType type, const MarkdownBlock::ListKind &kind,
                 WorkingRecord &record, const PageEditing::Style &style);

// Checks or unchecks the task box of the caret's item, or gives a bullet item a box.
Outcome toggleTask(const AttributedText &text, qsizetype caret, const QByteArray &bytes,
                   const PageEditing::Style &style);
// Refuses a box whose mark is not " ", "x" or "X", and an ordered item without a box.
Outcome toggleTaskBox(const TextContainer &container, qsizetype caret, const QByteArray &bytes);

// The page byte of a character position; none outside a source container's run.
// Where the page begins the container with the writer's form of the text before
// the position, it maps after that form (before a marker that opens there);
// otherwise to the character's own byte.
std::optional<qsizetype> byteOffsetOfCharacter(qsizetype position, const AttributedText &text,
                                               const PageEditing::Style &style, const QByteArray &bytes);
// The distinct container boxes over [start, start + length), in text order.
QList<BoxPointer> selectedContainers(const AttributedText &text, qsizetype start, qsizetype length);

} // namespace ListEditing

} // namespace Tarvel
