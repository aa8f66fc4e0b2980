#pragma once
// Key-value player preferences kept in one SQLite file.
//
// A key holds one value of one type: int, float or string. Setting a key with
// another type replaces the old value; reading a key as the wrong type (or a
// missing key) returns the default given. Keys and values are arbitrary UTF-8
// without NUL; the empty key is a key like any other.
//
// Durability: every Set/Delete commits its own transaction (WAL, synchronous
// FULL) before it returns, so a write that returned survives the process being
// killed. Save() is only a checkpoint that keeps the write-ahead log short.
//
// Batches: Batch(body) runs body's writes as one transaction, for values a
// reader relies on together: when Batch returns they are all durable, and a
// process killed before that leaves none of them in the file. Reads inside
// see the batch's writes at once. A batch inside a batch joins the outer one
// (its writes land when the outer one commits). An exception leaving a
// batch rolls back that batch's writes, in the file and in the copy, and goes
// on to the caller; so does a commit SQLite refuses (ge::SystemException).
// A write failing inside a batch may make SQLite drop the whole transaction;
// then every further write of the outermost batch throws, and the copy is
// back where the outermost batch began. A call from another thread during a
// batch joins it.
//
// For kill tests, QL_PREFS_KILL_AFTER_KEY=<key> in the environment at open
// ends the process with SIGKILL right after a write or delete of that key has
// run (inside a batch: before its commit). Unset, it costs one test a write.
//
// Reads are served from an in-memory copy loaded at open and never touch the
// file. The copy is not refreshed from disk, so one file is used by one store
// in one process at a time.
//
// Threading: the contract is single-threaded use from the main thread. Calls
// from other threads are serialised by an internal lock, so they cannot
// corrupt the store or the copy, but their order against the main thread is
// whatever the lock gives.
//
// Read-only stores: a sound store that can be read but not written (another
// user's file, a read-only folder or mount) is opened read-only with a
// warning naming the path, and kept: its values read as usual. Every change
// then goes into the in-memory copy only, with an error logged naming the
// path and the key, so the session sees what it wrote and the file stays as
// it was; Save() does nothing.
//
// Errors: opening never fails because of a bad file. A file that is corrupt,
// unreadable, of a newer schema or not a store at all is moved aside to
// "<path>.corrupt-<UTC timestamp>" (its -wal/-shm/-journal side files beside
// it with the same suffixes), a warning naming both paths is logged, and a
// fresh empty store is started. Only the three newest moved-aside copies are
// kept; older ones are deleted with their side files. The constructor throws
// ge::SystemException, naming the path, only when no store can be created
// there (folder not creatable or not writable, disk full), when a read-only
// folder leaves a log with unmerged writes unreadable, or when the file is
// locked by another process past the busy timeout; it throws
// ge::ArgumentException for an empty path. A write that SQLite refuses after
// open (disk full, I/O error) throws ge::SystemException naming the path, and
// leaves both the file and the in-memory copy as they were.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ge {

class PreferenceStore {
public:
    // Opens (or creates) the store file; missing parent folders are created.
    explicit PreferenceStore(std::filesystem::path file);
    // Closes the file; never throws.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    void SetInt(std::string_view key, int value);
    // Floats are kept bit-exact, NaN and -0 included.
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    void SetFloat(std::string_view key, float value);
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;
    void SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    // Deleting a missing key does nothing.
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Runs `body` as one transaction (see above).
    void Batch(const std::function<void()>& body);

    // Every write is already durable; this only checkpoints the write-ahead
    // log into the main file. A failed checkpoint is logged, not thrown.
    void Save();

    // The path as given to the constructor.
    const std::filesystem::path& path() const;
    // True when changes last for this session only (see above).
    bool readOnly() const;

private:
    void BeginBatch();
    void EndBatch(bool commit);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ge
