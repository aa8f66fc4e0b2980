#pragma once
// The connection-state event of the TCP client: a state code and the object
// that the caller of Connect passed (for the states raised when an attempt
// starts, 3 and 9; empty for the others). Published as a typed event
// (EventObject of a std::shared_ptr<NetState>) when a Connect was made
// without a callback.

#include <any>
#include <cstdint>

namespace PirnEngine {

class NetState final {
public:
    static constexpr uint8_t SOCKET_STATE_CONNECT_SUCCESS = 1;
    static constexpr uint8_t SOCKET_STATE_CONNECT_FAIL = 2;
    static constexpr uint8_t SOCKET_STATE_CONNECT_DOING = 3;
    static constexpr uint8_t SOCKET_STATE_CONNECTED = 4;
    static constexpr uint8_t SOCKET_STATE_CLOSED = 5;
    static constexpr uint8_t SOCKET_STATE_LOSTCONNECTED = 6;
    static constexpr uint8_t SOCKET_STATE_RECONNECT = 7;
    static constexpr uint8_t SOCKET_STATE_NOTSTART = 8;
    static constexpr uint8_t SOCKET_NOREACHABLE = 9;

    NetState() = default;
    NetState(uint8_t s, std::any from) : state(s), sender(std::move(from)) {}

    // Writes the state's text as an information line through LogUtil;
    // "未定义的网络状态" for a value that is no state. Any thread.
    static void LogStateInfo(int state);

    uint8_t state = 0;
    std::any sender;
};

}  // namespace PirnEngine
