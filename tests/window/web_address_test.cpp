/*
 * Runs a table of addresses through IsWebAddress, expecting true for lower-case http or https with
 * a host, and false for rows with other schemes, an empty host, a leading dash, a space, a newline
 * or a quote.
 */
#include "window/web_address.h"

#include <gtest/gtest.h>

namespace momsim {
namespace {

TEST(WebAddress, OnlyPlainWebAddressesGoToTheBrowser) {
    struct Case {
        const char* url;
        // The expected result of IsWebAddress; the test opens nothing.
        bool opened;
    };
    // The temporary vector lives until the loop ends, and EXPECT_EQ carries on after a mismatch,
    // so one run reports every failing row by its url.
    for (const Case& c : std::vector<Case>{
             {"https://momsim.example/privacy", true},
             {"http://momsim.example/more-games?from=pause", true},
             {"HTTPS://momsim.example", false},  // the game writes its own addresses in lower case
             {"file:///etc/passwd", false},
             {"javascript:alert(1)", false},
             {"https://", false},
             {"https:///path", false},
             {"https://-flag", false},
             {"https://momsim.example/a b", false},
             {"https://momsim.example/\nrm", false},
             {"https://momsim.example/\"x", false},
             {"", false},
         })
        EXPECT_EQ(IsWebAddress(c.url), c.opened) << c.url;
}

}  // namespace
}  // namespace momsim
