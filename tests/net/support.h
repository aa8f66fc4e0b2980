#pragma once
// Shared fixtures of the network tests: a runtime with a started event bus
// and the engine's ticker pass, and the loopback servers the tests talk to
// (a frame server speaking the TCP wire format, an HTTP server).

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/events/event_dispatcher.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"
#include "net/proto/sample_protocol.pb.h"

namespace nettest {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// A runtime whose bus is started and in the locator, and whose frames run
// the engine's ticker list, as the engine object does. Objects made with
// Make are destroyed first when the fixture goes (their workers end while
// the bus still exists); then the locator, the ticker list and the
// reachability probe are reset.
class NetWorld {
public:
    NetWorld();
    ~NetWorld();
    NetWorld(const NetWorld&) = delete;
    NetWorld& operator=(const NetWorld&) = delete;

    ge::GameObject* Make(const std::string& name);
    template <class T>
    T* Add(const std::string& name) {
        return Make(name)->AddComponent<T>();
    }
    void Step(int frames = 1) { world.Step(frames); }
    bool StepUntil(const std::function<bool()>& pred, int maxFrames = 2000) {
        return world.StepUntil(pred, maxFrames);
    }
    ge::LogCapture& log() { return world.log(); }

    ge::testing::World world;
    PirnEngine::EventDispatcher* bus = nullptr;

private:
    std::vector<ge::Handle<ge::GameObject>> made_;
};

// ---- wire helpers

void PutInt(Bytes& out, int32_t v);
void PutLong(Bytes& out, int64_t v);
int32_t GetInt(const Bytes& b, size_t at);
int64_t GetLong(const Bytes& b, size_t at);
Bytes Serialize(const google::protobuf::Message& m);
// A response frame: length, sequence id, protocol id, body.
Bytes ResponseFrame(int32_t seq, int32_t protocol, const Bytes& body);
// A length prefix followed by the body as given (for bad frames).
Bytes RawFrame(int32_t length, const Bytes& body);
Bytes Concat(std::initializer_list<Bytes> parts);

// Registers the sample protocol's types with the closed registry.
void RegisterSampleProtocol();
constexpr const char* kProtoHead = "RareDaros.Quillory.Protocol.P";

// ---- the frame server

// A TCP server on 127.0.0.1 speaking the game-server wire format. It
// accepts clients one after another (the latest is "the client"), records
// the request frames they send, and answers each with `responder` when set.
class FrameServer {
public:
    struct Request {
        int64_t gate = 0;
        int32_t seq = 0;
        int32_t protocol = 0;
        Bytes body;
        Bytes raw;
    };
    // Bytes to send back for a request (empty: no answer).
    using Responder = std::function<Bytes(const Request&)>;

    explicit FrameServer(Responder responder = nullptr);
    ~FrameServer();

    int port() const { return port_; }
    // Waits until `count` clients have been accepted in total.
    bool WaitClients(int count, std::chrono::milliseconds timeout = 5s);
    int accepted() const;
    // Sends to the latest client (waiting up to 5 s for one to be accepted),
    // in separate writes with a pause between.
    void Send(const std::vector<Bytes>& segments, std::chrono::milliseconds pause = 20ms);
    void Send(const Bytes& bytes) { Send(std::vector<Bytes>{bytes}); }
    // Closes the latest client's connection.
    void CloseClient();
    // Waits for `count` request frames in total; returns those seen.
    std::vector<Request> WaitRequests(size_t count, std::chrono::milliseconds timeout = 5s);
    // True once the latest client's connection was closed by the client.
    bool WaitPeerClosed(std::chrono::milliseconds timeout = 5s);

private:
    void Run();
    void OnData(const uint8_t* data, size_t n);

    int listen_ = -1;
    int wake_ = -1;
    int port_ = 0;
    Responder responder_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int client_ = -1;
    std::vector<int> closing_;
    int accepted_ = 0;
    bool peerClosed_ = false;
    Bytes pending_;
    std::vector<Request> requests_;
};

// A listener whose accept queue is full: a connect to it stays unanswered.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    int port() const { return port_; }

private:
    int listen_ = -1;
    std::vector<int> fillers_;
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int ClosedPort();

// ---- the HTTP server

// An HTTP/1.1 server on 127.0.0.1: one thread per connection, each answered
// once and closed. Every request is recorded.
class HttpServer {
public:
    struct Seen {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;  // lower-case names
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::string reason = "OK";
        std::string body;
        std::string contentType = "text/plain";
        // Without a Content-Length the body ends when the connection closes.
        bool contentLength = true;
        std::chrono::milliseconds delay{0};
        // More header lines, written as given ("Date: ...").
        std::vector<std::string> headers;
    };
    using Handler = std::function<Reply(const Seen&)>;

    explicit HttpServer(Handler handler);
    ~HttpServer();

    std::string url(const std::string& path) const;
    std::vector<Seen> seen() const;
    // Waits until `count` requests were seen.
    bool WaitSeen(size_t count, std::chrono::milliseconds timeout = 5s) const;

private:
    void Accept();
    void Serve(int fd);

    Handler handler_;
    int listen_ = -1;
    int wake_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::thread> workers_;
    std::vector<Seen> seen_;
};

}  // namespace nettest
