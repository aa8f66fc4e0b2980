/*
 * Turns a connection-state code into one fixed log line through a switch, keeping no state of its
 * own, so a new code needs its own case here or it is logged as undefined.
 */
#include "net/tcp/net_state.h"

#include "framework/log/log_util.h"

namespace PirnEngine {

void NetState::LogStateInfo(int state) {
    switch (state) {
        case SOCKET_STATE_CONNECT_SUCCESS:
            LogUtil::Log("服务器连接成功！");
            break;
        case SOCKET_STATE_CONNECT_FAIL:
        // A failed attempt (2) and a lost connection (6) share one text, so the log alone does not
        // tell them apart.
        case SOCKET_STATE_LOSTCONNECTED:
            LogUtil::Log("服务器连接失败");
            break;
        case SOCKET_STATE_CONNECT_DOING:
            LogUtil::Log("服务器正在连接");
            break;
        case SOCKET_STATE_CONNECTED:
            LogUtil::Log("服务器已经连接");
            break;
        case SOCKET_STATE_CLOSED:
            LogUtil::Log("服务器已关闭");
            break;
        case SOCKET_STATE_RECONNECT:
            LogUtil::Log("正在重新连接服务器");
            break;
        case SOCKET_STATE_NOTSTART:
            LogUtil::Log("服务器未连接");
            break;
        case SOCKET_NOREACHABLE:
            LogUtil::Log("没有网络信号");
            break;
        default:
            LogUtil::Log("未定义的网络状态");
            break;
    }
}

}  // namespace PirnEngine
