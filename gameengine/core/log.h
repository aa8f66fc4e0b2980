#pragma once
// The engine log: three levels, one global switch, safe from any thread.
//
// Lines go to every installed sink (stderr by default). Tests install a
// LogCapture to read what was written. When the switch is off nothing is
// written anywhere.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ge {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // The global switch (the engine object's log setting drives it).
    static void SetEnabled(bool enabled);
    static bool enabled();

    using Sink = std::function<void(const LogEntry&)>;
    // Returns a token for RemoveSink. Sinks are called under the log's lock,
    // so a sink must not log.
    static int AddSink(Sink sink);
    static void RemoveSink(int token);
    // Silences the default stderr sink (tests that expect errors).
    static void SetStderr(bool on);
};

// Collects every line written while it lives. Thread-safe.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> lines() const;
    bool Contains(std::string_view fragment) const;
    size_t Count(LogLevel level) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
    int token_;
};

}  // namespace ge
