#pragma once
// The framework's network service, loaded as the plug-in "NetworkPlugin"
// (class "PirnEngine.NetworkPlugin") on the app's scene object. It puts
// together, on its own object, the frame codec (NetSerializer), the TCP
// client (SocketClient) and the HTTP client (HttpClient), and keeps:
// - the listeners of each response protocol id (a response to a request
//   with id n carries id n + 1);
// - two hand-over lanes (socket and HTTP) from the worker threads to the
//   main thread, drained by the per-frame routine DoResponsesPublish, at
//   most one entry of each lane per frame;
// - the pending requests of tracked sends, each lost after 3 seconds of
//   frame time without its response (aged by a bus updater, at most one
//   lost per frame);
// - six intercept hooks and the bridges of a script runtime.
//
// Running: StartNet (run by every Connect) starts the routine and the
// time-out check; StopNet stops them and the TCP client, empties the lanes
// and the pending list. UnLoad (and OnDestroy) also stop them, close the
// connection and stop the workers, so nothing calls into an unloaded
// plug-in.
//
// Listeners get a NetObject: the decoded message of a socket response, the
// HTTP response of an HTTP result, or neither (a lost request, a frame
// without a message). An HTTP response goes back to its pool after the
// listeners ran: copy what you keep. A listener may register, unregister,
// send or encode; one that unregisters itself makes the listener after it
// miss that publication. An error thrown by a listener is logged and ends
// that publication only.
//
// Threads: everything on the main thread but OnSocketResponse, which the
// TCP client's worker calls for each frame body (decoding there, under the
// codec lock, then queueing under the plug-in lock; never both). The
// plug-in lock `sync` (static, re-entrant) guards the listeners, the
// pending list and the lanes; listeners run while it is held.

#include <any>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/core/interfaces.h"
#include "framework/data/object_pool.h"
#include "framework/log/log_util.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/routine.h"
#include "net/codec/net_serializer.h"
#include "net/http/http_client.h"
#include "net/tcp/socket_client.h"

namespace PirnEngine {

// What the listeners of a response id receive.
struct NetObject {
    // The decoded message of a socket response.
    ProtoMessage message;
    // The response of an HTTP result; valid during the call only.
    HttpResponse* http = nullptr;

    bool isNull() const { return !message && !http; }
    // The message as a generated class, or null.
    template <class T>
    std::shared_ptr<T> As() const {
        return std::dynamic_pointer_cast<T>(message);
    }
};

using NetListener = ge::Action<const NetObject&>;

// One pending request. Pooled; main thread, under the plug-in lock.
class SocketRequestRef {
public:
    int Protocol = 0;
    // Seconds left before the request counts as lost.
    float Time = 0;

    static std::shared_ptr<SocketRequestRef> Get();
    static void Release(const std::shared_ptr<SocketRequestRef>& record);
    void Reset() {
        Protocol = 0;
        Time = 0;
    }
    static ObjectPool<SocketRequestRef>& pool();
};

// The serializer's type-adapter hook as a script runtime fills it (the
// Protocol Buffers library of this build consults none; the plug-in keeps
// it for module code that does).
class IProtoTypeAdapter {
public:
    virtual ~IProtoTypeAdapter() = default;
    virtual ProtoType timeSpanType() const = 0;
    virtual ProtoType guidType() const = 0;
    virtual ProtoType uriType() const = 0;
    virtual ProtoType byteArrayType() const = 0;
    virtual ProtoType typeType() const = 0;
    // Each calls its bridge; a missing bridge is a ge::NullReferenceException.
    virtual ProtoType GetListItemType(ProtoType listType) = 0;
    virtual std::any ConvertInstance(const std::any& instance) = 0;
    virtual std::any CreateInstance(ProtoType type) = 0;
};

class INetworkPlugin : public INetwork, public IHttpNetwork, public IPlugin {
public:
    virtual int RequestProtocolCount() const = 0;
    virtual std::shared_ptr<INetSerializeStream> Encode(int NCProtocol, ProtoType type,
                                                        const google::protobuf::Message* data,
                                                        int serverID) = 0;
    virtual ProtoMessage Decode(ProtoType type, std::span<const uint8_t> bytes, int length,
                                int offset) = 0;
    virtual ProtoMessage Decode(int NSProtocol, std::span<const uint8_t> NSBytes, int length,
                                int offset) = 0;
    virtual void SetClientID(int64_t uid) = 0;
    virtual int64_t GetClientID() const = 0;
    virtual void SetGateServerID(int id) = 0;
    virtual int GetGateID() const = 0;
    // Adds a listener of a response id unless the id's list holds it.
    virtual void Register(int NSProtocol, NetListener listener) = 0;
    // Removes the first equal listener of the id's list.
    virtual void UnRegister(int NSProtocol, const NetListener& listener) = 0;
    virtual void StartNet() = 0;
    virtual void StopNet() = 0;
    virtual void BindNetResponseHandler(std::shared_ptr<INetResponseHandler> handler) = 0;
    virtual void BindSocketSendFailCallback(ge::Action<int> sendFailCallback) = 0;
    // Sends without a pending entry or hook.
    virtual void SendUndirection(int cmd, const uint8_t* bytes, int length) = 0;
    virtual void SendSyncUndirection(int cmd, const uint8_t* bytes, int length) = 0;
    virtual void SendUndirection(int cmd, std::shared_ptr<INetSerializeStream> stream) = 0;
    // Sends with a pending entry but without the request hook.
    virtual void SendNoMask(int cmd, const uint8_t* bytes, int length) = 0;
    virtual void SendNoMask(int cmd, std::shared_ptr<INetSerializeStream> stream) = 0;
    // Each bind replaces the hook; an empty action unbinds.
    virtual void BindProtocolRequestIntercept(ge::Action<int> callback) = 0;
    virtual void BindProtocolResponseIntercept(ge::Action<int> callback) = 0;
    virtual void BindHttpRequestIntercept(ge::Action<> callback) = 0;
    virtual void BindHttpResponseIntercept(ge::Action<> callback) = 0;
    virtual void BindConnectIntercept(ge::Action<int> callback) = 0;
    virtual void BindProtocolLostIntercept(ge::Action<int> callback) = 0;
    // Encode with the stored gate id.
    virtual std::shared_ptr<INetSerializeStream> Encode(int NCProtocol, ProtoType type,
                                                        const google::protobuf::Message* data) = 0;
};

class NetworkPlugin final : public GBehavior, public INetworkPlugin, public IProtoTypeAdapter {
public:
    // Seconds a tracked request waits for its response.
    static constexpr float kRequestTimeOut = 3.0f;

    // The plug-in lock.
    static std::recursive_mutex sync;
    // The process-wide request sequence counter (codec lock); starts at 1
    // and wraps from the largest int32 to the smallest.
    static inline int32_t HashID = 1;
    // Returns HashID and moves it on by one. Called by the codec under its lock.
    static int GetAutoHashID();
    // The adapter installed by "network.configcallbacks", or null.
    static IProtoTypeAdapter* typeAdapter();
    // The tagged logger "Network" (the plug-in writes through LogUtil).
    static Logger& logger();

    NetworkPlugin() = default;
    ~NetworkPlugin() override;

    // ---- IPlugin
    void Load(IPluginManager* pluginManager) override;
    void UnLoad() override;

    // ---- INetworkPlugin
    int RequestProtocolCount() const override;
    std::shared_ptr<INetSerializeStream> Encode(int NCProtocol, ProtoType type,
                                                const google::protobuf::Message* data,
                                                int serverID) override;
    std::shared_ptr<INetSerializeStream> Encode(int NCProtocol, ProtoType type,
                                                const google::protobuf::Message* data) override;
    ProtoMessage Decode(ProtoType type, std::span<const uint8_t> bytes, int length,
                        int offset) override;
    ProtoMessage Decode(int NSProtocol, std::span<const uint8_t> NSBytes, int length,
                        int offset) override;
    void SetClientID(int64_t uid) override { m_clientID = uid; }
    int64_t GetClientID() const override { return m_clientID; }
    void SetGateServerID(int id) override { m_serverID = id; }
    int GetGateID() const override { return m_serverID; }
    void Register(int NSProtocol, NetListener listener) override;
    void UnRegister(int NSProtocol, const NetListener& listener) override;
    void StartNet() override;
    void StopNet() override;
    void BindNetResponseHandler(std::shared_ptr<INetResponseHandler> handler) override;
    void BindSocketSendFailCallback(ge::Action<int> sendFailCallback) override;
    void SendUndirection(int cmd, const uint8_t* bytes, int length) override;
    void SendSyncUndirection(int cmd, const uint8_t* bytes, int length) override;
    void SendUndirection(int cmd, std::shared_ptr<INetSerializeStream> stream) override;
    void SendNoMask(int cmd, const uint8_t* bytes, int length) override;
    void SendNoMask(int cmd, std::shared_ptr<INetSerializeStream> stream) override;
    void BindProtocolRequestIntercept(ge::Action<int> callback) override {
        m_onProtocolRequestIntercept = std::move(callback);
    }
    void BindProtocolResponseIntercept(ge::Action<int> callback) override {
        m_onProtocolResponseIntercept = std::move(callback);
    }
    void BindHttpRequestIntercept(ge::Action<> callback) override {
        m_onHttpRequestIntercept = std::move(callback);
    }
    void BindHttpResponseIntercept(ge::Action<> callback) override {
        m_onHttpResponseIntercept = std::move(callback);
    }
    void BindConnectIntercept(ge::Action<int> callback) override {
        m_onConnectIntercept = std::move(callback);
    }
    void BindProtocolLostIntercept(ge::Action<int> callback) override {
        m_onProtocolLost = std::move(callback);
    }

    // ---- INetwork (forwarded to the TCP client; each Connect runs StartNet first)
    std::string ip() const override;
    int port() const override;
    int connectTimeOut() const override;
    void SetConnectTimeOut(int seconds) override;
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
    void Stop() override;
    // Tracked, with the request hook.
    void Send(int cmd, const uint8_t* bytes, int length) override;
    void Send(int cmd, std::shared_ptr<INetSerializeStream> stream) override;
    void SendSync(int cmd, const uint8_t* bytes, int length) override;

    // ---- IHttpNetwork (the GETs and POSTs call the HTTP request hook first)
    void HttpGet(const std::string& url, HttpCallback callback) override;
    void HttpGet(const std::string& url, HttpCallback callback,
                 const std::string& contentType) override;
    void HttpGet(const std::string& url, int NCProtocol) override;
    void HttpGet(int NCProtocol, std::shared_ptr<HttpRequest> request) override;
    void HttpGet(std::shared_ptr<HttpRequest> request, HttpCallback callback) override;
    void HttpPost(std::shared_ptr<HttpRequest> request, HttpCallback callback) override;
    void HttpPost(int NCProtocol, std::shared_ptr<HttpRequest> request) override;
    void HttpDownload(const std::string& url, const std::string& savePath,
                      DownloadProgress progressCallback, DownloadDone successCallback) override;
    void HttpDownload(const std::string& url, const std::string& savePath,
                      const std::string& fileName, DownloadProgress progressCallback,
                      DownloadDone successCallback) override;

    // ---- IProtoTypeAdapter
    ProtoType timeSpanType() const override { return timeSpanType_; }
    ProtoType guidType() const override { return guidType_; }
    ProtoType uriType() const override { return uriType_; }
    ProtoType byteArrayType() const override { return byteArrayType_; }
    ProtoType typeType() const override { return typeType_; }
    ProtoType GetListItemType(ProtoType listType) override;
    std::any ConvertInstance(const std::any& instance) override;
    std::any CreateInstance(ProtoType type) override;

    // Assembles the components again (step 3 of Load).
    void Init();
    // Calls only the HTTP response hook.
    void OnHttpGetResponse(HttpResponse* response);

    // The TCP client's receiver of frame bodies (a worker thread).
    void OnSocketResponse(std::span<const uint8_t> body);
    // The HTTP client's response callback (main thread).
    void OnHttpResponse(int protocol, const std::shared_ptr<HttpResponse>& response);
    // The TCP client's state callback (main thread).
    void OnConnectState(int state);
    // The bus updater that ages the pending requests.
    void UpdateInterceptCheck();

    bool isRunning() const { return m_isRunning; }
    // Entries waiting in each lane (tests).
    size_t socketLaneSize() const;
    size_t httpLaneSize() const;
    INetSerializer* serializer() const { return m_serializer; }
    INetworkClient* client() const { return m_client; }
    IHttpClient* httpClient() const { return m_httpClient; }

    // Bridges a script runtime installs with "network.configcallbacks".
    ge::Func<ProtoMessage, const std::string&> m_createProtoInstanceBrige;
    ge::Func<ProtoType, int> m_getProtocolTypes;
    ge::Func<std::any, const std::any&> m_convertInstanceBrige;
    ge::Func<ProtoType, ProtoType> m_getListItemTypeBrige;
    ge::Func<ProtoType, const std::string&> m_getTypeBrige;
    ge::Func<std::any, ProtoType> m_createInstanceBrige;

protected:
    void OnDestroy() override;

private:
    void OnNetworkPluginEventCallback(const EventMessagePtr& message);
    void OnNetserializerCallbacksBinding(const EventMessagePtr& message);
    void AddIntercept(int protocol);
    void ClearPending();
    void ClearLanes();
    void StartInterceptCheck();
    void StopInterceptCheck();
    void StopRunning();
    ge::Routine DoResponsesPublish();
    void PublishLanes();
    void SocketPublication(int protocol, const ProtoMessage& message);
    void PublishToListeners(int protocol, const NetObject& object);
    void Assemble();
    void Disassemble();
    INetwork& network() const;
    IHttpNetwork& http() const;

    int m_serverID = 0;
    ge::Action<int> m_onProtocolRequestIntercept;
    ge::Action<int> m_onProtocolResponseIntercept;
    ge::Action<> m_onHttpRequestIntercept;
    ge::Action<> m_onHttpResponseIntercept;
    ge::Action<int> m_onConnectIntercept;
    ge::Action<int> m_onProtocolLost;
    bool m_isInterceptCheckWaiting = false;
    std::vector<std::shared_ptr<SocketRequestRef>> m_InterceptHashSet;
    ProtoType timeSpanType_ = nullptr;
    ProtoType guidType_ = nullptr;
    ProtoType uriType_ = nullptr;
    ProtoType byteArrayType_ = nullptr;
    ProtoType typeType_ = nullptr;

    INetSerializer* m_serializer = nullptr;
    std::shared_ptr<INetResponseHandler> m_responseHandler =
        std::make_shared<DefaultResponseHandler>();
    INetworkClient* m_client = nullptr;
    INetwork* clientNetwork_ = nullptr;
    int64_t m_clientID = 0;
    IHttpClient* m_httpClient = nullptr;
    IHttpNetwork* httpNetwork_ = nullptr;
    ge::Handle<ge::Component> clientComponent_;
    ge::Handle<ge::Component> httpComponent_;

    std::map<int, std::vector<NetListener>> m_eventReceivers;
    std::deque<std::pair<int, ProtoMessage>> m_responseQueue;
    std::deque<std::pair<int, std::shared_ptr<HttpResponse>>> m_responseQueueHttp;
    bool m_isRunning = false;
    bool loaded_ = false;
    ge::RoutineHandle publishRoutine_;
    // The named-event handlers (from Load) and the time-out updater: they
    // leave the bus with the plug-in, even one destroyed without UnLoad.
    std::vector<ge::Connection> subscriptions_;
    ge::Connection interceptCheck_;
};

}  // namespace PirnEngine
