// The prefs store next to SQLite doing the same work, so the cost ratio is visible in one run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/prefs_store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 100;

// Built on the first call as "setting.0" to "setting.99" and kept until the program ends. The
// SQLite binds below point straight into these strings, so they must not move or change.
const std::vector<std::string>& Keys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (int i = 0; i < kKeys; ++i)
            out.push_back("setting." + std::to_string(i));
        return out;
    }();
    return keys;
}

class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp writes the final name over the six X's, so it needs a writable string. If it
        // fails, path_ stays empty and the destructor removes nothing.
        std::string tmpl = (fs::temp_directory_path() / "momsim_prefs_bench_XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
    }
    ~ScratchDir() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    // A copy would remove the same directory a second time, perhaps while the other still uses it.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void BM_PrefsRead100(benchmark::State& state) {
    // Declared before the store, so it is destroyed after it: the directory goes only once the
    // store is done with it.
    ScratchDir dir;
    momsim::PrefsStore store(dir.path());
    for (int i = 0; i < kKeys; ++i)
        store.WriteInt(Keys()[i], i);
    if (!store.Flush()) state.SkipWithError("flush failed");
    for (auto _ : state) {
        int64_t sum = 0;
        for (const auto& key : Keys())
            sum += store.ReadInt(key);
        // Without this the compiler could drop the sum, as nothing else reads it.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_PrefsRead100);

void BM_PrefsWrite100(benchmark::State& state) {
    ScratchDir dir;
    momsim::PrefsStore store(dir.path());
    int32_t round = 0;
    for (auto _ : state) {
        ++round;  // new values every round, or the store would see no change
        // Round 1 gives key 5 the value 6 and round 2 gives it 7. No Flush is called in the timed
        // loop.
        for (int i = 0; i < kKeys; ++i)
            store.WriteInt(Keys()[i], round + i);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_PrefsWrite100);

void BM_PrefsWrite100Flush(benchmark::State& state) {
    ScratchDir dir;
    momsim::PrefsStore store(dir.path());
    int32_t round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kKeys; ++i)
            store.WriteInt(Keys()[i], round + i);
        // One Flush covers the 100 writes of a round, as one COMMIT does in WriteAll.
        if (!store.Flush()) {
            state.SkipWithError("flush failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_PrefsWrite100Flush)->Unit(benchmark::kMicrosecond);

// A file database with default settings (rollback journal, synchronous FULL).
class Db {
public:
    explicit Db(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) return;
        ok_ = Exec("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value)");
    }
    ~Db() {
        // Statements go first: sqlite3_close refuses with SQLITE_BUSY while any is left
        // unfinalized, and the connection would stay open.
        for (auto* stmt : stmts_)
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    bool ok() const { return ok_; }
    bool Exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // The Db keeps ownership: callers must not finalize the statement or use it after the Db is
    // gone. Returns null when the SQL does not compile.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) return nullptr;
        stmts_.push_back(stmt);
        return stmt;
    }

    // One transaction for all keys, as a save of the whole set would be.
    bool WriteAll(sqlite3_stmt* insert, int32_t round) {
        if (!Exec("BEGIN")) return false;
        for (int i = 0; i < kKeys; ++i) {
            const std::string& key = Keys()[i];
            // SQLITE_STATIC tells SQLite not to copy the text, which holds because Keys() outlives
            // every statement.
            sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(insert, 2, round + i);
            const int rc = sqlite3_step(insert);
            // Reset on success and failure alike, since a stepped statement must be reset before
            // it can be bound again. The result is saved first because the check comes after.
            sqlite3_reset(insert);
            if (rc != SQLITE_DONE) {
                Exec("ROLLBACK");
                return false;
            }
        }
        return Exec("COMMIT");
    }

private:
    sqlite3* db_ = nullptr;
    bool ok_ = false;
    std::vector<sqlite3_stmt*> stmts_;
};

// The key column is the primary key, so a later round replaces its rows and the table stays at
// 100.
constexpr const char* kInsert = "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)";

// Each SELECT on its own takes and drops the file lock; in_txn wraps the 100 in one read
// transaction, which is the fairer comparison with an in-memory map.
void SqliteRead100(benchmark::State& state, bool in_txn) {
    ScratchDir dir;
    Db db(dir.path() / "prefs.db");
    sqlite3_stmt* insert = db.ok() ? db.Prepare(kInsert) : nullptr;
    sqlite3_stmt* select = db.ok() ? db.Prepare("SELECT value FROM prefs WHERE key = ?1") : nullptr;
    // Round 0 stores i under key i, the same data as BM_PrefsRead100, so a full read sums to 4950
    // in both. The null checks come first so that WriteAll never gets a null statement.
    if (insert == nullptr || select == nullptr || !db.WriteAll(insert, 0)) {
        state.SkipWithError("sqlite setup failed");
        return;
    }
    for (auto _ : state) {
        // A plain BEGIN takes no lock yet; the first SELECT takes the shared lock, which is then
        // held until COMMIT.
        if (in_txn) db.Exec("BEGIN");
        int64_t sum = 0;
        for (const auto& key : Keys()) {
            sqlite3_bind_text(select, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            // The column is read before the reset, after which the row is no longer available.
            if (sqlite3_step(select) == SQLITE_ROW) sum += sqlite3_column_int(select, 0);
            sqlite3_reset(select);
        }
        if (in_txn) db.Exec("COMMIT");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}

void BM_SqliteRead100(benchmark::State& state) {
    SqliteRead100(state, false);
}
BENCHMARK(BM_SqliteRead100)->Unit(benchmark::kMicrosecond);

void BM_SqliteRead100InTxn(benchmark::State& state) {
    SqliteRead100(state, true);
}
BENCHMARK(BM_SqliteRead100InTxn)->Unit(benchmark::kMicrosecond);

// Durable on return, like PrefsStore write-then-Flush.
void BM_SqliteWrite100Txn(benchmark::State& state) {
    ScratchDir dir;
    Db db(dir.path() / "prefs.db");
    sqlite3_stmt* insert = db.ok() ? db.Prepare(kInsert) : nullptr;
    if (insert == nullptr) {
        state.SkipWithError("sqlite setup failed");
        return;
    }
    int32_t round = 0;
    for (auto _ : state) {
        // The round goes up before each write, so every iteration stores changed values in a
        // transaction of its own.
        if (!db.WriteAll(insert, ++round)) {
            state.SkipWithError("sqlite write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_SqliteWrite100Txn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
