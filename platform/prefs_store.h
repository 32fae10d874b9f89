#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace momsim {

// The game's persistent key-value store: 32-bit integers, floats and strings by case-sensitive
// key. Writes are visible at once; Flush makes them durable (temp file, fsync, rename), so a
// process killed at any moment leaves either the old or the new file. A file that cannot be read
// is moved aside with an error line and the last good copy is used instead.
class PrefsStore {
public:
    using LogFn = std::function<void(const std::string& line)>;

    // An empty directory keeps everything in memory (tests that need no file).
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

    using Value = std::variant<int32_t, float, std::string>;
    const std::map<std::string, Value>& values() const { return values_; }
    std::filesystem::path file() const;
    // The previous good file, loaded when the main one is unreadable.
    std::filesystem::path backup_file() const;

private:
    enum class LoadResult { kLoaded, kMissing, kBad };

    void Load();
    LoadResult LoadFile(const std::filesystem::path& path, std::string* why);
    bool WriteToDisk(std::string* why);
    void KeepBackup();
    std::string MoveAside(const std::filesystem::path& path) const;
    void Set(const std::string& key, Value value);
    void Log(const std::string& line) const;

    std::filesystem::path dir_;
    LogFn log_;
    std::map<std::string, Value> values_;
    bool dirty_ = false;
    // Only a main file known to be good may become the backup.
    bool main_good_ = false;
};

}  // namespace momsim
