/*
 * Builds the requests and holds the responses of the HTTP client, both recycled through pools. A
 * request is filled through chained setters, then read with GetUrl and GetData, which fold added
 * fields into the address and choose the body. A response gathers bytes through Append and then
 * offers them as checked text or raw bytes, each worked out on first use and kept.
 */
#include "net/http/http_request.h"

#include <mutex>

#include <nlohmann/json.hpp>

#include "framework/data/object_pool.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"
#include "net/http/url_encoding.h"

namespace PirnEngine {

namespace {

ObjectPool<HttpRequest>& RequestPool() {
    static ObjectPool<HttpRequest> pool([] { return std::make_shared<HttpRequest>(); },
                                        [](const std::shared_ptr<HttpRequest>& r) { r->Reset(); });
    return pool;
}

// The pool is used under this mutex because HttpClient may release a response on the transport's
// worker thread while the main thread takes another.
struct ResponsePool {
    std::mutex mutex;
    ObjectPool<HttpResponse> pool{[] { return std::make_shared<HttpResponse>(); },
                                  [](const std::shared_ptr<HttpResponse>& r) { r->Reset(); }};
};

ResponsePool& Responses() {
    static ResponsePool p;
    return p;
}

// Decodes each sequence to its code point and checks it. For E2 82 AC the value starts as 2,
// becomes 0x82 and then 0x20AC, which is above the three-byte minimum of 0x800.
bool IsUtf8(const std::vector<uint8_t>& s) {
    size_t i = 0;
    while (i < s.size()) {
        const uint8_t c = s[i];
        size_t extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the body fails here, before the loop could read past
        // the buffer.
        if (i + extra >= s.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Indexed by the number of continuation bytes. The minimums reject overlong forms, such as
        // C0 80 for zero; the test below also refuses surrogates and values beyond 0x10FFFF.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

// ---- HttpRequest

std::shared_ptr<HttpRequest> HttpRequest::Get() {
    return RequestPool().Get();
}

std::shared_ptr<HttpRequest> HttpRequest::Get(std::string contentType) {
    auto r = Get();
    r->m_contentType = std::move(contentType);
    return r;
}

void HttpRequest::Release(const std::shared_ptr<HttpRequest>& request) {
    if (request)
        RequestPool().Release(request);
}

void HttpRequest::Clean() {
    RequestPool().Clean();
}

int HttpRequest::PooledCount() {
    return RequestPool().countInactive();
}

HttpRequest& HttpRequest::SetUrl(std::string url) {
    if (url.empty())
        throw ge::ArgumentNullException("url", "url is null!");
    m_url = std::move(url);
    return *this;
}

HttpRequest& HttpRequest::SetContent(std::string content) {
    m_content = std::move(content);
    return *this;
}

HttpRequest& HttpRequest::SetData(std::vector<uint8_t> data) {
    m_data = std::move(data);
    return *this;
}

HttpRequest& HttpRequest::SetTimeOut(int timeOut) {
    m_timeOut = timeOut;
    return *this;
}

// The dump throws when a string in the JSON is not valid UTF-8; the previous content then stays.
HttpRequest& HttpRequest::SetJson(const nlohmann::json& json) {
    m_content = json.dump();
    return *this;
}

HttpRequest& HttpRequest::AddField(const std::string& fieldName, int value) {
    return AddField(fieldName, std::to_string(value));
}

HttpRequest& HttpRequest::AddField(const std::string& fieldName, const std::string& value) {
    m_postBuilder += m_postBuilder.empty() ? "?" : "&";
    m_postBuilder += PercentEncodeComponent(fieldName);
    m_postBuilder += '=';
    m_postBuilder += PercentEncodeComponent(value);
    return *this;
}

// With "?a=1" already in the address the offset is 4; after a further field the text is
// "?a=1&b=2", and the next call appends only "&b=2".
std::string HttpRequest::GetUrl() {
    // Fields go into the address once, also when GetUrl is asked again.
    m_url += m_postBuilder.substr(fieldsInUrl_);
    fieldsInUrl_ = m_postBuilder.size();
    return m_url;
}

// Explicit bytes win over the content, and the content over the fields. The choice is kept, so
// content or fields changed after the first call do not alter the body.
std::vector<uint8_t> HttpRequest::GetData() {
    if (!m_data) {
        const std::string& text = !m_content.empty() ? m_content : m_postBuilder;
        m_data = std::vector<uint8_t>(text.begin(), text.end());
    }
    return *m_data;
}

void HttpRequest::Reset() {
    m_postBuilder.clear();
    // Must go back to zero together with the field text: substr in GetUrl throws when the offset
    // lies beyond the end.
    fieldsInUrl_ = 0;
    m_contentType.clear();
    m_content.clear();
    m_data.reset();
    m_url.clear();
}

// ---- HttpResponse

std::shared_ptr<HttpResponse> HttpResponse::Get() {
    auto& p = Responses();
    std::lock_guard lock(p.mutex);
    return p.pool.Get();
}

void HttpResponse::Release(const std::shared_ptr<HttpResponse>& response) {
    if (!response)
        return;
    auto& p = Responses();
    std::lock_guard lock(p.mutex);
    p.pool.Release(response);
}

void HttpResponse::Clean() {
    auto& p = Responses();
    std::lock_guard lock(p.mutex);
    p.pool.Clean();
}

int HttpResponse::PooledCount() {
    auto& p = Responses();
    std::lock_guard lock(p.mutex);
    return p.pool.countInactive();
}

void HttpResponse::Append(const uint8_t* bytes, size_t count) {
    m_body.insert(m_body.end(), bytes, bytes + count);
}

// The check runs once, so a bad body is logged once and then keeps giving no value. An empty body
// is valid and gives an empty string.
const std::optional<std::string>& HttpResponse::text() {
    if (!textRead_) {
        textRead_ = true;
        if (IsUtf8(m_body))
            m_text = std::string(m_body.begin(), m_body.end());
        else
            ge::Log::Error("HttpResponse: the body is not valid UTF-8 text.");
    }
    return m_text;
}

const std::vector<uint8_t>& HttpResponse::data() {
    if (!m_data)
        m_data = m_body;
    return *m_data;
}

// Returns the first match, ignoring case for ASCII letters only, whatever the locale. The sizes
// are compared first because std::equal reads as many characters of the name as the key has.
std::optional<std::string> HttpResponse::GetHeader(std::string_view name) const {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (const auto& [key, value] : headers_) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(),
                       [&](char a, char b) { return lower(a) == lower(b); }))
            return value;
    }
    return std::nullopt;
}

void HttpResponse::Reset() {
    // A body of ordinary size keeps its capacity for the next use; a large
    // one would hold its memory for as long as the response sits in the pool.
    if (m_body.capacity() > kKeptBodyCapacity)
        std::vector<uint8_t>().swap(m_body);
    else
        m_body.clear();
    error_.reset();
    status_ = 0;
    headers_.clear();
    m_text.reset();
    // Cleared along with the text; otherwise text() would report no value for the next body
    // without looking at it.
    textRead_ = false;
    m_data.reset();
    nsProtocol_ = -1;
}

}  // namespace PirnEngine
