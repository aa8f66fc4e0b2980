/*
 * Gives tests two ends to check a UDP connector against. RawPeer sends and receives single
 * datagrams through a plain socket, so a test sees the bytes on the wire and can send its own.
 * Recorder supplies the connector's receive callback, which stores each delivery under a mutex and
 * signals a condition variable that WaitCount sleeps on.
 */
#pragma once
// Helpers of the UDP tests: a raw UDP socket on 127.0.0.1 and a recorder of
// what a connector delivers.

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "net/udp/udp_connector.h"
#include "support.h"

namespace nettest {

class RawPeer {
public:
    RawPeer() {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the kernel pick a free port, which getsockname then reads back, so parallel
        // tests do not collide.
        sockaddr_in a = PirnEngine::UdpEndpoint{INADDR_LOOPBACK, 0}.ToSockaddr();
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~RawPeer() { ::close(fd_); }
    int port() const { return port_; }
    PirnEngine::UdpEndpoint endpoint() const {
        return {INADDR_LOOPBACK, static_cast<uint16_t>(port_)};
    }
    void SendTo(int port, const Bytes& bytes) const {
        const sockaddr_in to =
            PirnEngine::UdpEndpoint{INADDR_LOOPBACK, static_cast<uint16_t>(port)}.ToSockaddr();
        ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                 sizeof to);
    }
    // One datagram, and the port it came from when asked.
    std::optional<Bytes> Receive(std::chrono::milliseconds timeout, int* fromPort = nullptr) const {
        pollfd p{fd_, POLLIN, 0};
        // A timeout and a poll error both come back as no datagram.
        if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0)
            return std::nullopt;
        // Larger than the biggest possible UDP payload, so nothing is cut off.
        Bytes b(70000);
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0)
            return std::nullopt;
        if (fromPort)
            *fromPort = ntohs(from.sin_port);
        // An empty datagram gives an empty vector, which differs from nullopt.
        b.resize(static_cast<size_t>(n));
        return b;
    }
    // Every datagram waiting now.
    std::vector<Bytes> Drain() const {
        std::vector<Bytes> out;
        // Stops after 20 ms of silence; each datagram that arrives restarts that wait.
        while (auto b = Receive(std::chrono::milliseconds(20)))
            out.push_back(*b);
        return out;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct Delivery {
    std::optional<Bytes> payload;  // none for an empty datagram
    PirnEngine::UdpEndpoint from;
    int kind = 0;
};

class Recorder {
public:
    // The callback captures this, so the Recorder must outlive the connector that holds it.
    PirnEngine::AUdpConnector::Receiver Receiver() {
        return [this](const std::vector<uint8_t>* payload, const PirnEngine::UdpEndpoint& from,
                      int kind) {
            std::lock_guard lock(mutex_);
            // Copies the payload, since the pointer is only relied on during the call; null
            // becomes nullopt.
            got_.push_back(
                Delivery{payload ? std::optional<Bytes>(*payload) : std::nullopt, from, kind});
            changed_.notify_all();
        };
    }
    // True once at least n deliveries have been stored, including earlier ones; false on timeout.
    bool WaitCount(size_t n, std::chrono::milliseconds timeout = 5s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return got_.size() >= n; });
    }
    // Returns a copy, so the caller can read it while deliveries continue.
    std::vector<Delivery> got() {
        std::lock_guard lock(mutex_);
        return got_;
    }
    size_t size() {
        std::lock_guard lock(mutex_);
        return got_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Delivery> got_;
};

}  // namespace nettest
