#pragma once

namespace Tarvel {

class FindBar;
class SourceTextView;

// The find bar of the Markdown source view. Replacements are edits of the view's
// text, which the view reports to its host as byte-range edits like any other; Replace
// All is one edit spanning the matches, so one undo step.
namespace SourceFindBar {

// The view's bar, made on first use.
FindBar *attach(SourceTextView *view);

} // namespace SourceFindBar

} // namespace Tarvel
