#pragma once

// Misuse of the engine fails loudly with a message instead of running into undefined behaviour.
namespace momsim {
[[noreturn]] void CheckFailed(const char* file, int line, const char* what);
}

#define MOMSIM_CHECK(cond, what)                                        \
    do {                                                                \
        if (!(cond)) ::momsim::CheckFailed(__FILE__, __LINE__, (what)); \
    } while (0)
