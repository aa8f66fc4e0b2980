#include "gameengine/prefs/preference_store.h"

#include <signal.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <variant>
#include <vector>

#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace ge {
namespace {

namespace fs = std::filesystem;

// Bump with a migration step in Migrate() whenever the table changes.
constexpr int kSchemaVersion = 1;
// Long enough to ride out another process's checkpoint, short enough that a
// stuck lock does not look like a hung game.
constexpr int kBusyTimeoutMs = 2000;
// Moved-aside copies kept beside the store, the newest first.
constexpr size_t kKeptAside = 3;

// The variant index is the kind stored in the file, so their order is part of
// the file format.
using Value = std::variant<int, float, std::string>;

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Mirror = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

struct DbClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// A failure while opening: the code decides between "move the file aside" and
// "give up", the text goes into the warning or the exception.
class OpenError : public std::runtime_error {
public:
    OpenError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

[[noreturn]] void ThrowOpenError(sqlite3* db, std::string_view what) {
    int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    throw OpenError(code, std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

// These say nothing about the file itself; moving it aside for them would
// throw away a healthy store.
bool IsTransient(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

Stmt Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        ThrowOpenError(db, sql);
    }
    return Stmt(raw);
}

// First column of every row, as text.
std::vector<std::string> Query(sqlite3* db, const char* sql) {
    Stmt stmt = Prepare(db, sql);
    std::vector<std::string> rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        rows.emplace_back(text ? text : "");
    }
    if (rc != SQLITE_DONE) {
        ThrowOpenError(db, sql);
    }
    return rows;
}

int QueryInt(sqlite3* db, const char* sql) {
    auto rows = Query(db, sql);
    return rows.empty() ? 0 : std::stoi(rows.front());
}

// sqlite3_bind_text turns a null pointer into SQL NULL, and an empty
// string_view may well carry one.
int BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    return sqlite3_bind_text64(stmt, index, text.empty() ? "" : text.data(), text.size(),
                               SQLITE_STATIC, SQLITE_UTF8);
}

std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text ? std::string_view(text, sqlite3_column_bytes(stmt, column)) : std::string_view();
}

// Compared bit for bit so that writing -0 over 0, or NaN over NaN, is a
// change or not exactly as the file would see it.
bool SameValue(const Value& a, const Value& b) {
    if (a.index() != b.index()) {
        return false;
    }
    if (auto* fa = std::get_if<float>(&a)) {
        return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

struct Connection {
    Db db;
    Stmt upsert;
    Stmt remove;
    Stmt removeAll;
    Mirror mirror;
    // Set when the file can be read but not written: writes then live in the
    // mirror only.
    bool readOnly = false;
};

// Refuses, before anything is written, files this build must not touch.
void CheckVersion(sqlite3* db, int version) {
    if (version > kSchemaVersion) {
        // Written by a newer build; guessing at its layout could damage it.
        throw OpenError(SQLITE_FORMAT, "the file has schema version " + std::to_string(version) +
                                           ", newer than " + std::to_string(kSchemaVersion));
    }
    // A version of 0 with tables in it is some other program's database.
    if (version == 0 && QueryInt(db, "SELECT count(*) FROM sqlite_schema") != 0) {
        throw OpenError(SQLITE_FORMAT, "the file is a database of another kind");
    }
}

// Brings the file from `version` up to kSchemaVersion in one transaction.
void Migrate(sqlite3* db, int version) {
    if (version >= kSchemaVersion) {
        return;
    }
    Query(db, "BEGIN IMMEDIATE");
    // Another process may have migrated the file since it was read.
    version = QueryInt(db, "PRAGMA user_version");
    CheckVersion(db, version);
    if (version < 1) {
        // The value column has no declared type so that each row keeps the
        // storage class it was written with. Floats are stored as their bit
        // pattern: SQLite would turn NaN into NULL and may fold -0 into 0.
        Query(db,
              "CREATE TABLE prefs ("
              " key TEXT PRIMARY KEY NOT NULL,"
              " kind INTEGER NOT NULL CHECK (kind IN (0, 1, 2)),"
              " value NOT NULL"
              ") WITHOUT ROWID");
        Query(db, "PRAGMA user_version = 1");
    }
    Query(db, "COMMIT");
}

Mirror Load(sqlite3* db) {
    Stmt stmt = Prepare(db, "SELECT key, kind, value FROM prefs");
    Mirror mirror;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        std::string key(ColumnText(stmt.get(), 0));
        int kind = sqlite3_column_int(stmt.get(), 1);
        int type = sqlite3_column_type(stmt.get(), 2);
        sqlite3_int64 n = sqlite3_column_int64(stmt.get(), 2);
        std::optional<Value> value;
        if (kind == 0 && type == SQLITE_INTEGER && n >= INT_MIN && n <= INT_MAX) {
            value = static_cast<int>(n);
        } else if (kind == 1 && type == SQLITE_INTEGER && n >= 0 && n <= UINT32_MAX) {
            value = std::bit_cast<float>(static_cast<uint32_t>(n));
        } else if (kind == 2 && type == SQLITE_TEXT) {
            value = std::string(ColumnText(stmt.get(), 2));
        }
        // This program never writes such a row, so the file was damaged.
        if (!value) {
            throw OpenError(SQLITE_CORRUPT, "the value of key '" + key + "' is malformed");
        }
        mirror.emplace(std::move(key), std::move(*value));
    }
    if (rc != SQLITE_DONE) {
        ThrowOpenError(db, "reading the preferences");
    }
    return mirror;
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool IsReadOnlyCode(int code) {
    return (code & 0xff) == SQLITE_READONLY;
}

// SQLite's URI form, for the open parameters a plain name cannot carry.
std::string FileUri(const fs::path& absolute) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char ch : absolute.native()) {
        if (std::isalnum(ch) || ch == '/' || ch == '-' || ch == '.' || ch == '_' || ch == '~') {
            uri += static_cast<char>(ch);
        } else {
            uri += '%';
            uri += kHex[ch >> 4];
            uri += kHex[ch & 0xf];
        }
    }
    return uri;
}

Db OpenDb(const std::string& name, int flags) {
    sqlite3* raw = nullptr;
    // The store's own lock serialises every call, so SQLite's is not needed.
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    Db db(raw);
    if (rc != SQLITE_OK) {
        ThrowOpenError(raw, "opening the file");
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    return db;
}

// Checked before anything is written, so a damaged or foreign file is moved
// aside exactly as it was found. Returns the schema version.
int CheckFile(sqlite3* db) {
    auto check = Query(db, "PRAGMA quick_check");
    if (check.empty() || check.front() != "ok") {
        throw OpenError(SQLITE_CORRUPT,
                        "integrity check failed: " + (check.empty() ? "no result" : check.front()));
    }
    const int version = QueryInt(db, "PRAGMA user_version");
    CheckVersion(db, version);
    return version;
}

Connection OpenWritable(const fs::path& file) {
    Connection c;
    const bool hadLog = Exists(file.native() + "-wal");
    // An absolute name can never be taken for ":memory:" or a URI.
    c.db = OpenDb(fs::absolute(file), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* db = c.db.get();
    // Closing a WAL database checkpoints it and deletes the log. Until the
    // file is known to be ours and sound, a failed open must leave a log it
    // found (possibly the only copy of the latest writes) as it was, to be
    // moved aside with the file. A log SQLite made itself is empty and goes.
    if (hadLog) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // SQLite quietly falls back to read-only; every later write would fail.
    if (sqlite3_db_readonly(db, "main") == 1) {
        throw OpenError(SQLITE_READONLY, "the file is not writable");
    }

    const int version = CheckFile(db);

    auto mode = Query(db, "PRAGMA journal_mode = WAL");
    if (mode.empty() || mode.front() != "wal") {
        // Still durable with a rollback journal and FULL sync, only slower.
        Log::Warning("Preference store '" + file.string() +
                     "' cannot use a write-ahead log; using journal mode '" +
                     (mode.empty() ? "" : mode.front()) + "'.");
    }
    Query(db, "PRAGMA synchronous = FULL");

    Migrate(db, version);

    c.upsert =
        Prepare(db,
                "INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)"
                " ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
    c.remove = Prepare(db, "DELETE FROM prefs WHERE key = ?1");
    c.removeAll = Prepare(db, "DELETE FROM prefs");
    c.mirror = Load(db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return c;
}

// A log with frames in it holds writes the main file does not have yet.
bool LogHasFrames(const fs::path& file) {
    std::error_code ec;
    auto size = fs::file_size(file.native() + "-wal", ec);
    return !ec && size > 0;
}

// Nothing is written, not even the journal mode or a migration: the file is
// read in the layout it has.
Connection OpenReadOnly(const fs::path& file) {
    Connection c;
    c.readOnly = true;
    const fs::path absolute = fs::absolute(file);
    c.db = OpenDb(absolute, SQLITE_OPEN_READONLY);
    int version;
    try {
        version = CheckFile(c.db.get());
    } catch (const OpenError& e) {
        // A WAL file in a folder we cannot write has no index to read its
        // log through. With no frames in the log the main file is the whole
        // store, and it can be read as a file that nobody changes.
        if (!IsReadOnlyCode(e.code()) || LogHasFrames(file)) {
            throw;
        }
        c.db = OpenDb(FileUri(absolute) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        version = CheckFile(c.db.get());
    }
    // Version 0 is a file with no table yet: an empty store.
    if (version >= 1) {
        c.mirror = Load(c.db.get());
    }
    return c;
}

Connection Open(const fs::path& file) {
    try {
        return OpenWritable(file);
    } catch (const OpenError& e) {
        if (!IsReadOnlyCode(e.code())) {
            throw;
        }
    }
    return OpenReadOnly(file);
}

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

constexpr const char* kSideFiles[] = {"-wal", "-shm", "-journal"};

// Which moved-aside set a name in the folder belongs to: its stamp and its
// counter (0 for none), newest last when sorted. Null for other names.
std::optional<std::pair<std::string, long>> AsideSet(std::string_view name,
                                                     std::string_view prefix) {
    constexpr size_t kStampLength = std::char_traits<char>::length("YYYYMMDDTHHMMSSZ");
    if (!name.starts_with(prefix) || name.size() < prefix.size() + kStampLength) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    std::string stamp(name.substr(0, kStampLength));
    name.remove_prefix(kStampLength);
    long counter = 0;
    if (name.size() > 1 && name[0] == '-' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        size_t digits = 1;
        while (digits < name.size() && std::isdigit(static_cast<unsigned char>(name[digits]))) {
            ++digits;
        }
        if (digits > 10) {
            return std::nullopt;
        }
        counter = std::stol(std::string(name.substr(1, digits - 1)));
        name.remove_prefix(digits);
    }
    const bool known = name.empty() || std::any_of(std::begin(kSideFiles), std::end(kSideFiles),
                                                   [&](const char* s) { return name == s; });
    return known ? std::optional(std::pair(std::move(stamp), counter)) : std::nullopt;
}

using AsideSets = std::map<std::pair<std::string, long>, std::vector<fs::path>>;

// Every moved-aside set of the store's file, oldest first.
AsideSets ListAside(const fs::path& file, std::error_code& ec) {
    const std::string prefix = file.filename().native() + ".corrupt-";
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    AsideSets sets;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (auto set = AsideSet(entry.path().filename().native(), prefix)) {
            sets[*set].push_back(entry.path());
        }
    }
    return sets;
}

// Returns where the file went. Side files follow it under the same suffixes
// so the set still opens as one database for whoever inspects it; none may
// stay behind, or SQLite would replay a stale log into the fresh store.
fs::path MoveAside(const fs::path& file) {
    const std::string stamp = UtcStamp();
    const std::string base = file.native() + ".corrupt-" + stamp;
    // Counters only grow within one second: a name freed by pruning must not
    // come back, or the newest copy would sort as the oldest.
    long n = 0;
    std::error_code ec;
    for (const auto& [set, paths] : ListAside(file, ec)) {
        if (set.first == stamp) {
            n = std::max(n, set.second + 1);
        }
    }
    auto name = [&] { return n == 0 ? base : base + "-" + std::to_string(n); };
    for (; Exists(name()) || Exists(name() + "-wal"); ++n) {
    }
    const std::string aside = name();
    fs::rename(file, aside, ec);
    if (ec) {
        throw SystemException("Cannot move the unreadable preference store '" + file.string() +
                              "' aside to '" + aside + "': " + ec.message());
    }
    for (const char* suffix : kSideFiles) {
        fs::path side = file.native() + suffix;
        if (!Exists(side)) {
            continue;
        }
        fs::rename(side, aside + suffix, ec);
        if (ec) {
            fs::remove(side, ec);
        }
        if (Exists(side)) {
            throw SystemException("Cannot move '" + side.string() + "' aside to '" + aside +
                                  suffix + "': " + ec.message());
        }
    }
    return aside;
}

// A store that keeps failing would otherwise fill the folder with copies;
// the newest ones are the ones worth looking at.
void PruneAside(const fs::path& file) {
    std::error_code ec;
    const AsideSets sets = ListAside(file, ec);
    if (ec) {
        Log::Warning("Preference store '" + file.string() +
                     "': cannot list its moved-aside copies: " + ec.message());
        return;
    }
    auto keepFrom = sets.size() > kKeptAside ? std::prev(sets.end(), kKeptAside) : sets.begin();
    for (auto it = sets.begin(); it != keepFrom; ++it) {
        for (const fs::path& old : it->second) {
            fs::remove_all(old, ec);
            if (ec) {
                Log::Warning("Preference store '" + file.string() +
                             "': cannot remove the old copy '" + old.string() +
                             "': " + ec.message());
            }
        }
    }
}

}  // namespace

struct PreferenceStore::Impl {
    fs::path path;
    // Guards everything below: the contract is one thread, the lock only
    // keeps a stray call from another thread from tearing the statements or
    // the mirror.
    mutable std::mutex mutex;
    Connection c;

    // The open batches: how deep, and for each where its undo entries start.
    // The undo list holds, oldest first, what each key of the copy held
    // before the batch changed it (none: the key was absent).
    struct Undo {
        std::string key;
        std::optional<Value> old;
    };
    std::vector<size_t> batchMarks;
    std::vector<Undo> undo;
    // SQLite dropped the outermost batch's transaction after a failed write.
    bool batchLost = false;
    // See QL_PREFS_KILL_AFTER_KEY in the header.
    std::optional<std::string> killAfterKey;

    bool InBatch() const { return !batchMarks.empty(); }

    // Remembers the key's value before a batch changes it.
    void Remember(std::string_view key) {
        if (!InBatch()) {
            return;
        }
        auto it = c.mirror.find(key);
        undo.push_back(
            {std::string(key), it == c.mirror.end() ? std::nullopt : std::optional(it->second)});
    }

    // Puts the copy back as it was when undo had `mark` entries.
    void UndoTo(size_t mark) {
        while (undo.size() > mark) {
            Undo& u = undo.back();
            if (u.old) {
                c.mirror.insert_or_assign(std::move(u.key), std::move(*u.old));
            } else {
                c.mirror.erase(u.key);
            }
            undo.pop_back();
        }
    }

    // A write refused inside a batch may take SQLite's transaction with it;
    // SQLite is then back in autocommit, where no write may go unbatched.
    void CheckBatchWritable() {
        if (!InBatch() || c.readOnly) {
            return;
        }
        if (!batchLost && sqlite3_get_autocommit(c.db.get())) {
            batchLost = true;
            UndoTo(0);
        }
        if (batchLost) {
            throw SystemException("Preference store '" + path.string() +
                                  "': the batch was rolled back by a failed write");
        }
    }

    void Exec(const char* sql, std::string_view what) {
        if (sqlite3_exec(c.db.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            Fail(what);
        }
    }

    void KillPoint(std::string_view key) const {
        if (killAfterKey && *killAfterKey == key) {
            raise(SIGKILL);
        }
    }

    // A read-only store takes every change into the mirror, so the session
    // sees what it wrote; only the file stays as it was.
    void KeepForSession(std::string_view what) const {
        Log::Error("Preference store '" + path.string() + "' is read-only: " + std::string(what) +
                   " lasts for this session only.");
    }

    [[noreturn]] void Fail(std::string_view what) const {
        throw SystemException("Preference store '" + path.string() + "': " + std::string(what) +
                              " failed: " + sqlite3_errmsg(c.db.get()));
    }

    // Runs a bound statement to completion, one autocommit transaction. The
    // statement is reset even on failure so that it never holds a read
    // transaction open.
    static bool Run(sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    }

    void Set(std::string_view key, Value value) {
        std::lock_guard lock(mutex);
        auto it = c.mirror.find(key);
        // Game code tends to set the same value every frame; each real write
        // costs a sync.
        if (it != c.mirror.end() && SameValue(it->second, value)) {
            return;
        }
        CheckBatchWritable();

        if (c.readOnly) {
            KeepForSession("key '" + std::string(key) + "'");
        } else {
            Write(key, value);
        }
        Remember(key);

        if (it != c.mirror.end()) {
            it->second = std::move(value);
        } else {
            c.mirror.emplace(std::string(key), std::move(value));
        }
    }

    void Write(std::string_view key, const Value& value) {
        sqlite3_stmt* stmt = c.upsert.get();
        BindText(stmt, 1, key);
        sqlite3_bind_int(stmt, 2, static_cast<int>(value.index()));
        if (auto* i = std::get_if<int>(&value)) {
            sqlite3_bind_int(stmt, 3, *i);
        } else if (auto* f = std::get_if<float>(&value)) {
            sqlite3_bind_int64(stmt, 3, std::bit_cast<uint32_t>(*f));
        } else {
            BindText(stmt, 3, std::get<std::string>(value));
        }
        if (!Run(stmt)) {
            Fail("writing key '" + std::string(key) + "'");
        }
        KillPoint(key);
    }

    void Opened(Connection connection) {
        c = std::move(connection);
        if (c.readOnly) {
            Log::Warning(
                "Preference store '" + path.string() +
                "' is read-only: its values are read, changes last for this session only.");
        }
    }

    template <typename T>
    const T* Find(std::string_view key) const {
        auto it = c.mirror.find(key);
        return it == c.mirror.end() ? nullptr : std::get_if<T>(&it->second);
    }
};

PreferenceStore::PreferenceStore(fs::path file) : impl_(std::make_unique<Impl>()) {
    if (file.empty()) {
        throw ArgumentException("The preference store path is empty.");
    }
    if (const char* key = std::getenv("QL_PREFS_KILL_AFTER_KEY")) {
        impl_->killAfterKey = key;
    }
    impl_->path = std::move(file);
    const fs::path& path = impl_->path;

    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            throw SystemException("Cannot create the folder of preference store '" + path.string() +
                                  "': " + ec.message());
        }
    }

    try {
        impl_->Opened(Open(path));
        return;
    } catch (const OpenError& e) {
        // Nothing there to set aside means the folder itself refuses us; a
        // file that cannot even be read through its folder is no bad file.
        if (IsTransient(e.code()) || IsReadOnlyCode(e.code()) || !Exists(path)) {
            throw SystemException("Cannot open preference store '" + path.string() +
                                  "': " + e.what());
        }
        fs::path aside = MoveAside(path);
        Log::Warning("Preference store '" + path.string() + "' is unreadable (" + e.what() +
                     "); moved it aside to '" + aside.string() + "' and started a fresh store.");
        PruneAside(path);
    }

    try {
        impl_->Opened(Open(path));
    } catch (const OpenError& e) {
        throw SystemException("Cannot create preference store '" + path.string() +
                              "': " + e.what());
    }
}

PreferenceStore::~PreferenceStore() = default;

int PreferenceStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    const int* v = impl_->Find<int>(key);
    return v ? *v : defaultValue;
}

void PreferenceStore::SetInt(std::string_view key, int value) {
    impl_->Set(key, value);
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    const float* v = impl_->Find<float>(key);
    return v ? *v : defaultValue;
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    impl_->Set(key, value);
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(impl_->mutex);
    const std::string* v = impl_->Find<std::string>(key);
    return v ? *v : std::string(defaultValue);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    impl_->Set(key, std::string(value));
}

bool PreferenceStore::HasKey(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->c.mirror.find(key) != impl_->c.mirror.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->c.mirror.find(key);
    if (it == impl_->c.mirror.end()) {
        return;
    }
    impl_->CheckBatchWritable();
    if (impl_->c.readOnly) {
        impl_->KeepForSession("deleting key '" + std::string(key) + "'");
    } else {
        sqlite3_stmt* stmt = impl_->c.remove.get();
        BindText(stmt, 1, key);
        if (!Impl::Run(stmt)) {
            impl_->Fail("deleting key '" + std::string(key) + "'");
        }
        impl_->KillPoint(key);
    }
    impl_->Remember(key);
    impl_->c.mirror.erase(it);
}

void PreferenceStore::DeleteAll() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->c.mirror.empty()) {
        return;
    }
    impl_->CheckBatchWritable();
    if (impl_->c.readOnly) {
        impl_->KeepForSession("deleting all keys");
    } else if (!Impl::Run(impl_->c.removeAll.get())) {
        impl_->Fail("deleting all keys");
    }
    if (impl_->InBatch()) {
        for (auto& [key, value] : impl_->c.mirror) {
            impl_->undo.push_back({key, std::move(value)});
        }
    }
    impl_->c.mirror.clear();
}

void PreferenceStore::Batch(const std::function<void()>& body) {
    BeginBatch();
    try {
        body();
    } catch (...) {
        EndBatch(false);
        throw;
    }
    EndBatch(true);
}

void PreferenceStore::BeginBatch() {
    std::lock_guard lock(impl_->mutex);
    Impl& m = *impl_;
    if (!m.c.readOnly && !m.batchLost) {
        // IMMEDIATE takes the write lock now, so the commit cannot be refused
        // for a lock another connection took in between.
        m.Exec(m.InBatch() ? "SAVEPOINT nested" : "BEGIN IMMEDIATE", "starting a batch");
    }
    m.batchMarks.push_back(m.undo.size());
}

void PreferenceStore::EndBatch(bool commit) {
    std::lock_guard lock(impl_->mutex);
    Impl& m = *impl_;
    const size_t mark = m.batchMarks.back();
    m.batchMarks.pop_back();
    const bool outermost = m.batchMarks.empty();
    sqlite3* db = m.c.db.get();
    // SQLite is back in autocommit when it dropped the transaction itself.
    if (!m.c.readOnly && !m.batchLost && sqlite3_get_autocommit(db)) {
        m.batchLost = true;
    }
    if (m.batchLost) {
        m.UndoTo(0);
        if (outermost) {
            m.batchLost = false;
            if (commit) {
                throw SystemException("Preference store '" + m.path.string() +
                                      "': the batch was rolled back by a failed write");
            }
        }
        return;
    }
    if (!commit) {
        m.UndoTo(mark);
        if (!m.c.readOnly) {
            // A rollback that fails leaves nothing to do but report it; the
            // exception on its way out says what went wrong first.
            sqlite3_exec(db, outermost ? "ROLLBACK" : "ROLLBACK TO nested; RELEASE nested", nullptr,
                         nullptr, nullptr);
        }
        return;
    }
    if (!outermost) {
        if (!m.c.readOnly) {
            sqlite3_exec(db, "RELEASE nested", nullptr, nullptr, nullptr);
        }
        return;
    }
    if (!m.c.readOnly && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        if (!sqlite3_get_autocommit(db)) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        m.UndoTo(0);
        throw SystemException("Preference store '" + m.path.string() +
                              "': committing a batch failed: " + error);
    }
    m.undo.clear();
}

void PreferenceStore::Save() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->c.readOnly) {
        return;
    }
    sqlite3* db = impl_->c.db.get();
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) !=
        SQLITE_OK) {
        // The data is already safe in the log; only the file size suffers.
        Log::Warning("Preference store '" + impl_->path.string() +
                     "': checkpoint failed: " + sqlite3_errmsg(db));
    }
}

const fs::path& PreferenceStore::path() const {
    return impl_->path;
}

bool PreferenceStore::readOnly() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->c.readOnly;
}

}  // namespace ge
