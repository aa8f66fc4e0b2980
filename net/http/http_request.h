#pragma once
// The description of one HTTP request and the body and error text of its
// result, both pooled.
//
// HttpRequest: taken from its pool by the caller (Get), filled, handed to
// an HttpGet or HttpPost of a request, which copies what it needs and gives
// the request back to the pool at once. Main thread only.
//
// Query fields (AddField) are written "?name=value&name=value" with name and
// value percent-encoded (url_encoding.h), so a value cannot add fields or
// cut the address.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace PirnEngine {

class HttpRequest final : public std::enable_shared_from_this<HttpRequest> {
public:
    // The time-out of requests made from now on, in milliseconds.
    static inline int TIMEOUT = 15000;

    HttpRequest() : m_timeOut(TIMEOUT) {}

    static std::shared_ptr<HttpRequest> Get();
    static std::shared_ptr<HttpRequest> Get(std::string contentType);
    // Resets the request and gives it back to the pool; null does nothing.
    static void Release(const std::shared_ptr<HttpRequest>& request);
    // Empties the pool.
    static void Clean();
    // Requests waiting in the pool (tests).
    static int PooledCount();

    // ge::ArgumentNullException("url", "url is null!") for empty text.
    HttpRequest& SetUrl(std::string url);
    // Text appended (percent-encoded as query text) to the address of a
    // GET; the body of a POST that has no data.
    HttpRequest& SetContent(std::string content);
    HttpRequest& SetData(std::vector<uint8_t> data);
    // Milliseconds; kept when the request goes back to the pool.
    HttpRequest& SetTimeOut(int timeOut);
    // The content becomes the JSON text.
    HttpRequest& SetJson(const nlohmann::json& json);
    HttpRequest& AddField(const std::string& fieldName, int value);
    HttpRequest& AddField(const std::string& fieldName, const std::string& value);

    // The address followed by the query fields (stored back, so the fields
    // are added once).
    std::string GetUrl();
    // The data when set; else the UTF-8 content when not empty; else the
    // query fields' text with its "?" (no bytes without fields). Stored as
    // the data.
    std::vector<uint8_t> GetData();
    const std::string& GetContent() const { return m_content; }
    int GetTimeOut() const { return m_timeOut; }
    // Empty: the method's default.
    const std::string& GetContentType() const { return m_contentType; }
    void SetContentType(std::string contentType) { m_contentType = std::move(contentType); }
    const std::string& fieldsText() const { return m_postBuilder; }

    // Clears fields, content type, content, data and address; the time-out stays.
    void Reset();

private:
    std::string m_url;
    std::string m_content;
    std::optional<std::vector<uint8_t>> m_data;
    int m_timeOut;
    std::string m_contentType;
    std::string m_postBuilder;
    size_t fieldsInUrl_ = 0;
};

// The result of a request: the whole body as received and, when the
// request failed (network error, time-out, status 400 or above, a bad
// address), the failure's text; the body then holds what was read.
//
// Filled on the HTTP worker, read on the main thread. A response handed to
// a callback or a listener goes back to its pool when that call returns:
// copy what you keep. The pool has its own lock (Get on the worker,
// Release on the main thread).
class HttpResponse final {
public:
    // The body capacity a response keeps in the pool; above it the memory is
    // given back at Release.
    static constexpr size_t kKeptBodyCapacity = size_t{1} << 20;

    static std::shared_ptr<HttpResponse> Get();
    // Empties the response (see kKeptBodyCapacity) and gives it back; null
    // does nothing.
    static void Release(const std::shared_ptr<HttpResponse>& response);
    static void Clean();
    static int PooledCount();

    int NSProtocol() const { return nsProtocol_; }
    void SetNSProtocol(int id) { nsProtocol_ = id; }
    // Empty on success.
    const std::optional<std::string>& error() const { return error_; }
    void SetError(std::string error) { error_ = std::move(error); }

    // The HTTP status (0 when no answer came) and the answer's header lines
    // as (name, value) in the order received; also set for an error status.
    long status() const { return status_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    void SetAnswer(long status, std::vector<std::pair<std::string, std::string>> headers) {
        status_ = status;
        headers_ = std::move(headers);
    }
    // The value of the first header of that name (ASCII letter case
    // ignored), or none.
    std::optional<std::string> GetHeader(std::string_view name) const;

    // Appends received bytes to the body.
    void Append(const uint8_t* bytes, size_t count);
    const std::vector<uint8_t>& body() const { return m_body; }
    // The body as UTF-8 text, decoded once; body bytes that are not UTF-8
    // write an engine-log error line and give no text.
    const std::optional<std::string>& text();
    // A copy of the body, made once.
    const std::vector<uint8_t>& data();

    void Reset();

private:
    std::vector<uint8_t> m_body;
    int nsProtocol_ = -1;
    std::optional<std::string> error_;
    long status_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::optional<std::string> m_text;
    bool textRead_ = false;
    std::optional<std::vector<uint8_t>> m_data;
};

}  // namespace PirnEngine
