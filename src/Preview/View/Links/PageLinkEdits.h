#pragma once

#include "Preview/Editing/PageEditing.h"
#include "Preview/Render/InlineRun.h"
#include "Preview/Render/RenderLink.h"

#include <QString>
#include <Qt>

#include <optional>

namespace Tarvel {

class PageTextView;

// The link services of one page view that the link editor and its hover card call:
// finding the link at a character, and making, retargeting, retitling, removing,
// following and moving links, each as one undoable page edit. Ranges are characters
// of the view's text. An edit that cannot be made beeps and answers false.
namespace PageLinkEdits {

using CharacterRange = PageEditing::CharacterRange;

struct Link
{
    CharacterRange range;
    LinkSource source;
    std::optional<RenderLink> resolved; // none when the page text has no resolved link there
};

// The link run at index, or the one just before it.
std::optional<Link> linkAt(const PageTextView &view, qsizetype index);
// The view takes edits: it has a host, is editable and not read-only.
bool isEditable(const PageTextView &view);

// range is replaced by a new link showing text ("Add Link").
bool addLinkReplacing(PageTextView &view, CharacterRange range, const QString &text, const QString &destination);
// An empty range: as addLinkReplacing; otherwise the characters of range, with their
// styles, become the text of a new link ("Add Link").
bool applyLink(PageTextView &view, const QString &destination, const QString &text, CharacterRange range);
// The link's text stays ("Change Link").
bool changeLinkDestination(PageTextView &view, CharacterRange range, const QString &destination);
// The link's destination stays ("Edit Link Text").
bool changeLinkText(PageTextView &view, CharacterRange range, const QString &text);
// The text stays without the link ("Remove Link").
bool unlink(PageTextView &view, CharacterRange range);
// Follows the link as a click with the modifiers would.
void openLink(PageTextView &view, const RenderLink &link, Qt::KeyboardModifiers modifiers);
// Takes the link and one space beside it out of its paragraph and writes it as a
// block of its own after the paragraph ("Show as Block").
bool showLinkAsBlock(PageTextView &view, CharacterRange range, const QString &text, const QString &destination);

} // namespace PageLinkEdits

} // namespace Tarvel
