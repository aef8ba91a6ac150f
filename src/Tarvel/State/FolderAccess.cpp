/*
 * Every start succeeds and every stop does nothing, whatever the path.
 */
#include "Tarvel/State/FolderAccess.h"

namespace Tarvel {

bool SecurityScopedFolderAccess::startAccess(const QString &)
{
    return true;
}

void SecurityScopedFolderAccess::stopAccess(const QString &) {}

} // namespace Tarvel
