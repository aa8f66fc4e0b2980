/*
 * Drives a PreferenceStore through real files and checks both what the open object answers and
 * what a later object reads from the same path. The fixture gives a test its own temporary folder,
 * and the helpers compare a key through all three typed getters, so a wrong type shows as well as
 * a wrong value. Damaged, foreign and read-only files come from parameter tables. Forked children
 * supply what one process cannot: a user bound by permission bits, and a death by SIGKILL in the
 * middle of writing. Their exit status and the file they leave behind carry the result back to the
 * parent.
 */
#include "gameengine/prefs/preference_store.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "../app/kill_restart.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace ge {
namespace {

namespace fs = std::filesystem;

using Value = std::variant<int, float, std::string>;

// Defaults no case stores, so a read that wrongly falls back is visible.
constexpr int kIntDefault = -424242;
constexpr float kFloatDefault = -4242.25f;
const std::string kStringDefault = "<default>";

// One get_if matches for a given value, so one branch writes. Strings are cut at 40 bytes to keep
// the 200000-byte case out of failure messages.
std::string Describe(const Value& v) {
    std::ostringstream out;
    if (auto* i = std::get_if<int>(&v)) {
        out << "int " << *i;
    }
    if (auto* f = std::get_if<float>(&v)) {
        out << "float " << *f;
    }
    if (auto* s = std::get_if<std::string>(&v)) {
        out << "string \"" << s->substr(0, 40) << "\"";
    }
    return out.str();
}

// The alternative held by the variant picks the setter, so a table row written as 0 goes through
// SetInt and 0.0f through SetFloat.
void Set(PreferenceStore& store, const std::string& key, const Value& v) {
    if (auto* i = std::get_if<int>(&v)) {
        store.SetInt(key, *i);
    }
    if (auto* f = std::get_if<float>(&v)) {
        store.SetFloat(key, *f);
    }
    if (auto* s = std::get_if<std::string>(&v)) {
        store.SetString(key, *s);
    }
}

// The key reads back as exactly `v` through its own getter (floats bit for
// bit) and as the default through the other two.
void ExpectHolds(const PreferenceStore& store, const std::string& key, const Value& v) {
    SCOPED_TRACE("key \"" + key.substr(0, 40) + "\" = " + Describe(v));
    EXPECT_TRUE(store.HasKey(key));
    const int i = store.GetInt(key, kIntDefault);
    const float f = store.GetFloat(key, kFloatDefault);
    const std::string s = store.GetString(key, kStringDefault);
    // A key holding int 5 must give 5 here, then -4242.25 as a float and "<default>" as a string.
    EXPECT_EQ(i, std::holds_alternative<int>(v) ? std::get<int>(v) : kIntDefault);
    // Comparing bits tells -0.0f from 0.0f, which == calls equal, and lets a NaN match itself,
    // which == does not.
    EXPECT_EQ(std::bit_cast<uint32_t>(f),
              std::bit_cast<uint32_t>(std::holds_alternative<float>(v) ? std::get<float>(v)
                                                                       : kFloatDefault));
    EXPECT_EQ(s,
              std::holds_alternative<std::string>(v) ? std::get<std::string>(v) : kStringDefault);
}

// Three defaults could also come from a row that exists but reads as none of the types, so HasKey
// is asked as well.
void ExpectAbsent(const PreferenceStore& store, const std::string& key) {
    SCOPED_TRACE("key \"" + key + "\"");
    EXPECT_FALSE(store.HasKey(key));
    EXPECT_EQ(store.GetInt(key, kIntDefault), kIntDefault);
    EXPECT_EQ(store.GetFloat(key, kFloatDefault), kFloatDefault);
    EXPECT_EQ(store.GetString(key, kStringDefault), kStringDefault);
}

// An empty optional means the file could not be opened, which keeps a missing file distinct from
// an empty one when two results are compared.
std::optional<std::string> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes are written before the next call opens the path.
void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Works on the file past the store, to make content the store's own setters cannot, such as a
// foreign table. sqlite3_open creates the file if it is missing. The ASSERT ends this helper, not
// the calling test.
void Sql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Root reads and writes past permission bits, so what another user may do is
// tried in a forked child that has given root up, after the test folder is
// handed to that user; for any other user the body runs in place.
void AsUnprivilegedUser(const fs::path& dir, const std::function<void()>& body) {
    if (geteuid() != 0) {
        body();
        return;
    }
    constexpr uid_t kNobody = 65534;
    std::error_code ec;
    // Ownership must change while the process is still root, and the child has to own the files
    // for their owner permission bits to apply to it. lchown changes a symbolic link itself and
    // not its target.
    ASSERT_EQ(lchown(dir.c_str(), kNobody, kNobody), 0);
    for (auto& e : fs::recursive_directory_iterator(dir, ec)) {
        ASSERT_EQ(lchown(e.path().c_str(), kNobody, kNobody), 0) << e.path();
    }
    // Output still buffered would be copied into the child by fork and printed twice.
    std::fflush(stdout);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // setuid comes last because without root the process may no longer change its groups. If a
        // step fails the child leaves with 2, so the body never runs with rights it should have
        // lost.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
            std::perror("giving up root");
            _exit(2);
        }
        body();
        // _exit does not flush stdio, so the failure messages are pushed out by hand. Leaving this
        // way also keeps the child from going on with the parent's remaining tests.
        std::fflush(stdout);
        // Failures recorded here live in the child's memory alone, so they travel to the parent as
        // exit status 1. An ASSERT in the body only returns from the body and still ends up here.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child that died of a signal has no exit status to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed; its messages are above";
}

// Gives a test an empty folder with a unique name, so runs side by side do not meet each other's
// files. The path in file_ names nothing yet: the database appears when a store or a helper makes
// it.
class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
        // tmpl holds the real folder name afterwards.
        std::string tmpl = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        file_ = dir_ / "prefs.db";
    }
    void TearDown() override {
        std::error_code ec;
        // Some tests leave a folder or file without owner permissions, which would stop a plain
        // user from emptying it. An entry is visited before the iterator goes into it, so a locked
        // folder is opened up in time.
        for (auto& e : fs::recursive_directory_iterator(dir_, ec)) {
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(dir_, ec);
    }

    // Everything a store has moved aside in the folder.
    std::vector<fs::path> Aside() const { return Aside(dir_); }
    // Goes by the marker in the name alone, so -wal and -shm companions and planted look-alikes
    // are included. It does not search subfolders, and the order is whatever the directory gives,
    // so callers must not rely on it.
    static std::vector<fs::path> Aside(const fs::path& folder) {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(folder)) {
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) {
                out.push_back(e.path());
            }
        }
        return out;
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(PreferenceStoreTest, RoundTripsEveryTypeAndOddKeysAcrossReopen) {
    // The rows take each type to its edges and use keys and strings that would break SQL built by
    // pasting text together: quotes, semicolons, wildcards, an empty key, control characters and
    // very long text.
    const std::vector<std::pair<std::string, Value>> cases = {
        {"volume", 0.75f},
        {"int.max", INT_MAX},
        {"int.min", INT_MIN},
        {"zero", 0},
        {"float.negzero", -0.0f},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"float.-inf", -std::numeric_limits<float>::infinity()},
        {"float.denorm", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"name", std::string("Player One")},
        {"empty.value", std::string()},
        {"", 7},
        {"it's \"quoted\"", std::string("o'clock \"x\" ''")},
        {"semi;colon", std::string("x'); DROP TABLE prefs; --")},
        {"%_*?[like]", std::string("%_")},
        {"ключ 🎮 日本", std::string("значение ✓ 🎮")},
        {" spaced\tkey\n", std::string("\r\n\t trailing ")},
        {std::string(3000, 'k'), std::string(200000, 'v')},
    };
    {
        PreferenceStore store(file_);
        EXPECT_EQ(store.path(), file_);
        // Absence, writing and reading are separate loops, so a write that disturbs the row of
        // another key is noticed in the third one.
        for (auto& [key, value] : cases) {
            ExpectAbsent(store, key);
        }
        for (auto& [key, value] : cases) {
            Set(store, key, value);
        }
        for (auto& [key, value] : cases) {
            ExpectHolds(store, key, value);
        }
        // Save is called here before the close, while the delete test below reopens without it, so
        // both ways of ending a session are covered.
        store.Save();
    }
    // The capture starts before the reopen so that it sees whatever opening logs.
    LogCapture log;
    PreferenceStore store(file_);
    for (auto& [key, value] : cases) {
        ExpectHolds(store, key, value);
    }
    ExpectAbsent(store, "missing");
    // A healthy store must never be taken for a corrupt one.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
    EXPECT_TRUE(Aside().empty());
}

TEST_F(PreferenceStoreTest, SettingAnotherTypeReplacesAndWrongTypeReadsGiveTheDefault) {
    // Each step must survive a reopen, including those that change only the
    // bits of a float or set a value equal to the previous one.
    const Value steps[] = {
        5,
        6,
        2.5f,
        0.0f,
        -0.0f,
        std::numeric_limits<float>::quiet_NaN(),
        std::string("s"),
        std::string(),
        -1,
        std::string("7"),
        1.0f,
        1,
    };
    // Two stores are opened per step: the first checks the value just set, the second what reached
    // the file. The next step then overwrites that same row, going for example from string "7" to
    // float 1 to int 1.
    for (const Value& v : steps) {
        {
            PreferenceStore store(file_);
            Set(store, "k", v);
            ExpectHolds(store, "k", v);
        }
        PreferenceStore store(file_);
        ExpectHolds(store, "k", v);
    }
}

// Four stores are opened on one file in turn, so a block checks what the one before it left on
// disk.
TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllPersist) {
    {
        PreferenceStore store(file_);
        store.SetInt("a", 1);
        store.SetFloat("b", 2.0f);
        store.SetString("c", "three");
        store.DeleteKey("b");
        // Deleting a key that was never there must not throw or disturb the others.
        store.DeleteKey("never.set");
        ExpectAbsent(store, "b");
        // Same value as before the delete: the write must not be skipped.
        store.SetInt("again", 9);
        store.DeleteKey("again");
        store.SetInt("again", 9);
    }
    {
        PreferenceStore store(file_);
        ExpectHolds(store, "a", 1);
        ExpectAbsent(store, "b");
        ExpectHolds(store, "c", std::string("three"));
        ExpectHolds(store, "again", 9);
        // Absence is checked at once and again after the next open, because a delete that reached
        // only the open object would pass the first check and fail the second.
        store.DeleteAll();
        for (const char* key : {"a", "c", "again"}) {
            ExpectAbsent(store, key);
        }
    }
    {
        PreferenceStore store(file_);
        for (const char* key : {"a", "c", "again"}) {
            ExpectAbsent(store, key);
        }
        // An emptied store must still take writes that last.
        store.SetInt("a", 1);
    }
    PreferenceStore store(file_);
    ExpectHolds(store, "a", 1);
}

TEST_F(PreferenceStoreTest, CreatesParentFolders) {
    // Only dir_ exists at this point, so the constructor has three levels of folders to make.
    const fs::path nested = dir_ / "a" / "b" / "c" / "prefs.db";
    {
        PreferenceStore store(nested);
        store.SetString("k", "v");
    }
    PreferenceStore store(nested);
    ExpectHolds(store, "k", std::string("v"));
}

// Only SystemException is caught, so an exception of another type leaves the helper instead of
// passing as the expected one. A constructor that returns is a failure too.
void ExpectSystemErrorNaming(const fs::path& file) {
    try {
        PreferenceStore store(file);
        ADD_FAILURE() << "opened " << file;
    } catch (const SystemException& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
}

TEST_F(PreferenceStoreTest, ThrowsNamingThePathWhenTheFolderCannotBeMade) {
    EXPECT_THROW(PreferenceStore{fs::path()}, ArgumentException);
    // A regular file where the folder should be.
    WriteBytes(dir_ / "blocker", "x");
    // A path through a regular file fails for root as well, so no unprivileged child is needed
    // here.
    ExpectSystemErrorNaming(dir_ / "blocker" / "prefs.db");
}

TEST_F(PreferenceStoreTest, ThrowsNamingThePathWhenTheFolderIsReadOnly) {
    const fs::path locked = dir_ / "locked";
    fs::create_directory(locked);
    // The folder can be listed and entered, but no file can be created in it. Root would not be
    // stopped by this, hence the child.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    AsUnprivilegedUser(dir_, [&] { ExpectSystemErrorNaming(locked / "prefs.db"); });
}

// Where a sound store can be read but not written.
struct ReadOnlyPlace {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char* name;
    fs::perms file;
    fs::perms folder;
};

// gtest finds this by argument lookup when it prints a parameter; without it the struct would be
// shown as raw bytes.
void PrintTo(const ReadOnlyPlace& place, std::ostream* os) {
    *os << place.name;
}

// In octal the four modes are 0444, 0644, 0755 and 0555. A folder needs its exec bits to be
// entered at all.
constexpr auto kReadable = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr auto kWritable = kReadable | fs::perms::owner_write;
constexpr auto kOpenFolder =
    kWritable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
// Files inside can still be read, but none can be created, renamed or removed, which also rules
// out new SQLite journal or log files beside the database.
constexpr auto kClosedFolder =
    kReadable | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

const ReadOnlyPlace kReadOnlyPlaces[] = {
    {"ReadOnlyFile", kReadable, kOpenFolder},
    {"ReadOnlyFolder", kWritable, kClosedFolder},
    {"ReadOnlyFileAndFolder", kReadable, kClosedFolder},
};

// Adds a table row to the fixture; a TEST_P body runs once per row, with a fresh folder each time.
class PreferenceStoreReadOnlyTest : public PreferenceStoreTest,
                                    public ::testing::WithParamInterface<ReadOnlyPlace> {};

TEST_P(PreferenceStoreReadOnlyTest, IsKeptAndReadAndChangesLastForTheSession) {
    const ReadOnlyPlace& place = GetParam();
    const fs::path folder = dir_ / "shared";
    const fs::path file = folder / "prefs.db";
    {
        PreferenceStore store(file);
        store.SetInt("level", 12);
        store.SetFloat("volume", 0.5f);
        store.SetString("name", "Ada");
    }
    // Read after the store has closed, so this is the settled content that the later comparison
    // relies on.
    const auto bytes = ReadBytes(file);
    fs::permissions(file, place.file);
    fs::permissions(folder, place.folder);

    AsUnprivilegedUser(dir_, [&] {
        {
            LogCapture log;
            // The optional lets the constructor run inside the macro while the store outlives it;
            // a plain declaration would end with the macro's own block.
            std::optional<PreferenceStore> opened;
            ASSERT_NO_THROW(opened.emplace(file));
            PreferenceStore& store = *opened;
            EXPECT_TRUE(store.readOnly());
            ExpectHolds(store, "level", 12);
            ExpectHolds(store, "volume", 0.5f);
            ExpectHolds(store, "name", std::string("Ada"));
            EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
            EXPECT_TRUE(log.Contains(file.string()));
            EXPECT_EQ(log.Count(LogLevel::Error), 0u);

            // Changes to a read-only store take effect in the open object and are reported in the
            // log, not thrown at the caller.
            EXPECT_NO_THROW(store.SetInt("level", 13));
            EXPECT_NO_THROW(store.DeleteKey("name"));
            EXPECT_NO_THROW(store.SetString("new", "x"));
            EXPECT_NO_THROW(store.Save());
            ExpectHolds(store, "level", 13);
            ExpectAbsent(store, "name");
            ExpectHolds(store, "new", std::string("x"));
            // The two sets and the delete give one error each and Save adds none; DeleteAll below
            // brings the count to four.
            EXPECT_EQ(log.Count(LogLevel::Error), 3u);
            for (const char* key : {"'level'", "'name'", "'new'"}) {
                EXPECT_TRUE(log.Contains(key)) << key;
            }
            EXPECT_NO_THROW(store.DeleteAll());
            ExpectAbsent(store, "level");
            EXPECT_EQ(log.Count(LogLevel::Error), 4u);
        }
        EXPECT_TRUE(Aside(folder).empty());
        EXPECT_EQ(ReadBytes(file), bytes) << "a read-only store is never written";
        // A new object starts from the file again, so level is back to 12 and the deleted name is
        // there: the changes ended with the first object.
        PreferenceStore again(file);
        ExpectHolds(again, "level", 12);
        ExpectHolds(again, "name", std::string("Ada"));
        ExpectAbsent(again, "new");
    });

    // Once writable again it is the same store, and a writable one.
    fs::permissions(folder, kOpenFolder);
    // Both users may do this: a plain user still owns the file, and root may change one it has
    // given away.
    fs::permissions(file, kWritable);
    LogCapture log;
    PreferenceStore store(file);
    EXPECT_FALSE(store.readOnly());
    ExpectHolds(store, "volume", 0.5f);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

// With the empty prefix, a test is told apart by the row's name alone, such as ReadOnlyFolder.
INSTANTIATE_TEST_SUITE_P(, PreferenceStoreReadOnlyTest, ::testing::ValuesIn(kReadOnlyPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreferenceStoreTest, KeepsOnlyTheNewestThreeMovedAsideCopies) {
    // Names that only look alike belong to someone else.
    WriteBytes(dir_ / "prefs.db.corrupt-notes.txt", "mine");
    WriteBytes(dir_ / "other.db.corrupt-20190101T000000Z", "theirs");
    // More than ten in a row, so copies within one second are told apart by
    // their counter as a number.
    constexpr int kBadFiles = 12;
    // A round puts a bad file and its log in place and opens a store, which has to move both aside
    // and start afresh. The next round then overwrites the fresh file. The number in the content
    // tells later which round a copy came from.
    for (int i = 0; i < kBadFiles; ++i) {
        WriteBytes(file_, "not a store " + std::to_string(i));
        WriteBytes(file_.native() + "-wal", "log " + std::to_string(i));
        LogCapture log;
        PreferenceStore store(file_);
        ASSERT_EQ(log.Count(LogLevel::Warning), 1u) << i;
    }

    // Each copy as "file content | its log's content"; logs on their own.
    std::set<std::string> kept, logs;
    for (const fs::path& p : Aside()) {
        const std::string name = p.filename().string();
        // The 2 is the first digit of the year in the stamp, so the planted notes file is passed
        // over, and the prefix leaves out other.db. Shared-memory files are skipped because their
        // content is not compared.
        if (!name.starts_with("prefs.db.corrupt-2") || name.ends_with("-shm")) {
            continue;
        }
        // Logs are also collected by themselves, so one left behind after its main copy was
        // dropped would show as an extra entry.
        if (name.ends_with("-wal")) {
            logs.insert(*ReadBytes(p));
        } else {
            kept.insert(*ReadBytes(p) + " | " + ReadBytes(p.native() + "-wal").value_or("none"));
        }
    }
    // Rounds 9 to 11 are the last of the twelve. Ordering the counters as text would put 10 before
    // 9 and drop the wrong copies.
    EXPECT_EQ(kept, (std::set<std::string>{"not a store 9 | log 9", "not a store 10 | log 10",
                                           "not a store 11 | log 11"}));
    EXPECT_EQ(logs, (std::set<std::string>{"log 9", "log 10", "log 11"}))
        << "older copies go with their logs";
    EXPECT_EQ(ReadBytes(dir_ / "prefs.db.corrupt-notes.txt"), "mine");
    EXPECT_EQ(ReadBytes(dir_ / "other.db.corrupt-20190101T000000Z"), "theirs");
}

// A bad file made in place; returns its bytes (none for a folder) so the
// moved-aside copy can be compared with what was there.
struct BadStore {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and work from
    // the path alone.
    std::optional<std::string> (*make)(const fs::path& file);
    // Opened by a user that permission bits bind.
    bool unprivileged;
};

void PrintTo(const BadStore& bad, std::ostream* os) {
    *os << bad.name;
}

// Large enough to span many pages, so cutting it loses part of the tree.
void RealStore(const fs::path& file) {
    // 300 values of 200 bytes make 60000 bytes of text, more than fourteen pages of 4096 bytes.
    // The store closes on return, before a caller cuts or reads the file.
    PreferenceStore store(file);
    for (int i = 0; i < 300; ++i) {
        store.SetString("key." + std::to_string(i),
                        std::string(200, static_cast<char>('a' + i % 26)));
    }
}

const BadStore kBadStores[] = {
    {"GarbageWithSideFiles",
     [](const fs::path& file) -> std::optional<std::string> {
         std::string bytes;
         // The fixed seed gives the same garbage on each run, so a failure can be repeated.
         std::mt19937 rng(7);
         for (int i = 0; i < 8192; ++i) {
             bytes.push_back(static_cast<char>(rng()));
         }
         WriteBytes(file, bytes);
         WriteBytes(file.native() + "-wal", "not a log");
         WriteBytes(file.native() + "-shm", std::string(32768, '\x5a'));
         return bytes;
     },
     false},
    {"TruncatedRealStore",
     [](const fs::path& file) -> std::optional<std::string> {
         RealStore(file);
         // The front half keeps its valid SQLite header, so the damage cannot be told from the
         // first bytes alone.
         fs::resize_file(file, fs::file_size(file) / 2);
         return ReadBytes(file);
     },
     false},
    {"Directory",
     [](const fs::path& file) -> std::optional<std::string> {
         // A folder has no bytes to compare, so the empty result makes the test look for the file
         // inside it instead.
         fs::create_directory(file);
         WriteBytes(file / "inside", "x");
         return std::nullopt;
     },
     false},
    {"ForeignDatabase",
     [](const fs::path& file) -> std::optional<std::string> {
         // This is a sound database that SQLite opens without complaint, so the store has to
         // reject it for what it holds.
         Sql(file,
             "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT);"
             "INSERT INTO users (name) VALUES ('someone');");
         return ReadBytes(file);
     },
     false},
    {"NewerSchema",
     [](const fs::path& file) -> std::optional<std::string> {
         RealStore(file);
         // The rows stay those of a real store and only the version number differs, so that number
         // alone must decide.
         Sql(file, "PRAGMA user_version = 99");
         return ReadBytes(file);
     },
     false},
    {"Unreadable",
     [](const fs::path& file) -> std::optional<std::string> {
         RealStore(file);
         // Read before the permissions are dropped; afterwards a plain user would get an empty
         // optional and the test would take the folder branch.
         auto bytes = ReadBytes(file);
         fs::permissions(file, fs::perms::none);
         return bytes;
     },
     true},
    // Not being writable does not make a bad file worth keeping.
    {"ReadOnlyGarbage",
     [](const fs::path& file) -> std::optional<std::string> {
         const std::string bytes(4096, '\x33');
         WriteBytes(file, bytes);
         fs::permissions(file, kReadable);
         return bytes;
     },
     true},
};

class PreferenceStoreBadFileTest : public PreferenceStoreTest,
                                   public ::testing::WithParamInterface<BadStore> {};

TEST_P(PreferenceStoreBadFileTest, IsMovedAsideWithAWarningAndAFreshStoreStarts) {
    const BadStore& bad = GetParam();
    const std::optional<std::string> bytes = bad.make(file_);
    std::vector<std::pair<std::string, std::string>> sides;
    // Side files present before the open must be moved too, so the expected count is one plus
    // these: three for GarbageWithSideFiles, which plants both.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (auto side = ReadBytes(file_.native() + suffix)) {
            sides.emplace_back(suffix, *side);
        }
    }

    // Kept in a lambda so that the same checks can run in place or in the unprivileged child.
    auto check = [&] {
        {
            LogCapture log;
            std::optional<PreferenceStore> store;
            EXPECT_NO_THROW(store.emplace(file_));
            ASSERT_TRUE(store);
            // Real stores in the table held key.0, so finding it here would mean old content had
            // leaked into the fresh store.
            ExpectAbsent(*store, "key.0");
            store->SetString("probe", "fresh");

            const auto aside = Aside();
            ASSERT_EQ(aside.size(), 1 + sides.size());
            // The side files' names are the main copy's name with a suffix, and a prefix sorts
            // first, so the smallest path is the main copy.
            const fs::path moved = *std::min_element(aside.begin(), aside.end());
            EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
            EXPECT_TRUE(log.Contains(file_.string()));
            EXPECT_TRUE(log.Contains(moved.string())) << log.lines().front();
            if (bytes) {
                // A renamed file keeps its mode, which for Unreadable is none at all, so read
                // permission is added before comparing.
                fs::permissions(moved, fs::perms::owner_read, fs::perm_options::add);
                EXPECT_EQ(ReadBytes(moved), bytes) << "the old file must be kept as it was";
            } else {
                EXPECT_TRUE(fs::exists(moved / "inside"));
            }
            // The log may hold the latest writes and must be kept byte for byte;
            // the shared-memory index is rebuilt from it, so only its move counts.
            for (auto& [suffix, content] : sides) {
                auto kept = ReadBytes(moved.native() + suffix);
                ASSERT_TRUE(kept) << suffix;
                if (suffix == std::string("-wal")) {
                    EXPECT_EQ(kept, content);
                }
            }
        }

        // The second open has to find a healthy store: no warning, no further copy, and the probe
        // still there.
        LogCapture log;
        PreferenceStore store(file_);
        ExpectHolds(store, "probe", std::string("fresh"));
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
        EXPECT_EQ(Aside().size(), 1 + sides.size());
    };
    if (bad.unprivileged) {
        AsUnprivilegedUser(dir_, check);
    } else {
        check();
    }
}

INSTANTIATE_TEST_SUITE_P(, PreferenceStoreBadFileTest, ::testing::ValuesIn(kBadStores),
                         [](const auto& info) { return std::string(info.param.name); });

// What the killed writer stores at step i; the types rotate so every kind of
// row is caught mid-commit.
std::string KillKey(int round, int i) {
    // Round 2, step 5 gives "r2.5". The round is in the key so that a later writer does not
    // overwrite the rows of an earlier one.
    return "r" + std::to_string(round) + "." + std::to_string(i);
}
// Depends on i alone, so the parent can work out what the child wrote from the index: 3 gives int
// 3, 4 gives 4.5f and 5 gives "value 5 'quoted'".
Value KillValue(int i) {
    switch (i % 3) {
        case 0:
            return i;
        case 1:
            return static_cast<float>(i) + 0.5f;
        default:
            return "value " + std::to_string(i) + " 'quoted'";
    }
}

// Collects one whole index, going on after a short read or an interrupted call. False means the
// pipe ended or failed, and a partly received index then counts as not reported.
bool ReadIndex(int fd, int32_t& out) {
    char* p = reinterpret_cast<char*>(&out);
    size_t got = 0;
    while (got < sizeof out) {
        ssize_t n = read(fd, p + got, sizeof out - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// The child writes until it is killed; each write is reported only after it
// returned, so every reported index must be on disk.
[[noreturn]] void KilledWriter(const fs::path& file, int round, int fd) {
    try {
        PreferenceStore store(file);
        // The deadline ends a writer that nobody kills. Its status 3, like 2 for an exception and
        // 4 for a failed report, is told apart from SIGKILL by the parent.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int32_t i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
            // The order carries the guarantee: the value, then "last", then the report. An index
            // in the pipe therefore means both calls had returned.
            Set(store, KillKey(round, i), KillValue(i));
            store.SetInt("last", i);
            if (write(fd, &i, sizeof i) != sizeof i) {
                _exit(4);
            }
        }
        _exit(3);
    } catch (...) {
        _exit(2);
    }
}

TEST_F(PreferenceStoreTest, KilledWriterLosesNoReportedWrite) {
    const unsigned seed = std::random_device{}();
    // A failure prints the seed, from which the same kill counts can be drawn again.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<int32_t> reportedPerRound;
    for (int round = 0; round < 4; ++round) {
        const int killAfter = std::uniform_int_distribution<int>(1, 400)(rng);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            KilledWriter(file_, round, fds[1]);
        }
        // The parent must close its copy of the write end, or the read loop would not see the pipe
        // end when the child dies.
        close(fds[1]);

        int32_t last = -1, index;
        int count = 0;
        bool inOrder = true;
        // Reading goes on after the kill, since reports already in the pipe count too. With
        // killAfter 5 the kill comes at index 4, but 5 or 6 may still arrive, so last is at least
        // killAfter - 1.
        while (ReadIndex(fds[0], index)) {
            inOrder = inOrder && index == last + 1;
            last = index;
            if (++count == killAfter) {
                kill(pid, SIGKILL);
            }
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer was not killed mid-stream; exit status " << status;
        ASSERT_TRUE(inOrder);
        ASSERT_GE(last, killAfter - 1);
        reportedPerRound.push_back(last);

        // Earlier rounds must survive the later kills as well.
        PreferenceStore store(file_);
        for (int r = 0; r <= round; ++r) {
            SCOPED_TRACE("round " + std::to_string(r) + ", last reported " +
                         std::to_string(reportedPerRound[r]));
            for (int i = 0; i <= reportedPerRound[r]; ++i) {
                ExpectHolds(store, KillKey(r, i), KillValue(i));
            }
            // At most the one write in flight when the kill came is extra.
            EXPECT_FALSE(store.HasKey(KillKey(r, reportedPerRound[r] + 2)));
        }
        // "last" is written before its report, so it may be one ahead: with 10 as the last
        // reported index it holds 10 or 11.
        EXPECT_GE(store.GetInt("last", -1), last);
        EXPECT_LE(store.GetInt("last", -1), last + 1);
        // Later rounds build on the same file, so they would only repeat the failure.
        if (HasFailure()) {
            return;
        }
    }
}

TEST_F(PreferenceStoreTest, CallsFromOtherThreadsDoNotCorruptTheStore) {
    constexpr int kThreads = 4, kWrites = 100;
    {
        PreferenceStore store(file_);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is copied because the loop changes it while the threads run; the store is shared
            // by reference on purpose.
            threads.emplace_back([&store, t] {
                for (int i = 0; i < kWrites; ++i) {
                    const std::string key = "t" + std::to_string(t) + "." + std::to_string(i);
                    store.SetString(key, key);
                    store.SetInt("shared", i);
                    (void)store.GetString(key);
                    (void)store.HasKey("shared");
                }
            });
        }
        // The threads use the store by reference, so they must finish before it is destroyed at
        // the end of the block.
        for (auto& th : threads) {
            th.join();
        }
    }
    PreferenceStore store(file_);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kWrites; ++i) {
            const std::string key = "t" + std::to_string(t) + "." + std::to_string(i);
            ASSERT_EQ(store.GetString(key), key);
        }
    }
    // The overall last write to "shared" is also the last one of its own thread, so the result is
    // 99 whichever thread finishes last.
    EXPECT_EQ(store.GetInt("shared", -1), kWrites - 1);
}

}  // namespace
}  // namespace ge

namespace ge {
namespace {

// A batch as the game writes one: a change, a nested part, a new key and a
// delete, between a write before it and one after it.
void WriteTheBatch(PreferenceStore& store) {
    // The kill test names four of these keys as the point to die at, so a renamed or reordered
    // write needs its table changed too.
    store.SetInt("before", 1);
    store.Batch([&] {
        store.SetInt("record", 7);
        store.Batch([&] { store.SetInt("stars", 3); });
        store.SetString("total", "3");
        store.DeleteKey("old");
    });
    store.SetInt("after", 1);
}

// The false side expects the state from before the batch, so callers must first have set record
// and old to 1 and left stars and total unset.
void ExpectBatch(const PreferenceStore& store, bool landed) {
    SCOPED_TRACE(landed ? "the whole batch" : "none of the batch");
    if (landed) {
        ExpectHolds(store, "record", 7);
        ExpectHolds(store, "stars", 3);
        ExpectHolds(store, "total", std::string("3"));
        ExpectAbsent(store, "old");
    } else {
        ExpectHolds(store, "record", 1);
        ExpectAbsent(store, "stars");
        ExpectAbsent(store, "total");
        ExpectHolds(store, "old", 1);
    }
}

TEST_F(PreferenceStoreTest, ABatchKilledMidwayLeavesAllOrNoneOfItAndASoundFile) {
    struct Case {
        const char* killAfter;
        bool batchLands;
    };
    const Case cases[] = {
        {"record", false},  // its first write
        {"stars", false},   // the nested batch's write, which joined the outer one
        {"old", false},     // its last statement, before the commit
        {"after", true},    // after it returned
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("killed after '") + c.killAfter + "'");
        fs::remove(file_);
        {
            PreferenceStore store(file_);
            store.SetInt("record", 1);
            store.SetInt("old", 1);
        }
        // Flushed before the fork for the same reason as in AsUnprivilegedUser.
        std::fflush(stdout);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Set in the child alone, so the stores the parent opens are not affected by it.
            setenv("QL_PREFS_KILL_AFTER_KEY", c.killAfter, 1);
            try {
                PreferenceStore store(file_);
                WriteTheBatch(store);
            } catch (...) {
                _exit(3);
            }
            // Getting here means the kill never came; the parent accepts neither this status nor
            // the 3 of an exception.
            _exit(2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        // Checked before a store opens the file again, so the verdict is on what the kill left
        // behind.
        EXPECT_EQ(apptest::IntegrityCheck(file_), "ok");
        PreferenceStore store(file_);
        ExpectHolds(store, "before", 1);
        ExpectBatch(store, c.batchLands);
    }
}

TEST_F(PreferenceStoreTest, ABatchIsSeenInsideAndAnExceptionUndoesItInTheFileAndTheCopy) {
    PreferenceStore store(file_);
    store.SetInt("record", 1);
    store.SetInt("old", 1);
    store.SetFloat("kept", 0.5f);

    // An exception after everything, the nested part included, was written.
    EXPECT_THROW(store.Batch([&] {
        store.SetInt("record", 7);
        store.Batch([&] { store.SetInt("stars", 3); });
        store.SetString("total", "3");
        store.DeleteKey("old");
        // Inside the batch, reads already give the new values, the nested one included, though
        // nothing is final yet.
        ExpectBatch(store, true);
        // Widens what has to be undone: "kept" is touched by no other statement in the batch, yet
        // must return.
        store.DeleteAll();
        ExpectAbsent(store, "kept");
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    ExpectBatch(store, false);
    ExpectHolds(store, "kept", 0.5f);

    // An exception the outer batch catches undoes only the nested part.
    store.Batch([&] {
        store.SetInt("record", 7);
        try {
            store.Batch([&] {
                // The nested part also turns record into a string. Its undo must lead back to the
                // 7 set by the outer batch, not to the 1 from before it.
                store.SetInt("stars", 9);
                store.SetString("record", "no");
                throw std::runtime_error("inner");
            });
        } catch (const std::runtime_error&) {
        }
        ExpectHolds(store, "record", 7);
        ExpectAbsent(store, "stars");
    });
    ExpectHolds(store, "record", 7);

    {
        // Opened while the first store is still alive, so it shows what the file holds and not
        // just the first object's copy.
        PreferenceStore reopened(file_);
        ExpectHolds(reopened, "record", 7);
        ExpectAbsent(reopened, "stars");
        ExpectHolds(reopened, "old", 1);
        ExpectHolds(reopened, "kept", 0.5f);
    }
}

}  // namespace
}  // namespace ge
