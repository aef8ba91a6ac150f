#include "Tarvel/Folder/NotificationHub.h"

namespace Tarvel {

NotificationHub &NotificationHub::instance()
{
    static NotificationHub *hub = new NotificationHub; // lives as long as the process
    return *hub;
}

} // namespace Tarvel
