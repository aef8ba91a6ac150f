#pragma once

namespace Tarvel {

// The answer to adding a file whose name is already taken among the page's
// attachments, in the order the question offers them.
enum class SameNameChoice { keepBoth, useExisting, replace, cancel };

} // namespace Tarvel
