/*
 * Gives game code one place to reach the network plugin, passing nearly every call on to it.
 * ReceiveNetwork has to come first, since the calls go through Net(), which throws while no plugin
 * is set. Protobuf messages are first encoded by the plugin into a stream, with a gate ID that is
 * either given or read at the time of the call. Non-blocking sends hand that stream over to the
 * plugin, while blocking sends and the protobuf HTTP post keep it and release it themselves.
 */
#include "net/plugin/net_hotfixed_object.h"

#include <google/protobuf/util/json_util.h>

#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace PirnEngine {

void NetHotfixedObject::ReceiveNetwork(IPlugin* plugin) {
    // The cast gives null for a null plugin or one that is not an INetworkPlugin. Nothing is
    // reported here; the next call through Net() throws.
    network = dynamic_cast<INetworkPlugin*>(plugin);
}

INetworkPlugin& NetHotfixedObject::Net() {
    // Turns a missing plugin into an exception that names the field, instead of a null dereference
    // in whichever forwarder was called.
    if (!network)
        throw ge::NullReferenceException("network");
    return *network;
}

std::shared_ptr<INetSerializeStream> NetHotfixedObject::EncodeFrame(
    int NCProtocol, const google::protobuf::Message* proto, int gateID) {
    // A null proto stands for a protocol without a message: the descriptor is then null too, and
    // the plugin still encodes a frame with the protocol number and gate ID.
    return Net().Encode(NCProtocol, proto ? proto->GetDescriptor() : nullptr, proto, gateID);
}

void NetHotfixedObject::SetClientID(int64_t uid) {
    Net().SetClientID(uid);
}
int64_t NetHotfixedObject::GetClientID() const {
    return Net().GetClientID();
}
int NetHotfixedObject::GetGateID() const {
    return Net().GetGateID();
}
void NetHotfixedObject::SetGateID(int gateID) {
    Net().SetGateServerID(gateID);
}
void NetHotfixedObject::Load(IPluginManager* pluginManager) {
    Net().Load(pluginManager);
}
bool NetHotfixedObject::IsConnect() {
    // Without a plugin this throws and does not return false, so it cannot be used to test whether
    // a plugin was received.
    return Net().IsConnect();
}
bool NetHotfixedObject::ReConnect() {
    return Net().ReConnect();
}
void NetHotfixedObject::BindSocketSendFailCallback(ge::Action<int> callback) {
    Net().BindSocketSendFailCallback(std::move(callback));
}
void NetHotfixedObject::Connect(const std::string& ip, int port, std::any sender) {
    Net().Connect(ip, port, std::move(sender));
}
bool NetHotfixedObject::Connect(const std::string& ipAndPort, std::any sender) {
    // Unlike the overload with a separate ip and port, the combined address form returns the
    // plugin's bool.
    return Net().Connect(ipAndPort, std::move(sender));
}
bool NetHotfixedObject::Connect(const std::string& ipAndPort, ge::Action<int> callback,
                                std::any sender) {
    return Net().Connect(ipAndPort, std::move(callback), std::move(sender));
}
void NetHotfixedObject::Connect(const std::string& ip, int port, ge::Action<int> callback,
                                std::any sender) {
    Net().Connect(ip, port, std::move(callback), std::move(sender));
}
void NetHotfixedObject::Close() {
    Net().Close();
}
void NetHotfixedObject::Close(ge::Action<> onClosed) {
    Net().Close(std::move(onClosed));
}
void NetHotfixedObject::Stop() {
    Net().Stop();
}
void NetHotfixedObject::StartNet() {
    Net().StartNet();
}
void NetHotfixedObject::StopNet() {
    Net().StopNet();
}
std::string NetHotfixedObject::ip() const {
    return Net().ip();
}
int NetHotfixedObject::port() const {
    return Net().port();
}
int NetHotfixedObject::connectTimeOut() const {
    return Net().connectTimeOut();
}
void NetHotfixedObject::SetConnectTimeOut(int seconds) {
    Net().SetConnectTimeOut(seconds);
}
void NetHotfixedObject::Register(int NSProtocol, NetListener listener) {
    Net().Register(NSProtocol, std::move(listener));
}
void NetHotfixedObject::UnRegister(int NSProtocol, const NetListener& listener) {
    Net().UnRegister(NSProtocol, listener);
}

// The raw-byte sends skip EncodeFrame: the caller's bytes go to the plugin as given, and no gate
// ID is added here.
void NetHotfixedObject::Send(int cmd, const uint8_t* bytes, int length) {
    Net().Send(cmd, bytes, length);
}
void NetHotfixedObject::SendSync(int cmd, const uint8_t* bytes, int length) {
    Net().SendSync(cmd, bytes, length);
}
void NetHotfixedObject::SendUndirection(int cmd, const uint8_t* bytes, int length) {
    Net().SendUndirection(cmd, bytes, length);
}
void NetHotfixedObject::SendSyncUndirection(int cmd, const uint8_t* bytes, int length) {
    Net().SendSyncUndirection(cmd, bytes, length);
}

void NetHotfixedObject::Send(int NCProtocol, const google::protobuf::Message& proto, int gateID) {
    // Encoded before the log step, so an encoding that throws leaves no log line for a message
    // that was not sent.
    auto stream = EncodeFrame(NCProtocol, &proto, gateID);
#ifndef NDEBUG
    // Debug builds write the message as JSON to the log. A failed conversion drops only the log
    // line; the send goes on.
    std::string json;
    if (google::protobuf::util::MessageToJsonString(proto, &json).ok())
        ge::Log::Info(json);
#endif
    // The stream is moved to the plugin, so it must not be used or released here afterwards; that
    // is why no StreamGuard is involved.
    Net().Send(NCProtocol, std::move(stream));
}
void NetHotfixedObject::Send(int NCProtocol, const google::protobuf::Message& proto) {
    // Goes through the overload with a gate ID, so these messages are logged in debug builds as
    // well.
    Send(NCProtocol, proto, GetGateID());
}
void NetHotfixedObject::Send(int NCProtocol) {
    // Calls the plugin directly, as there is no message to log.
    Net().Send(NCProtocol, EncodeFrame(NCProtocol, nullptr, GetGateID()));
}
void NetHotfixedObject::SendNoMask(int NCProtocol, const google::protobuf::Message& proto) {
    // Encodes with the current gate ID like Send, but has no JSON log in debug builds.
    Net().SendNoMask(NCProtocol, EncodeFrame(NCProtocol, &proto, GetGateID()));
}
void NetHotfixedObject::SendNoMask(int NCProtocol) {
    Net().SendNoMask(NCProtocol, EncodeFrame(NCProtocol, nullptr, GetGateID()));
}
void NetHotfixedObject::SendUndirection(int NCProtocol, const google::protobuf::Message& proto,
                                        int gateID) {
    // The gate ID applies to this frame only; the plugin's stored one is not changed by this call.
    Net().SendUndirection(NCProtocol, EncodeFrame(NCProtocol, &proto, gateID));
}
void NetHotfixedObject::SendUndirection(int NCProtocol, const google::protobuf::Message& proto) {
    SendUndirection(NCProtocol, proto, GetGateID());
}
void NetHotfixedObject::SendUndirection(int NCProtocol) {
    Net().SendUndirection(NCProtocol, EncodeFrame(NCProtocol, nullptr, GetGateID()));
}

namespace {
// Gives a stream back when the blocking send is over, also on an error.
struct StreamGuard {
    std::shared_ptr<INetSerializeStream> stream;
    ~StreamGuard() {
        if (stream)
            stream->Release();
    }
};
}  // namespace

void NetHotfixedObject::SendSync(int NCProtocol, const google::protobuf::Message& proto) {
    // The guard must outlive the send, which reads through a raw pointer into the stream's buffer.
    // The length is taken from the stream and not from the buffer's size.
    StreamGuard g{EncodeFrame(NCProtocol, &proto, GetGateID())};
    Net().SendSync(NCProtocol, g.stream->GetBuffer().data(), g.stream->Length());
}
void NetHotfixedObject::SendSyncUndirection(int NCProtocol, const google::protobuf::Message& proto,
                                            int gateID) {
    // Same lifetime rule as in SendSync: the stream is released when the call has returned or
    // thrown.
    StreamGuard g{EncodeFrame(NCProtocol, &proto, gateID)};
    Net().SendSyncUndirection(NCProtocol, g.stream->GetBuffer().data(), g.stream->Length());
}
void NetHotfixedObject::SendSyncUndirection(int NCProtocol,
                                            const google::protobuf::Message& proto) {
    SendSyncUndirection(NCProtocol, proto, GetGateID());
}

void NetHotfixedObject::HttpGet(const std::string& url, HttpCallback callback) {
    Net().HttpGet(url, std::move(callback));
}
void NetHotfixedObject::HttpGet(const std::string& url, HttpCallback callback,
                                const std::string& contentType) {
    Net().HttpGet(url, std::move(callback), contentType);
}
void NetHotfixedObject::HttpGet(const std::string& url, int NCProtocol) {
    Net().HttpGet(url, NCProtocol);
}
void NetHotfixedObject::HttpGet(int NCProtocol, std::shared_ptr<HttpRequest> request) {
    // The request goes back to its pool once the plugin has copied what it needs, so a caller that
    // kept a pointer must not use it after this call.
    Net().HttpGet(NCProtocol, std::move(request));
}
void NetHotfixedObject::HttpPost(int NCProtocol, std::shared_ptr<HttpRequest> request) {
    Net().HttpPost(NCProtocol, std::move(request));
}
void NetHotfixedObject::HttpGet(std::shared_ptr<HttpRequest> request, HttpCallback callback) {
    Net().HttpGet(std::move(request), std::move(callback));
}
void NetHotfixedObject::HttpPost(std::shared_ptr<HttpRequest> request, HttpCallback callback) {
    Net().HttpPost(std::move(request), std::move(callback));
}
void NetHotfixedObject::HttpPost(int NCProtocol, const std::string& url,
                                 const google::protobuf::Message& proto, int cid) {
    // The cid is passed in the gate ID's place. The guard releases the stream on leaving, also
    // when SetUrl throws for an empty url, in which case nothing is posted.
    StreamGuard g{EncodeFrame(NCProtocol, &proto, cid)};
    auto request = HttpRequest::Get();
    request->SetUrl(url);
    // The request gets its own array of the frame's bytes, so releasing the stream does not affect
    // the post.
    request->SetData(g.stream->ToArray());
    Net().HttpPost(NCProtocol, std::move(request));
}
void NetHotfixedObject::HttpPost(int NCProtocol, const std::string& url,
                                 const google::protobuf::Message& proto) {
    HttpPost(NCProtocol, url, proto, GetGateID());
}
void NetHotfixedObject::HttpDownload(const std::string& url, const std::string& savePath,
                                     DownloadProgress progressCallback,
                                     DownloadDone successCallback) {
    Net().HttpDownload(url, savePath, std::move(progressCallback), std::move(successCallback));
}
void NetHotfixedObject::HttpDownload(const std::string& url, const std::string& savePath,
                                     const std::string& fileName, DownloadProgress progressCallback,
                                     DownloadDone successCallback) {
    Net().HttpDownload(url, savePath, fileName, std::move(progressCallback),
                       std::move(successCallback));
}
void NetHotfixedObject::HttpSetTimeout(int timeOut) {
    // Changes the default that HttpRequest's constructor copies; this write does not alter
    // requests that already exist. It needs no plugin, so it may be called before ReceiveNetwork.
    HttpRequest::TIMEOUT = timeOut;
}

void NetInterceptHotFixedModule::BindProtocolRequestIntercept(ge::Action<int> callback) {
    // Like the other binders below, this needs the plugin to be set already: a callback bound too
    // early is not kept for later, the call throws.
    Net().BindProtocolRequestIntercept(std::move(callback));
}
void NetInterceptHotFixedModule::BindProtocolResponseIntercept(ge::Action<int> callback) {
    Net().BindProtocolResponseIntercept(std::move(callback));
}
void NetInterceptHotFixedModule::BindHttpRequestIntercept(ge::Action<> callback) {
    Net().BindHttpRequestIntercept(std::move(callback));
}
void NetInterceptHotFixedModule::BindHttpResponseIntercept(ge::Action<> callback) {
    Net().BindHttpResponseIntercept(std::move(callback));
}
void NetInterceptHotFixedModule::BindConnectIntercept(ge::Action<int> callback) {
    Net().BindConnectIntercept(std::move(callback));
}
void NetInterceptHotFixedModule::BindProtocolLostIntercept(ge::Action<int> callback) {
    Net().BindProtocolLostIntercept(std::move(callback));
}
int NetInterceptHotFixedModule::RequestProtocolCount() const {
    // Asks the plugin each time; no count is kept here.
    return Net().RequestProtocolCount();
}

}  // namespace PirnEngine
