// The store's file reader. Whatever it takes must save and read back the same values, and
// whatever it refuses must come with a reason; the store opened over the same bytes agrees.
#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/scratch.h"
#include "platform/prefs_store.h"

namespace {

namespace fs = std::filesystem;
using momsim::PrefsStore;

// Walks both containers in step, so it relies on equal contents iterating in the same order. The
// alternative's index is compared before the value, which is why std::get<float> on the second
// side cannot throw.
bool Same(const PrefsStore::Values& a, const PrefsStore::Values& b) {
    if (a.size() != b.size()) return false;
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first || ia->second.index() != ib->second.index()) return false;
        if (const auto* f = std::get_if<float>(&ia->second)) {
            // Compared by bits because == would call a NaN different from itself and 0.0 the same
            // as -0.0.
            if (std::bit_cast<uint32_t>(*f) != std::bit_cast<uint32_t>(std::get<float>(ib->second)))
                return false;
        } else if (ia->second != ib->second) {
            return false;
        }
    }
    return true;
}

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "store_fuzz: %s\n", what);
    std::abort();
}

// One scratch directory for the whole run, removed at exit.
struct Scratch {
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "momsim-fuzz-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in this buffer, so the path is taken from it
        // only afterwards.
        if (!::mkdtemp(tmpl.data())) Broken("cannot make a scratch directory");
        path = tmpl;
    }
    ~Scratch() {
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeepScratchInMemory();
    const std::string text(reinterpret_cast<const char*>(data), size);
    PrefsStore::Values values;
    std::string why;
    const bool ok = PrefsStore::Decode(text, &values, &why);
    if (!ok && why.empty()) Broken("refused without a reason");
    if (ok) {
        const std::string again = PrefsStore::Encode(values);
        PrefsStore::Values back;
        // The encoded text can be longer than the input it came from, so reading it back is
        // demanded only within the size limit.
        if (again.size() <= PrefsStore::kMaxFileBytes &&
            (!PrefsStore::Decode(again, &back, &why) || !Same(values, back)))
            Broken("a file it took does not save and read back the same");
    }

    // The same bytes as a file on disk.
    static Scratch scratch;
    std::error_code ec;
    // Emptied for each input, or a prefs.json.bad-1 left by an earlier one would satisfy the check
    // below. This removes the directory too, hence the next line.
    fs::remove_all(scratch.path, ec);
    fs::create_directories(scratch.path);
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the store opens it.
    std::ofstream(scratch.path / "prefs.json", std::ios::binary) << text;
    std::string log;
    PrefsStore store(scratch.path, [&log](const std::string& line) { log += line + "\n"; });
    if (ok && !Same(store.values(), values)) Broken("the store loaded other values");
    if (!ok && (!store.values().empty() || !fs::exists(scratch.path / "prefs.json.bad-1")))
        Broken("a refused file was not set aside");
    // Holds both ways: an accepted file must log nothing, and a refused one must log something.
    if (ok != log.empty()) Broken("the log does not match what was loaded");
    return 0;
}
