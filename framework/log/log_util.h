#pragma once
// The framework's two log paths over the engine log (gameengine/core/log.h).
//
// - LogUtil: a static entry point over an ILogger that writes each message
//   unchanged at its level. Used by the services (event bus, app meta, ...).
//   Safe from any thread: its logger is set before main and only read.
// - Logger (on BaseLogger): a tagged logger that decorates each line with a
//   colour markup, the local time of day and a tag, and writes only while its
//   own switch and the engine log's global switch are both on. Main thread.
//
// Messages are text; a missing (null) message is written as empty text.

#include <span>
#include <string>
#include <string_view>

#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

class ILogger {
public:
    virtual ~ILogger() = default;
    virtual void Log(std::string_view msg) = 0;
    virtual void LogFormat(std::string_view format, std::span<const ge::FormatArg> args) = 0;
    virtual void LogError(std::string_view message) = 0;
    virtual void LogWarning(std::string_view message) = 0;
    virtual void LogWarningFormat(std::string_view format, std::span<const ge::FormatArg> args) = 0;
    virtual void LogErrorFormat(std::string_view format, std::span<const ge::FormatArg> args) = 0;
};

// Hands every message to the engine log at the matching level, unchanged.
class DefaultLogger final : public ILogger {
public:
    constexpr DefaultLogger() = default;
    void Log(std::string_view msg) override;
    void LogFormat(std::string_view format, std::span<const ge::FormatArg> args) override;
    void LogError(std::string_view message) override;
    void LogWarning(std::string_view message) override;
    void LogWarningFormat(std::string_view format, std::span<const ge::FormatArg> args) override;
    void LogErrorFormat(std::string_view format, std::span<const ge::FormatArg> args) override;
};

class LogUtil {
public:
    LogUtil() = delete;

    // A DefaultLogger from before main. Replace it only before other threads
    // start logging (tests do, to record lines); null silences LogUtil.
    static ILogger* logger;

    static void Log(std::string_view msg) {
        if (logger)
            logger->Log(msg);
    }
    static void LogWarning(std::string_view message) {
        if (logger)
            logger->LogWarning(message);
    }
    static void LogError(std::string_view message) {
        if (logger)
            logger->LogError(message);
    }
    template <class... A>
    static void LogFormat(std::string_view format, const A&... args) {
        if (logger) {
            const ge::FormatArg list[] = {ge::FormatArg(args)..., ge::FormatArg(nullptr)};
            logger->LogFormat(format, std::span(list, sizeof...(A)));
        }
    }
    template <class... A>
    static void LogWarningFormat(std::string_view format, const A&... args) {
        if (logger) {
            const ge::FormatArg list[] = {ge::FormatArg(args)..., ge::FormatArg(nullptr)};
            logger->LogWarningFormat(format, std::span(list, sizeof...(A)));
        }
    }
    template <class... A>
    static void LogErrorFormat(std::string_view format, const A&... args) {
        if (logger) {
            const ge::FormatArg list[] = {ge::FormatArg(args)..., ge::FormatArg(nullptr)};
            logger->LogErrorFormat(format, std::span(list, sizeof...(A)));
        }
    }

    // Throws ge::ArgumentException("string value is null or empty!") for empty text.
    static void ThrowIsNullOrEmpty(std::string_view content);
    // Throws ge::ArgumentException("value is null or empty!") for a null object.
    static void ThrowIsNull(const void* target);
};

// A logger with its own switch; what a line looks like is the subclass's.
class BaseLogger {
public:
    virtual ~BaseLogger() = default;

    // The logger's own switch; the engine log's global switch applies too.
    bool logEnabled = true;

    // The decorated line for a message.
    virtual std::string GetLogContent(std::string_view content) const = 0;

    void Log(std::string_view content) const;
    void LogWarning(std::string_view content) const;
    void LogError(std::string_view content) const;
    // Nothing is formatted while logging is off.
    template <class... A>
    void LogFormat(std::string_view format, const A&... args) const {
        if (enabled())
            Log(ge::Format(format, args...));
    }
    template <class... A>
    void LogWarningFormat(std::string_view format, const A&... args) const {
        if (enabled())
            LogWarning(ge::Format(format, args...));
    }
    template <class... A>
    void LogErrorFormat(std::string_view format, const A&... args) const {
        if (enabled())
            LogError(ge::Format(format, args...));
    }

    // Returns (does not throw) a system error whose message is the decorated line.
    ge::SystemException ThrowException(std::string_view message) const;
    template <class... A>
    ge::SystemException ThrowExceptionFormat(std::string_view format, const A&... args) const {
        return ThrowException(ge::Format(format, args...));
    }
    // Throw ThrowException(message) for empty text or a null object, but only
    // while both switches are on.
    void ThrowIsNullOrEmpty(std::string_view content,
                            std::string_view message = "string value is null or empty!") const;
    void ThrowIsNull(const void* target,
                     std::string_view message = "value is null or empty!") const;

protected:
    bool enabled() const;
};

class Logger final : public BaseLogger {
public:
    // Untagged: "{time} -- {message}" with the time as "hh/mm/ss".
    Logger();
    // Tagged: "<color={color}>{time} -- {tag} => {message}</color>"; the time
    // format is a date-time format of gameengine/core/datetime.h.
    Logger(std::string_view tag, std::string_view color, std::string_view timeFormat);

    std::string GetLogContent(std::string_view content) const override;

    const std::string& format() const { return mFormat; }

private:
    std::string mFormat;
    std::string mTimeFormat;
};

}  // namespace PirnEngine
