/*
 * Drives libcurl transfers from a single worker loop. Submitted jobs wait in a queue under a
 * mutex; the worker takes them out, gives each an easy handle, lets libcurl move the data and
 * reports the outcome through the job's onDone. While the worker runs, other threads touch the
 * multi handle only to wake it: they leave a job, a limit or the stop flag behind and the loop
 * picks it up. A transfer owns its job, handle and header list, so the memory libcurl points into
 * lives as long as the handle.
 */
#include "net/http/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

namespace {

// Shared by all transports, so libcurl's process-wide set-up runs once however many are made.
std::once_flag g_curlInit;

std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    size_t start = 0;
    while (start < s.size() && s[start] == ' ')
        ++start;
    return s.substr(start);
}

}  // namespace

struct HttpTransport::Transfer {
    std::shared_ptr<Job> job;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string reason;
    std::vector<std::pair<std::string, std::string>> received;

    // The handle goes first because it still refers to the header list. It must already be out of
    // the multi handle, which Finish and the end of Run see to.
    ~Transfer() {
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        // Without onData the body is counted as taken and dropped.
        if (!t->job->onData)
            return n;
        curl_off_t length = -1;
        curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        long status = 0;
        curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
        // libcurl treats a count other than n as a write error and ends the transfer, so a false
        // from onData becomes 0.
        return t->job->onData(reinterpret_cast<const uint8_t*>(data), n, length, status) ? n : 0;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        // The status line: "HTTP/1.1 404 Not Found".
        if (n > 5 && std::memcmp(data, "HTTP/", 5) == 0) {
            std::string line(data, n);
            // In "HTTP/1.1 404 Not Found" codeAt is 8 and reasonAt is 12, which leaves "Not
            // Found". A line without a second space gives an empty reason.
            const size_t codeAt = line.find(' ');
            const size_t reasonAt =
                codeAt == std::string::npos ? codeAt : line.find(' ', codeAt + 1);
            t->reason = reasonAt == std::string::npos ? "" : Trim(line.substr(reasonAt + 1));
            // A redirect or an interim answer starts a new header block: only
            // the final response's headers count.
            t->received.clear();
            return n;
        }
        // The data has no terminating null, so the search is bounded by n. The split is at the
        // first colon, so later colons stay in the value; the blank line that ends a block has
        // none and is skipped. Lines beyond kMaxHeaders are ignored without stopping the transfer.
        const char* colon = static_cast<const char*>(std::memchr(data, ':', n));
        if (colon && colon != data && t->received.size() < kMaxHeaders) {
            std::string name = Trim(std::string(data, static_cast<size_t>(colon - data)));
            std::string value =
                Trim(std::string(colon + 1, static_cast<size_t>(data + n - colon - 1)));
            if (!name.empty())
                t->received.emplace_back(std::move(name), std::move(value));
        }
        return n;
    }
};

HttpTransport::HttpTransport(long maxHostConnections) : maxHostConnections_(maxHostConnections) {
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (!multi_)
        throw ge::SystemException("libcurl: the transfer engine could not be made.");
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, maxHostConnections);
    // Started last, when the multi handle and the members that Run uses are ready.
    thread_ = std::thread(&HttpTransport::Run, this);
}

HttpTransport::~HttpTransport() {
    Shutdown();
    if (multi_)
        curl_multi_cleanup(multi_);
}

void HttpTransport::Submit(std::shared_ptr<Job> job) {
    {
        std::lock_guard lock(mutex_);
        incoming_.push_back(std::move(job));
        // Counted under the lock, before the worker can take the job, so the matching decrement
        // cannot come first.
        ++active_;
    }
    curl_multi_wakeup(multi_);
}

void HttpTransport::SetMaxHostConnections(long count) {
    maxHostConnections_ = count;
    curl_multi_wakeup(multi_);
}

void HttpTransport::Shutdown() {
    // Set before the wake-up, so the worker sees it as soon as its poll returns. A second call,
    // such as the destructor's after an explicit Shutdown, finds no joinable thread and skips the
    // join.
    stop_ = true;
    if (multi_)
        curl_multi_wakeup(multi_);
    if (thread_.joinable())
        thread_.join();
}

void HttpTransport::Run() {
    long appliedLimit = maxHostConnections_.load();
    while (!stop_) {
        std::deque<std::shared_ptr<Job>> incoming;
        {
            std::lock_guard lock(mutex_);
            // Swapping keeps the lock short and leaves Start running without it, so a callback may
            // call Submit, which takes the same mutex.
            incoming.swap(incoming_);
        }
        for (auto& job : incoming)
            Start(std::move(job));
        if (const long limit = maxHostConnections_.load(); limit != appliedLimit) {
            // Set here and not by the caller, because a multi handle must not be used by two
            // threads at once.
            curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, limit);
            appliedLimit = limit;
        }
        int running = 0;
        curl_multi_perform(multi_, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &transfer);
            // The result is passed by value because Finish removes the handle, after which msg is
            // no longer valid.
            Finish(transfer, msg->data.result);
        }
        // Sleeps until a socket is ready, a libcurl timer is due, a wake-up comes or one second
        // has passed.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Cancelled: no callback runs for what is still under way.
    for (auto& t : m_running)
        curl_multi_remove_handle(multi_, t->easy);
    // Destroying the transfers cleans up their easy handles, so this has to follow their removal
    // from the multi handle.
    m_running.clear();
    std::lock_guard lock(mutex_);
    incoming_.clear();
}

void HttpTransport::Start(std::shared_ptr<Job> job) {
    auto t = std::make_unique<Transfer>();
    t->job = std::move(job);
    t->easy = curl_easy_init();
    if (!t->easy) {
        // The job never enters m_running; its failure is reported at once, on the worker, with
        // status 0 and length -1.
        Result r;
        r.error = "libcurl: a transfer could not be made.";
        if (t->job->onDone)
            t->job->onDone(r);
        --active_;
        return;
    }
    CURL* e = t->easy;
    const Job& j = *t->job;
    curl_easy_setopt(e, CURLOPT_URL, j.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which do not go well with threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    // libcurl writes to this buffer during the transfer; it sits in the Transfer, whose address
    // stays fixed when m_running grows.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (j.timeoutMs > 0)
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, j.timeoutMs);
    if (j.bufferSize > 0)
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, j.bufferSize);
    t->headers = curl_slist_append(t->headers, "Connection: close");
    // No "Expect: 100-continue" round trip before a body.
    t->headers = curl_slist_append(t->headers, "Expect:");
    if (!j.contentType.empty())
        t->headers = curl_slist_append(t->headers, ("Content-Type: " + j.contentType).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    if (j.postBody) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The body may hold null bytes, so its size is given explicitly. libcurl does not copy
        // POSTFIELDS: the job's vector must stay unchanged until the transfer ends. An empty
        // vector may have a null data pointer, which would make libcurl ask a read callback for
        // the body, hence the literal.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(j.postBody->size()));
        curl_easy_setopt(
            e, CURLOPT_POSTFIELDS,
            j.postBody->empty() ? "" : reinterpret_cast<const char*>(j.postBody->data()));
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    curl_multi_add_handle(multi_, e);
    m_running.push_back(std::move(t));
}

void HttpTransport::Finish(Transfer* transfer, int code) {
    Result r;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &r.status);
    curl_off_t length = -1;
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    r.contentLength = length;
    r.headers = std::move(transfer->received);
    // The status is tested before the libcurl code, so a 404 whose body was refused by onData
    // still reads "(404) Not Found" and not as a write error.
    if (r.status >= 400) {
        r.error = ge::Format("The remote server returned an error: ({0}) {1}.",
                             static_cast<int64_t>(r.status), transfer->reason);
    } else if (code != CURLE_OK) {
        r.error = transfer->errorBuffer[0]
                      ? std::string(transfer->errorBuffer)
                      : std::string(curl_easy_strerror(static_cast<CURLcode>(code)));
    }
    curl_multi_remove_handle(multi_, transfer->easy);
    // Takes ownership out of m_running before the callback, so the job and handle live until this
    // method returns.
    std::unique_ptr<Transfer> done;
    auto it = std::find_if(m_running.begin(), m_running.end(),
                           [transfer](const auto& t) { return t.get() == transfer; });
    if (it != m_running.end()) {
        done = std::move(*it);
        m_running.erase(it);
    }
    if (done && done->job->onDone)
        done->job->onDone(r);
    // Lowered after onDone, so a finished transfer still counts as active while its callback runs.
    --active_;
}

}  // namespace PirnEngine
