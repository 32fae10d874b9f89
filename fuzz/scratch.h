#pragma once

#include <stdlib.h>

#include <filesystem>

// The targets save to scratch directories for every input. On a disk, an fsync can stall for
// seconds while other work writes, which a fuzzer reports as a slow input; memory does not.
inline void KeepScratchInMemory() {
    static const bool done = [] {
        std::error_code ec;
        if (!::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", ec))
            ::setenv("TMPDIR", "/dev/shm", 1);
        return true;
    }();
    (void)done;
}
