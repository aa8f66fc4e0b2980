/*
 * Finds the current time from the Date header of an HTTP response. GetNetTime picks one of four
 * addresses in turn, prepares a request and starts a routine that sends it, waits for the answer
 * or a deadline, and parses the header. The callback receives 1 and the local time in ticks on
 * success, or 0 and 0 on failure. A setup error is reported before GetNetTime returns, so callers
 * must have their own state ready before they call it.
 */
#include "game/common/time_util.h"

#include <array>
#include <charconv>
#include <exception>
#include <vector>

#include "gameengine/core/api.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "net/http/http_client.h"
#include "net/http/http_request.h"

namespace RareDaros::Quillory::Common {
namespace {

constexpr std::array<const char*, 4> kUrlKeys = {"time_url_google_https", "time_url_baidu_https",
                                                 "time_url_google", "time_url_baidu"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The answer should come within the request's own limit; this bounds the
// wait also when the HTTP client itself is gone and never calls back.
constexpr float kAnswerLimitSeconds = TimeUtil::kTimeOutMs / 1000.0f + 2.0f;

// Digits only, exactly `width` of them (0: one or more), in [lo, hi].
std::optional<int> Number(std::string_view text, size_t width, int lo, int hi) {
    // The limit of four characters keeps the value within int, so the conversion below cannot
    // overflow. With width 2, "06" gives 6 while "6" is refused.
    if (text.empty() || (width && text.size() != width) || text.size() > 4)
        return std::nullopt;
    // Checked by hand because from_chars would accept a leading minus and would stop quietly at
    // the first character that is not a digit.
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    if (value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Neighbouring, leading and trailing separators yield empty pieces, which lets ParseDate notice
// stray blanks. The pieces are views into `text` and are valid only as long as its characters are.
std::vector<std::string_view> Split(std::string_view text, char by) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(by, start);
        pieces.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos)
            return pieces;
        start = at + 1;
    }
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table; ParseDate rejects an unknown month name before
// it calls this.
int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<int64_t> TimeUtil::ParseDate(std::string_view header) {
    // "Sun, 06 Nov 1994 08:49:37 GMT": after the one comma, blank-separated
    // pieces day, month, year and time, then "GMT" and nothing more.
    const size_t comma = header.find(',');
    if (comma == std::string_view::npos || header.find(',', comma + 1) != std::string_view::npos)
        return std::nullopt;
    std::string_view rest = header.substr(comma + 1);
    constexpr std::string_view kZone = " GMT";
    if (rest.size() < kZone.size() || rest.substr(rest.size() - kZone.size()) != kZone)
        return std::nullopt;
    rest.remove_suffix(kZone.size());
    const std::vector<std::string_view> pieces = Split(rest, ' ');
    // The blank after the comma makes the first piece empty: " 06 Nov 1994 08:49:37" splits into
    // "", "06", "Nov", "1994" and "08:49:37". A doubled blank would make six pieces and fail here.
    if (pieces.size() != 5 || !pieces[0].empty())
        return std::nullopt;
    const std::optional<int> year = Number(pieces[3], 4, 1, 9999);
    int month = 0;
    for (size_t i = 0; i < kMonths.size(); ++i) {
        if (pieces[2] == kMonths[i])
            month = static_cast<int>(i) + 1;
    }
    if (!year || month == 0)
        return std::nullopt;
    // Day comes after year and month because its upper limit depends on both: 29 Feb passes for
    // 2024 and fails for 2023. The weekday before the comma is not checked.
    const std::optional<int> day = Number(pieces[1], 2, 1, DaysIn(*year, month));
    const std::vector<std::string_view> clock = Split(pieces[4], ':');
    if (!day || clock.size() != 3)
        return std::nullopt;
    const std::optional<int> hour = Number(clock[0], 2, 0, 23);
    const std::optional<int> minute = Number(clock[1], 2, 0, 59);
    const std::optional<int> second = Number(clock[2], 2, 0, 59);
    if (!hour || !minute || !second)
        return std::nullopt;
    const ge::DateTime utc(*year, month, *day, *hour, *minute, *second);
    return utc.ToLocalTime().Ticks();
}

void TimeUtil::GetNetTime(Callback onGetCallback) {
    // A useIndex outside 0 to 2 selects the last address, and the next call then starts again at
    // 0. The index moves on before the outcome is known, so a failed address is not the first one
    // tried again.
    const int index = useIndex >= 0 && useIndex < 3 ? useIndex : 3;
    useIndex = index == 3 ? 0 : index + 1;
    // Whatever goes wrong before the request is out is a failed fetch too,
    // so the caller always hears back.
    std::shared_ptr<PirnEngine::HttpRequest> request;
    try {
        const std::string url = GetMetaValue(kUrlKeys[static_cast<size_t>(index)]);
        request = PirnEngine::HttpRequest::Get();
        request->SetUrl(url);
        request->SetTimeOut(kTimeOutMs);
    } catch (const std::exception& e) {
        PirnEngine::HttpRequest::Release(request);
        ge::Log::Warning(
            ge::Format("Url: {0}, Error: {1}", kUrlKeys[static_cast<size_t>(index)], e.what()));
        if (onGetCallback)
            onGetCallback(0, 0);
        return;
    }
    // The routine's first step sends the request; it answers on every path.
    StartCoroutine(StartRequest(std::move(request), std::move(onGetCallback)));
}

ge::Routine TimeUtil::StartRequest(std::shared_ptr<PirnEngine::HttpRequest> request,
                                   Callback onGetCallback) {
    struct Answer {
        bool done = false;
        long status = 0;
        std::optional<std::string> error;
        std::optional<std::string> date;
    };
    // Shared with the HTTP callback, so an answer that arrives after the deadline writes into
    // memory that still exists although the routine has finished.
    auto answer = std::make_shared<Answer>();
    // Copied now because the request is moved away below and the warning still needs the address.
    const std::string url = request->GetUrl();
    try {
        HttpGet(std::move(request), PirnEngine::HttpCallback([answer](PirnEngine::HttpResponse& r) {
                    answer->done = true;
                    answer->status = r.status();
                    answer->error = r.error();
                    answer->date = r.GetHeader("Date");
                }));
    } catch (const std::exception& e) {
        // Marks the wait as over; status stays 0, so a send that throws takes the same failure
        // path as a missing connection.
        answer->done = true;
        answer->error = e.what();
    }
    const float deadline = ge::Time::realtimeSinceStartup() + kAnswerLimitSeconds;
    co_await ge::WaitUntil{
        [answer, deadline] { return answer->done || ge::Time::realtimeSinceStartup() > deadline; }};
    if (!answer->done)
        answer->error = "no answer in time";

    // No answer at all (no connection, time limit): an error and no status.
    if (answer->status == 0) {
        ge::Log::Warning(ge::Format("Url: {0}, Error: {1}", url, answer->error.value_or("")));
        if (onGetCallback)
            onGetCallback(0, 0);
        co_return;
    }
    const std::string date = answer->date.value_or("");
    ge::Log::Info("TimeUtil: Date: " + date);
    const std::optional<int64_t> ticks = answer->date ? ParseDate(date) : std::nullopt;
    if (!ticks) {
        ge::Log::Warning("网络验证失败，请重新启动或检查网络设置");
        if (onGetCallback)
            onGetCallback(0, 0);
        co_return;
    }
    ge::Log::Info("TimeUtil: local time " + ge::DateTime(*ticks).ToString());
    // Success is handed over through Post, with the ticks and the callback copied into the closure
    // so that neither depends on this routine's frame; the failures above call back directly.
    Post(ge::Action<>([onGetCallback, value = *ticks] {
        if (onGetCallback)
            onGetCallback(1, value);
    }));
}

}  // namespace RareDaros::Quillory::Common
