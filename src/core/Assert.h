#pragma once
// Assertions guard the program's own invariants (an index past the
// parameters, a target handed back twice). They are not for bad files:
// those are FormatErrors, reported and recovered from. A failed assertion
// is a bug, so it stops the program at once in every build.

#include <cstdio>
#include <cstdlib>

#define LANTERN_ASSERT(condition, message)                                                                   \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", __FILE__, __LINE__, message,          \
                         #condition);                                                                        \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (0)
