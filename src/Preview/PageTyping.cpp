#include "Preview/PageTyping.h"

namespace Tarvel::PageEditing {

} // namespace Tarvel::PageEditing
