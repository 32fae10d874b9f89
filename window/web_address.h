#pragma once

#include <string>

namespace momsim {

// Whether the desktop may hand an address the game opened to the system's browser: only
// http and https, with a host, and nothing a launcher could take for something else (spaces,
// control characters, a leading dash).
bool IsWebAddress(const std::string& url);

}  // namespace momsim
