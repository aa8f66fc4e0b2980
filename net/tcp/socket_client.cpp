/*
 * Runs one TCP connection at a time and reports its life as state codes. The Connect overloads all
 * end in ConnectHost, which resolves an IPv4 address, and StartAttempt, which opens the connection
 * and sets two watches: one waits for the connected state, the other for the time limit. Received
 * bodies go through a shared receiver slot, while a loss is posted to the event dispatcher and
 * handled there. A closed connection moves to a retired list, which Update must be called to
 * empty; Shutdown joins whatever is left.
 */
#include "net/tcp/socket_client.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>

#include <algorithm>
#include <charconv>

#include "framework/core/internal_gobal_define.h"
#include "framework/events/i_event_dispatcher.h"
#include "framework/log/log_util.h"
#include "framework/tickers/update_events.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "net/codec/net_serialize_stream.h"
#include "net/tcp/net_state.h"
#include "net/tcp/tcp_connection.h"

namespace PirnEngine {

GE_REGISTER(SocketClient, "PirnEngine.SocketClient");

namespace {

// Trims white space as a decimal parse of the port text allows it.
std::string_view Trim(std::string_view s) {
    // Only blanks and tabs go, so " 8080 " becomes "8080"; a text of nothing else becomes empty,
    // which ConnectByText refuses.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

}  // namespace

// The slot is shared with the body callback of each connection, so its mutex and receiver outlive
// this object if a callback still holds them.
SocketClient::SocketClient() : receiverSlot_(std::make_shared<ReceiverSlot>()) {}

SocketClient::~SocketClient() {
    // Repeats harmlessly after OnDestroy: with no socket and an empty retired list there is
    // nothing left to stop or join.
    SocketClient::Shutdown();
}

bool SocketClient::DefaultReachability() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return true;  // cannot tell: let the connect decide
    bool found = false;
    for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
        const unsigned flags = a->ifa_flags;
        // An interface may have no address, so the pointer is tested before its family is read.
        // Loopback does not count, and neither does an interface with only IPv6, since connections
        // here are IPv4.
        found = a->ifa_addr && a->ifa_addr->sa_family == AF_INET && (flags & IFF_UP) &&
                (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return found;
}

void SocketClient::BindBufferReceiver(BufferReceiver receiver) {
    // The body callback copies the receiver under the same mutex, so a receiver bound while a
    // connection is open takes effect from the next body.
    std::lock_guard lock(receiverSlot_->mutex);
    receiverSlot_->receiver = std::move(receiver);
}

void SocketClient::BindSendFailCallback(ge::Action<int> sendFailCallback) {
    m_onSendFailed = std::move(sendFailCallback);
}

void SocketClient::BindConnectState(ge::Action<int> callback) {
    m_onConnectState = std::move(callback);
}

bool SocketClient::IsConnect() {
    return m_socket && m_socket->connected();
}

// ---- connecting

void SocketClient::Connect(const std::string& ip, int port, std::any sender) {
    ConnectHost(ip, port, nullptr, std::move(sender));
}

void SocketClient::Connect(const std::string& ip, int port, ge::Action<int> callback,
                           std::any sender) {
    ConnectHost(ip, port, std::move(callback), std::move(sender));
}

bool SocketClient::Connect(const std::string& ipAndPort, std::any sender) {
    return ConnectByText(ipAndPort, nullptr, std::move(sender));
}

bool SocketClient::Connect(const std::string& ipAndPort, ge::Action<int> callback,
                           std::any sender) {
    return ConnectByText(ipAndPort, std::move(callback), std::move(sender));
}

bool SocketClient::ConnectByText(const std::string& ipAndPort, ge::Action<int> callback,
                                 std::any sender) {
    const size_t colon = ipAndPort.find(':');
    if (colon == std::string::npos || ipAndPort.find(':', colon + 1) != std::string::npos)
        return false;
    try {
        const std::string_view portText = Trim(std::string_view(ipAndPort).substr(colon + 1));
        int port = 0;
        // from_chars skips no leading blanks, hence the trim, and stops at the first character
        // that is no digit. For "80a" it stops before the end of the text, so the check below
        // refuses it.
        const auto [end, ec] =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || end != portText.data() + portText.size() || portText.empty())
            throw ge::SystemException("Input string was not in a correct format.");
        ConnectHost(ipAndPort.substr(0, colon), port, std::move(callback), std::move(sender));
        // True means that the request was passed on, not that a connection exists; the outcome
        // comes later as a state.
        return true;
    } catch (const std::exception& e) {
        // Also catches the exception of a failed name lookup in ConnectHost, so the text overloads
        // return false where the ip and port overloads throw.
        LogUtil::LogError(e.what());
        return false;
    }
}

void SocketClient::ConnectHost(const std::string& ip, int port, ge::Action<int> callback,
                               std::any sender) {
    in_addr address{};
    // A dotted address is taken as it is; anything else goes to getaddrinfo, which blocks the
    // caller until the lookup ends.
    if (::inet_pton(AF_INET, ip.c_str(), &address) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const int rc = ::getaddrinfo(ip.c_str(), nullptr, &hints, &found);
        if (rc == 0 && found) {
            // The hints ask for AF_INET only, which makes this cast valid. The first result is
            // used and the others are ignored.
            address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        } else if (rc == EAI_NODATA || rc == EAI_ADDRFAMILY || rc == 0) {
            LogUtil::LogError("Net===> Wrong Ip Adress!");
            // The attempt goes on and fails: nothing answers there.
            address.s_addr = htonl(INADDR_NONE);
        } else {
            // Thrown before ip_ and port_ are set, so ReConnect still aims at the previous target.
            throw ge::SystemException(ge::Format("{0}: {1}", ip, std::string(gai_strerror(rc))));
        }
        if (found)
            ::freeaddrinfo(found);
    }
    // Kept for ReConnect as the given text, not the resolved address, so a host name is looked up
    // again on each reconnect.
    ip_ = ip;
    port_ = port;
    StartAttempt(address.s_addr, ip, port, std::move(callback), std::move(sender));
}

void SocketClient::StartAttempt(uint32_t address, const std::string& host, int port,
                                ge::Action<int> callback, std::any sender) {
    // A live connection wins over the new request: nothing is reported and the callback is not
    // called.
    if (IsConnect()) {
        LogUtil::LogError("Socket is connected,this connect request will be aborted!");
        return;
    }
    // A new attempt ends the running one first: its watches would otherwise
    // report for (and close) the new socket.
    if (m_isConnecting || m_socket) {
        StopConnectEvents();
        Close();
    }
    const auto& reachable = reachability;
    // A bound reachability probe replaces the interface scan. If it says no, the attempt ends with
    // state 9 and no socket is made.
    if (!(reachable ? reachable() : DefaultReachability())) {
        DoNetStateChangedMainThread(NetState::SOCKET_NOREACHABLE, callback, sender);
        return;
    }
    LogUtil::LogFormat("Net ===> 正在连接服务器:Ip:{0},Port:{1}", host, port);
    DoNetStateChangedMainThread(NetState::SOCKET_STATE_CONNECT_DOING, callback, sender);
    try {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        // Already in network byte order from inet_pton or getaddrinfo, so unlike the port it is
        // not converted.
        to.sin_addr.s_addr = address;

        ge::Handle<SocketClient> self(this);
        // The failure callback must name its own connection, which does not exist yet, so it gets
        // a box that is filled after construction. The pointer in it is weak, as a shared one
        // would make the connection own itself through its callback.
        auto box = std::make_shared<std::weak_ptr<TcpConnection>>();
        std::shared_ptr<ReceiverSlot> slot = receiverSlot_;
        auto connection = std::make_shared<TcpConnection>(
            to,
            [slot](std::span<const uint8_t> body) {
                BufferReceiver receiver;
                {
                    // The lock covers only the copy. The receiver runs outside it, so it may call
                    // BindBufferReceiver without a deadlock.
                    std::lock_guard lock(slot->mutex);
                    receiver = slot->receiver;
                }
                if (receiver)
                    receiver(body);
            },
            [self, box](const std::string& message, const std::string& fullText) {
                LogUtil::LogError(message);
                LogUtil::LogError(fullText);
                std::weak_ptr<TcpConnection> lost = *box;
                if (IEventDispatcher* bus = InternalGobalDefine::eventDispatcher) {
                    // The loss is handled later through the dispatcher, not inside this callback.
                    // The handle gives null once the client is gone, and without a dispatcher the
                    // loss is only logged.
                    bus->Post(ge::Action<>([self, lost] {
                        if (SocketClient* client = self.get())
                            client->OnConnectionLost(lost.lock().get());
                    }));
                }
            });
        *box = connection;
        m_socket = connection;
        m_isConnecting = true;
        // Started only after the box and m_socket are set, so an early failure already finds the
        // connection it has to name.
        connection->Start();

        // Success is found by polling IsConnect, not by a call from the connection.
        m_connectEvent =
            std::make_shared<WaitUntilEvent>(ge::Func<bool>([self] {
                                                 SocketClient* client = self.get();
                                                 return client && client->IsConnect();
                                             }),
                                             ge::Action<>([self, callback] {
                                                 if (SocketClient* client = self.get())
                                                     client->OnConnectSucceeded(callback);
                                             }));
        m_connectEvent->Start();
        // The time limit of the same attempt: OnConnectSucceeded stops this watch, and
        // OnConnectTimedOut stops the one above.
        m_connectCheckEvent =
            std::make_shared<WaitEvent>(WaitEvent::Completed([self, callback](const std::any&) {
                                            if (SocketClient* client = self.get())
                                                client->OnConnectTimedOut(callback);
                                        }),
                                        static_cast<float>(m_connectTimeOut), std::any());
        m_connectCheckEvent->Start();
    } catch (const std::exception& e) {
        LogUtil::LogError(e.what());
        DoNetStateChangedMainThread(NetState::SOCKET_STATE_CONNECT_FAIL, callback, std::any());
    }
}

void SocketClient::OnConnectSucceeded(ge::Action<int> callback) {
    if (IsConnect()) {
        LogUtil::Log("连接服务器 -- 成功!");
        DoNetStateChangedMainThread(NetState::SOCKET_STATE_CONNECT_SUCCESS, callback, std::any());
    } else {
        LogUtil::LogError("连接服务器 -- 失败!");
        DoNetStateChangedMainThread(NetState::SOCKET_STATE_CONNECT_FAIL, callback, std::any());
    }
    m_isConnecting = false;
    StopConnectEvents();
}

void SocketClient::OnConnectTimedOut(ge::Action<int> callback) {
    // If the connection is up when the limit fires, the success watch does the reporting, so one
    // attempt does not yield both results.
    if (IsConnect())
        return;
    if (m_connectEvent) {
        m_connectEvent->Stop();
        m_connectEvent.reset();
    }
    // This watch is the one that has just fired, so it is dropped without a Stop.
    m_connectCheckEvent.reset();
    LogUtil::LogError("连接服务器 -- 失败!");
    DoNetStateChangedMainThread(NetState::SOCKET_STATE_CONNECT_FAIL, callback, std::any());
    m_isConnecting = false;
    // Closing reports once more: the state callback sees 2 and then 5, while the callback given to
    // Connect gets only the 2.
    Close();
}

void SocketClient::StopConnectEvents() {
    if (m_connectEvent) {
        m_connectEvent->Stop();
        m_connectEvent.reset();
    }
    if (m_connectCheckEvent) {
        m_connectCheckEvent->Stop();
        m_connectCheckEvent.reset();
    }
}

// The pointer is only compared, never followed. It is null when the lost connection has already
// been destroyed.
void SocketClient::OnConnectionLost(const TcpConnection* connection) {
    // A loss reported for a socket that was closed or replaced meanwhile
    // is old news.
    if (connection && m_socket.get() == connection)
        Close();
}

bool SocketClient::ReConnect() {
    // Empty until a Connect has got past its address lookup, so there is no target to return to.
    if (ip_.empty())
        throw ge::NullReferenceException("ip");
    if (m_socket) {
        if (m_isConnecting)
            throw ge::SystemException("Socket is connecting!");
        // StartAttempt refuses a request while IsConnect is true, so a live connection has to be
        // stopped first.
        if (IsConnect())
            Stop();
    }
    ConnectHost(ip_, port_, nullptr, std::any());
    return true;
}

// ---- closing

void SocketClient::Close() {
    if (!m_socket)
        return;
    // Moved out before anything else, so a second Close returns at once and a handler of the
    // closed state finds no socket.
    std::shared_ptr<TcpConnection> connection = std::move(m_socket);
    m_socket.reset();
    connection->RequestStop();
    // Kept rather than joined here, so that Close does not wait for the connection to finish;
    // Update joins it later.
    retired_.push_back(std::move(connection));
    m_isConnecting = false;
    DoNetStateChangedMainThread(NetState::SOCKET_STATE_CLOSED, nullptr, std::any());
}

void SocketClient::Close(ge::Action<> onClosed) {
    ge::Handle<SocketClient> self(this);
    Post(ge::Action<>([self, onClosed] {
        if (SocketClient* client = self.get())
            client->Close();
        // Runs even if the client is gone by then, so the caller gets its notice either way.
        if (onClosed)
            onClosed();
    }));
}

void SocketClient::Shutdown() {
    StopConnectEvents();
    if (m_socket) {
        // Unlike Close, this reports no state, so no handler is called while the object is being
        // destroyed.
        m_socket->RequestStop();
        retired_.push_back(std::move(m_socket));
        m_socket.reset();
    }
    m_isConnecting = false;
    ReapRetired(true);
}

void SocketClient::ReapRetired(bool all) {
    // The predicate also does the joining. With three retired connections of which the second is
    // unfinished, the first and third are joined and erased and one stays. With all set,
    // unfinished ones are waited for too.
    auto keep = std::remove_if(retired_.begin(), retired_.end(),
                               [all](const std::shared_ptr<TcpConnection>& c) {
                                   if (!all && !c->finished())
                                       return false;
                                   c->Join();
                                   return true;
                               });
    retired_.erase(keep, retired_.end());
}

void SocketClient::Update() {
    if (!retired_.empty())
        ReapRetired(false);
}

void SocketClient::OnDestroy() {
    Shutdown();
}

// ---- sending

void SocketClient::SendFailed(int cmd, bool asError) {
    if (asError)
        LogUtil::LogError("Net ===> 未连接服务器！");
    else
        LogUtil::Log("Net ===> 未连接服务器！");
    // The state goes out before the send-fail callback, both within the caller's own Send.
    DoNetStateChangedMainThread(NetState::SOCKET_STATE_LOSTCONNECTED, nullptr, std::any());
    if (m_onSendFailed)
        m_onSendFailed(cmd);
}

void SocketClient::Send(int cmd, const uint8_t* bytes, int length) {
    // A null pointer is accepted with length 0, which sends an empty body.
    if (length < 0 || (!bytes && length > 0))
        throw ge::ArgumentException("Send: the bytes do not hold `length` bytes.");
    if (!IsConnect()) {
        SendFailed(cmd, false);
        return;
    }
    // The bytes are copied into a vector, so the caller may reuse its buffer once Send returns.
    m_socket->SendAsync(cmd, std::vector<uint8_t>(bytes, bytes + length), nullptr);
}

void SocketClient::Send(int cmd, std::shared_ptr<INetSerializeStream> stream) {
    if (!stream)
        throw ge::ArgumentNullException("stream");
    if (!IsConnect()) {
        SendFailed(cmd, false);
        // The stream is released here because it is not handed on; when connected, it moves to the
        // connection instead.
        stream->Release();
        return;
    }
    m_socket->SendAsync(cmd, {}, std::move(stream));
}

void SocketClient::SendSync(int cmd, const uint8_t* bytes, int length) {
    if (length < 0 || (!bytes && length > 0))
        throw ge::ArgumentException("SendSync: the bytes do not hold `length` bytes.");
    if (!IsConnect()) {
        SendFailed(cmd, true);
        return;
    }
    // Blocks the caller for up to the connect time limit, taken as at least one second: a limit of
    // 0 or less becomes 1.
    const int sent =
        m_socket->SendBlocking(bytes, length, std::chrono::seconds(std::max(1, m_connectTimeOut)));
    LogUtil::Log(
        ge::Format("Net ===> 发送Net消息： cmd: {0} length :{1} —————— {2}", cmd, length, sent));
}

// ---- reports

void SocketClient::DoNetStateChangedMainThread(int state, const ge::Action<int>& callback,
                                               std::any sender) {
    NetState::LogStateInfo(state);
    // The bound state callback hears each state first. After it, either the callback of the
    // attempt or the published event follows, never both, so the sender is passed on only when
    // there is no callback.
    if (m_onConnectState)
        m_onConnectState(state);
    if (callback)
        callback(state);
    else
        PostSync(EventObject(
            std::make_shared<NetState>(static_cast<uint8_t>(state), std::move(sender))));
}

}  // namespace PirnEngine
