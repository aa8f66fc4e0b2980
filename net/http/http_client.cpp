/*
 * Turns each GET, POST or download into an HttpTransport job and brings its outcome back to the
 * main thread. The GET and POST overloads gather their arguments into a Request; DoGet or DoPost
 * fills in defaults, and Run submits a job whose callbacks fill a pooled response. The finished
 * response is posted to the event bus, where Deliver hands it on. Downloads use no pooled
 * response: their callbacks share a Download state that writes a temporary file and finally
 * renames or removes it.
 */
#include "net/http/http_client.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "framework/core/internal_gobal_define.h"
#include "framework/events/i_event_dispatcher.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"
#include "net/http/http_transport.h"
#include "net/http/url_encoding.h"

namespace PirnEngine {

GE_REGISTER(HttpClient, "PirnEngine.HttpClient");

namespace {

constexpr const char* kGetContentType = "application/x-www-form-urlencoded";
constexpr const char* kPostContentType = "application/json; charset=UTF-8";

// Hands an action to the main thread; false when there is no bus to take it.
bool ToMainThread(ge::Action<> action) {
    IEventDispatcher* bus = InternalGobalDefine::eventDispatcher;
    if (!bus)
        return false;
    bus->Post(std::move(action));
    return true;
}

std::atomic<uint64_t> g_tempCounter{0};

// The state of one download, shared by the worker's callbacks.
struct Download {
    std::filesystem::path folder;
    std::filesystem::path path;
    std::filesystem::path temp;
    std::ofstream file;
    bool opened = false;
    int64_t total = 0;
    // Why Open or a write failed, kept here because onData can only answer false; onDone prefers
    // it to the transport's own error.
    std::string failure;
    DownloadProgress progress;

    // Creates the folder and the temporary file at the first need, so a download that fails before
    // any body arrives leaves neither behind. A failed attempt is not repeated: later calls only
    // report the stream's state.
    bool Open() {
        if (opened)
            return file.good();
        opened = true;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            failure = ec.message();
            return false;
        }
        file.open(temp, std::ios::binary | std::ios::trunc);
        if (!file) {
            failure = "The file " + temp.string() + " could not be written.";
            return false;
        }
        return true;
    }
};

}  // namespace

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    HttpClient::Shutdown();
}

void HttpClient::BindResponseCallback(HttpResponseCallback callback) {
    m_responseCallback = std::move(callback);
}

void HttpClient::Clean() {
    HttpRequest::Clean();
    HttpResponse::Clean();
}

// OnDestroy and the destructor both come here; a second call finds no transport and does nothing.
// A request made afterwards would build a new one in Transport().
void HttpClient::Shutdown() {
    if (transport_) {
        transport_->Shutdown();
        transport_.reset();
    }
}

void HttpClient::OnDestroy() {
    Shutdown();
}

// The limit is read again on every call, so a changed DefaultConnectionLimit reaches an existing
// transport with the next request or download.
HttpTransport& HttpClient::Transport() {
    if (!transport_)
        transport_ = std::make_unique<HttpTransport>(DefaultConnectionLimit.load());
    else
        transport_->SetMaxHostConnections(DefaultConnectionLimit.load());
    return *transport_;
}

// ---- the eight operations

void HttpClient::HttpGet(const std::string& url, HttpCallback callback) {
    DoGet(Request{url, "", std::nullopt, HttpRequest::TIMEOUT, "", std::move(callback), 0});
}

void HttpClient::HttpGet(const std::string& url, HttpCallback callback,
                         const std::string& contentType) {
    DoGet(
        Request{url, "", std::nullopt, HttpRequest::TIMEOUT, contentType, std::move(callback), 0});
}

void HttpClient::HttpGet(const std::string& url, int NCProtocol) {
    DoGet(Request{url, "", std::nullopt, HttpRequest::TIMEOUT, "", nullptr, NCProtocol});
}

// The values are copied out before Release, because from then on the pool may hand the same object
// to another caller. GetUrl already includes the fields added with AddField; the content travels
// separately and is encoded in Run.
void HttpClient::HttpGet(int NCProtocol, std::shared_ptr<HttpRequest> request) {
    if (!request)
        throw ge::ArgumentNullException("request");
    Request r{request->GetUrl(),
              request->GetContent(),
              std::nullopt,
              request->GetTimeOut(),
              request->GetContentType(),
              nullptr,
              NCProtocol};
    HttpRequest::Release(request);
    DoGet(std::move(r));
}

void HttpClient::HttpGet(std::shared_ptr<HttpRequest> request, HttpCallback callback) {
    if (!request)
        throw ge::ArgumentNullException("request");
    Request r{request->GetUrl(),
              request->GetContent(),
              std::nullopt,
              request->GetTimeOut(),
              request->GetContentType(),
              std::move(callback),
              0};
    HttpRequest::Release(request);
    DoGet(std::move(r));
}

void HttpClient::HttpPost(std::shared_ptr<HttpRequest> request, HttpCallback callback) {
    if (!request)
        throw ge::ArgumentNullException("request");
    Request r{request->GetUrl(),
              "",
              request->GetData(),
              request->GetTimeOut(),
              request->GetContentType(),
              std::move(callback),
              0};
    HttpRequest::Release(request);
    DoPost(std::move(r));
}

void HttpClient::HttpPost(int NCProtocol, std::shared_ptr<HttpRequest> request) {
    if (!request)
        throw ge::ArgumentNullException("request");
    Request r{request->GetUrl(),         "",      request->GetData(), request->GetTimeOut(),
              request->GetContentType(), nullptr, NCProtocol};
    HttpRequest::Release(request);
    DoPost(std::move(r));
}

void HttpClient::DoGet(Request request) {
    if (request.contentType.empty())
        request.contentType = kGetContentType;
    Run(std::move(request), false);
}

void HttpClient::DoPost(Request request) {
    if (request.contentType.empty())
        request.contentType = kPostContentType;
    if (!request.body)
        request.body = std::vector<uint8_t>();
    Run(std::move(request), true);
}

void HttpClient::Run(Request request, bool post) {
    auto response = HttpResponse::Get();
    // The client may be destroyed while the request is under way, so the posted action looks it up
    // through this handle. When it is gone, the response just returns to its pool.
    ge::Handle<HttpClient> self(this);
    HttpCallback callback = request.callback;
    const int protocol = request.protocol;
    auto deliver = [self, response, callback, protocol] {
        const bool handed = ToMainThread(ge::Action<>([self, response, callback, protocol] {
            if (HttpClient* client = self.get())
                client->Deliver(response, callback, protocol);
            else
                HttpResponse::Release(response);
        }));
        // Without a bus the action will not run, so the response goes back to the pool at once,
        // possibly on the worker thread.
        if (!handed)
            HttpResponse::Release(response);
    };
    if (request.url.empty()) {
        response->SetError("url is wrong or null!");
        deliver();
        return;
    }
    auto job = std::make_shared<HttpTransport::Job>();
    job->url = request.url;
    if (!post && !request.content.empty())
        job->url += PercentEncodeQueryText(request.content);
    if (post)
        job->postBody = std::move(request.body);
    job->contentType = request.contentType;
    job->timeoutMs = request.timeOut;
    job->onData = [response](const uint8_t* bytes, size_t count, int64_t, long) {
        response->Append(bytes, count);
        return true;
    };
    // Status and headers are stored after an error too. The call to deliver comes last, since the
    // main thread may read the response as soon as it is posted.
    job->onDone = [response, deliver](const HttpTransport::Result& result) {
        if (result.error)
            response->SetError(*result.error);
        response->SetAnswer(result.status, result.headers);
        deliver();
    };
    Transport().Submit(std::move(job));
}

void HttpClient::Deliver(const std::shared_ptr<HttpResponse>& response,
                         const HttpCallback& callback, int protocol) {
    if (callback) {
        // An exception must not cost the pool its response: it is released before the exception
        // travels on, and the bound callback is then not called.
        try {
            callback(*response);
        } catch (...) {
            HttpResponse::Release(response);
            throw;
        }
        HttpResponse::Release(response);
        if (m_responseCallback)
            m_responseCallback(-1, nullptr);
        return;
    }
    if (m_responseCallback) {
        // Adding in unsigned arithmetic avoids signed overflow: 100 becomes 101, and 2147483647
        // wraps to -2147483648.
        const int id = static_cast<int>(static_cast<uint32_t>(protocol) + 1u);
        m_responseCallback(id, response);
        return;
    }
    HttpResponse::Release(response);
}

// ---- downloads

std::string HttpClient::SafeFileName(const std::string& name) {
    // The query is cut first because it may itself contain a slash: "files/a.zip?from=/b" becomes
    // "files/a.zip" and then "a.zip", whereas looking for the slash first would give "b".
    std::string s = name;
    if (const size_t cut = s.find_first_of("?#"); cut != std::string::npos)
        s.resize(cut);
    if (const size_t slash = s.find_last_of("/\\"); slash != std::string::npos)
        s = s.substr(slash + 1);
    std::string out;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F)
            out += c;
    }
    // The cap leaves room for the process id, counter and ".part" of the temporary name within the
    // 255 bytes that common file systems allow.
    if (out.size() > 200)
        out.resize(200);
    // Tested last, since the steps above can produce these names: "files/" ends up empty and
    // "a/.." ends up as "..".
    if (out.empty() || out == "." || out == "..")
        out = "download";
    return out;
}

void HttpClient::HttpDownload(const std::string& url, const std::string& savePath,
                              DownloadProgress progressCallback, DownloadDone successCallback) {
    HttpDownload(url, savePath, url, std::move(progressCallback), std::move(successCallback));
}

void HttpClient::HttpDownload(const std::string& url, const std::string& savePath,
                              const std::string& fileName, DownloadProgress progressCallback,
                              DownloadDone successCallback) {
    auto state = std::make_shared<Download>();
    state->folder = savePath;
    state->path = state->folder / SafeFileName(fileName);
    // Gives, for example, "a.zip.4321-1.part": the process id and the counter keep parallel
    // downloads of one file apart. The name lies in the target's folder because a rename cannot
    // cross file systems.
    state->temp =
        state->folder / (state->path.filename().string() + "." + std::to_string(::getpid()) + "-" +
                         std::to_string(++g_tempCounter) + ".part");
    state->progress = std::move(progressCallback);

    // Settles the download: on success the temporary file is closed and renamed over the target,
    // on failure it is removed and the reason logged. It runs on the worker thread, or on the
    // caller's for an empty address.
    auto finish = [state, successCallback](std::optional<std::string> failure) {
        std::optional<std::string> saved;
        std::error_code ec;
        // An empty body still makes an (empty) file.
        if (!failure && !state->Open())
            failure = state->failure;
        // Closing flushes what is still buffered, so a full disk may show only here. Checking
        // before the rename keeps a truncated file from replacing the old one.
        if (state->file.is_open()) {
            state->file.close();
            if (!failure && state->file.fail())
                failure = "The file " + state->temp.string() + " could not be written.";
        }
        if (!failure) {
            std::filesystem::rename(state->temp, state->path, ec);
            if (ec)
                failure = ec.message();
            else
                saved = state->path.string();
        }
        if (failure) {
            std::filesystem::remove(state->temp, ec);
            ge::Log::Error(*failure);
        }
        if (successCallback)
            ToMainThread(ge::Action<>([successCallback, saved] { successCallback(saved); }));
    };

    if (url.empty()) {
        finish(std::string("url is wrong or null!"));
        return;
    }
    auto job = std::make_shared<HttpTransport::Job>();
    job->url = url;
    job->bufferSize = 1024;
    job->onData = [state](const uint8_t* bytes, size_t count, int64_t length, long status) {
        // An error status has no file to write: the old one stays.
        if (status >= 400)
            return false;
        if (!state->Open())
            return false;
        state->file.write(reinterpret_cast<const char*>(bytes),
                          static_cast<std::streamsize>(count));
        if (!state->file) {
            state->failure = "The file " + state->temp.string() + " could not be written.";
            return false;
        }
        // Counts only bytes the stream accepted. With 1024 of 4096 announced bytes received, the
        // progress callback gets 0.25.
        state->total += static_cast<int64_t>(count);
        if (state->progress && length > 0)
            state->progress(static_cast<float>(state->total) / static_cast<float>(length));
        return true;
    };
    job->onDone = [state, finish](const HttpTransport::Result& result) {
        if (!state->failure.empty())
            finish(state->failure);
        else if (result.error)
            finish(*result.error);
        else
            finish(std::nullopt);
    };
    Transport().Submit(std::move(job));
}

}  // namespace PirnEngine
