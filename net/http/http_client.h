#pragma once
// The HTTP client of the network plug-in: GET and POST requests and file
// downloads, run on the HTTP worker (HttpTransport). Results reach the main
// thread through the bus's Post(Action): to the caller's callback, or, for
// a request made without one, to the bound response callback under the
// request's protocol id + 1 (the plug-in publishes it to the listeners of
// that id).
//
// Delivery of a request with a callback: callback(response), then the
// response goes back to its pool, then the bound response callback gets
// (-1, null). Without a callback: the bound response callback gets
// (id + 1, response) and owns it from then on (it gives it back). With
// neither, the response is dropped.
//
// Defaults: GET content type "application/x-www-form-urlencoded", POST
// "application/json; charset=UTF-8"; time-out HttpRequest::TIMEOUT ms
// unless the request says otherwise; keep-alive off. A GET's content is
// appended to the address percent-encoded as query text.
//
// Downloads: the file name (the text after the address's last "/", or the
// name given) is reduced to one safe path component (no folders, no "..",
// no query); the body is written to a temporary file beside it that
// replaces the file only when the transfer succeeded, so an old longer file
// leaves nothing behind. The success callback gets the file's path, or
// nothing on failure (with an engine-log error line); a server that sends
// no Content-Length still succeeds. The progress callback (received ÷
// announced length, only when a length was announced) runs on the HTTP
// worker thread, not the main thread.
//
// Threads: every operation on the main thread. Shutdown (also OnDestroy)
// cancels what is under way and joins the worker; nothing is delivered
// after it.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "framework/core/gobject.h"
#include "gameengine/core/delegate.h"
#include "net/http/http_request.h"

namespace PirnEngine {

class HttpTransport;

// A finished request's result for a callback; valid during the call only.
using HttpCallback = ge::Action<HttpResponse&>;
// (response protocol id, response): the plug-in's OnHttpResponse.
using HttpResponseCallback = ge::Action<int, const std::shared_ptr<HttpResponse>&>;
using DownloadProgress = ge::Action<float>;
// The saved file's path, or nothing when the download failed.
using DownloadDone = ge::Action<const std::optional<std::string>&>;

class IHttpNetwork {
public:
    virtual ~IHttpNetwork() = default;
    virtual void HttpGet(const std::string& url, HttpCallback callback) = 0;
    virtual void HttpGet(const std::string& url, HttpCallback callback,
                         const std::string& contentType) = 0;
    virtual void HttpGet(const std::string& url, int NCProtocol) = 0;
    virtual void HttpGet(int NCProtocol, std::shared_ptr<HttpRequest> request) = 0;
    // A GET of a built request (address, query content, time-out, content
    // type) whose result goes to the callback.
    virtual void HttpGet(std::shared_ptr<HttpRequest> request, HttpCallback callback) = 0;
    virtual void HttpPost(std::shared_ptr<HttpRequest> request, HttpCallback callback) = 0;
    virtual void HttpPost(int NCProtocol, std::shared_ptr<HttpRequest> request) = 0;
    virtual void HttpDownload(const std::string& url, const std::string& savePath,
                              DownloadProgress progressCallback, DownloadDone successCallback) = 0;
    virtual void HttpDownload(const std::string& url, const std::string& savePath,
                              const std::string& fileName, DownloadProgress progressCallback,
                              DownloadDone successCallback) = 0;
};

class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    virtual void BindResponseCallback(HttpResponseCallback callback) = 0;
    // Empties the request and response pools (objects in use stay valid).
    virtual void Clean() = 0;
    // Cancels everything under way and stops the worker.
    virtual void Shutdown() = 0;
};

class HttpClient : public GBehavior, public IHttpClient, public IHttpNetwork {
public:
    HttpClient();
    ~HttpClient() override;

    // The most simultaneous connections to one host, for every client (the
    // plug-in sets 50 when it loads). Any thread.
    static inline std::atomic<long> DefaultConnectionLimit{10};

    void BindResponseCallback(HttpResponseCallback callback) override;
    void Clean() override;
    void Shutdown() override;

    void HttpGet(const std::string& url, HttpCallback callback) override;
    void HttpGet(const std::string& url, HttpCallback callback,
                 const std::string& contentType) override;
    void HttpGet(const std::string& url, int NCProtocol) override;
    void HttpGet(int NCProtocol, std::shared_ptr<HttpRequest> request) override;
    void HttpGet(std::shared_ptr<HttpRequest> request, HttpCallback callback) override;
    void HttpPost(std::shared_ptr<HttpRequest> request, HttpCallback callback) override;
    void HttpPost(int NCProtocol, std::shared_ptr<HttpRequest> request) override;
    void HttpDownload(const std::string& url, const std::string& savePath,
                      DownloadProgress progressCallback, DownloadDone successCallback) override;
    void HttpDownload(const std::string& url, const std::string& savePath,
                      const std::string& fileName, DownloadProgress progressCallback,
                      DownloadDone successCallback) override;

    // The one path component a download is saved under: the part after
    // the last "/" or "\", without query or fragment, with control bytes
    // removed; "", "." and ".." become "download".
    static std::string SafeFileName(const std::string& name);

protected:
    void OnDestroy() override;

private:
    struct Request {
        std::string url;
        std::string content;
        std::optional<std::vector<uint8_t>> body;
        int timeOut = 0;
        std::string contentType;
        HttpCallback callback;
        int protocol = 0;
    };
    void DoGet(Request request);
    void DoPost(Request request);
    void Run(Request request, bool post);
    void Deliver(const std::shared_ptr<HttpResponse>& response, const HttpCallback& callback,
                 int protocol);
    HttpTransport& Transport();

    HttpResponseCallback m_responseCallback;
    std::unique_ptr<HttpTransport> transport_;
};

}  // namespace PirnEngine
