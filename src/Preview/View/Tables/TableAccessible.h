#pragma once

namespace Tarvel::TableAccessible {

// Makes every table view of the page and the expanded table an accessible table of
// the rows it shows and their cells, the header counted as the first row, the
// selected rows, columns and cells reported as selected. Installed once, on the
// first table view.
void install();

} // namespace Tarvel::TableAccessible
