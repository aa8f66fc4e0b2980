/*
 * Writes text to the engine log by two routes. Static LogUtil calls go through a replaceable
 * logger pointer to a forwarder that formats where needed and passes the result on. BaseLogger
 * instead checks its switches, asks the subclass for the decorated line, and sends that to the
 * log. The two routes share no state.
 */
#include "framework/log/log_util.h"

#include "gameengine/core/datetime.h"
#include "gameengine/core/log.h"

namespace PirnEngine {
namespace {
// constinit rules out a runtime constructor, so code running during static initialisation can
// already log through the pointer below.
constinit DefaultLogger defaultLogger;
}  // namespace

ILogger* LogUtil::logger = &defaultLogger;

void DefaultLogger::Log(std::string_view msg) {
    ge::Log::Info(msg);
}
void DefaultLogger::LogFormat(std::string_view format, std::span<const ge::FormatArg> args) {
    ge::Log::Info(ge::FormatArgs(format, args));
}
void DefaultLogger::LogError(std::string_view message) {
    ge::Log::Error(message);
}
void DefaultLogger::LogWarning(std::string_view message) {
    ge::Log::Warning(message);
}
void DefaultLogger::LogWarningFormat(std::string_view format, std::span<const ge::FormatArg> args) {
    ge::Log::Warning(ge::FormatArgs(format, args));
}
void DefaultLogger::LogErrorFormat(std::string_view format, std::span<const ge::FormatArg> args) {
    ge::Log::Error(ge::FormatArgs(format, args));
}

void LogUtil::ThrowIsNullOrEmpty(std::string_view content) {
    if (content.empty())
        throw ge::ArgumentException("string value is null or empty!");
}

void LogUtil::ThrowIsNull(const void* target) {
    if (!target)
        throw ge::ArgumentException("value is null or empty!");
}

bool BaseLogger::enabled() const {
    return logEnabled && ge::Log::enabled();
}

// The switches are checked before GetLogContent, so a disabled logger neither reads the clock nor
// builds a string.
void BaseLogger::Log(std::string_view content) const {
    if (enabled())
        ge::Log::Info(GetLogContent(content));
}
void BaseLogger::LogWarning(std::string_view content) const {
    if (enabled())
        ge::Log::Warning(GetLogContent(content));
}
void BaseLogger::LogError(std::string_view content) const {
    if (enabled())
        ge::Log::Error(GetLogContent(content));
}

ge::SystemException BaseLogger::ThrowException(std::string_view message) const {
    return ge::SystemException(GetLogContent(message));
}

// A disabled logger lets empty text through, so code after this call can't rely on the check;
// LogUtil's version throws regardless.
void BaseLogger::ThrowIsNullOrEmpty(std::string_view content, std::string_view message) const {
    if (enabled() && content.empty())
        throw ThrowException(message);
}

void BaseLogger::ThrowIsNull(const void* target, std::string_view message) const {
    if (enabled() && !target)
        throw ThrowException(message);
}

Logger::Logger() : mFormat("{0} -- {1}"), mTimeFormat("hh/mm/ss") {}

// Formatting happens in two passes. This one fixes colour and tag and puts literal placeholders
// back for time and message: "red" and "Net" give "<color=red>{0} -- Net => {1}</color>", which
// GetLogContent fills for each line.
Logger::Logger(std::string_view tag, std::string_view color, std::string_view timeFormat)
    : mFormat(ge::Format("<color={0}>{1} -- {2} => {3}</color>", color, "{0}", tag, "{1}")),
      mTimeFormat(timeFormat) {}

std::string Logger::GetLogContent(std::string_view content) const {
    return ge::Format(mFormat, ge::DateTime::Now().ToString(mTimeFormat), content);
}

}  // namespace PirnEngine
