#pragma once

namespace Tarvel::TableAccessible {

// Makes every table view of the page an accessible table of rows and cells, the
// header counted as the first row. Installed once, on the first table view.
void install();

} // namespace Tarvel::TableAccessible
