/*
 * Prints the failed check's place and message to stderr, flushes, then aborts the process.
 */
#include "platform/check.h"

#include <cstdio>
#include <cstdlib>

namespace momsim {
void CheckFailed(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: engine check failed: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}
}  // namespace momsim
