#pragma once
// The module facade plus the network: every operation forwards to the one
// network plug-in of the process (`network`, handed over by HotfixedPlugin
// when it loads and taken back when it unloads). The base of the game's
// module classes; modules loaded from outside use its network operations.
//
// The operations that take a message encode a request frame first (the
// message's own type, the gate id given or the plug-in's), then send it:
// - Send: tracked, with the request hook; in builds without NDEBUG the
//   message is also written to the engine log as JSON (release builds never
//   log message contents, which may hold tokens);
// - SendNoMask: tracked, no request hook; SendUndirection: not tracked;
// - SendSync / SendSyncUndirection: blocking, then the stream goes back to
//   its pool;
// - HttpPost(id, url, message[, cid]): POSTs the frame bytes (cid as the
//   gate id); the result reaches the listeners of id + 1.
// The asynchronous sends hand their stream to the TCP client, which gives
// it back when the send completes or fails.
//
// Main thread only. Without a plug-in every operation throws
// ge::NullReferenceException("network").

#include <any>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/modules/hotfixed_object.h"
#include "net/plugin/network_plugin.h"

namespace PirnEngine {

class NetHotfixedObject : public HotfixedObject {
public:
    // The network plug-in; null until HotfixedPlugin hands it over.
    static inline INetworkPlugin* network = nullptr;
    // HotfixedPlugin's receiver: keeps the plug-in when it is one.
    static void ReceiveNetwork(IPlugin* plugin);

    void SetClientID(int64_t uid);
    int64_t GetClientID() const;
    int GetGateID() const;
    void SetGateID(int gateID);
    // Loads the plug-in once more (its subscriptions and pause callback
    // are then made twice).
    void Load(IPluginManager* pluginManager);
    bool IsConnect();
    bool ReConnect();
    void BindSocketSendFailCallback(ge::Action<int> callback);
    void Connect(const std::string& ip, int port, std::any sender);
    bool Connect(const std::string& ipAndPort, std::any sender);
    bool Connect(const std::string& ipAndPort, ge::Action<int> callback, std::any sender);
    void Connect(const std::string& ip, int port, ge::Action<int> callback, std::any sender);
    void Connect(const std::string& ip, int port) = delete;
    void Close();
    void Close(ge::Action<> onClosed);
    void Stop();
    void StartNet();
    void StopNet();
    std::string ip() const;
    int port() const;
    int connectTimeOut() const;
    void SetConnectTimeOut(int seconds);
    void Register(int NSProtocol, NetListener listener);
    void UnRegister(int NSProtocol, const NetListener& listener);

    void Send(int cmd, const uint8_t* bytes, int length);
    void SendSync(int cmd, const uint8_t* bytes, int length);
    void SendUndirection(int cmd, const uint8_t* bytes, int length);
    void SendSyncUndirection(int cmd, const uint8_t* bytes, int length);

    void Send(int NCProtocol, const google::protobuf::Message& proto, int gateID);
    void Send(int NCProtocol, const google::protobuf::Message& proto);
    void Send(int NCProtocol);
    void SendNoMask(int NCProtocol, const google::protobuf::Message& proto);
    void SendNoMask(int NCProtocol);
    void SendUndirection(int NCProtocol, const google::protobuf::Message& proto, int gateID);
    void SendUndirection(int NCProtocol, const google::protobuf::Message& proto);
    void SendUndirection(int NCProtocol);
    void SendSync(int NCProtocol, const google::protobuf::Message& proto);
    void SendSyncUndirection(int NCProtocol, const google::protobuf::Message& proto, int gateID);
    void SendSyncUndirection(int NCProtocol, const google::protobuf::Message& proto);

    void HttpGet(const std::string& url, HttpCallback callback);
    void HttpGet(const std::string& url, HttpCallback callback, const std::string& contentType);
    void HttpGet(const std::string& url, int NCProtocol);
    void HttpGet(int NCProtocol, std::shared_ptr<HttpRequest> request);
    void HttpGet(std::shared_ptr<HttpRequest> request, HttpCallback callback);
    void HttpPost(int NCProtocol, std::shared_ptr<HttpRequest> request);
    void HttpPost(std::shared_ptr<HttpRequest> request, HttpCallback callback);
    void HttpPost(int NCProtocol, const std::string& url, const google::protobuf::Message& proto,
                  int cid);
    void HttpPost(int NCProtocol, const std::string& url, const google::protobuf::Message& proto);
    void HttpDownload(const std::string& url, const std::string& savePath,
                      DownloadProgress progressCallback, DownloadDone successCallback);
    void HttpDownload(const std::string& url, const std::string& savePath,
                      const std::string& fileName, DownloadProgress progressCallback,
                      DownloadDone successCallback);
    // The default time-out of HTTP requests made afterwards, in ms.
    void HttpSetTimeout(int timeOut);

protected:
    NetHotfixedObject() = default;
    static INetworkPlugin& Net();
    std::shared_ptr<INetSerializeStream> EncodeFrame(int NCProtocol,
                                                     const google::protobuf::Message* proto,
                                                     int gateID);
};

// A module base that binds the plug-in's six intercept hooks.
class NetInterceptHotFixedModule : public NetHotfixedObject {
public:
    void BindProtocolRequestIntercept(ge::Action<int> callback);
    void BindProtocolResponseIntercept(ge::Action<int> callback);
    void BindHttpRequestIntercept(ge::Action<> callback);
    void BindHttpResponseIntercept(ge::Action<> callback);
    void BindConnectIntercept(ge::Action<int> callback);
    void BindProtocolLostIntercept(ge::Action<int> callback);
    int RequestProtocolCount() const;

protected:
    NetInterceptHotFixedModule() = default;
};

}  // namespace PirnEngine
