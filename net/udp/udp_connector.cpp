/*
 * Exchanges messages over one UDP socket and resends reliable ones until the peer acknowledges
 * them. Queue splits a message into datagrams and puts them into packetsToSendPool; SendPass, run
 * by the send thread when that is enabled, writes those that are due. The receive thread hands
 * datagrams to OnReceived, which acknowledges data, joins fragments and calls the receiver, or
 * removes an acknowledged packet from the pool. OnReceived holds sendLock while SendAck takes it
 * again through Queue, so the lock has to allow re-entry by the same thread.
 */
#include "net/udp/udp_connector.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/log/log_util.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

// ---- UDPPacket

UDPPacket::UDPPacket(std::vector<uint8_t> body, const UdpEndpoint& to, int messageId, bool reliable,
                     Clock::time_point now)
    : buffer(std::move(body)),
      endpoint(to),
      tryTime(now - std::chrono::milliseconds(retryMS)),
      packetID(messageId),
      packetMetaID(NewPacketID()),
      bReliable(reliable) {}

// Hands out ids up to 0x7FFFFFFE and then starts again at 1, so the addition cannot overflow. If
// another thread takes an id first, the failed exchange reloads current and the loop computes a
// new one.
int UDPPacket::NewPacketID() {
    int current = _staticid.load();
    int next;
    do {
        next = (current >= 0x7FFFFFFE ? 0 : current) + 1;
    } while (!_staticid.compare_exchange_weak(current, next));
    return next;
}

// Decides whether to send now and books the try. The constructor sets tryTime back by retryMS, so
// a new packet is due at once. With a maxRetryCount of 3, retryCount values 1 to 3 send, and 4
// sets bOutOfTime, after which the next SendPass drops the packet.
bool UDPPacket::NeedRetry(Clock::time_point now) {
    if (now - tryTime < std::chrono::milliseconds(retryMS))
        return false;
    tryTime = now;
    ++retryCount;
    if (retryCount <= maxRetryCount)
        return true;
    bOutOfTime = true;
    return false;
}

// ---- AUdpConnector

AUdpConnector& AUdpConnector::Instance() {
    static AUdpConnector sinstance;
    return sinstance;
}

AUdpConnector::AUdpConnector() : AUdpConnector(Options{}) {}

AUdpConnector::AUdpConnector(Options options)
    : options_(std::move(options)), dPendingPackets(options_.limits) {}

AUdpConnector::~AUdpConnector() {
    Shutdown();
}

AUdpConnector::Clock::time_point AUdpConnector::Now() const {
    return options_.clock ? options_.clock() : Clock::now();
}

void AUdpConnector::Init(Receiver receiveDel, int port) {
    // The old receive thread must be gone before its receiver is replaced.
    if (connector >= 0)
        Shutdown();
    {
        std::lock_guard lock(sendLock);
        delReceive = std::move(receiveDel);
    }
    OnBind(port);
}

void AUdpConnector::OnBind(int port) {
    if (connector >= 0)
        Shutdown();
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        throw ge::SystemException(ge::Format("UDP socket: {0}", std::strerror(errno)));
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Bursts of fragments from several peers should not overflow the queue.
    const int room = 4 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    sockaddr_in local = UdpEndpoint{options_.bindAddress, static_cast<uint16_t>(port)}.ToSockaddr();
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        const int err = errno;
        ::close(fd);
        throw ge::SystemException(
            ge::Format("UDP bind to port {0}: {1}", port, std::strerror(err)));
    }
    // Read back because port 0 lets the system choose; localPort_ then holds the real number.
    socklen_t len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Shutdown leaves this true, and the new threads would end at once if it were not cleared
    // before they start.
    bQuit = false;
    {
        std::lock_guard lock(sendLock);
        connector = fd;
    }
    localPort_ = ntohs(local.sin_port);
    OnStartReceive();
    if (options_.sendThread)
        OnStartToSend();
}

void AUdpConnector::OnStartReceive() {
    if (connector < 0 || receiveThread_.joinable())
        return;
    receiveThread_ = std::thread(&AUdpConnector::DoReceive, this, connector, wakeFd_);
}

void AUdpConnector::OnStartToSend() {
    if (sendThread_.joinable())
        return;
    sendThread_ = std::thread(&AUdpConnector::DoSend, this);
}

void AUdpConnector::Shutdown() {
    // The joins run without sendLock, because both threads take it and could otherwise never
    // finish. A receiver must not call this from the receive thread, which would then join itself.
    // Packets still in the pool stay there.
    bQuit = true;
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        // The receive thread polls without a time-out, so the flag alone would not rouse it; the
        // send thread checks the flag after each 1 ms sleep.
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    if (sendThread_.joinable())
        sendThread_.join();
    if (receiveThread_.joinable())
        receiveThread_.join();
    std::lock_guard lock(sendLock);
    if (connector >= 0)
        ::close(connector);
    connector = -1;
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
    localPort_ = 0;
}

// ---- queueing

void AUdpConnector::Queue(std::vector<uint8_t> message, const UdpEndpoint& to, bool reliable) {
    std::lock_guard lock(sendLock);
    auto bodies = UdpWire::SplitMessage(message);
    // The pieces of a message share pid, while each gets its own packetMetaID to be acknowledged
    // by. A message in three pieces could take 10 as pid and 11, 12 and 13 as meta ids.
    const int pid = UDPPacket::NewPacketID();
    const auto now = Now();
    for (auto& body : bodies) {
        auto packet = std::make_unique<UDPPacket>(std::move(body), to, pid, reliable, now);
        const int id = packet->packetMetaID;
        packetsToSendPool[id] = std::move(packet);
    }
}

void AUdpConnector::OnSend(std::span<const uint8_t> bytes, const std::string& ip, int port, int def,
                           bool bReliable) {
    Queue(UdpWire::MakeMessage(def, bytes), UdpEndpoint::Parse(ip, port), bReliable);
}

void AUdpConnector::OnSend(const std::string& text, const std::string& ip, int port, int def,
                           bool bReliable) {
    OnSend(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), ip, port, def,
           bReliable);
}

void AUdpConnector::OnSendOnBroadcast(std::span<const uint8_t> bytes, int port) {
    // A reliable broadcast could not be settled: an acknowledgement counts only from the packet's
    // own endpoint, and no peer answers from 255.255.255.255.
    OnSend(bytes, "255.255.255.255", port, UdpWire::kBroadcast, false);
}

void AUdpConnector::OnSendOnBroadcast(const std::string& text, int port) {
    OnSend(text, "255.255.255.255", port, UdpWire::kBroadcast, false);
}

void AUdpConnector::SendAck(int metaId, const UdpEndpoint& to) {
    // Acknowledgements are unreliable and are not acknowledged themselves, or two peers would
    // answer each other without end. If one is lost, the peer's resend brings another.
    Queue(UdpWire::MakeAck(metaId), to, false);
}

size_t AUdpConnector::queuedCount() const {
    std::lock_guard lock(sendLock);
    return packetsToSendPool.size();
}

// ---- sending

void AUdpConnector::DoSend() {
    while (!bQuit) {
        SendPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void AUdpConnector::SendPass() {
    std::lock_guard lock(sendLock);
    const auto now = Now();
    for (auto it = packetsToSendPool.begin(); it != packetsToSendPool.end();) {
        UDPPacket& p = *it->second;
        bool remove = p.bOutOfTime;
        if (!remove && p.NeedRetry(now)) {
            if (connector >= 0) {
                const auto datagram = UdpWire::MakeDatagram(p.packetMetaID, p.packetID, p.buffer);
                const sockaddr_in to = p.endpoint.ToSockaddr();
                // A failed send counts as a try; the resend covers it.
                ::sendto(connector, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
            // An unreliable packet gets one try; a reliable one stays until it is acknowledged or
            // out of tries. Tries count even while no socket is open.
            remove = !p.bReliable;
        }
        it = remove ? packetsToSendPool.erase(it) : std::next(it);
    }
}

// ---- receiving

void AUdpConnector::DoReceive(int socket, int wakeFd) {
    std::vector<uint8_t> buffer(UdpWire::kReceiveBufferSize);
    while (!bQuit) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            LogUtil::LogError(ge::Format("UDP receive: {0}", std::strerror(errno)));
            return;
        }
        // The eventfd needs no read here, since the thread ends and OnBind makes a new one.
        if (fds[1].revents || bQuit)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            continue;
        try {
            OnReceived(std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)),
                       UdpEndpoint::From(from));
        } catch (const std::exception& e) {
            // A receiver's error must not end reception.
            LogUtil::LogError(ge::Format("UDP receiver: {0}", e.what()));
        }
    }
}

void AUdpConnector::OnReceived(std::span<const uint8_t> bytes, const UdpEndpoint& sender) {
    std::lock_guard lock(sendLock);
    // Without a receiver nothing is acknowledged, so a peer sending reliably will try again.
    if (!delReceive)
        return;
    const UdpWire::Datagram d = UdpWire::Parse(bytes);
    switch (d.kind) {
        case UdpWire::DatagramKind::Empty:
            delReceive(nullptr, sender, 0);
            return;
        case UdpWire::DatagramKind::Malformed:
            ++dropped_;
            return;
        case UdpWire::DatagramKind::Fragment: {
            // Acknowledging each fragment by its own meta id lets the peer resend only those that
            // were lost.
            SendAck(d.metaId, sender);
            auto message = dPendingPackets.Add(sender, d.packetId, d.count, d.index, d.data, Now());
            if (!message)
                return;
            // A joined message starts with its kind as a 4-byte integer, so 104 bytes give the
            // kind and 100 bytes of payload.
            const int kind = UdpWire::GetInt(*message, 0);
            const std::vector<uint8_t> payload(message->begin() + 4, message->end());
            delReceive(&payload, sender, kind);
            return;
        }
        case UdpWire::DatagramKind::Whole: {
            if (d.messageKind == UdpWire::kAck) {
                // Datagrams do not say whether they are reliable, so unreliable ones are
                // acknowledged too; SendPass has already removed those, and the lookup finds
                // nothing.
                const int acked = UdpWire::ParseAck(d.data);
                auto found = packetsToSendPool.find(acked);
                // Only the peer the datagram went to can settle it.
                if (found != packetsToSendPool.end() && found->second->endpoint == sender)
                    packetsToSendPool.erase(found);
                return;
            }
            SendAck(d.metaId, sender);
            // The vector lives only for this call, so a receiver must copy what it wants to keep.
            const std::vector<uint8_t> payload(d.data.begin(), d.data.end());
            delReceive(&payload, sender, d.messageKind);
            return;
        }
    }
}

}  // namespace PirnEngine
