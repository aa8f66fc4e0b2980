/*
 * Delivers log entries to stderr and to registered sinks through one shared state. Write tests the
 * switch before taking the lock, then prints and calls the sinks while holding it, so entries
 * reach every sink whole and in the same order. LogCapture is itself a sink: it registers on
 * construction, stores copies of entries under its own mutex and unregisters on destruction.
 */
#include "gameengine/core/log.h"

#include <atomic>
#include <cstdio>
#include <map>

namespace ge {
namespace {

struct LogState {
    std::mutex mutex;
    // Ordered by token, so sinks run in the order they were added.
    std::map<int, Log::Sink> sinks;
    int nextToken = 1;
    std::atomic<bool> enabled{true};
    std::atomic<bool> toStderr{true};
};

LogState& State() {
    // Created on the first call, so logging works even during static initialisation elsewhere.
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    if (!s.enabled.load(std::memory_order_relaxed))
        return;
    // The copy also gives a terminated string for the %s below, which a string_view does not
    // promise.
    LogEntry entry{level, std::string(text)};
    std::lock_guard lock(s.mutex);
    if (s.toStderr.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "[%s] %s\n", LevelName(level), entry.text.c_str());
    }
    for (auto& [token, sink] : s.sinks)
        sink(entry);
}

void Log::SetEnabled(bool enabled) {
    State().enabled = enabled;
}
bool Log::enabled() {
    return State().enabled;
}
void Log::SetStderr(bool on) {
    State().toStderr = on;
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    int token = s.nextToken++;
    s.sinks.emplace(token, std::move(sink));
    return token;
}

// Waits for a Write in progress, so the sink is not running once this returns. An unknown token is
// ignored.
void Log::RemoveSink(int token) {
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(token);
}

LogCapture::LogCapture() {
    token_ = Log::AddSink([this](const LogEntry& e) {
        // The log's lock only orders writers; this one protects the entries from readers on other
        // threads.
        std::lock_guard lock(mutex_);
        entries_.push_back(e);
    });
}

LogCapture::~LogCapture() {
    // Has to come before the members are destroyed, since the sink holds this object's address.
    Log::RemoveSink(token_);
}

std::vector<LogEntry> LogCapture::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (auto& e : entries_)
        out.push_back(e.text);
    return out;
}

bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
        if (e.text.find(fragment) != std::string::npos)
            return true;
    }
    return false;
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (auto& e : entries_)
        n += e.level == level;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace ge
