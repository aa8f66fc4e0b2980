#pragma once
// A scene component for trying the UDP path by hand: when it starts it
// binds a UDP socket to its local port (8001) on any address, connects it
// to the configured peer, sends the five bytes 0 1 2 3 4 and waits for one
// datagram, whose sender it keeps in ipEnd (the data is dropped). It does
// not use AUdpConnector. The wait runs on a thread of its own, which
// OnDestroy ends.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "framework/core/gobject.h"
#include "net/udp/udp_wire.h"

namespace PirnEngine {

class NetworkUdpClient : public GBehavior {
public:
    ~NetworkUdpClient() override;

    // Settings (scene fields).
    std::string m_peerAddress = "127.0.0.1";
    int m_peerPort = 8002;
    int m_localPort = 8001;

    // The sender of the datagram received, once one came. Any thread.
    bool received() const { return received_.load(); }
    UdpEndpoint ipEnd() const;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Receive();
    void Stop();

    int client = -1;
    int wakeFd_ = -1;
    std::thread thread_;
    std::atomic<bool> received_{false};
    mutable std::mutex mutex_;
    UdpEndpoint ipEnd_;
};

}  // namespace PirnEngine
