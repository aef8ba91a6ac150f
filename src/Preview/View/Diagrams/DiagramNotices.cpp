/*
 * Makes the shared object on first use and never deletes it.
 */
#include "Preview/View/Diagrams/DiagramNotices.h"

namespace Tarvel {

DiagramNotices &DiagramNotices::instance()
{
    static DiagramNotices *notices = new DiagramNotices;
    return *notices;
}

} // namespace Tarvel
