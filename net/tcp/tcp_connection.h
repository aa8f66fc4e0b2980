#pragma once
// One TCP connection of the TCP client: a worker thread that owns the socket
// descriptor from the connect to the close. The worker connects, then
// receives and cuts the stream into frames (FrameReader), and writes the
// queued sends. No other thread connects, receives on or closes the
// descriptor: others ask the worker to stop (RequestStop) and the worker
// closes it on its way out, so a descriptor number is never reused while
// someone still uses it.
//
// Sends: SendAsync queues the bytes for the worker; SendBlocking writes on
// the calling thread, after everything queued before it, under the same
// send lock that the worker holds while it writes and closes. Frames
// therefore go out whole and in the order their sends were started.
//
// Callbacks, all on the worker thread:
// - receiver(body) for each frame body, in place (see FrameReader);
// - onFailure(message, fullText) once when the connection is lost by itself
//   (peer close, receive error, a refused length prefix, an error thrown by
//   the receiver); not after RequestStop.
// Neither runs with a lock of this class held.
//
// Lifetime: owned by std::shared_ptr; the destructor stops and joins the
// worker. It must not be destroyed from inside one of its own callbacks.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace PirnEngine {

class INetSerializeStream;

class TcpConnection {
public:
    using Receiver = std::function<void(std::span<const uint8_t> body)>;
    using Failure = std::function<void(const std::string& message, const std::string& fullText)>;

    // Makes the (non-blocking) IPv4 stream socket; ge::SystemException when
    // the platform refuses. Nothing runs until Start.
    TcpConnection(const sockaddr_in& address, Receiver receiver, Failure onFailure);
    ~TcpConnection();
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Starts the worker: connect, then the receive loop.
    void Start();
    // Any thread: the worker closes the socket and ends soon. Queued sends
    // not yet written are dropped (their streams released).
    void RequestStop();
    // Waits for the worker (not from the worker itself).
    void Join();
    // The worker has ended (Join then returns at once).
    bool finished() const { return finished_.load(); }
    // The connect completed and the connection is not lost or stopped.
    bool connected() const { return connected_.load() && !stop_.load(); }

    // Queues a frame; the worker writes it and then writes the completion
    // line and releases the stream. Give either bytes or a stream (whose
    // first Length() bytes are sent). When the socket is already closed
    // the stream is released at once and false is returned.
    bool SendAsync(int cmd, std::vector<uint8_t> bytes,
                   std::shared_ptr<INetSerializeStream> stream);
    // Writes after the queued frames, on the calling thread, blocking up to
    // `timeout`; returns the bytes sent. ge::SystemException when the
    // socket is closed, on a socket error or when the time runs out.
    int SendBlocking(const uint8_t* bytes, int length, std::chrono::milliseconds timeout);

private:
    struct PendingSend {
        int cmd = 0;
        std::vector<uint8_t> bytes;
        std::shared_ptr<INetSerializeStream> stream;
        size_t sent = 0;
        const uint8_t* data() const;
        size_t size() const;
    };

    void Run();
    bool WaitConnected();
    void ReceiveLoop();
    // Writes what can be written now; false on a socket error. Needs sendMutex_.
    bool FlushLocked(bool blocking, std::chrono::steady_clock::time_point deadline);
    void Fail(const std::string& message);
    void Wake();
    void CloseSocket();

    sockaddr_in address_{};
    Receiver receiver_;
    Failure onFailure_;
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::atomic<bool> finished_{false};
    bool failed_ = false;
    std::string failMessage_;

    // Guards fd_ against the close, and the send queue.
    std::mutex sendMutex_;
    int fd_ = -1;
    std::deque<PendingSend> sends_;
};

}  // namespace PirnEngine
