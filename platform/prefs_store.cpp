#include "platform/prefs_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

namespace momsim {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kFileName = "prefs.json";
constexpr const char* kFormat = "momsim-prefs";
constexpr int kVersion = 1;
constexpr off_t kMaxFileBytes = static_cast<off_t>(PrefsStore::kMaxFileBytes);
// Each save writes a fresh temporary of this name plus a unique tail, then renames it.
constexpr const char* kTempTail = ".tmp-";

std::string ErrnoText(int err) {
    return std::system_category().message(err);
}

fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
    fs::path out = path;
    out += suffix;
    return out;
}

// Same strictness as the JSON writer: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(const std::string& s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07u;
        } else {
            return false;
        }
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0u) != 0x80u) return false;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return false;
        if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return false;
        i += len;
    }
    return true;
}

std::string ToHex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        out += kDigits[c >> 4];
        out += kDigits[c & 0x0F];
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool FromHex(const std::string& hex, std::string* out) {
    if (hex.size() % 2 != 0) return false;
    out->clear();
    out->reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out->push_back(static_cast<char>((hi << 4) | lo));
    }
    return true;
}

// Floats compare by bits so that -0.0 over 0.0, or one NaN over another, counts as a change.
bool SameValue(const PrefsStore::Value& a, const PrefsStore::Value& b) {
    if (a.index() != b.index()) return false;
    if (const auto* fa = std::get_if<float>(&a)) {
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

// One entry per key. Text that is not valid UTF-8 goes as hex so any bytes survive; finite
// floats go as plain numbers (a double holds every float exactly, and the writer prints the
// shortest text that reads back the same); inf and NaN go as raw bits.
nlohmann::ordered_json EntryJson(const std::string& key, const PrefsStore::Value& value) {
    nlohmann::ordered_json e = nlohmann::ordered_json::object();
    if (IsValidUtf8(key)) {
        e["key"] = key;
    } else {
        e["key_hex"] = ToHex(key);
    }
    if (const auto* i = std::get_if<int32_t>(&value)) {
        e["int"] = *i;
    } else if (const auto* f = std::get_if<float>(&value)) {
        if (std::isfinite(*f)) {
            e["float"] = static_cast<double>(*f);
        } else {
            char bits[9];
            std::snprintf(bits, sizeof bits, "%08x",
                          static_cast<unsigned>(std::bit_cast<uint32_t>(*f)));
            e["float_bits"] = bits;
        }
    } else {
        const auto& s = std::get<std::string>(value);
        if (IsValidUtf8(s)) {
            e["string"] = s;
        } else {
            e["bytes"] = ToHex(s);
        }
    }
    return e;
}

}  // namespace

// One entry a line keeps the file readable and diffable.
std::string PrefsStore::Encode(const Values& values) {
    std::string out = "{\n  \"format\": \"";
    out += kFormat;
    out += "\",\n  \"version\": ";
    out += std::to_string(kVersion);
    out += ",\n  \"entries\": [";
    bool first = true;
    for (const auto& [key, value] : values) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        out += EntryJson(key, value).dump();
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

namespace {

bool ParseEntry(const json& e, std::string* key, PrefsStore::Value* value, std::string* why) {
    if (!e.is_object()) {
        *why = "is not an object";
        return false;
    }
    if (e.size() != 2) {
        *why = "must have exactly a key and a value";
        return false;
    }
    if (auto k = e.find("key"); k != e.end()) {
        if (!k->is_string()) {
            *why = "'key' is not a string";
            return false;
        }
        *key = k->get<std::string>();
    } else if (auto kh = e.find("key_hex"); kh != e.end()) {
        if (!kh->is_string() || !FromHex(kh->get<std::string>(), key)) {
            *why = "'key_hex' is not hex";
            return false;
        }
    } else {
        *why = "has no key";
        return false;
    }

    if (auto v = e.find("int"); v != e.end()) {
        bool ok = false;
        if (v->is_number_unsigned()) {
            ok = v->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        } else if (v->is_number_integer()) {
            const auto i = v->get<int64_t>();
            ok = i >= std::numeric_limits<int32_t>::min() &&
                 i <= std::numeric_limits<int32_t>::max();
        }
        if (!ok) {
            *why = "'int' is not a 32-bit integer";
            return false;
        }
        *value = static_cast<int32_t>(v->get<int64_t>());
    } else if (auto fv = e.find("float"); fv != e.end()) {
        const double d = fv->is_number() ? fv->get<double>() : 0.0;
        if (!fv->is_number() || !std::isfinite(d) ||
            std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
            *why = "'float' is not a finite 32-bit float";
            return false;
        }
        *value = static_cast<float>(d);
    } else if (auto fb = e.find("float_bits"); fb != e.end()) {
        std::string raw;
        if (!fb->is_string() || fb->get<std::string>().size() != 8 ||
            !FromHex(fb->get<std::string>(), &raw)) {
            *why = "'float_bits' is not 8 hex digits";
            return false;
        }
        uint32_t bits = 0;
        for (char c : raw)
            bits = (bits << 8) | static_cast<unsigned char>(c);
        *value = std::bit_cast<float>(bits);
    } else if (auto s = e.find("string"); s != e.end()) {
        if (!s->is_string()) {
            *why = "'string' is not a string";
            return false;
        }
        *value = s->get<std::string>();
    } else if (auto b = e.find("bytes"); b != e.end()) {
        std::string raw;
        if (!b->is_string() || !FromHex(b->get<std::string>(), &raw)) {
            *why = "'bytes' is not hex";
            return false;
        }
        *value = std::move(raw);
    } else {
        *why = "has no value of a known type";
        return false;
    }
    return true;
}

// Brackets nested deeper than any good file are refused before the parser builds them, so a
// file of a million '[' costs a scan, not gigabytes.
bool NestingWithin(const std::string& text, int limit) {
    int depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

}  // namespace

bool PrefsStore::Decode(const std::string& text, Values* out, std::string* why) {
    if (text.empty()) {
        *why = "empty file";
        return false;
    }
    if (text.size() > kMaxFileBytes) {
        *why = "too large (" + std::to_string(text.size()) + " bytes)";
        return false;
    }
    if (!NestingWithin(text, kMaxNesting)) {
        *why = "nested deeper than " + std::to_string(kMaxNesting) + " levels";
        return false;
    }
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        *why = std::string("not valid JSON (") + e.what() + ")";
        return false;
    }
    if (!doc.is_object()) {
        *why = "not a JSON object";
        return false;
    }
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || *format != kFormat) {
        *why = "wrong or missing \"format\"";
        return false;
    }
    const auto version = doc.find("version");
    if (version == doc.end() || !version->is_number_integer() || *version != kVersion) {
        *why = "unsupported \"version\"";
        return false;
    }
    const auto entries = doc.find("entries");
    if (entries == doc.end() || !entries->is_array()) {
        *why = "\"entries\" is not an array";
        return false;
    }
    std::map<std::string, PrefsStore::Value> values;
    std::size_t index = 0;
    for (const auto& e : *entries) {
        std::string key;
        PrefsStore::Value value;
        std::string entry_why;
        if (!ParseEntry(e, &key, &value, &entry_why)) {
            *why = "entry " + std::to_string(index) + " " + entry_why;
            return false;
        }
        if (!values.emplace(std::move(key), std::move(value)).second) {
            *why = "entry " + std::to_string(index) + " repeats a key";
            return false;
        }
        ++index;
    }
    *out = std::move(values);
    return true;
}

namespace {

// Tells "not there" (normal on first run) from "there but not a good file" (kDamaged, set aside)
// and "there but not readable" (kUnreadable: a permission or disk error, left alone).
enum class ReadResult { kOk, kMissing, kDamaged, kUnreadable };

bool IsMissing(int err) {
    return err == ENOENT || err == ENOTDIR;
}

// The type is checked before opening, and the open does not block, so a FIFO or a device under
// the file's name cannot hang start-up.
ReadResult ReadWholeFile(const fs::path& path, std::string* out, std::string* why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (IsMissing(errno)) return ReadResult::kMissing;
        *why = ErrnoText(errno);
        return ReadResult::kUnreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return ReadResult::kDamaged;
    }
    if (st.st_size > kMaxFileBytes) {
        *why = "too large (" + std::to_string(st.st_size) + " bytes)";
        return ReadResult::kDamaged;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (IsMissing(errno)) return ReadResult::kMissing;
        *why = ErrnoText(errno);
        return ReadResult::kUnreadable;
    }
    ReadResult result = ReadResult::kOk;
    if (::fstat(fd, &st) != 0) {
        *why = ErrnoText(errno);
        result = ReadResult::kUnreadable;
    } else if (!S_ISREG(st.st_mode)) {  // swapped since the first look
        *why = "not a regular file";
        result = ReadResult::kDamaged;
    } else {
        out->clear();
        char buf[16384];
        for (;;) {
            const ssize_t got = ::read(fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                *why = ErrnoText(errno);
                result = ReadResult::kUnreadable;
                break;
            }
            if (got == 0) break;
            out->append(buf, static_cast<std::size_t>(got));
            if (static_cast<off_t>(out->size()) > kMaxFileBytes) {
                *why = "too large";
                result = ReadResult::kDamaged;
                break;
            }
        }
    }
    ::close(fd);
    return result;
}

// A name no other save uses, so two writers (or a directory left under the old fixed name)
// cannot take each other's temporary away. The caller removes it if it is not renamed.
int CreateTemp(const fs::path& target, fs::path* path, std::string* why) {
    std::string name = WithSuffix(target, std::string(kTempTail) + "XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *why =
            "cannot create a temporary file next to " + target.string() + ": " + ErrnoText(errno);
        return -1;
    }
    *path = name;
    ::fchmod(fd, 0644);
    return fd;
}

// The data must be on disk before the rename publishes it, or a crash could publish a hole.
bool WriteTempSynced(const fs::path& target, const std::string& data, fs::path* path,
                     std::string* why) {
    const int fd = CreateTemp(target, path, why);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t put = ::write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            *why = "cannot write " + path->string() + ": " + ErrnoText(errno);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    if (::fsync(fd) != 0) {
        *why = "cannot sync " + path->string() + ": " + ErrnoText(errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        *why = "cannot close " + path->string() + ": " + ErrnoText(errno);
        return false;
    }
    return true;
}

// A rename is only durable once the directory itself is synced.
bool SyncDir(const fs::path& dir, std::string* why) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *why = "cannot open directory " + dir.string() + ": " + ErrnoText(errno);
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) *why = "cannot sync directory " + dir.string() + ": " + ErrnoText(errno);
    ::close(fd);
    return ok;
}

}  // namespace

PrefsStore::PrefsStore(std::filesystem::path dir, LogFn log)
    : dir_(std::move(dir)), log_(std::move(log)) {
    Lock();
    Load();
}

// Deliberately no Flush here: the engine decides when writes become durable.
PrefsStore::~PrefsStore() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
}

// The lock lives on the directory itself and ends with the process, however it ends.
void PrefsStore::Lock() {
    if (dir_.empty()) return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // no directory to share; every save will say why
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            throw DirectoryInUse("the data directory " + dir_.string() +
                                 " is in use by another running game");
        }
        return;
    }
    lock_fd_ = fd;
    RemoveStaleTemporaries();
}

// Temporaries of saves that were killed half-way. Only the lock holder saves, so none is live.
void PrefsStore::RemoveStaleTemporaries() const {
    const std::string prefixes[] = {kFileName + std::string(kTempTail),
                                    kFileName + std::string(".bak") + kTempTail};
    std::error_code ec;
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const auto& prefix : prefixes) {
            std::error_code type_ec;
            if (name.rfind(prefix, 0) == 0 && it->is_regular_file(type_ec)) {
                ::unlink(it->path().c_str());
            }
        }
    }
}

int32_t PrefsStore::ReadInt(const std::string& key, int32_t fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : fallback;
}

void PrefsStore::WriteInt(const std::string& key, int32_t value) {
    Set(key, value);
}

float PrefsStore::ReadFloat(const std::string& key, float fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

void PrefsStore::WriteFloat(const std::string& key, float value) {
    Set(key, value);
}

std::string PrefsStore::ReadString(const std::string& key, const std::string& fallback) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
}

void PrefsStore::WriteString(const std::string& key, const std::string& value) {
    Set(key, value);
}

bool PrefsStore::Contains(const std::string& key) const {
    return values_.count(key) != 0;
}

// Rewriting an unchanged value keeps the store clean, so a game that saves every frame
// does not touch the disk on every pause.
void PrefsStore::Set(const std::string& key, Value value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        if (SameValue(it->second, value)) return;
        it->second = std::move(value);
    } else {
        values_.emplace(key, std::move(value));
    }
    dirty_ = true;
    ++revision_;
}

std::filesystem::path PrefsStore::file() const {
    return dir_.empty() ? std::filesystem::path{} : dir_ / kFileName;
}

std::filesystem::path PrefsStore::backup_file() const {
    return dir_.empty() ? std::filesystem::path{} : WithSuffix(file(), ".bak");
}

bool PrefsStore::Flush() {
    if (!dirty_) return true;
    if (dir_.empty()) {
        dirty_ = false;
        return true;
    }
    std::string why = save_blocked_;
    bool ok = false;
    try {
        if (why.empty()) ok = WriteToDisk(&why);
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "unknown failure";
    }
    if (!ok) {
        // Still dirty: everything stays in memory and the next Flush tries again.
        Log(kSaveFailed + file().string() + ": " + why);
        return false;
    }
    dirty_ = false;
    return true;
}

bool PrefsStore::WriteToDisk(std::string* why) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (ec) {
        *why = "cannot create directory " + dir_.string() + ": " + ec.message();
        return false;
    }
    const fs::path main = file();
    const std::string text = Encode(values_);
    if (text.size() > kMaxFileBytes) {
        // A file this big would be refused as damaged at the next start.
        *why = "the values take " + std::to_string(text.size()) + " bytes, more than the " +
               std::to_string(kMaxFileBytes) + " a save may hold";
        return false;
    }
    fs::path tmp;
    if (!WriteTempSynced(main, text, &tmp, why)) {
        if (!tmp.empty()) ::unlink(tmp.c_str());
        return false;
    }
    if (main_good_) KeepBackup();
    if (::rename(tmp.c_str(), main.c_str()) != 0) {
        *why = "cannot rename " + tmp.string() + " to " + main.string() + ": " + ErrnoText(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    main_good_ = true;
    return SyncDir(dir_, why);
}

// The current main file becomes the backup before it is replaced. A hard link costs nothing
// and is safe because files are never changed in place; a copy covers filesystems without links.
void PrefsStore::KeepBackup() {
    const fs::path main = file();
    const fs::path bak = backup_file();
    fs::path bak_tmp;
    std::string why;
    // The unique name is reserved by creating it, then freed for the link.
    const int fd = CreateTemp(bak, &bak_tmp, &why);
    if (fd < 0) {
        Log("prefs: warning: cannot refresh backup " + bak.string() + ": " + why);
        return;
    }
    ::close(fd);
    ::unlink(bak_tmp.c_str());
    if (::link(main.c_str(), bak_tmp.c_str()) != 0) {
        const int link_err = errno;
        if (link_err == ENOENT) return;  // main vanished; the old backup is still the best we have
        std::string data;
        fs::path copy;
        if (ReadWholeFile(main, &data, &why) != ReadResult::kOk ||
            !WriteTempSynced(bak, data, &copy, &why)) {
            if (!copy.empty()) ::unlink(copy.c_str());
            Log("prefs: warning: cannot refresh backup " + bak.string() + ": " + why);
            return;
        }
        bak_tmp = copy;
    }
    if (::rename(bak_tmp.c_str(), bak.c_str()) != 0) {
        Log("prefs: warning: cannot refresh backup " + bak.string() + ": " + ErrnoText(errno));
        ::unlink(bak_tmp.c_str());
    }
}

PrefsStore::LoadResult PrefsStore::LoadFile(const std::filesystem::path& path, std::string* why) {
    std::string text;
    switch (ReadWholeFile(path, &text, why)) {
        case ReadResult::kMissing:
            return LoadResult::kMissing;
        case ReadResult::kDamaged:
            return LoadResult::kDamaged;
        case ReadResult::kUnreadable:
            return LoadResult::kUnreadable;
        case ReadResult::kOk:
            break;
    }
    Values values;
    if (!Decode(text, &values, why)) return LoadResult::kDamaged;
    values_ = std::move(values);
    return LoadResult::kLoaded;
}

// Keeps the bad file for a look later, under a name no later failure will reuse.
std::string PrefsStore::MoveAside(const std::filesystem::path& path) const {
    for (int n = 1; n <= 10000; ++n) {
        const fs::path target = WithSuffix(path, ".bad-" + std::to_string(n));
        std::error_code ec;
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        if (::rename(path.c_str(), target.c_str()) != 0) {
            return "could not move it aside: " + ErrnoText(errno);
        }
        return "moved to " + target.string();
    }
    return "could not move it aside: too many bad copies";
}

void PrefsStore::Load() {
    if (dir_.empty()) return;
    // A file that could not be read may hold newer values than anything else here: it stays
    // where it is, and saving over it would lose them for good.
    auto leave = [this](const fs::path& path, const std::string& why, const char* then) {
        Log("prefs: error: cannot read " + path.string() + " (" + why + "); left where it is" +
            then);
        save_blocked_ = path.string() + " could not be read at start (" + why + ")";
    };
    try {
        const fs::path main = file();
        const fs::path bak = backup_file();
        std::string why;
        const LoadResult main_result = LoadFile(main, &why);
        switch (main_result) {
            case LoadResult::kLoaded:
                main_good_ = true;
                return;
            case LoadResult::kUnreadable:
                leave(main, why, "; starting empty");
                return;
            case LoadResult::kDamaged:
                Log("prefs: error: " + main.string() + " is unreadable (" + why + "); " +
                    MoveAside(main));
                break;
            case LoadResult::kMissing:
                break;
        }
        const bool main_bad = main_result == LoadResult::kDamaged;
        why.clear();
        switch (LoadFile(bak, &why)) {
            case LoadResult::kLoaded:
                Log("prefs: " + std::string(main_bad ? "" : "warning: ") + "loaded " +
                    std::to_string(values_.size()) + " values from last good copy " + bak.string());
                break;
            case LoadResult::kMissing:
                if (main_bad) Log("prefs: no good copy left, starting empty");
                break;
            case LoadResult::kUnreadable:
                leave(bak, why, "; starting empty");
                break;
            case LoadResult::kDamaged:
                Log("prefs: error: " + bak.string() + " is unreadable (" + why + "); " +
                    MoveAside(bak) + "; starting empty");
                break;
        }
    } catch (const std::exception& e) {
        values_.clear();
        Log(std::string("prefs: error: cannot load ") + file().string() + ": " + e.what() +
            "; starting empty");
    } catch (...) {
        values_.clear();
        Log("prefs: error: cannot load " + file().string() + "; starting empty");
    }
}

// Without a listener, an error still reaches someone.
void PrefsStore::Log(const std::string& line) const {
    if (log_) {
        log_(line);
    } else {
        std::cerr << line << '\n';
    }
}

}  // namespace momsim
