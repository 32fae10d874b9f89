/*
 * Judges an address by plain text tests, without parsing it or looking anything up.
 */
#include "window/web_address.h"

namespace momsim {

bool IsWebAddress(const std::string& url) {
    std::string rest;
    for (const char* scheme : {"https://", "http://"})
        if (url.rfind(scheme, 0) == 0) rest = url.substr(std::string(scheme).size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '-' || rest.front() == '.')
        return false;
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\') return false;
    return true;
}

}  // namespace momsim
