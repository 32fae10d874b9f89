// Writes and flushes the store in a loop until killed. After each Flush returns it prints the
// counter, so the parent knows which values must have survived the kill.
// The values written here must match what prefs_store_test.cpp checks.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/prefs_store.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_kill_child DIR\n");
        return 2;
    }
    bool logged = false;
    momsim::PrefsStore store(argv[1], [&logged](const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        logged = true;
    });
    if (logged) return 3;  // any exit of its own fails the parent's test

    for (int32_t i = store.ReadInt("counter") + 1;; ++i) {
        store.WriteInt("counter", i);
        store.WriteString("s", std::to_string(i));
        store.WriteFloat("f", static_cast<float>(i) * 0.5f + 0.25f);
        // Padding makes each file big enough for a kill to land mid-write.
        for (int k = 0; k < 20; ++k) {
            store.WriteString("pad" + std::to_string(k),
                              std::string(100, static_cast<char>('a' + k)) + std::to_string(i));
        }
        if (!store.Flush()) return 4;
        const std::string line = std::to_string(i) + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 5;
    }
}
