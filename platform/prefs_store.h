#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>

namespace momsim {

// The game's persistent key-value store: 32-bit integers, floats and strings by case-sensitive
// key. Writes are visible at once; Flush makes them durable (temp file, fsync, rename), so a
// process killed at any moment leaves either the old or the new file. A file that cannot be read
// is moved aside with an error line and the last good copy is used instead; a file that cannot be
// opened or read is left where it is and never saved over. While a store is open it holds a lock
// on its directory, so a second process on the same directory is refused.
class PrefsStore {
public:
    using LogFn = std::function<void(const std::string& line)>;
    using Value = std::variant<int32_t, float, std::string>;
    using Values = std::map<std::string, Value>;

    // A save holds a few hundred small entries; anything far past that is damage.
    static constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;
    static constexpr int kMaxNesting = 8;
    // Every failed save is logged with this prefix.
    static constexpr const char* kSaveFailed = "prefs: error: cannot save ";

    // Another running store holds the directory.
    struct DirectoryInUse : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // An empty directory keeps everything in memory (tests that need no file). Throws
    // DirectoryInUse when another process has the directory open.
    explicit PrefsStore(std::filesystem::path dir = {}, LogFn log = {});
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    int32_t ReadInt(const std::string& key, int32_t fallback = 0) const;
    void WriteInt(const std::string& key, int32_t value);
    float ReadFloat(const std::string& key, float fallback = 0.0f) const;
    void WriteFloat(const std::string& key, float value);
    std::string ReadString(const std::string& key, const std::string& fallback = {}) const;
    void WriteString(const std::string& key, const std::string& value);
    bool Contains(const std::string& key) const;

    // Makes every write durable before returning. Returns false (and logs) if the disk refused.
    bool Flush();
    bool dirty() const { return dirty_; }
    // Moves on whenever a value changes, so a reader that asks every frame can keep what it read.
    uint64_t revision() const { return revision_; }

    const Values& values() const { return values_; }
    std::filesystem::path file() const;
    // The previous good file, loaded when the main one is unreadable.
    std::filesystem::path backup_file() const;

    // The file format, on its own. Decode refuses (with a reason) anything Encode cannot have
    // written; it runs in time and memory bounded by the text's length.
    static std::string Encode(const Values& values);
    static bool Decode(const std::string& text, Values* out, std::string* why);

private:
    // kDamaged was read and is not a good file; kUnreadable could not be read at all.
    enum class LoadResult { kLoaded, kMissing, kDamaged, kUnreadable };

    void Lock();
    void RemoveStaleTemporaries() const;
    void Load();
    LoadResult LoadFile(const std::filesystem::path& path, std::string* why);
    bool WriteToDisk(std::string* why);
    void KeepBackup();
    std::string MoveAside(const std::filesystem::path& path) const;
    void Set(const std::string& key, Value value);
    void Log(const std::string& line) const;

    std::filesystem::path dir_;
    LogFn log_;
    Values values_;
    bool dirty_ = false;
    uint64_t revision_ = 0;
    // Only a main file known to be good may become the backup.
    bool main_good_ = false;
    // Why a file left in place must not be saved over; empty when saving is allowed.
    std::string save_blocked_;
    int lock_fd_ = -1;
};

// A float setting that a hook reads every frame: looked up again only once the store has
// changed, so the settings slider is still heard at once.
class FloatPrefReader {
public:
    FloatPrefReader(std::string key, float fallback) : key_(std::move(key)), fallback_(fallback) {}
    float Read(const PrefsStore& store) {
        if (store.revision() != seen_) {
            value_ = store.ReadFloat(key_, fallback_);
            seen_ = store.revision();
        }
        return value_;
    }

private:
    std::string key_;
    float fallback_;
    float value_ = 0;
    uint64_t seen_ = UINT64_MAX;
};

}  // namespace momsim
