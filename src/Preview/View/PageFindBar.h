#pragma once

namespace Tarvel {

class FindBar;
class PageTextView;

// The find bar of the rendered page. It searches the page's text as shown; in an
// editable page a replacement is typed over the selected match through the page's
// own input path, so it becomes a byte-range edit of the source like any typing, and
// the replacements of Replace All join one typing step of the page's history.
namespace PageFindBar {

// The view's bar, made on first use.
FindBar *attach(PageTextView *view);

} // namespace PageFindBar

} // namespace Tarvel
