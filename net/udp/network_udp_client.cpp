/*
 * Sends one fixed greeting to a configured UDP peer and waits on its own thread for one answer,
 * recording who sent it. Start opens the socket and launches Receive, which ends after one
 * datagram or when Stop writes to the eventfd. Stop serves the failure path of Start, OnDestroy
 * and the destructor alike.
 */
#include "net/udp/network_udp_client.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/log/log_util.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

GE_REGISTER(NetworkUdpClient, "PirnEngine.NetworkUdpClient")
    .Field("m_peerAddress", &NetworkUdpClient::m_peerAddress)
    .Field("m_peerPort", &NetworkUdpClient::m_peerPort)
    .Field("m_localPort", &NetworkUdpClient::m_localPort);

NetworkUdpClient::~NetworkUdpClient() {
    Stop();
}

UdpEndpoint NetworkUdpClient::ipEnd() const {
    std::lock_guard lock(mutex_);
    return ipEnd_;
}

void NetworkUdpClient::Start() {
    try {
        const UdpEndpoint peer = UdpEndpoint::Parse(m_peerAddress, m_peerPort);
        client = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        if (client < 0)
            throw ge::SystemException(std::strerror(errno));
        const sockaddr_in local = UdpEndpoint{0, static_cast<uint16_t>(m_localPort)}.ToSockaddr();
        const sockaddr_in to = peer.ToSockaddr();
        // Connecting a UDP socket sends nothing; it sets the target for the plain send below and
        // limits reception to datagrams from that peer.
        if (::bind(client, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(client, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0)
            throw ge::SystemException(std::strerror(errno));
        const uint8_t hello[] = {0, 1, 2, 3, 4};
        ::send(client, hello, sizeof hello, MSG_NOSIGNAL);
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC);
        thread_ = std::thread(&NetworkUdpClient::Receive, this);
    } catch (const std::exception& e) {
        LogUtil::LogError(ge::Format("NetworkUdpClient: {0}", e.what()));
        Stop();
    }
}

void NetworkUdpClient::Receive() {
    pollfd fds[2] = {{client, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    // When both are ready the wake wins and the datagram stays unread.
    if (!(fds[0].revents & POLLIN) || fds[1].revents)
        return;
    uint8_t data[UdpWire::kReceiveBufferSize];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    if (::recvfrom(client, data, sizeof data, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                   &len) < 0)
        return;
    std::lock_guard lock(mutex_);
    ipEnd_ = UdpEndpoint::From(from);
    // Set after ipEnd_, so whoever sees received() true also gets the stored sender.
    received_ = true;
}

void NetworkUdpClient::OnDestroy() {
    Stop();
}

void NetworkUdpClient::Stop() {
    if (wakeFd_ >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    // Receive uses the descriptors until the join. Resetting them to -1 makes a second Stop
    // harmless.
    if (client >= 0)
        ::close(client);
    client = -1;
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
}

}  // namespace PirnEngine
