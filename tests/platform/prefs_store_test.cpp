/*
 * Checks PrefsStore in four stages: typed reads and writes in memory, saves reloaded from a real
 * directory, recovery from damaged files, and a child process killed while it saves. The disk
 * tests share a fixture that owns a temporary directory and collects the store's log lines. A
 * store holds its directory until it is destroyed, so a test has to end one store before it can
 * open the next on the same path. Recovery tests begin with two saved generations, so the
 * generation that reads back shows which copy was loaded. The killed-writer tests are built only
 * if MOMSIM_KILL_CHILD names the child program.
 */
#include "platform/prefs_store.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// POSIX leaves this declaration to the program. The spawned children are given this environment.
extern char** environ;

namespace momsim {
namespace {

namespace fs = std::filesystem;
using Value = PrefsStore::Value;

// Owns a fresh directory and deletes it with its contents at the end of scope. Copying is deleted
// because a second owner would remove the directory while the first still used it.
class TempDir {
public:
    TempDir() {
        // mkdtemp needs the six X's at the very end and overwrites them in place, so the template
        // is a mutable string, which then holds the real path.
        std::string tmpl = (fs::temp_directory_path() / "momsim_prefs_XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        // With an error_code, remove_all reports a failure there instead of throwing
        // filesystem_error, which would terminate the process when it left a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A file that cannot be opened reads as an empty string, so a caller that expects empty content
// must check separately that the file exists.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The parent directory must exist already. The stream closes on return,
// so a store opened next sees the bytes.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Floats by bits: -0.0 must stay negative and a NaN must keep its payload.
bool SameValue(const Value& a, const Value& b) {
    // Types are compared first: 1 and 1.0f must differ, and std::get on b below would throw if b
    // held another type.
    if (a.index() != b.index()) return false;
    if (std::holds_alternative<float>(a)) {
        return std::bit_cast<uint32_t>(std::get<float>(a)) ==
               std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

// Text for failure messages, tagged with the type so that int 3 and float 3 can be told apart.
std::string Describe(const Value& v) {
    if (const auto* i = std::get_if<int32_t>(&v)) return "int " + std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) {
        char buf[64];
        // Decimal output could hide the difference under test. %a is exact, and the bits separate
        // one NaN from another; -0.0f shows bits 80000000 where +0.0f shows 00000000.
        std::snprintf(buf, sizeof buf, "float %a (bits %08x)", static_cast<double>(*f),
                      static_cast<unsigned>(std::bit_cast<uint32_t>(*f)));
        return buf;
    }
    return "string \"" + std::get<std::string>(v) + "\"";
}

// Picks the typed writer from the alternative that the variant holds, so one table of cases can
// mix ints, floats and strings.
void Write(PrefsStore& store, const std::string& key, const Value& value) {
    if (const auto* i = std::get_if<int32_t>(&value)) {
        store.WriteInt(key, *i);
    } else if (const auto* f = std::get_if<float>(&value)) {
        store.WriteFloat(key, *f);
    } else {
        store.WriteString(key, std::get<std::string>(value));
    }
}

// Both texts must occur in the same line, in either order. With b left empty only a counts,
// because find of an empty string succeeds at position 0.
bool AnyLineHas(const std::vector<std::string>& lines, const std::string& a,
                const std::string& b = {}) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(a) != std::string::npos && l.find(b) != std::string::npos;
    });
}

// ---- values in memory ----

TEST(PrefsStoreValues, MissingKeysReadTheDefault) {
    PrefsStore store;
    EXPECT_EQ(store.ReadInt("nope"), 0);
    EXPECT_EQ(std::bit_cast<uint32_t>(store.ReadFloat("nope")), 0u);  // +0.0, not -0.0
    EXPECT_EQ(store.ReadString("nope"), "");
    EXPECT_EQ(store.ReadInt("nope", -7), -7);
    EXPECT_EQ(store.ReadFloat("nope", 2.5f), 2.5f);
    EXPECT_EQ(store.ReadString("nope", "dflt"), "dflt");
    EXPECT_FALSE(store.Contains("nope"));
    // Reading or asking for a missing key must not count as a change that needs saving.
    EXPECT_FALSE(store.dirty());
}

TEST(PrefsStoreValues, EachTypeReadsBackOnlyAsItself) {
    // The zero and empty cases matter most: they equal the built-in defaults, so they show that a
    // stored value is told apart from a missing one. The explicit types decide which alternative
    // of Value is filled.
    const struct {
        const char* name;
        Value value;
    } cases[] = {
        {"int", int32_t{42}},
        {"int_min", std::numeric_limits<int32_t>::min()},
        {"int_zero", int32_t{0}},
        {"float", 2.75f},
        {"float_zero", 0.0f},
        {"string", std::string("hello")},
        {"string_empty", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store for each case, so that dirty() and Contains() can only reflect this one
        // write.
        PrefsStore store;
        Write(store, "k", c.value);
        EXPECT_TRUE(store.Contains("k"));
        EXPECT_TRUE(store.dirty());
        const bool is_int = std::holds_alternative<int32_t>(c.value);
        const bool is_float = std::holds_alternative<float>(c.value);
        const bool is_string = std::holds_alternative<std::string>(c.value);
        // Exactly one of the three reads may return the value; the other two must give the
        // default. The defaults -5, -5.5 and "dflt" occur in no case, so a default cannot pass for
        // a stored value.
        EXPECT_EQ(store.ReadInt("k", -5), is_int ? std::get<int32_t>(c.value) : -5);
        EXPECT_EQ(store.ReadFloat("k", -5.5f), is_float ? std::get<float>(c.value) : -5.5f);
        EXPECT_EQ(store.ReadString("k", "dflt"),
                  is_string ? std::get<std::string>(c.value) : "dflt");
    }
}

TEST(PrefsStoreValues, WritingAnotherTypeReplacesTheValue) {
    PrefsStore store;
    store.WriteInt("k", 5);
    store.WriteFloat("k", 1.5f);
    // The old int is gone and the float is not converted: a read as int gives the default, not 5
    // or 1.
    EXPECT_EQ(store.ReadInt("k", -1), -1);
    EXPECT_EQ(store.ReadFloat("k"), 1.5f);
    store.WriteString("k", "text");
    EXPECT_EQ(store.ReadFloat("k", -1.0f), -1.0f);
    EXPECT_EQ(store.ReadString("k"), "text");
    store.WriteInt("k", 9);
    EXPECT_EQ(store.ReadString("k", "dflt"), "dflt");
    EXPECT_EQ(store.ReadInt("k"), 9);
    // Four writes of three types under one key must leave one entry, not one for each type.
    EXPECT_EQ(store.values().size(), 1u);
    EXPECT_TRUE(store.Contains("k"));
}

TEST(PrefsStoreValues, KeysAreCaseSensitive) {
    PrefsStore store;
    store.WriteInt("MODELOCKED", 1);
    store.WriteInt("modelocked", 2);
    store.WriteString("ModeLocked", "three");
    EXPECT_EQ(store.ReadInt("MODELOCKED"), 1);
    EXPECT_EQ(store.ReadInt("modelocked"), 2);
    EXPECT_EQ(store.ReadString("ModeLocked"), "three");
    // Differs from a stored key in the case of its last letter only.
    EXPECT_FALSE(store.Contains("MODELOCKEd"));
    EXPECT_EQ(store.values().size(), 3u);
}

TEST(PrefsStoreValues, OnlyRealChangesMakeTheStoreDirty) {
    PrefsStore store;
    store.WriteInt("i", 1);
    store.WriteFloat("f", 0.0f);
    store.WriteString("s", "a");
    // Flush clears the dirty flag, so whatever the flag shows afterwards comes from the writes
    // that follow.
    ASSERT_TRUE(store.Flush());
    store.WriteInt("i", 1);
    store.WriteFloat("f", 0.0f);
    store.WriteString("s", "a");
    EXPECT_FALSE(store.dirty());
    // Compares equal as a float, yet it is a different value to keep.
    store.WriteFloat("f", -0.0f);
    EXPECT_TRUE(store.dirty());
    // Checks the sign because -0.0f == 0.0f: an equality check would pass even if the old +0.0 had
    // been kept.
    EXPECT_TRUE(std::signbit(store.ReadFloat("f")));
    // Cleared again, so that only the change of type below can set the flag.
    ASSERT_TRUE(store.Flush());
    store.WriteFloat("i", 1.0f);  // same number, other type
    EXPECT_TRUE(store.dirty());
}

TEST(PrefsStoreValues, MemoryOnlyStoreFlushesWithoutAFile) {
    PrefsStore store;
    store.WriteInt("k", 1);
    // With no directory there is nothing to write, yet Flush still succeeds and clears dirty(), so
    // callers need no special case.
    EXPECT_TRUE(store.Flush());
    EXPECT_FALSE(store.dirty());
    EXPECT_TRUE(store.file().empty());
    EXPECT_EQ(store.ReadInt("k"), 1);
}

// ---- on disk ----

class PrefsStoreFileTest : public ::testing::Test {
protected:
    // Throws PrefsStore::DirectoryInUse while another store on dir_ is alive, so reset or leave
    // the scope of the earlier one first.
    std::unique_ptr<PrefsStore> Open() { return OpenAt(dir_.path()); }
    std::unique_ptr<PrefsStore> OpenAt(const fs::path& dir) {
        // The callback keeps a pointer to the fixture, so the store must not outlive the test. The
        // tests hold their stores in locals, which end before the fixture does.
        return std::make_unique<PrefsStore>(dir,
                                            [this](const std::string& l) { log_.push_back(l); });
    }
    std::string LogText() const {
        std::string all;
        for (const auto& l : log_)
            all += l + "\n";
        return all;
    }

    // googletest builds a new fixture object for each test, so no test sees files left by another.
    TempDir dir_;
    // Gathers lines from all stores opened through this fixture. Tests clear it before a step
    // whose own lines they want to check.
    std::vector<std::string> log_;
};

TEST_F(PrefsStoreFileTest, FlushedWritesSurviveReopen) {
    {
        // The inner scope ends this store and frees the directory; without it the second Open
        // below would throw.
        auto store = Open();
        store->WriteInt("level", 3);
        store->WriteString("name", "Mom");
        ASSERT_TRUE(store->Flush());
        EXPECT_FALSE(store->dirty());
        EXPECT_EQ(store->file(), dir_.path() / "prefs.json");
        EXPECT_TRUE(fs::exists(store->file()));
    }
    auto store = Open();
    EXPECT_EQ(store->ReadInt("level"), 3);
    EXPECT_EQ(store->ReadString("name"), "Mom");
    // Loading fills the values but must not count as a change. A normal save and load must also
    // log nothing, since the tests treat an empty log as success.
    EXPECT_FALSE(store->dirty());
    EXPECT_TRUE(log_.empty()) << LogText();
}

TEST_F(PrefsStoreFileTest, UnflushedWritesAreLostOnReopen) {
    {
        auto store = Open();
        store->WriteInt("a", 1);
        ASSERT_TRUE(store->Flush());
        store->WriteInt("a", 2);
        store->WriteInt("b", 3);
    }  // no Flush: the destructor must not save
    auto store = Open();
    // Reads 1, the flushed value, although memory held 2 when the store was destroyed.
    EXPECT_EQ(store->ReadInt("a"), 1);
    EXPECT_FALSE(store->Contains("b"));
}

TEST_F(PrefsStoreFileTest, CreatesAMissingDirectory) {
    // Two levels are missing, so creating just the last one would not be enough.
    const fs::path nested = dir_.path() / "save" / "slot1";
    {
        auto store = OpenAt(nested);
        store->WriteInt("a", 1);
        ASSERT_TRUE(store->Flush()) << LogText();
    }
    // The temporary store is gone at the end of this statement, so the directory is free again.
    EXPECT_EQ(OpenAt(nested)->ReadInt("a"), 1);
    EXPECT_TRUE(log_.empty()) << LogText();
}

TEST_F(PrefsStoreFileTest, EveryValueRoundTripsExactly) {
    // Each group strains the format in its own way. JSON numbers cannot express infinity or NaN,
    // and JSON text cannot hold invalid UTF-8, so such values need another form in the file. The
    // value 3.0f must come back as a float although it looks like an int, and denormals and 0.1f
    // must keep their last bit. Keys get the same treatment: quotes, a newline, bytes that are not
    // UTF-8, an empty key, and two that differ only in case.
    const struct {
        std::string key;
        Value value;
    } cases[] = {
        {"int_max", std::numeric_limits<int32_t>::max()},
        {"int_min", std::numeric_limits<int32_t>::min()},
        {"int_neg", int32_t{-1}},
        {"f_tenth", 0.1f},
        {"f_tiny", 1e-30f},
        {"f_neg_zero", -0.0f},
        {"f_max", std::numeric_limits<float>::max()},
        {"f_lowest", std::numeric_limits<float>::lowest()},
        {"f_min_normal", std::numeric_limits<float>::min()},
        {"f_denorm", std::numeric_limits<float>::denorm_min()},
        {"f_third", 1.0f / 3.0f},
        {"f_big_int", 16777216.0f},
        {"f_int_like", 3.0f},
        {"f_inf", std::numeric_limits<float>::infinity()},
        {"f_neg_inf", -std::numeric_limits<float>::infinity()},
        {"f_nan_payload", std::bit_cast<float>(uint32_t{0x7fc00123})},
        {"f_neg_nan", std::bit_cast<float>(uint32_t{0xffc00000})},
        {"s_quotes", std::string("say \"hi\" and 'bye'")},
        {"s_newlines", std::string("line1\nline2\r\nline3\n")},
        {"s_escapes", std::string("tab\there back\\slash /slash \b\f")},
        {"s_control", std::string("\x01\x1f\x7f")},
        {"s_unicode", std::string("Mam\xc3\xa1 \xe2\x98\x95 \xf0\x9f\x91\xb6")},
        {"s_empty", std::string()},
        {"s_json_lookalike", std::string("{\"key\":\"x\",\"int\":1}")},
        // Brackets inside text are not nesting.
        {"s_brackets", std::string(40, '[') + "\\\"" + std::string(40, '{')},
        {"s_bad_utf8", std::string("\xff\xfe\x80 half \xe2\x98")},
        {"s_surrogate", std::string("\xed\xa0\x80")},
        {"s_overlong", std::string("\xc0\xaf")},
        {"MODELOCKED", int32_t{1}},
        {"modelocked", int32_t{2}},
        {"key with \"quotes\"\nand a newline", std::string("v")},
        {"\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87", float{4.5f}},
        {"\xff not utf8 key", int32_t{7}},
        {"", std::string("empty key")},
    };
    {
        // All cases share one file, so one that damages the document or its neighbours also fails
        // the test.
        auto store = Open();
        for (const auto& c : cases)
            Write(*store, c.key, c.value);
        ASSERT_TRUE(store->Flush()) << LogText();
    }
    auto store = Open();
    EXPECT_TRUE(log_.empty()) << LogText();
    // An equal count shows that no two keys were merged and that nothing extra was loaded.
    EXPECT_EQ(store->values().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE("key: " + c.key);
        const auto it = store->values().find(c.key);
        // Fatal on purpose: the lines below dereference the iterator.
        ASSERT_NE(it, store->values().end());
        EXPECT_TRUE(SameValue(it->second, c.value))
            << "got " << Describe(it->second) << ", wrote " << Describe(c.value);
    }
}

TEST_F(PrefsStoreFileTest, FailedFlushKeepsEverythingAndCanBeRetried) {
    const struct {
        const char* name;
        fs::path dir;
        // Makes the disk refuse once the store is open, and undoes that.
        std::function<void(const fs::path& dir)> block;
        std::function<void(const fs::path& dir)> unblock;
    } cases[] = {
        {"parent_is_a_file", dir_.path() / "blocker" / "prefs",
         [](const fs::path& d) {
             // The store may have created the directory on opening, so the whole parent is removed
             // before a plain file takes its name. No path below a plain file can be created.
             fs::remove_all(d.parent_path());
             WriteBytes(d.parent_path(), "x");
         },
         [](const fs::path& d) { fs::remove(d.parent_path()); }},
        {"target_is_a_directory", dir_.path() / "dir_target",
         [](const fs::path& d) { fs::create_directories(d / "prefs.json" / "inside"); },
         [](const fs::path& d) { fs::remove_all(d / "prefs.json"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        {
            // Opened before the obstacle appears, so it is the save that fails and not the start.
            auto store = OpenAt(c.dir);
            c.block(c.dir);
            store->WriteInt("a", 1);
            store->WriteString("b", "two");
            // A failed save must return false, log an error naming the file, keep the values and
            // stay dirty, so that a later Flush still knows there is work to do.
            EXPECT_FALSE(store->Flush());
            EXPECT_TRUE(AnyLineHas(log_, "error", (c.dir / "prefs.json").string())) << LogText();
            EXPECT_TRUE(store->dirty());
            EXPECT_EQ(store->ReadInt("a"), 1);
            EXPECT_EQ(store->ReadString("b"), "two");
            EXPECT_FALSE(fs::exists(c.dir / "prefs.json.tmp"));

            c.unblock(c.dir);
            log_.clear();
            // Nothing is written again before the retry, so the values that reach the disk are
            // those kept from the failed attempt.
            EXPECT_TRUE(store->Flush()) << LogText();
            EXPECT_FALSE(store->dirty());
        }
        auto store = OpenAt(c.dir);
        EXPECT_EQ(store->ReadInt("a"), 1);
        EXPECT_EQ(store->ReadString("b"), "two");
        EXPECT_TRUE(log_.empty()) << LogText();
    }
}

// A file past the cap would be refused as damaged at the next start, so it is never written.
TEST_F(PrefsStoreFileTest, SaveLargerThanTheCapIsRefused) {
    auto store = Open();
    store->WriteString("a", "small");
    ASSERT_TRUE(store->Flush());
    // The value alone is as long as the cap, so the document with its keys and punctuation is
    // certain to exceed it.
    store->WriteString("huge", std::string(PrefsStore::kMaxFileBytes, 'x'));
    EXPECT_FALSE(store->Flush());
    EXPECT_TRUE(AnyLineHas(log_, PrefsStore::kSaveFailed, "a save may hold")) << LogText();
    // The refused save must leave the earlier small file in place; a size near the cap would mean
    // that it had been overwritten.
    EXPECT_LT(fs::file_size(store->file()), 1000u);
}

// Each save writes a temporary of its own, so nothing under the old fixed name can block it,
// and temporaries that a killed save left behind are cleared when the store opens.
TEST_F(PrefsStoreFileTest, TemporariesAreUniqueAndStaleOnesCleared) {
    // A directory with something in it cannot be overwritten by a file, so a save that still used
    // this fixed name would fail.
    fs::create_directories(dir_.path() / "prefs.json.tmp" / "inside");
    WriteBytes(dir_.path() / "prefs.json.tmp-a1b2c3", "half a save");
    WriteBytes(dir_.path() / "prefs.json.bak.tmp-d4e5f6", "half a backup");
    // Has no dash after "tmp", so it does not fit the pattern of a temporary and must survive the
    // clearing.
    WriteBytes(dir_.path() / "prefs.json.tmpx", "not ours");
    {
        auto store = Open();
        EXPECT_FALSE(fs::exists(dir_.path() / "prefs.json.tmp-a1b2c3"));
        EXPECT_FALSE(fs::exists(dir_.path() / "prefs.json.bak.tmp-d4e5f6"));
        // Repeated saves also cover making a backup and replacing an existing one, each with its
        // own temporary.
        for (int gen = 1; gen <= 3; ++gen) {
            store->WriteInt("gen", gen);
            ASSERT_TRUE(store->Flush()) << LogText();
        }
    }
    EXPECT_EQ(Open()->ReadInt("gen"), 3);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.path()))
        names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order. Comparing the full list makes any leftover
    // temporary or other extra file fail the test.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"prefs.json", "prefs.json.bak", "prefs.json.tmp",
                                               "prefs.json.tmpx"}));
    EXPECT_TRUE(log_.empty()) << LogText();
}

TEST_F(PrefsStoreFileTest, SecondStoreOnTheSameDirectoryIsRefused) {
    auto first = Open();
    try {
        // Expected to throw, so the next line runs only if the second store was let in.
        Open();
        ADD_FAILURE() << "a second store opened the same directory";
    } catch (const PrefsStore::DirectoryInUse& e) {
        EXPECT_NE(std::string(e.what()).find(dir_.path().string()), std::string::npos) << e.what();
    }
    // Destroying the first store is what frees the directory; the same Open then succeeds.
    first.reset();
    EXPECT_NO_THROW(Open());
    // Another directory is not affected.
    EXPECT_NO_THROW(OpenAt(dir_.path() / "other"));
}

// ---- recovery from a bad file ----

// Two flushes leave generation 2 in the main file and generation 1 as the backup.
class PrefsStoreRecoveryTest : public PrefsStoreFileTest {
protected:
    // The store is local, so the directory is free again when the test body starts. If an
    // assertion here fails, googletest skips the body.
    void SetUp() override {
        auto store = Open();
        store->WriteInt("gen", 1);
        store->WriteString("name", "first");
        ASSERT_TRUE(store->Flush());
        store->WriteInt("gen", 2);
        store->WriteString("name", "second");
        ASSERT_TRUE(store->Flush());
        main_ = store->file();
        bak_ = store->backup_file();
        // The bytes of generation 2, from which several bad files are cut or extended.
        good_text_ = ReadBytes(main_);
        ASSERT_TRUE(fs::exists(bak_));
        ASSERT_TRUE(log_.empty()) << LogText();
    }

    // For tables of cases: an empty directory with the two generations again.
    void Fresh() {
        // Also removes .bad files of the previous case, so that numbering starts at .bad-1 again.
        // No store may be open on the directory when this runs.
        fs::remove_all(dir_.path());
        fs::create_directories(dir_.path());
        // Must come before SetUp, which asserts that the log is empty.
        log_.clear();
        SetUp();
    }

    // Generation 1 goes with "first" and generation 2 with "second"; checking both values catches
    // a mix of the two files. An empty name also matches a store that has no name at all.
    void ExpectGeneration(const PrefsStore& store, int32_t gen, const std::string& name) {
        EXPECT_EQ(store.ReadInt("gen"), gen);
        EXPECT_EQ(store.ReadString("name"), name);
    }

    fs::path main_;
    fs::path bak_;
    std::string good_text_;
};

// Puts raw entry text into a valid envelope without checking it, so a caller can break a single
// entry and leave the rest correct.
std::string Doc(const std::string& entries) {
    return R"({"format":"momsim-prefs","version":1,"entries":[)" + entries + "]}";
}

TEST_F(PrefsStoreRecoveryTest, HandWrittenFileInTheSameShapeLoads) {
    // Guards the cases below: each breaks exactly one thing of this document.
    WriteBytes(main_, Doc(R"({"key":"gen","int":7},{"key":"name","string":"hand"},)"
                          R"({"key":"vol","float":0.5},{"key":"b","bytes":"00ff"},)"
                          R"({"key_hex":"4b","float_bits":"7f800000"})"));
    auto store = Open();
    EXPECT_TRUE(log_.empty()) << LogText();
    ExpectGeneration(*store, 7, "hand");
    EXPECT_EQ(store->ReadFloat("vol"), 0.5f);
    // The length 2 is needed because the first byte is NUL; without it the expected string would
    // be empty.
    EXPECT_EQ(store->ReadString("b"), std::string("\0\xff", 2));
    EXPECT_EQ(store->ReadFloat("K"), std::numeric_limits<float>::infinity());
}

// One way to spoil the main file, with the reason the log has to give for refusing it.
struct BadFileCase {
    // Also becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    // Gets the good file's text and returns the bad bytes. A plain function pointer, so the
    // lambdas in the table cannot capture anything.
    std::string (*make)(const std::string& good);
    const char* reason;  // must appear in the error line
};

// googletest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}

// Runs from text that is not JSON, through a wrong envelope, to single bad entries and documents
// that are too deep or too large. Number cases sit just past the limit: 2147483648 is one above
// the largest int32_t and -2147483649 one below the smallest. Entries count from 0, so a repeated
// key is reported at "entry 1", where the second copy stands. The garbage case passes its length,
// 11, because its text starts with a NUL.
const BadFileCase kBadFiles[] = {
    {"truncated_half", [](const std::string& g) { return g.substr(0, g.size() / 2); }, "JSON"},
    {"truncated_tail", [](const std::string& g) { return g.substr(0, g.size() - 3); }, "JSON"},
    {"empty", [](const std::string&) { return std::string(); }, "empty"},
    {"garbage", [](const std::string&) { return std::string("\x00\xff\x13garbage\x7f", 11); },
     "JSON"},
    {"invalid_utf8_in_json",
     [](const std::string&) { return Doc("{\"key\":\"gen\",\"string\":\"\xff\xfe\"}"); }, "JSON"},
    {"array", [](const std::string&) { return std::string("[1,2,3]"); }, "object"},
    {"null", [](const std::string&) { return std::string("null"); }, "object"},
    {"plain_object", [](const std::string&) { return std::string(R"({"gen":3})"); }, "format"},
    {"future_version",
     [](const std::string&) {
         // Correct apart from the version, so a newer format is refused and not read as version 1.
         return std::string(R"({"format":"momsim-prefs","version":2,"entries":[]})");
     },
     "version"},
    {"entries_not_array",
     [](const std::string&) {
         return std::string(R"({"format":"momsim-prefs","version":1,"entries":{}})");
     },
     "entries"},
    {"entry_not_object", [](const std::string&) { return Doc("5"); }, "entry 0"},
    {"int_as_text", [](const std::string&) { return Doc(R"({"key":"gen","int":"3"})"); }, "'int'"},
    {"int_as_fraction", [](const std::string&) { return Doc(R"({"key":"gen","int":3.5})"); },
     "'int'"},
    {"int_too_big", [](const std::string&) { return Doc(R"({"key":"gen","int":2147483648})"); },
     "'int'"},
    {"int_too_small", [](const std::string&) { return Doc(R"({"key":"gen","int":-2147483649})"); },
     "'int'"},
    {"float_too_big", [](const std::string&) { return Doc(R"({"key":"gen","float":1e300})"); },
     "'float'"},
    {"float_bits_short",
     [](const std::string&) { return Doc(R"({"key":"gen","float_bits":"7f80"})"); },
     "'float_bits'"},
    {"bytes_not_hex", [](const std::string&) { return Doc(R"({"key":"gen","bytes":"zz"})"); },
     "'bytes'"},
    {"key_not_text", [](const std::string&) { return Doc(R"({"key":1,"int":1})"); }, "'key'"},
    {"no_known_value", [](const std::string&) { return Doc(R"({"key":"gen","bool":true})"); },
     "entry 0"},
    {"two_values", [](const std::string&) { return Doc(R"({"key":"gen","int":1,"string":"x"})"); },
     "entry 0"},
    {"repeated_key",
     [](const std::string&) { return Doc(R"({"key":"gen","int":1},{"key":"gen","int":2})"); },
     "entry 1"},
    // Each of these once cost gigabytes and seconds to refuse.
    {"nested_arrays", [](const std::string&) { return std::string(1 << 20, '['); }, "nested"},
    {"nested_in_an_entry",
     [](const std::string&) {
         // The brackets balance, so this is well-formed JSON and only its depth of 100 can be the
         // reason for refusing it.
         return Doc(R"({"key":"gen","int":)" + std::string(100, '[') + std::string(100, ']') + "}");
     },
     "nested"},
    {"past_the_size_cap",
     [](const std::string& g) { return g + std::string(PrefsStore::kMaxFileBytes, ' '); },
     "too large"},
};

// Gives each bad file the two saved generations from the recovery fixture.
class PrefsStoreBadFileTest : public PrefsStoreRecoveryTest,
                              public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(PrefsStoreBadFileTest, IsMovedAsideAndTheBackupLoads) {
    // SetUp has already filled good_text_ here. The result replaces generation 2, while the backup
    // keeps generation 1.
    const std::string bad = GetParam().make(good_text_);
    WriteBytes(main_, bad);

    auto store = Open();
    EXPECT_TRUE(AnyLineHas(log_, "error", main_.string())) << LogText();
    // The path and the reason must be in one line, so a reason logged about some other file does
    // not count.
    EXPECT_TRUE(AnyLineHas(log_, main_.string(), GetParam().reason)) << LogText();
    ExpectGeneration(*store, 1, "first");
    const fs::path aside = main_.string() + ".bad-1";
    ASSERT_TRUE(fs::exists(aside)) << LogText();
    // The bad file is kept byte for byte, so whatever it held can still be looked at.
    EXPECT_EQ(ReadBytes(aside), bad);

    // The next save puts a good main file back.
    store->WriteInt("gen", 3);
    ASSERT_TRUE(store->Flush()) << LogText();
    // Frees the directory for the Open below.
    store.reset();
    log_.clear();
    // The name is still "first": it came from the backup and was saved again with the new gen.
    ExpectGeneration(*Open(), 3, "first");
    EXPECT_TRUE(log_.empty()) << LogText();
}

// Uses the case names, so a failure shows as IsMovedAsideAndTheBackupLoads/truncated_half and not
// as an index.
INSTANTIATE_TEST_SUITE_P(Cases, PrefsStoreBadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsStoreRecoveryTest, BadFileNeverBecomesTheBackup) {
    WriteBytes(main_, "{\"truncated");
    {
        auto store = Open();
        ExpectGeneration(*store, 1, "first");
        // By now the bad main file has been moved away, so this save has no main file to turn into
        // a backup and generation 1 must stay there.
        store->WriteInt("gen", 3);
        ASSERT_TRUE(store->Flush());
    }
    // Spoil the new main file too: the backup must still be the first good one.
    WriteBytes(main_, "garbage");
    log_.clear();
    auto store = Open();
    // Generation 1 and not 3: the 3 was only in the main file just spoiled. Had the first bad file
    // been saved as the backup, neither copy would load here.
    ExpectGeneration(*store, 1, "first");
    EXPECT_TRUE(AnyLineHas(log_, "error", main_.string())) << LogText();
    // The earlier bad copy is kept, not overwritten.
    EXPECT_EQ(ReadBytes(main_.string() + ".bad-1"), "{\"truncated");
    // The second bad file takes the next number, because .bad-1 is in use.
    EXPECT_EQ(ReadBytes(main_.string() + ".bad-2"), "garbage");
}

TEST_F(PrefsStoreRecoveryTest, BothCopiesBadStartsEmpty) {
    // The two copies are bad in different ways: this one is empty, the other is valid JSON but not
    // an object.
    WriteBytes(main_, "");
    WriteBytes(bak_, "[]");
    {
        auto store = Open();
        EXPECT_TRUE(store->values().empty());
        EXPECT_TRUE(AnyLineHas(log_, "error", main_.string())) << LogText();
        EXPECT_TRUE(AnyLineHas(log_, "error", bak_.string())) << LogText();
        EXPECT_TRUE(fs::exists(main_.string() + ".bad-1"));
        EXPECT_TRUE(fs::exists(bak_.string() + ".bad-1"));
        // A start with nothing recovered must still be able to save normally.
        store->WriteInt("gen", 9);
        ASSERT_TRUE(store->Flush());
    }
    log_.clear();
    // No name was written after the empty start, so it reads as the default "".
    ExpectGeneration(*Open(), 9, "");
    EXPECT_TRUE(log_.empty()) << LogText();
}

TEST_F(PrefsStoreRecoveryTest, MissingMainFileFallsBackToTheBackup) {
    // What a run killed after a recovery, before its next save, leaves behind.
    fs::remove(main_);
    auto store = Open();
    ExpectGeneration(*store, 1, "first");
    // A missing main file is not damage, so no line may say "error"; other lines are allowed.
    EXPECT_FALSE(AnyLineHas(log_, "error")) << LogText();
}

// A FIFO under the file's name once hung start-up in open(); it is set aside like any bad file.
TEST_F(PrefsStoreRecoveryTest, FifoIsMovedAsideWithoutBlocking) {
    const struct {
        const char* name;
        bool main_too;  // false: only the backup is a FIFO, and the main file is gone
    } cases[] = {{"main", true}, {"backup", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const fs::path fifo = c.main_too ? main_ : bak_;
        // Removed in both cases: either the FIFO takes its name, or it must be absent so that the
        // store turns to the backup.
        fs::remove(main_);
        // mkfifo fails if the name exists.
        if (!c.main_too) fs::remove(bak_);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        log_.clear();
        auto store = Open();
        EXPECT_TRUE(AnyLineHas(log_, fifo.string(), "not a regular file")) << LogText();
        // Checks the type as well as the name: the FIFO itself was renamed, not copied or replaced
        // by a file.
        EXPECT_TRUE(fs::is_fifo(fifo.string() + ".bad-1")) << LogText();
        if (c.main_too) {
            ExpectGeneration(*store, 1, "first");
        } else {
            // The main file is gone and the backup was a FIFO, so there is nothing left to load.
            EXPECT_TRUE(store->values().empty());
        }
    }
}

// Only a file that was read and did not parse is set aside. One that cannot be read may hold
// newer values than the backup: it stays, nothing older is loaded over it, and no save replaces it.
TEST_F(PrefsStoreRecoveryTest, UnreadableFileIsLeftInPlaceAndNotSavedOver) {
    const struct {
        const char* name;
        bool backup;  // the backup is the unreadable one, and the main file is gone
        bool needs_non_root;
        std::function<void(const fs::path&)> spoil;
    } cases[] = {
        {"main_no_permission", false, true,
         [](const fs::path& f) { fs::permissions(f, fs::perms::none); }},
        {"main_symlink_loop", false, false,
         [](const fs::path& f) {
             fs::remove(f);
             // The link points to its own name, so opening it fails with ELOOP. Unlike file
             // permissions, that stops root too.
             fs::create_symlink(f.filename(), f);
         }},
        {"backup_symlink_loop", true, false,
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_symlink(f.filename(), f);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads any file whatever its mode.
        if (c.needs_non_root && ::geteuid() == 0) continue;
        Fresh();
        const fs::path spoilt = c.backup ? bak_ : main_;
        // The backup is consulted only when there is no usable main file, so the main file has to
        // go before a bad backup can matter.
        if (c.backup) fs::remove(main_);
        c.spoil(spoilt);
        log_.clear();
        {
            auto store = Open();
            EXPECT_TRUE(AnyLineHas(log_, "cannot read " + spoilt.string(), "left where it is"))
                << LogText();
            // Empty even when a good backup exists: loading generation 1 here could hide newer
            // values in the unreadable file.
            EXPECT_TRUE(store->values().empty());
            // symlink_status looks at the link itself. A plain exists would follow the loop and
            // throw.
            EXPECT_FALSE(fs::exists(fs::symlink_status(spoilt.string() + ".bad-1")));
            store->WriteInt("gen", 3);
            // Refused although the directory is writable, because a save would replace a file
            // whose content is unknown.
            EXPECT_FALSE(store->Flush());
            EXPECT_TRUE(AnyLineHas(log_, PrefsStore::kSaveFailed, "could not be read"))
                << LogText();
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status(spoilt)));
        if (!c.backup) {
            // The good backup must not be set aside just because the main file could not be read.
            EXPECT_FALSE(fs::exists(fs::symlink_status(bak_.string() + ".bad-1")));
        }
    }
}

TEST_F(PrefsStoreRecoveryTest, MainFileThatIsADirectoryIsMovedAside) {
    fs::remove(main_);
    // Not empty, so the directory cannot simply be deleted with rmdir or replaced by a rename.
    fs::create_directories(main_ / "junk");
    auto store = Open();
    ExpectGeneration(*store, 1, "first");
    EXPECT_TRUE(AnyLineHas(log_, "error", main_.string())) << LogText();
    // Moved as a whole under the .bad-1 name.
    EXPECT_TRUE(fs::is_directory(main_.string() + ".bad-1"));
}

// ---- killed writer ----

#ifdef MOMSIM_KILL_CHILD

// Must match what prefs_kill_child writes for counter i.
void ExpectChildValues(const PrefsStore& store, int32_t i) {
    // For i = 3 the child wrote s "3", f 1.75 and a pad0 of one hundred a's followed by 3. Every
    // value depends on i, so a file mixing two saves fails. Call it only for i above 0, since the
    // child starts counting at 1.
    EXPECT_EQ(store.ReadString("s"), std::to_string(i));
    // Exact equality holds because both programs compute the same expression and the store keeps a
    // float's bits.
    EXPECT_EQ(store.ReadFloat("f"), static_cast<float>(i) * 0.5f + 0.25f);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(store.ReadString("pad" + std::to_string(k)),
                  std::string(100, static_cast<char>('a' + k)) + std::to_string(i))
            << "pad" << k;
    }
}

// Reads whatever arrives until the deadline, so the child never blocks on a full pipe.
void ReadUntil(int fd, std::chrono::steady_clock::time_point deadline, std::string* out) {
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Clamped at 0 because a negative timeout makes poll wait forever. Once the deadline has
        // passed, poll returns at once.
        const int wait_ms = static_cast<int>(std::max<int64_t>(0, left.count()));
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, wait_ms);
        // Zero means the time is up and a negative result is an error; both end the reading.
        if (ready <= 0) return;
        const ssize_t got = ::read(fd, buf, sizeof buf);
        // Zero is end of file: the child has ended and closed its side of the pipe.
        if (got <= 0) return;
        out->append(buf, static_cast<std::size_t>(got));
    }
}

// Ends only when no write end is open, so the caller must have closed its own copy and the child
// must be dead.
void ReadToEnd(int fd, std::string* out) {
    char buf[4096];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0)
        out->append(buf, static_cast<std::size_t>(got));
}

// The last number followed by a newline; a cut-off tail is not a report.
int32_t LastReported(const std::string& out) {
    // For "1\n2\n3" the last newline follows the 2, so the result is 2; the 3 may be the start of
    // a longer number such as 31. With no newline at all the result is 0, meaning nothing was
    // reported.
    const auto end = out.rfind('\n');
    if (end == std::string::npos) return 0;
    const std::string complete = out.substr(0, end);
    const auto prev = complete.rfind('\n');
    return static_cast<int32_t>(
        std::stol(prev == std::string::npos ? complete : complete.substr(prev + 1)));
}

TEST(PrefsStoreKillTest, KilledWriterLeavesTheLastFlushedValues) {
    // Lives through all rounds, so each child starts from the files the previous kill left behind.
    TempDir dir;
    // A fixed seed repeats the same series of delays, though where each kill lands still depends
    // on the machine's timing.
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<int> run_ms(1, 30);
    // The counter found on disk after the previous round; 0 before the first save.
    int32_t stored = 0;
    int rounds_with_reports = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        // O_CLOEXEC keeps the pipe's original descriptors out of the child. The copy made on
        // descriptor 1 does not inherit the flag, so it stays open as the child's output.
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        // posix_spawn takes argv as char*, so the strings are kept in mutable locals that outlive
        // the call.
        std::string child = MOMSIM_KILL_CHILD;
        std::string arg = dir.path().string();
        char* argv[] = {child.data(), arg.data(), nullptr};
        pid_t pid = 0;
        const int spawned = ::posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        // The assertion below leaves the test at once, so the read end is closed here first.
        if (spawned != 0) ::close(fds[0]);
        ASSERT_EQ(spawned, 0) << "cannot start " << child;

        std::string out;
        // Lets the child run for 1 to 30 ms while its output is drained, so kills fall at
        // different points of start-up and saving.
        ReadUntil(fds[0], std::chrono::steady_clock::now() + std::chrono::milliseconds(run_ms(rng)),
                  &out);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Reports still in the pipe at the kill count too. Missing them would set the floor too
        // low and make a correct counter look too high.
        ReadToEnd(fds[0], &out);
        ::close(fds[0]);
        // A child that exited by itself hit an error of its own, such as a failed Flush, so the
        // round would not have tested a kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "child ended on its own, status " << status;

        const int32_t reported = LastReported(out);
        if (reported > 0) ++rounds_with_reports;
        std::vector<std::string> log;
        // Opens at once after the kill, so it also shows that the dead child no longer holds the
        // directory. It ends with the round, before the next child needs the same directory.
        PrefsStore store(dir.path(), [&log](const std::string& l) { log.push_back(l); });
        // log.front() is evaluated only when the check fails, and then the log has at least one
        // line.
        EXPECT_TRUE(log.empty()) << log.front();
        // The child goes on from the stored counter; one flush may have landed unreported.
        const int32_t floor = std::max(stored, reported);
        const int32_t counter = store.ReadInt("counter");
        EXPECT_GE(counter, floor);
        EXPECT_LE(counter, floor + 1);
        // A counter of 0 means every child so far died before its first save, so there is nothing
        // to compare.
        if (counter > 0) ExpectChildValues(store, counter);
        stored = counter;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            // A file set aside would mean that the kill had left a half-written save under a real
            // name.
            EXPECT_EQ(entry.path().filename().string().find(".bad"), std::string::npos)
                << entry.path();
        }
        // Later rounds build on this directory, so after one failure they would mostly repeat it.
        if (HasFatalFailure() || HasNonfatalFailure()) break;
    }
    // Otherwise the test proved nothing.
    EXPECT_GT(rounds_with_reports, 0);
}

// The lock holds across processes, and a killed holder leaves none behind.
TEST(PrefsStoreLockTest, RunningProcessHoldsTheDirectory) {
    TempDir dir;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::string child = MOMSIM_KILL_CHILD;
    std::string arg = dir.path().string();
    char* argv[] = {child.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // From here on a failed check must not leave the test early, or the child would keep running;
    // the checks below are therefore non-fatal.
    ASSERT_EQ(spawned, 0) << "cannot start " << child;
    // Its first report means it has the store open.
    char c = 0;
    // Blocks until the first byte arrives, or returns 0 if the child ends first. The rest is left
    // unread: a child stuck on a full pipe still holds the directory.
    const bool reported = ::read(fds[0], &c, 1) == 1;
    EXPECT_TRUE(reported);
    if (reported) {
        // The store here is in another process than the holder, unlike in the test with two stores
        // in one process.
        EXPECT_THROW(PrefsStore store(dir.path()), PrefsStore::DirectoryInUse);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);
    // waitpid has returned, so the child is gone and the directory must be free with no clean-up
    // by hand.
    EXPECT_NO_THROW(PrefsStore store(dir.path()));
}

#endif

}  // namespace
}  // namespace momsim
