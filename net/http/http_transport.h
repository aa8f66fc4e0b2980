#pragma once
// Runs HTTP transfers with libcurl's multi interface on one worker thread,
// many at once, at most `maxHostConnections` connections to one host (the
// rest wait their turn). Every transfer opens its own connection and closes
// it (keep-alive off); only http and https addresses are accepted;
// certificate and host-name verification are on.
//
// Threads: Submit and SetMaxHostConnections from any thread. A job's
// callbacks run on the worker. Shutdown (also the destructor) cancels the
// transfers still running without calling their onDone and joins the
// worker; it must not be called from a job's callback.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace PirnEngine {

class HttpTransport {
public:
    struct Result {
        // Set when the transfer failed: a libcurl error, or a status of 400
        // or above ("The remote server returned an error: (404) Not Found.").
        std::optional<std::string> error;
        long status = 0;
        // From the response's Content-Length; -1 when it sent none.
        int64_t contentLength = -1;
        // The final response's header lines as (name, value), in the order
        // received, names as sent; at most kMaxHeaders of them.
        std::vector<std::pair<std::string, std::string>> headers;
    };
    static constexpr size_t kMaxHeaders = 200;

    struct Job {
        std::string url;
        // POST with this body (possibly empty: Content-Length 0); GET without.
        std::optional<std::vector<uint8_t>> postBody;
        // Empty: no Content-Type header.
        std::string contentType;
        // The whole transfer's limit; 0: none.
        long timeoutMs = 0;
        // libcurl's receive buffer (it hands the body over in pieces of at
        // most this size); 0: its default.
        long bufferSize = 0;
        // Each received piece of the body, with the announced length (-1
        // unknown) and the status; returning false aborts the transfer (an
        // error; an error status still names itself).
        std::function<bool(const uint8_t* bytes, size_t count, int64_t contentLength, long status)>
            onData;
        std::function<void(const Result&)> onDone;
    };

    explicit HttpTransport(long maxHostConnections);
    ~HttpTransport();
    HttpTransport(const HttpTransport&) = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    void Submit(std::shared_ptr<Job> job);
    void SetMaxHostConnections(long count);
    void Shutdown();
    // Transfers submitted and not finished (tests).
    int active() const { return active_.load(); }

private:
    struct Transfer;
    void Run();
    void Start(std::shared_ptr<Job> job);
    void Finish(Transfer* transfer, int code);

    void* multi_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<long> maxHostConnections_;
    std::atomic<int> active_{0};
    std::mutex mutex_;
    std::deque<std::shared_ptr<Job>> incoming_;
    std::vector<std::unique_ptr<Transfer>> m_running;
};

}  // namespace PirnEngine
