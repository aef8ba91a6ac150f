#pragma once

#include "MarkdownCore/ByteRange.h"
#include "Platform/AttributedText.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Render/PageEditingStyle.h"
#include "Preview/PageText/PageText.h"
#include "Preview/Render/TextContainer.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <ostream>
#include <variant>

// The carriers of every edit of the rendered page. Positions are either source
// offsets (UTF-8 bytes of the page) or character positions (UTF-16 code units of the
// page text); every field says which.
namespace Tarvel {

using BoxPointer = std::shared_ptr<TextContainerBox>;

namespace PageEditing {

// A (location, length) range of page text characters (UTF-16 code units).
struct CharacterRange
{
    qsizetype location = 0;
    qsizetype length = 0;

    qsizetype end() const { return location + length; }
    bool isEmpty() const { return length == 0; }
    friend bool operator==(const CharacterRange &, const CharacterRange &) = default;
};

void PrintTo(const CharacterRange &range, std::ostream *out);

// Why a rule did not produce an edit.
enum class Refusal {
    readOnly,   // no editable text there: no container, code, inside an atom, outside the text
    structural, // a container, but not one this rule can edit in its state
};

void PrintTo(Refusal refusal, std::ostream *out);

struct Retag
{
    CharacterRange range; // after the edit
    BoxPointer box;
};

struct ContainerUpdate
{
    BoxPointer box;
    TextContainer container; // what the box holds after the edit
};

// A local edit: one byte range of the source replaced, and the exact change of the
// shown characters, so the view changes in place without a render.
struct Change
{
    ByteRange byteRange;                    // source bytes replaced
    QByteArray replacement;
    QString actionName;                     // undo name
    CharacterRange characters;              // replaced characters, before the edit
    AttributedText text;                    // what takes their place; may be empty
    QList<Retag> retag;                     // "TarvelContainer" set over these ranges after the edit
    qsizetype caret = 0;                    // character index after the edit
    std::optional<CharacterRange> selection;
    QList<ContainerUpdate> updates;

    // False for a change that only shows or removes a view-only container.
    bool changesSource() const { return !byteRange.isEmpty() || !replacement.isEmpty(); }
};

// An edit inside one container that the view's own text input performs.
struct Edit
{
    CharacterRange characters; // replaced characters before the edit, widened over whole atoms
    BoxPointer container;
    ByteRange byteRange;
    QByteArray replacement;
    TextContainer updated;
};

using ChangeResult = std::variant<Change, Refusal>;
using EditResult = std::variant<Edit, Refusal>;

// LF, CR, U+2028 and U+2029.
bool isLineBreak(QChar character);
bool holdsLineBreak(const QString &text);

// True when [location, location + length) of text starts or ends between the two
// halves of a surrogate pair, or replacement holds a lone surrogate: such an edit
// would write a character that is not there.
bool splitsCharacter(const QString &text, qsizetype location, qsizetype length,
                     const QString &replacement = QString());

// Whether a length-changing edit of [lower, upper) moves the box (one the edit did
// not update): it starts at or after upper, except a view-only box starting exactly at
// a pure insertion point, which moves only when it is in movesAtInsertion.
bool movesWithEdit(const TextContainerBox &box, qsizetype lower, qsizetype upper,
                   const QSet<const TextContainerBox *> &movesAtInsertion);
// Follows a local byte edit of [lower, upper) replaced by newLength bytes: updates are
// stored first; then, when the length changed, every container that starts at or
// after upper moves by the difference. A view-only container starting exactly at a
// pure insertion point moves only when its box is in movesAtInsertion.
void shiftContainers(const QList<BoxPointer> &boxes, qsizetype lower, qsizetype upper, qsizetype newLength,
                     const QList<ContainerUpdate> &updates, const QSet<const TextContainerBox *> &movesAtInsertion);

// A fresh random "TarvelBlockKey" for a block opened in the view only.
qint64 newBlockKey();

// Every container box of a text, once each, in the order of its first run.
QList<BoxPointer> containerBoxes(const AttributedText &text);

// What the view does with a change, on a plain attributed text: characters replaced,
// retags applied (ranges past the end skipped), container updates stored. Returns
// the selection after the change. Used headless by tests and the print path; the
// page view carries out the same steps with its text system.
CharacterRange applyToText(const Change &change, AttributedText &text);

} // namespace PageEditing

namespace ListEditing {

using PageEditing::CharacterRange;

// A paragraph or list item shown in the view only, not yet in the source.
struct PendingItem
{
    qsizetype byte = 0; // source offset where its Markdown goes once text is typed
    QString prefix;     // what the first typed text must bring with it at byte

    friend bool operator==(const PendingItem &, const PendingItem &) = default;
};

// A structural edit: the whole new page source and what to open after the render.
struct Edit
{
    QByteArray bytes;
    qsizetype caret = 0; // source offset
    bool paragraphAfter = false;
    std::optional<PendingItem> pendingItem;
    QString actionName;
    std::optional<qsizetype> anchor;           // source offset of the selection's other end
    std::optional<QString> paragraphInQuote;   // quote prefix of an empty quote line to open
    std::optional<qsizetype> caretCharacters;  // characters to move the caret forward after the render
    bool caretBelowPending = false;

    friend bool operator==(const Edit &, const Edit &) = default;
};

void PrintTo(const Edit &edit, std::ostream *out);

} // namespace ListEditing

namespace QuoteEditing {
using PageEditing::CharacterRange;
} // namespace QuoteEditing

} // namespace Tarvel
