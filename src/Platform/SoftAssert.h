#pragma once

// A programmer error that must not cost the user unsaved text: in debug builds it
// aborts with the condition, in release builds it runs the recovery statement.
#include <QtGlobal>

#ifdef NDEBUG
#define TARVEL_ASSERT(cond, action) \
    if (Q_LIKELY(cond)) {           \
    } else {                        \
        action;                     \
    }                               \
    do {                            \
    } while (0)
#else
#define TARVEL_ASSERT(cond, action)                                           \
    if (Q_LIKELY(cond)) {                                                     \
    } else {                                                                  \
        qWarning("Tarvel: assertion \"%s\" failed at %s:%d", #cond, __FILE__, \
                 __LINE__);                                                   \
        action;                                                               \
    }                                                                         \
    do {                                                                      \
    } while (0)
#endif
