/*
 * Gives the network tests an engine world stepped frame by frame, helpers that build and read wire
 * bytes, and real servers on 127.0.0.1. The listeners bind to a port the kernel picks, so a test
 * reads the number back from the server. The frame and HTTP servers work on threads of their own:
 * these record what arrives under a mutex and signal a condition variable, on which the Wait
 * methods block with a timeout. Teardown of both follows one order: set the stop flag, write to
 * the eventfd that interrupts poll, join the threads, and close the descriptors last.
 */
#include "support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "framework/core/engine.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/modules/hotfixed_plugin.h"
#include "gameengine/core/api.h"
#include "net/codec/proto_registry.h"
#include "net/plugin/net_hotfixed_object.h"
#include "net/tcp/socket_client.h"

namespace nettest {

using namespace PirnEngine;

namespace {

// Runs the engine's static ticker list every frame, as the engine object does.
class TickerPass final : public ge::Behaviour {
protected:
    void Update() override {
        // Iterates over a copy, because an OnUpdate may add or remove tickers and that would
        // invalidate iterators into the live list. Tickers added during the pass first run in the
        // next frame.
        const auto pass = Engine::tickers();
        const float dt = ge::Time::deltaTime();
        for (const auto& ticker : pass) {
            // A ticker removed by an earlier one in this same pass is still in the copy, so each
            // is looked up in the live list before it runs.
            const auto& live = Engine::tickers();
            if (std::find(live.begin(), live.end(), ticker) == live.end())
                continue;
            // Returning true means the ticker has finished and leaves the list.
            if (ticker->OnUpdate(dt))
                Engine::RemoveTicker(ticker.get());
        }
    }
};

int ListenLoopback(int backlog, int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Zeroing the address leaves the port at 0, which asks the kernel for a free one; getsockname
    // below reads back the number it chose.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0)
        throw std::runtime_error(std::string("test server: ") + std::strerror(errno));
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// Adds one to an eventfd counter, which makes it readable and ends a poll at once. eventfd takes
// exactly eight bytes, hence the uint64_t. The result can be ignored because the polling loops
// also have timeouts of their own.
void Wake(int fd) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

void WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        // send may accept only part of the buffer, so the loop advances by what was taken.
        // MSG_NOSIGNAL turns a write to a vanished peer into an error instead of a SIGPIPE that
        // would end the test process; the rest is then dropped silently.
        const ssize_t k = ::send(fd, data, n, MSG_NOSIGNAL);
        if (k <= 0)
            return;
        data += k;
        n -= static_cast<size_t>(k);
    }
}

}  // namespace

// ---- NetWorld

NetWorld::NetWorld() {
    ge::GameObject* go = Make("bus");
    go->AddComponent<TickerPass>();
    bus = go->AddComponent<EventDispatcher>();
    bus->Load(bus, {std::any(true)});
    // Code that finds the bus through the locator gets this one from here on, until the destructor
    // clears it.
    InternalGobalDefine::eventDispatcher = bus;
    // Answers that the network is reachable, whatever the state of the machine running the tests.
    SocketClient::reachability = [] { return true; };
}

NetWorld::~NetWorld() {
    // Network objects first, the bus last: their workers end while it exists.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        // A handle can come back null, and the bus object is in the list too; both are passed over
        // here. Going backwards destroys the newest objects first.
        if (ge::GameObject* go = it->get(); go && go != bus->gameObject())
            ge::DestroyImmediate(go);
    }
    // Takes the front ticker each time instead of iterating, as every removal changes the list.
    while (!Engine::tickers().empty())
        Engine::RemoveTicker(Engine::tickers().front().get());
    if (ge::GameObject* go = bus->gameObject())
        ge::DestroyImmediate(go);
    // These are static and outlive the fixture; left set, they would lead the next test to objects
    // destroyed here.
    InternalGobalDefine::Clear();
    SocketClient::reachability = nullptr;
    NetHotfixedObject::network = nullptr;
    HotfixedPlugin::networkReceiver = nullptr;
}

ge::GameObject* NetWorld::Make(const std::string& name) {
    ge::GameObject* go = ge::GameObject::Create(name);
    made_.emplace_back(go);
    return go;
}

// ---- wire helpers

void PutInt(Bytes& out, int32_t v) {
    // Writes the low byte first, so 258 becomes 2, 1, 0, 0. Casting to unsigned before shifting
    // gives negative values their two's complement bytes.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Same byte order as PutInt, over eight bytes.
void PutLong(Bytes& out, int64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}

int32_t GetInt(const Bytes& b, size_t at) {
    uint32_t v = 0;
    // Starts at the highest byte and shifts it up, which undoes PutInt. at() throws
    // std::out_of_range when fewer than four bytes remain, so a short buffer fails the test
    // instead of being read past its end.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return static_cast<int32_t>(v);
}

int64_t GetLong(const Bytes& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b.at(at + static_cast<size_t>(i));
    return static_cast<int64_t>(v);
}

Bytes Serialize(const google::protobuf::Message& m) {
    const std::string s = m.SerializeAsString();
    return Bytes(s.begin(), s.end());
}

Bytes ResponseFrame(int32_t seq, int32_t protocol, const Bytes& body) {
    Bytes f;
    // The length counts the two ids and the body but not itself: a 5-byte body gives length 13 in
    // a frame of 17 bytes.
    PutInt(f, static_cast<int32_t>(8 + body.size()));
    PutInt(f, seq);
    PutInt(f, protocol);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

// The length is written unchecked, so a frame can promise more or less than it carries.
Bytes RawFrame(int32_t length, const Bytes& body) {
    Bytes f;
    PutInt(f, length);
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void RegisterSampleProtocol() {
    // One message descriptor is enough to reach the whole .proto file it was declared in.
    ProtoRegistry::RegisterFile(RareDaros::Quillory::Protocol::P101::descriptor()->file());
}

// ---- FrameServer

FrameServer::FrameServer(Responder responder) : responder_(std::move(responder)) {
    // The socket is already listening when the constructor returns, so a client can connect before
    // the thread gets to accept it.
    listen_ = ListenLoopback(16, &port_);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Started last, because Run uses both descriptors from its first pass.
    thread_ = std::thread(&FrameServer::Run, this);
}

FrameServer::~FrameServer() {
    stop_ = true;
    Wake(wake_);
    thread_.join();
    // CloseClient may have parked sockets after the loop's last pass. With the thread joined,
    // nothing else is polling them.
    for (int fd : closing_)
        ::close(fd);
    if (client_ >= 0)
        ::close(client_);
    ::close(listen_);
    ::close(wake_);
}

void FrameServer::Run() {
    uint8_t chunk[8192];
    while (!stop_) {
        int client;
        {
            std::lock_guard lock(mutex_);
            // Only this thread polls and reads the client, so only it closes
            // what CloseClient shut down.
            for (int fd : closing_)
                ::close(fd);
            closing_.clear();
            // Works on a snapshot for the rest of the pass, since CloseClient may reset client_
            // from the test's thread at any moment.
            client = client_;
        }
        pollfd fds[3] = {{listen_, POLLIN, 0}, {wake_, POLLIN, 0}, {client, POLLIN, 0}};
        ::poll(fds, client >= 0 ? 3 : 2, 50);
        // Reading resets the counter. Otherwise the eventfd would stay readable and poll would
        // return immediately on every pass.
        if (fds[1].revents) {
            uint64_t v;
            [[maybe_unused]] ssize_t n = ::read(wake_, &v, sizeof v);
        }
        if (fds[0].revents & POLLIN) {
            const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::lock_guard lock(mutex_);
                // A new connection replaces the current one. The unparsed bytes go with it, or
                // half a frame from the old client would be put in front of the new client's first
                // frame.
                if (client_ >= 0)
                    ::close(client_);
                client_ = fd;
                ++accepted_;
                peerClosed_ = false;
                pending_.clear();
                changed_.notify_all();
                // The snapshot may name the descriptor just closed, so the loop starts over
                // instead of reading from it.
                continue;
            }
        }
        if (client >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) {
                OnData(chunk, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                std::lock_guard lock(mutex_);
                // Closes only if this is still the current client. If CloseClient took it
                // meanwhile, the end came from the server's side: the descriptor is already parked
                // for closing and peerClosed_ must stay false.
                if (client_ == client) {
                    ::close(client_);
                    client_ = -1;
                    peerClosed_ = true;
                    changed_.notify_all();
                }
            }
        }
    }
}

void FrameServer::OnData(const uint8_t* data, size_t n) {
    std::vector<Request> complete;
    {
        std::lock_guard lock(mutex_);
        // TCP keeps no message borders. A read may end inside a frame or hold several, so bytes
        // collect here until whole frames can be cut off.
        pending_.insert(pending_.end(), data, data + n);
        while (pending_.size() >= 4) {
            const int32_t length = GetInt(pending_, 0);
            // The length covers gate (8), sequence (4), protocol (4) and body, so 16 is the least
            // it can be. With a 3-byte body it is 19, the whole frame takes 23 bytes and the body
            // starts at offset 20.
            if (length < 16 || pending_.size() < 4 + static_cast<size_t>(length))
                break;
            Request r;
            r.raw.assign(pending_.begin(), pending_.begin() + 4 + length);
            r.gate = GetLong(r.raw, 4);
            r.seq = GetInt(r.raw, 12);
            r.protocol = GetInt(r.raw, 16);
            r.body.assign(r.raw.begin() + 20, r.raw.end());
            pending_.erase(pending_.begin(), pending_.begin() + 4 + length);
            // One copy stays for WaitRequests, the other goes to the responder after the lock is
            // released.
            requests_.push_back(r);
            complete.push_back(std::move(r));
        }
        changed_.notify_all();
    }
    if (!responder_)
        return;
    // Runs without the lock, because Send takes the same non-recursive mutex. Replies go out in
    // the order the requests arrived, from the server's thread.
    for (const Request& r : complete) {
        const Bytes reply = responder_(r);
        if (!reply.empty())
            Send(reply);
    }
}

bool FrameServer::WaitClients(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is checked before waiting, so clients accepted before the call count too.
    return changed_.wait_for(lock, timeout, [&] { return accepted_ >= count; });
}

int FrameServer::accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

void FrameServer::Send(const std::vector<Bytes>& segments, std::chrono::milliseconds pause) {
    for (size_t i = 0; i < segments.size(); ++i) {
        {
            // The client can see its connect succeed before this server's
            // thread has accepted it: wait for the accept, or the bytes
            // would be dropped.
            std::unique_lock lock(mutex_);
            // If no client turns up in time, the remaining segments are given up without an error.
            if (!changed_.wait_for(lock, 5s, [this] { return client_ >= 0; }))
                return;
            // Writing under the lock keeps the server's thread from closing or replacing the
            // client halfway.
            WriteAll(client_, segments[i].data(), segments[i].size());
        }
        // The pause comes after the lock is released, so the server can go on reading, and is left
        // out after the last segment.
        if (i + 1 < segments.size())
            std::this_thread::sleep_for(pause);
    }
}

void FrameServer::CloseClient() {
    std::lock_guard lock(mutex_);
    if (client_ >= 0) {
        ::shutdown(client_, SHUT_RDWR);
        // The shutdown has already told the peer; the descriptor waits here for Run to close it.
        // Resetting client_ makes a later Send wait for the next client.
        closing_.push_back(client_);
        client_ = -1;
    }
    Wake(wake_);
}

std::vector<FrameServer::Request> FrameServer::WaitRequests(size_t count,
                                                            std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
    // Returned on timeout as well, so callers must check how many they got.
    return requests_;
}

bool FrameServer::WaitPeerClosed(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The flag is reset by each accept, so it speaks of the latest connection only.
    return changed_.wait_for(lock, timeout, [&] { return peerClosed_; });
}

// ---- SilentServer, ClosedPort

SilentServer::SilentServer() {
    // A backlog of 0 keeps the accept queue as short as the system allows, and nothing here ever
    // calls accept.
    listen_ = ListenLoopback(0, &port_);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port_));
    // Fill the accept queue; later handshakes get no answer.
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, since a connect that finds the queue full would otherwise hang this
        // constructor.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers_.push_back(fd);
    }
    // Gives the handshakes time to fill the queue before a test tries its own connect.
    std::this_thread::sleep_for(50ms);
}

SilentServer::~SilentServer() {
    for (int fd : fillers_)
        ::close(fd);
    ::close(listen_);
}

// Binds to a free port only to learn its number, then closes the listener, so a connect there
// finds none. The number is not reserved afterwards.
int ClosedPort() {
    int port = 0;
    const int fd = ListenLoopback(1, &port);
    ::close(fd);
    return port;
}

// ---- HttpServer

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
    listen_ = ListenLoopback(64, &port_);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    acceptor_ = std::thread(&HttpServer::Accept, this);
}

HttpServer::~HttpServer() {
    stop_ = true;
    Wake(wake_);
    // Rouses workers that are waiting out a reply delay, whose predicate looks at stop_.
    changed_.notify_all();
    // Joined before the workers, because only the acceptor adds to their list; after this the list
    // is final.
    acceptor_.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(mutex_);
        // Joined outside the lock, as a worker still needs the mutex to record its request before
        // it can end.
        workers.swap(workers_);
    }
    for (auto& t : workers)
        t.join();
    ::close(listen_);
    ::close(wake_);
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpServer::Seen> HttpServer::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

bool HttpServer::WaitSeen(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return seen_.size() >= count; });
}

void HttpServer::Accept() {
    while (!stop_) {
        pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_, POLLIN, 0}};
        ::poll(fds, 2, 100);
        // The wake-up ends poll early, so the flag is checked before the listener is looked at.
        if (stop_)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(mutex_);
        workers_.emplace_back(&HttpServer::Serve, this, fd);
    }
}

void HttpServer::Serve(int fd) {
    std::string data;
    char chunk[4096];
    size_t headerEnd = std::string::npos;
    size_t want = 0;
    Seen s;
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        // The short poll lets the loop notice stop_ and the 5 s deadline even when the client
        // sends nothing.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        data.append(chunk, static_cast<size_t>(n));
        if (headerEnd == std::string::npos) {
            // Searches everything received so far, so a blank line split between two reads is
            // still found.
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd == std::string::npos)
                continue;
            std::istringstream head(data.substr(0, headerEnd));
            std::string line;
            std::getline(head, line);
            std::istringstream first(line);
            first >> s.method >> s.target;
            while (std::getline(head, line)) {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                const size_t colon = line.find(':');
                if (colon == std::string::npos)
                    continue;
                std::string name = line.substr(0, colon);
                // Header names are case-insensitive in HTTP; lower-casing them lets the
                // content-length lookup below, and those in handlers, use one spelling.
                std::transform(name.begin(), name.end(), name.begin(), ::tolower);
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ')
                    value.erase(value.begin());
                // A header sent twice keeps its last value.
                s.headers[name] = value;
            }
            // Without a Content-Length the request counts as having no body.
            want = s.headers.count("content-length") ? std::stoul(s.headers["content-length"]) : 0;
        }
        // The 4 is the blank line's length: with headers ending at 60 and a 5-byte body, the
        // request is complete at 69 bytes.
        if (data.size() >= headerEnd + 4 + want)
            break;
    }
    // The headers never arrived in full, so the connection closes with no answer and no record in
    // seen_.
    if (headerEnd == std::string::npos) {
        ::close(fd);
        return;
    }
    // Bytes beyond the announced length are ignored; if the client stopped early, the handler gets
    // the part that came.
    s.body = data.substr(headerEnd + 4, want);
    // Called without the lock, so simultaneous connections can be in the handler at the same time.
    // State it shares needs its own protection.
    const Reply reply = handler_(s);
    {
        std::lock_guard lock(mutex_);
        // Recorded before the delay and the answer: WaitSeen can return while the client is still
        // waiting for its reply.
        seen_.push_back(s);
        changed_.notify_all();
    }
    if (reply.delay.count() > 0) {
        std::unique_lock lock(mutex_);
        // A wait instead of a sleep, so that shutting down can cut a long delay short.
        changed_.wait_for(lock, reply.delay, [&] { return stop_.load(); });
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    if (reply.contentLength)
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    for (const std::string& line : reply.headers)
        out += line + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.body;
    WriteAll(fd, reinterpret_cast<const uint8_t*>(out.data()), out.size());
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace nettest
