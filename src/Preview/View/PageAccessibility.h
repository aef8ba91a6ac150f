#pragma once

namespace Tarvel::PageAccessibility {

// Installs, once, the accessibility of page text views: the page's text, its
// headings as heading items and its task checkboxes as checkboxes whose press
// toggles the task. Main thread.
void install();

} // namespace Tarvel::PageAccessibility
