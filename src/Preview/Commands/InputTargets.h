#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Platform/AttributedText.h"
#include "Preview/Editing/PageEditing.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

#include <functional>
#include <optional>

class QObject;

// Headless decisions of the page's input: where a typed "/" opens the insert menu,
// where dropped files land, which words get a spelling mark.
namespace Tarvel {

// True when "/" typed over selection opens the insert menu instead of being typed:
// an editable page view (not a table cell's editor), nothing composing, a caret at
// the start of a paragraph's or nested text, or after white space there.
bool mayOpenInsertMenu(const AttributedText &text, PageEditing::CharacterRange selection, bool editable,
                       bool cellEditor, bool composing);

// One top-level block of the page, as laid out: its bytes and vertical extent.
struct DropBlock
{
    ByteRange range;
    double top = 0;
    double bottom = 0;
    bool refuses = false; // code and tables take no dropped files inside
    friend bool operator==(const DropBlock &, const DropBlock &) = default;
};

struct DropTarget
{
    qsizetype offset = 0; // source byte offset where the dropped blocks go
    double lineY = 0;     // where the drop line is drawn
    friend bool operator==(const DropTarget &, const DropTarget &) = default;
};

// The target for a drop at height y over blocks in page order. emptyTop: the line's
// y on a page without blocks. refusesInside: a drop inside a refusing block has none.
// frontMatterEnd: where the page's front matter ends; nothing goes before it.
std::optional<DropTarget> dropTarget(const QList<DropBlock> &blocks, double y, bool refusesInside,
                                     const QByteArray &bytes, double emptyTop, qsizetype frontMatterEnd = 0);

// The page's top-level blocks (front matter left out) with whether each refuses a
// drop inside; top and bottom are left for the view to measure.
QList<DropBlock> dropBlocksOf(const QByteArray &bytes, qsizetype *frontMatterEnd = nullptr);

// Checks one word. Implementations may know no language at all.
class SpellChecker
{
public:
    virtual ~SpellChecker() = default;
    virtual bool isCorrect(QStringView word) const = 0;

    // Runs `changed` on the main thread, unless `receiver` is gone by then, each time
    // answers given so far may have been wrong: a dictionary that was still loading
    // when a word needed it is in. Nothing for a checker whose answers never change.
    virtual void whenAnswersChange(QObject * /*receiver*/, std::function<void()> /*changed*/) const {}

    // How many answers so far were given while a dictionary that may know the word
    // was loading (taken as correct); those are the ones that may change.
    virtual quint64 provisionalAnswerCount() const { return 0; }
};

// The ranges of misspelt words of [location, location + length) of the page text.
// Words of code (code blocks and inline code), links and attachments are never marked.
QList<PageEditing::CharacterRange> misspelledRanges(const AttributedText &text, qsizetype location,
                                                    qsizetype length, const SpellChecker &checker);

} // namespace Tarvel
