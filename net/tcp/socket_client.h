#pragma once
// The TCP client of the network plug-in: at most one IPv4 connection to a
// game server, connected asynchronously and watched from the main thread,
// received on a worker thread and cut into frames by their length prefix,
// with asynchronous and blocking sends. Connection states (NetState codes)
// go to the bound state callback, then to the callback given to Connect or,
// without one, out as a typed NetState event (PostSync on the bus).
//
// States: idle (no socket) -> attempting (the success and time-out watches
// run, engine tickers) -> connected (the receive loop runs) -> closed (back
// to idle), or failed (the time-out watch reported 2 and closed).
//
// Threads: every public operation, the watches and every state report run
// on the main thread. Each connection is one TcpConnection whose worker
// thread owns the descriptor (connect, receive, close), so nothing races on
// it. The worker calls the bound buffer receiver for each frame body; a
// connection lost by itself (peer close, receive error, a length prefix
// outside 0..65536, an error thrown by the receiver) is handed to the main
// thread through the bus's Post(Action), which then closes (state 5).
// Shutdown (also run by OnDestroy) stops and joins every worker: after it
// no thread calls the receiver any more.
//
// Frames: the length prefix is a little-endian int32. 0 is an empty frame,
// skipped; 1 to 65536 a body handed to the receiver (in place: it must be
// done with it when it returns); anything else closes the connection.

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "framework/core/gobject.h"
#include "gameengine/core/delegate.h"

namespace PirnEngine {

class INetSerializeStream;
class TcpConnection;
class WaitEvent;
class WaitUntilEvent;

// Receives one frame body on a worker thread (the plug-in's OnSocketResponse).
using BufferReceiver = ge::Action<std::span<const uint8_t>>;

// The connection operations that the network plug-in fronts as well.
class INetwork {
public:
    virtual ~INetwork() = default;
    virtual std::string ip() const = 0;
    virtual int port() const = 0;
    // Seconds an attempt may take before it counts as failed.
    virtual int connectTimeOut() const = 0;
    virtual void SetConnectTimeOut(int seconds) = 0;
    // A socket exists and is connected.
    virtual bool IsConnect() = 0;
    // Connects again to the stored host and port. No host:
    // ge::NullReferenceException("ip"); during an attempt:
    // ge::SystemException "Socket is connecting!"; a connected socket is
    // stopped first. Returns true.
    virtual bool ReConnect() = 0;
    // Host and port: resolves the host (a resolution error is raised), stores
    // host and port and starts an attempt.
    virtual void Connect(const std::string& ip, int port, std::any sender) = 0;
    // "host:port": false (and nothing else) unless the text has exactly one
    // colon; false with an error line for a port that is not a number or a
    // host that cannot be resolved; otherwise the attempt starts, true.
    virtual bool Connect(const std::string& ipAndPort, std::any sender) = 0;
    virtual bool Connect(const std::string& ipAndPort, ge::Action<int> callback,
                         std::any sender) = 0;
    virtual void Connect(const std::string& ip, int port, ge::Action<int> callback,
                         std::any sender) = 0;
    // A host and port without a sender would silently pick the "host:port"
    // form; say Connect(ip, port, sender) instead.
    void Connect(const std::string& ip, int port) = delete;
    // Closes the connection when there is one (state 5).
    virtual void Close() = 0;
    // Queues Close on the main thread (bus Post), then onClosed when given.
    virtual void Close(ge::Action<> onClosed) = 0;
    virtual void Stop() = 0;
    // Asynchronous send of the first `length` bytes. Without a connection:
    // state 6 and the send-fail callback with cmd.
    virtual void Send(int cmd, const uint8_t* bytes, int length) = 0;
    // The same with a built frame; the client owns the stream from here on
    // and gives it back to its pool when the send completes or fails.
    virtual void Send(int cmd, std::shared_ptr<INetSerializeStream> stream) = 0;
    // Blocking send; socket errors are raised.
    virtual void SendSync(int cmd, const uint8_t* bytes, int length) = 0;
};

class INetworkClient {
public:
    virtual ~INetworkClient() = default;
    // Takes effect for connections started afterwards and the current one.
    virtual void BindBufferReceiver(BufferReceiver receiver) = 0;
    virtual void BindSendFailCallback(ge::Action<int> sendFailCallback) = 0;
    virtual void BindConnectState(ge::Action<int> callback) = 0;
    // Stops and joins every connection's worker (no state report).
    virtual void Shutdown() = 0;
};

class SocketClient : public GBehavior, public INetworkClient, public INetwork {
public:
    SocketClient();
    ~SocketClient() override;

    // Whether the device has a network (state 9 when not). The default asks
    // the system for an interface that is up and not a loopback; tests and
    // tools replace it. Main thread.
    static inline std::function<bool()> reachability;
    static bool DefaultReachability();

    // ---- INetworkClient
    void BindBufferReceiver(BufferReceiver receiver) override;
    void BindSendFailCallback(ge::Action<int> sendFailCallback) override;
    void BindConnectState(ge::Action<int> callback) override;
    void Shutdown() override;

    // ---- INetwork
    std::string ip() const override { return ip_; }
    int port() const override { return port_; }
    int connectTimeOut() const override { return m_connectTimeOut; }
    void SetConnectTimeOut(int seconds) override { m_connectTimeOut = seconds; }
    bool IsConnect() override;
    bool ReConnect() override;
    using INetwork::Connect;
    void Connect(const std::string& ip, int port, std::any sender) override;
    bool Connect(const std::string& ipAndPort, std::any sender) override;
    bool Connect(const std::string& ipAndPort, ge::Action<int> callback, std::any sender) override;
    void Connect(const std::string& ip, int port, ge::Action<int> callback,
                 std::any sender) override;
    void Close() override;
    void Close(ge::Action<> onClosed) override;
    void Stop() override { Close(); }
    void Send(int cmd, const uint8_t* bytes, int length) override;
    void Send(int cmd, std::shared_ptr<INetSerializeStream> stream) override;
    void SendSync(int cmd, const uint8_t* bytes, int length) override;

    // An attempt is running (watches started, no outcome reported yet).
    bool isConnecting() const { return m_isConnecting; }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    struct ReceiverSlot {
        std::mutex mutex;
        BufferReceiver receiver;
    };

    bool ConnectByText(const std::string& ipAndPort, ge::Action<int> callback, std::any sender);
    void ConnectHost(const std::string& ip, int port, ge::Action<int> callback, std::any sender);
    void StartAttempt(uint32_t address, const std::string& host, int port, ge::Action<int> callback,
                      std::any sender);
    void OnConnectSucceeded(ge::Action<int> callback);
    void OnConnectTimedOut(ge::Action<int> callback);
    void OnConnectionLost(const TcpConnection* connection);
    void StopConnectEvents();
    void SendFailed(int cmd, bool asError);
    void DoNetStateChangedMainThread(int state, const ge::Action<int>& callback, std::any sender);
    // Joins the workers of dropped connections that have ended.
    void ReapRetired(bool all);

    std::shared_ptr<TcpConnection> m_socket;
    int m_connectTimeOut = 10;
    bool m_isConnecting = false;
    std::shared_ptr<WaitUntilEvent> m_connectEvent;
    std::shared_ptr<WaitEvent> m_connectCheckEvent;
    std::shared_ptr<ReceiverSlot> receiverSlot_;
    ge::Action<int> m_onSendFailed;
    ge::Action<int> m_onConnectState;
    std::string ip_;
    int port_ = 0;
    // Connections dropped but whose worker may still be ending.
    std::vector<std::shared_ptr<TcpConnection>> retired_;
};

}  // namespace PirnEngine
