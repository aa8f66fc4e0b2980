#pragma once
// Messages over UDP on one local port with a small protocol on top of the
// datagrams (net/udp/udp_wire.h): every message carries an integer kind; a
// message too long for one datagram travels in numbered fragments and is
// joined again at the receiver; every datagram received, other than an
// acknowledgement, is acknowledged; a datagram sent as reliable is sent
// again every 200 ms until its acknowledgement arrives, at most 10 times.
// Delivery is at least once: a lost acknowledgement makes the sender send
// again, and the receiver then delivers again. Nothing tells the sender of
// a datagram that was given up.
//
// Threads:
// - callers queue messages (OnSend*) under `sendLock` and never wait for the
//   network;
// - the send thread does all sending, one pass over the queue every
//   millisecond, timed on a monotonic clock;
// - the receive thread reads datagrams into a 64 KiB buffer (a whole
//   fragment always fits) and handles each under `sendLock`: it
//   acknowledges, joins fragments, and calls the receiver there, with the
//   lock held. The receiver may queue messages but must not wait for a
//   thread that queues; it hands its results to the main thread itself
//   (for instance through the bus's Post(Action)).
// A malformed datagram (see udp_wire.h) is dropped and reception goes on; an
// empty datagram is reported to the receiver as (none, sender, 0) and
// reception goes on too. Acknowledgements count only from the endpoint the
// datagram was sent to.
//
// Lifetime: Instance() is the process's connector, made on first use (from
// one thread) and shut down when the process ends. Further connectors can
// be made (tests, tools). Shutdown ends both threads and closes the socket;
// a second Init shuts the first socket down before binding again.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "gameengine/core/delegate.h"
#include "net/udp/udp_wire.h"

namespace PirnEngine {

enum class EPacketID { EUDPPacketReceived = 1, EBroadcast = 2 };

// One queued outgoing datagram.
class UDPPacket {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int retryMS = 200;
    static constexpr int maxRetryCount = 10;

    // Takes a fresh packetMetaID; `now` is the connector's clock, and the
    // first send is due at once.
    UDPPacket(std::vector<uint8_t> body, const UdpEndpoint& to, int messageId, bool reliable,
              Clock::time_point now);

    // The next id, 1 to 2147483646 and then 1 again. Any thread.
    static int NewPacketID();
    // The last id handed out (tests set it to try the wrap).
    static void SetLastPacketID(int id) { _staticid = id; }

    // Whether the datagram is to be sent now; counts the send. Past the
    // tenth send it marks the datagram out of time instead.
    bool NeedRetry(Clock::time_point now);

    // Count, index and data: the datagram without its two ids.
    std::vector<uint8_t> buffer;
    UdpEndpoint endpoint;
    Clock::time_point tryTime;
    int packetID = 0;
    int packetMetaID = 0;
    int packetDef = 0;
    int retryCount = 0;
    bool bReliable = false;
    bool bOutOfTime = false;

private:
    static inline std::atomic<int> _staticid{0};
};

class AUdpConnector {
public:
    using Clock = std::chrono::steady_clock;
    // receiver(payload, sender, kind); payload null for an empty datagram.
    using Receiver = ge::Action<const std::vector<uint8_t>*, const UdpEndpoint&, int>;

    struct Options {
        // Run the send thread (tests drive SendPass by hand instead).
        bool sendThread = true;
        // The monotonic clock of the resend schedule; empty: steady_clock.
        std::function<Clock::time_point()> clock;
        FragmentTable::Limits limits;
        // The local address to bind (host order); any by default.
        uint32_t bindAddress = 0;
    };

    static constexpr int bufferSize = UdpWire::kBufferSize;

    // The process's connector.
    static AUdpConnector& Instance();

    AUdpConnector();
    explicit AUdpConnector(Options options);
    ~AUdpConnector();
    AUdpConnector(const AUdpConnector&) = delete;
    AUdpConnector& operator=(const AUdpConnector&) = delete;

    // Stores the receiver, then OnBind(port). ge::SystemException when the
    // port cannot be bound.
    void Init(Receiver receiveDel, int port);
    // Binds a socket to the local port (0: any free port), then starts the
    // receive and send threads.
    void OnBind(int port);
    void OnStartReceive();
    void OnStartToSend();

    // Queues a message of kind `def` for the address and port.
    void OnSend(std::span<const uint8_t> bytes, const std::string& ip, int port, int def,
                bool bReliable);
    void OnSend(const std::string& text, const std::string& ip, int port, int def, bool bReliable);
    // Kind 2, unreliable, to 255.255.255.255.
    void OnSendOnBroadcast(std::span<const uint8_t> bytes, int port);
    void OnSendOnBroadcast(const std::string& text, int port);

    // Datagram bodies of a message (see udp_wire.h).
    static std::vector<std::vector<uint8_t>> BufferProcesser(std::span<const uint8_t> message) {
        return UdpWire::SplitMessage(message);
    }

    // Ends both threads and closes the socket. Not from the receiver.
    void Shutdown();

    // One pass of the send thread (for a connector made without one).
    void SendPass();
    // Datagrams queued (tests).
    size_t queuedCount() const;
    // The bound port, 0 before OnBind.
    int localPort() const { return localPort_.load(); }
    // Datagrams dropped as malformed since the start (tests).
    int droppedCount() const { return dropped_.load(); }

    // Flags for the owner; the connector does not read them.
    bool server = false;
    bool client = false;

private:
    void DoSend();
    void DoReceive(int socket, int wakeFd);
    void OnReceived(std::span<const uint8_t> bytes, const UdpEndpoint& sender);
    void Queue(std::vector<uint8_t> message, const UdpEndpoint& to, bool reliable);
    void SendAck(int metaId, const UdpEndpoint& to);
    Clock::time_point Now() const;

    Options options_;
    Receiver delReceive;
    int connector = -1;
    int wakeFd_ = -1;
    std::atomic<int> localPort_{0};
    std::atomic<bool> bQuit{false};
    std::atomic<int> dropped_{0};
    std::thread sendThread_;
    std::thread receiveThread_;

    // Guards packetsToSendPool, dPendingPackets and the receiver.
    mutable std::recursive_mutex sendLock;
    std::map<int, std::unique_ptr<UDPPacket>> packetsToSendPool;
    FragmentTable dPendingPackets;
};

}  // namespace PirnEngine
