#pragma once

#include <QString>

#include <cstdio>
#include <cstdlib>

// A broken invariant ends the run with the input saved by libFuzzer.
#define FUZZ_CHECK(condition, what)                                                                        \
    do {                                                                                                   \
        if (!(condition)) {                                                                                \
            std::fprintf(stderr, "check failed: %s (%s)\n", #condition, qPrintable(QString(what)));        \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (false)
