/*
 * Runs one non-blocking TCP connection as a poll loop on a worker thread. Run passes through
 * WaitConnected, ReceiveLoop and CloseSocket in that order and reports a loss only after the
 * close. Both loops poll the socket together with an eventfd, so RequestStop and SendAsync can
 * interrupt a wait that has no time-out. Outgoing frames share the queue sends_: the worker drains
 * it through FlushLocked, SendBlocking on its caller's thread, both under sendMutex_.
 */
#include "net/tcp/tcp_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/log/log_util.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "net/codec/net_serialize_stream.h"
#include "net/tcp/frame_reader.h"

namespace PirnEngine {

namespace {

std::string ErrorName(int err) {
    if (err == 0)
        return "Success";
    const char* name = strerrorname_np(err);
    return name ? name : ge::Format("Error{0}", err);
}

std::string ErrorText(int err) {
    return ge::Format("{0} ({1})", std::strerror(err), ErrorName(err));
}

}  // namespace

const uint8_t* TcpConnection::PendingSend::data() const {
    return stream ? stream->GetBuffer().data() : bytes.data();
}

size_t TcpConnection::PendingSend::size() const {
    return stream ? static_cast<size_t>(stream->Length()) : bytes.size();
}

TcpConnection::TcpConnection(const sockaddr_in& address, Receiver receiver, Failure onFailure)
    : address_(address), receiver_(std::move(receiver)), onFailure_(std::move(onFailure)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0)
        throw ge::SystemException(ErrorText(errno));
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        // The destructor does not run for a constructor that throws, so the socket is closed here;
        // errno is saved first because close may overwrite it.
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw ge::SystemException(ErrorText(err));
    }
}

TcpConnection::~TcpConnection() {
    // The worker uses both descriptors until Join returns, so they are closed only after it.
    // CloseSocket does nothing more after the worker's own call, but does the real work when Start
    // was never called.
    RequestStop();
    Join();
    CloseSocket();
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void TcpConnection::Start() {
    thread_ = std::thread(&TcpConnection::Run, this);
}

void TcpConnection::RequestStop() {
    stop_ = true;
    Wake();
}

void TcpConnection::Join() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void TcpConnection::Wake() {
    const uint64_t one = 1;
    // The eventfd adds up writes and one read resets it to zero, so several wakes before a poll
    // collapse into one.
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void TcpConnection::Run() {
    // A failed connect leaves failed_ false, so onFailure_ stays silent and the owner learns of it
    // only through connected() and finished().
    if (WaitConnected()) {
        connected_ = true;
        ReceiveLoop();
        connected_ = false;
    }
    CloseSocket();
    if (failed_ && !stop_ && onFailure_) {
        onFailure_(failMessage_,
                   ge::Format("TcpConnection to {0}:{1} lost: {2}",
                              std::string(inet_ntoa(address_.sin_addr)),
                              static_cast<int>(ntohs(address_.sin_port)), failMessage_));
    }
    // Set last, so finished() also implies that the failure callback has returned.
    finished_ = true;
}

bool TcpConnection::WaitConnected() {
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    while (!stop_) {
        pollfd fds[2] = {{fd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[1].revents) {
            uint64_t drained;
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &drained, sizeof drained);
            // The wake may come from a send queued during the connect, so only stop_ ends the
            // loop; that send waits for ReceiveLoop.
            continue;
        }
        // A refused connect ends the poll as well; SO_ERROR tells the two outcomes apart, with 0
        // for success.
        if (fds[0].revents) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
            return err == 0;
        }
    }
    return false;
}

void TcpConnection::ReceiveLoop() {
    // Kept outside the loop because a frame may span several reads: a 10000-byte body needs at
    // least three chunks of 4096 bytes.
    FrameReader reader;
    uint8_t chunk[4096];
    while (!stop_) {
        short events = POLLIN;
        {
            // POLLOUT is requested only while sends wait; an idle socket is usually writable and
            // would make poll return at once.
            std::lock_guard lock(sendMutex_);
            if (!sends_.empty())
                events |= POLLOUT;
        }
        pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            Fail(ErrorText(errno));
            return;
        }
        // Without the read the eventfd would stay readable and the loop would spin. A send that
        // caused the wake is picked up by the next pass, which then polls for POLLOUT.
        if (fds[1].revents) {
            uint64_t drained;
            [[maybe_unused]] ssize_t n = ::read(wakeFd_, &drained, sizeof drained);
        }
        if (stop_)
            return;
        if (fds[0].revents & POLLOUT) {
            std::lock_guard lock(sendMutex_);
            if (!FlushLocked(false, {})) {
                Fail(ErrorText(errno));
                return;
            }
        }
        // Hang-up and error also lead to recv, which returns data still pending, then 0 or the
        // error.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n == 0) {
            Fail("The remote host closed the connection.");
            return;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            Fail(ErrorText(errno));
            return;
        }
        try {
            const auto status = reader.Feed(std::span<const uint8_t>(chunk, static_cast<size_t>(n)),
                                            [this](std::span<const uint8_t> body) {
                                                // A frame that arrives after a stop
                                                // belongs to nobody.
                                                if (!stop_ && receiver_)
                                                    receiver_(body);
                                            });
            if (status == FrameReader::Status::BadLength) {
                LogUtil::LogError("Net ===> Wrong Message length！");
                Fail(
                    ge::Format("A frame length of {0} lies outside 0 to {1}; the stream cannot be "
                               "framed any further.",
                               reader.badLength(), FrameReader::kMaxBodyLength));
                return;
            }
        } catch (const std::exception& e) {
            Fail(e.what());
            return;
        }
    }
}

// Writes from the front of the queue and keeps the offset in sent across calls: if 4096 bytes of a
// 10000-byte frame go out, the next send starts at offset 4096 with 5904 left. Without blocking, a
// full socket buffer returns true with the rest still queued; with blocking, true means the queue
// is empty. On false, errno holds the cause.
bool TcpConnection::FlushLocked(bool blocking, std::chrono::steady_clock::time_point deadline) {
    while (!sends_.empty()) {
        PendingSend& s = sends_.front();
        const ssize_t n =
            ::send(fd_, s.data() + s.sent, s.size() - s.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            s.sent += static_cast<size_t>(n);
            if (s.sent < s.size())
                continue;
            LogUtil::LogFormat("Net ===> 发送Net消息： cmd: {0} length: {1} -> {2}", s.cmd,
                               static_cast<int64_t>(s.sent), ErrorName(0));
            if (s.stream)
                s.stream->Release();
            sends_.pop_front();
            continue;
        }
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            if (!blocking)
                return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The cast truncates, so less than one full millisecond left already counts as timed
            // out.
            if (left.count() <= 0) {
                errno = ETIMEDOUT;
                return false;
            }
            pollfd fd{fd_, POLLOUT, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
            continue;
        }
        LogUtil::LogFormat("Net ===> 发送Net消息： cmd: {0} length: {1} -> {2}", s.cmd,
                           static_cast<int64_t>(s.sent), ErrorName(err));
        if (s.stream)
            s.stream->Release();
        sends_.pop_front();
        // Logging and Release may have changed errno, which the callers read.
        errno = err;
        return false;
    }
    return true;
}

bool TcpConnection::SendAsync(int cmd, std::vector<uint8_t> bytes,
                              std::shared_ptr<INetSerializeStream> stream) {
    {
        // CloseSocket closes and empties the queue under this same lock, so no frame can slip in
        // afterwards and be forgotten. Queueing is allowed while the connect is still running.
        std::lock_guard lock(sendMutex_);
        if (fd_ >= 0 && !stop_) {
            sends_.push_back(PendingSend{cmd, std::move(bytes), std::move(stream), 0});
            Wake();
            return true;
        }
    }
    if (stream)
        stream->Release();
    return false;
}

int TcpConnection::SendBlocking(const uint8_t* bytes, int length,
                                std::chrono::milliseconds timeout) {
    // Held through all the waits below; the worker needs it on each pass of ReceiveLoop, so
    // reception pauses meanwhile.
    std::lock_guard lock(sendMutex_);
    if (fd_ < 0 || !connected())
        throw ge::SystemException("The socket is not connected.");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // One deadline covers the older frames and the new one: of 5000 ms, 3000 spent here leave 2000
    // for the loop below. Success means an empty queue, so the frame pushed next is the only one
    // in it.
    if (!FlushLocked(true, deadline))
        throw ge::SystemException(ErrorText(errno));
    // Own bytes go through the same writer, as the last frame in the queue.
    sends_.push_back(PendingSend{0, std::vector<uint8_t>(bytes, bytes + length), nullptr, 0});
    size_t sent = 0;
    while (!sends_.empty()) {
        PendingSend& s = sends_.front();
        const ssize_t n =
            ::send(fd_, s.data() + s.sent, s.size() - s.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            s.sent += static_cast<size_t>(n);
            if (s.sent == s.size()) {
                sent = s.sent;
                sends_.pop_front();
            }
            continue;
        }
        const int err = errno;
        if (err == EINTR)
            continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                sends_.pop_front();
                throw ge::SystemException(ErrorText(ETIMEDOUT));
            }
            pollfd fd{fd_, POLLOUT, 0};
            ::poll(&fd, 1, static_cast<int>(left.count()));
            continue;
        }
        sends_.pop_front();
        throw ge::SystemException(ErrorText(err));
    }
    return static_cast<int>(sent);
}

void TcpConnection::Fail(const std::string& message) {
    // Only the worker touches these two fields, so they need no lock.
    failed_ = true;
    failMessage_ = message;
}

void TcpConnection::CloseSocket() {
    std::deque<PendingSend> dropped;
    {
        std::lock_guard lock(sendMutex_);
        if (fd_ >= 0) {
            ::shutdown(fd_, SHUT_RDWR);
            ::close(fd_);
            fd_ = -1;
        }
        // Swapped out so that Release runs without sendMutex_ held.
        dropped.swap(sends_);
    }
    // A send that never completes still gives its stream back.
    for (auto& s : dropped) {
        if (s.stream)
            s.stream->Release();
    }
}

}  // namespace PirnEngine
