/*
 * Turns sends into tracked requests and carries responses from the clients to listeners on the
 * main thread. A send enters a pending record and goes to the TCP client. The answering frame is
 * decoded in OnSocketResponse, waits in a lane, and PublishLanes later matches it with its record
 * and calls the listeners. HTTP results take a second lane and have no pending record. Load must
 * come first, since it creates or finds the codec and both clients that the other methods forward
 * to. StartNet then has to run before anything is published or timed out.
 */
#include "net/plugin/network_plugin.h"

#include <algorithm>

#include "framework/managers/i_native_manager.h"
#include "framework/modules/hotfixed_plugin.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "net/plugin/net_hotfixed_object.h"
#include "net/tcp/net_state.h"

namespace PirnEngine {

// Makes the class known to the engine under this name, so the plug-in can be created from a
// string.
GE_REGISTER(NetworkPlugin, "PirnEngine.NetworkPlugin");

namespace {

constexpr const char* kConfigCallbacks = "network.configcallbacks";
constexpr const char* kSerializerCallbacks = "network.serializer.bindcallbacks";

// Points at a live plug-in that it does not own. It is read and written under NetworkPlugin::sync,
// and the plug-in it names clears it in UnLoad or in its destructor.
IProtoTypeAdapter* g_typeAdapter = nullptr;

// The addition is done unsigned because signed overflow is undefined. 1001 gives 1002, and
// 2147483647 wraps to -2147483648.
int Next(int id) {
    return static_cast<int>(static_cast<uint32_t>(id) + 1u);
}

// A payload value of exactly the callback type F, or an empty F.
template <class F>
F CallbackOf(const EventMessage& message) {
    // The pointer form of any_cast yields null on a type mismatch instead of throwing. A payload
    // of nearly the right type therefore gives an empty F, and the callers store that over
    // whatever they held before.
    const F* f = std::any_cast<F>(&message.current());
    return f ? *f : F();
}

}  // namespace

// One lock serves the whole process because it also guards g_typeAdapter, which is shared by all
// instances. It has to be recursive: listeners run while it is held and may call Register or Send,
// which lock it again.
std::recursive_mutex NetworkPlugin::sync;

// ---- SocketRequestRef

ObjectPool<SocketRequestRef>& SocketRequestRef::pool() {
    // Built on first use, so it does not depend on the initialisation order of other globals. The
    // second function zeroes a record so that no old id or time is carried into its next use.
    static ObjectPool<SocketRequestRef> p(
        [] { return std::make_shared<SocketRequestRef>(); },
        [](const std::shared_ptr<SocketRequestRef>& r) { r->Reset(); });
    return p;
}

std::shared_ptr<SocketRequestRef> SocketRequestRef::Get() {
    return pool().Get();
}

// The caller must drop its own reference afterwards, because the record may be handed out again
// for another request. Null is ignored.
void SocketRequestRef::Release(const std::shared_ptr<SocketRequestRef>& record) {
    if (record)
        pool().Release(record);
}

// ---- statics

int NetworkPlugin::GetAutoHashID() {
    // The counter belongs to the codec lock, not to the plug-in lock. The value before the step is
    // returned, so the first call gives 1 and leaves 2.
    std::lock_guard lock(NetSerializer::sync);
    const int id = HashID;
    HashID = Next(HashID);
    return id;
}

IProtoTypeAdapter* NetworkPlugin::typeAdapter() {
    // The lock covers only the read. The returned pointer is good until the plug-in behind it is
    // unloaded or destroyed.
    std::lock_guard lock(sync);
    return g_typeAdapter;
}

Logger& NetworkPlugin::logger() {
    static Logger l("Network", "#F0F8FF", "hh/mm/ss");
    return l;
}

NetworkPlugin::~NetworkPlugin() {
    std::lock_guard lock(sync);
    // The comparison keeps an adapter that another plug-in has installed since.
    if (g_typeAdapter == this)
        g_typeAdapter = nullptr;
}

// ---- loading

void NetworkPlugin::Load(IPluginManager*) {
    // The connections are kept because dropping them is what ends the subscriptions; UnLoad does
    // so by clearing the vector.
    subscriptions_.push_back(
        Subscribe(kConfigCallbacks, GE_BIND(this, NetworkPlugin::OnNetworkPluginEventCallback)));
    subscriptions_.push_back(Subscribe(
        kSerializerCallbacks, GE_BIND(this, NetworkPlugin::OnNetserializerCallbacksBinding)));
    // An application pause thus runs the full StopNet: pending requests and undelivered responses
    // are discarded, not kept for the resume. A missing native manager only means that no pause
    // callback is made.
    if (INativeManager* native = nativeManager())
        native->RegisterApplicationPauseCallback(GE_BIND(this, NetworkPlugin::StopNet));
    Assemble();
    // The module facade lives in this layer: HotfixedPlugin hands the
    // plug-in over through this receiver (unless someone installed theirs).
    if (!HotfixedPlugin::networkReceiver)
        HotfixedPlugin::networkReceiver = &NetHotfixedObject::ReceiveNetwork;
    // Set last, so a throw from Assemble leaves the plug-in marked as not loaded. OnDestroy then
    // takes its second branch and still shuts down whatever was put together.
    loaded_ = true;
}

void NetworkPlugin::Init() {
    Assemble();
}

void NetworkPlugin::Assemble() {
    // Components already on the object are used before new ones are added. This lets another
    // implementation be placed there beforehand, and lets Init run this again without adding
    // duplicates.
    ge::GameObject* host = gameObject();
    if (auto* serializer = host->GetComponent<INetSerializer>())
        m_serializer = serializer;
    else
        m_serializer = host->AddComponent<NetSerializer>();
    m_serializer->Init();
    HttpClient::DefaultConnectionLimit = 50;

    m_client = host->GetComponent<INetworkClient>();
    if (!m_client)
        m_client = host->AddComponent<SocketClient>();
    // Each client is held in three forms: its own interface, the forwarding interface for calls,
    // and a component handle. StopNet, UnLoad and Disassemble test the handles before they touch
    // the clients.
    clientNetwork_ = dynamic_cast<INetwork*>(m_client);
    clientComponent_ = dynamic_cast<ge::Component*>(m_client);

    m_httpClient = host->GetComponent<IHttpClient>();
    if (!m_httpClient)
        m_httpClient = host->AddComponent<HttpClient>();
    httpNetwork_ = dynamic_cast<IHttpNetwork*>(m_httpClient);
    httpComponent_ = dynamic_cast<ge::Component*>(m_httpClient);
    // Checked before the callbacks are bound, so a client of the wrong kind fails the load here
    // instead of at the first send.
    if (!clientNetwork_ || !httpNetwork_)
        throw ge::InvalidOperationException(
            "NetworkPlugin: the TCP client must be an INetwork and the HTTP client an "
            "IHttpNetwork.");

    m_httpClient->BindResponseCallback(GE_BIND(this, NetworkPlugin::OnHttpResponse));
    m_client->BindBufferReceiver(GE_BIND(this, NetworkPlugin::OnSocketResponse));
    m_client->BindConnectState(GE_BIND(this, NetworkPlugin::OnConnectState));
}

void NetworkPlugin::UnLoad() {
    if (!loaded_)
        return;
    // Cleared before the teardown starts, so a second UnLoad, even one made from a callback during
    // Close, returns at once.
    loaded_ = false;
    subscriptions_.clear();
    if (INativeManager* native = nativeManager())
        native->UnRegisterApplicationPauseCallback(GE_BIND(this, NetworkPlugin::StopNet));
    if (clientComponent_)
        network().Close();
    // Nothing may call into an unloaded plug-in: the routine and the
    // updater stop, the workers end.
    StopRunning();
    Disassemble();
    std::lock_guard lock(sync);
    if (g_typeAdapter == this)
        g_typeAdapter = nullptr;
}

void NetworkPlugin::OnDestroy() {
    if (loaded_) {
        UnLoad();
        return;
    }
    // Reached when loading never finished, and also when UnLoad ran before the object was
    // destroyed. In the latter case both steps run a second time, so they must stay repeatable.
    StopRunning();
    Disassemble();
}

// The quiet counterpart of StopNet: the routine, the updater, the pending list and the lanes end,
// but the connect hook is not called and the clients are left to Disassemble.
void NetworkPlugin::StopRunning() {
    m_isRunning = false;
    if (publishRoutine_)
        StopCoroutine(publishRoutine_);
    publishRoutine_ = {};
    interceptCheck_.Disconnect();
    ClearPending();
    ClearLanes();
}

void NetworkPlugin::Disassemble() {
    if (clientComponent_) {
        // The receiver is unbound before the shutdown so that frames still arriving are no longer
        // passed to this object.
        m_client->BindBufferReceiver(nullptr);
        m_client->Shutdown();
    }
    if (httpComponent_) {
        m_httpClient->BindResponseCallback(nullptr);
        m_httpClient->Shutdown();
    }
}

INetwork& NetworkPlugin::network() const {
    if (!clientNetwork_)
        throw ge::NullReferenceException("NetworkPlugin: not loaded (no TCP client).");
    return *clientNetwork_;
}

IHttpNetwork& NetworkPlugin::http() const {
    if (!httpNetwork_)
        throw ge::NullReferenceException("NetworkPlugin: not loaded (no HTTP client).");
    return *httpNetwork_;
}

// ---- named events

void NetworkPlugin::OnNetserializerCallbacksBinding(const EventMessagePtr& message) {
    // Load subscribes before it assembles, so a message can arrive while there is no codec yet; it
    // is ignored. One message may carry both functions, hence two separate tests.
    if (!message || !m_serializer)
        return;
    if (message->Check("ProtoInstanceCreater"))
        m_serializer->BindProtoInstanceCreater(CallbackOf<ProtoInstanceCreater>(*message));
    if (message->Check("ProtoTypeFinder"))
        m_serializer->BindProtoTypeFinder(CallbackOf<ProtoTypeFinder>(*message));
}

void NetworkPlugin::OnNetworkPluginEventCallback(const EventMessagePtr& message) {
    if (!message)
        return;
    EventMessage& m = *message;
    if (m.Check("CreateProtoInstanceBrige"))
        m_createProtoInstanceBrige = CallbackOf<decltype(m_createProtoInstanceBrige)>(m);
    if (m.Check("GetProtocolTypesBrige"))
        m_getProtocolTypes = CallbackOf<decltype(m_getProtocolTypes)>(m);
    if (m.Check("ConvertInstanceBrige"))
        m_convertInstanceBrige = CallbackOf<decltype(m_convertInstanceBrige)>(m);
    if (m.Check("GetListItemTypeBrige"))
        m_getListItemTypeBrige = CallbackOf<decltype(m_getListItemTypeBrige)>(m);
    if (m.Check("GetTypeBrige"))
        m_getTypeBrige = CallbackOf<decltype(m_getTypeBrige)>(m);
    if (m.Check("CreateInstanceBrige"))
        m_createInstanceBrige = CallbackOf<decltype(m_createInstanceBrige)>(m);
    // This tests the stored bridge, not the message. Once the bridge is set, every later message
    // looks the types up again and makes this plug-in the process-wide adapter. If the bridge
    // becomes empty, the types and the adapter stay as they were.
    if (m_getTypeBrige) {
        timeSpanType_ = m_getTypeBrige("System.TimeSpan");
        guidType_ = m_getTypeBrige("System.Guid");
        // This build has no URI message type of its own.
        uriType_ = nullptr;
        byteArrayType_ = m_getTypeBrige("System.Byte[]");
        typeType_ = m_getTypeBrige("System.Type");
        std::lock_guard lock(sync);
        g_typeAdapter = this;
    }
}

ProtoType NetworkPlugin::GetListItemType(ProtoType listType) {
    if (!m_getListItemTypeBrige)
        throw ge::NullReferenceException("m_getListItemTypeBrige");
    return m_getListItemTypeBrige(listType);
}

std::any NetworkPlugin::ConvertInstance(const std::any& instance) {
    if (!m_convertInstanceBrige)
        throw ge::NullReferenceException("m_convertInstanceBrige");
    return m_convertInstanceBrige(instance);
}

std::any NetworkPlugin::CreateInstance(ProtoType type) {
    if (!m_createInstanceBrige)
        throw ge::NullReferenceException("m_createInstanceBrige");
    return m_createInstanceBrige(type);
}

// ---- codec

int NetworkPlugin::RequestProtocolCount() const {
    std::lock_guard lock(sync);
    // Counts records, not distinct ids: two tracked sends of id 1001 count as two until each is
    // answered, lost or cleared.
    return static_cast<int>(m_InterceptHashSet.size());
}

std::shared_ptr<INetSerializeStream> NetworkPlugin::Encode(int NCProtocol, ProtoType type,
                                                           const google::protobuf::Message* data,
                                                           int serverID) {
    if (!m_serializer)
        throw ge::NullReferenceException("NetworkPlugin: not loaded (no codec).");
    return m_serializer->Encode(NCProtocol, type, data, serverID);
}

std::shared_ptr<INetSerializeStream> NetworkPlugin::Encode(int NCProtocol, ProtoType type,
                                                           const google::protobuf::Message* data) {
    // The gate id is read at the time of the call, so a later SetGateServerID does not change
    // frames already encoded.
    return Encode(NCProtocol, type, data, m_serverID);
}

ProtoMessage NetworkPlugin::Decode(ProtoType type, std::span<const uint8_t> bytes, int length,
                                   int offset) {
    if (!m_serializer)
        throw ge::NullReferenceException("NetworkPlugin: not loaded (no codec).");
    return m_serializer->Decode(type, bytes, length, offset);
}

ProtoMessage NetworkPlugin::Decode(int NSProtocol, std::span<const uint8_t> NSBytes, int length,
                                   int offset) {
    if (!m_serializer)
        throw ge::NullReferenceException("NetworkPlugin: not loaded (no codec).");
    return m_serializer->Decode(NSProtocol, NSBytes, length, offset);
}

void NetworkPlugin::BindNetResponseHandler(std::shared_ptr<INetResponseHandler> handler) {
    // The TCP worker reads the handler under the same lock and keeps its own reference, so a frame
    // in progress finishes with the old handler. After a null handler is bound, OnSocketResponse
    // throws for each frame.
    std::lock_guard lock(sync);
    m_responseHandler = std::move(handler);
}

void NetworkPlugin::BindSocketSendFailCallback(ge::Action<int> sendFailCallback) {
    // Without a client the callback is dropped, not remembered, so bind it after Load.
    if (m_client)
        m_client->BindSendFailCallback(std::move(sendFailCallback));
}

// ---- listeners

void NetworkPlugin::Register(int NSProtocol, NetListener listener) {
    std::lock_guard lock(sync);
    auto& list = m_eventReceivers[NSProtocol];
    // Adding an equal listener twice is a no-op, so one UnRegister is enough to remove it.
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(std::move(listener));
}

void NetworkPlugin::UnRegister(int NSProtocol, const NetListener& listener) {
    std::lock_guard lock(sync);
    auto found = m_eventReceivers.find(NSProtocol);
    if (found == m_eventReceivers.end())
        return;
    auto& list = found->second;
    // An emptied list stays in the map. A later response for this id then finds it and logs no
    // warning about a missing callback.
    if (auto at = std::find(list.begin(), list.end(), listener); at != list.end())
        list.erase(at);
}

void NetworkPlugin::PublishToListeners(int protocol, const NetObject& object) {
    std::lock_guard lock(sync);
    auto found = m_eventReceivers.find(protocol);
    if (found == m_eventReceivers.end()) {
        LogUtil::LogWarningFormat("Protocol: {0} response callback is not exists!", protocol);
        return;
    }
    // The list may change under a listener: its length is read again before
    // every call, and each listener is copied before it runs.
    const std::vector<NetListener>& list = found->second;
    // A listener registered for this id during the loop is appended behind i and is called in the
    // same pass. With A and B in the list, A removing itself at i = 0 shifts B to 0, and the loop
    // ends at i = 1.
    for (size_t i = 0; i < list.size(); ++i) {
        NetListener listener = list[i];
        if (listener)
            listener(object);
    }
}

// ---- running

void NetworkPlugin::StartNet() {
    // Stopping first prevents two publishing routines from running side by side. It also drops the
    // requests and responses of the previous connection. A bound connect hook gets the closed
    // state twice here, once from StopNet and once from StartInterceptCheck.
    StopNet();
    // Must precede StartCoroutine, because the routine ends at its first test when the flag is
    // false.
    m_isRunning = true;
    publishRoutine_ = StartCoroutine(DoResponsesPublish());
    StartInterceptCheck();
}

void NetworkPlugin::StopNet() {
    m_isRunning = false;
    ClearLanes();
    StopInterceptCheck();
    if (httpComponent_)
        m_httpClient->Clean();
    if (clientComponent_)
        network().Stop();
    if (publishRoutine_)
        StopCoroutine(publishRoutine_);
    publishRoutine_ = {};
    NetSerializeStream::Clean();
}

void NetworkPlugin::StartInterceptCheck() {
    StopInterceptCheck();
    interceptCheck_ = EnqueueUpdate(GE_BIND(this, NetworkPlugin::UpdateInterceptCheck));
}

void NetworkPlugin::StopInterceptCheck() {
    ClearPending();
    interceptCheck_.Disconnect();
    // Called even if no connection was open, so the hook must accept repeated closed states.
    if (m_onConnectIntercept)
        m_onConnectIntercept(NetState::SOCKET_STATE_CLOSED);
}

void NetworkPlugin::ClearPending() {
    std::lock_guard lock(sync);
    // The flag goes with the list: left set, it would keep UpdateInterceptCheck from ageing the
    // next requests.
    m_isInterceptCheckWaiting = false;
    for (auto& record : m_InterceptHashSet)
        SocketRequestRef::Release(record);
    m_InterceptHashSet.clear();
}

void NetworkPlugin::ClearLanes() {
    std::lock_guard lock(sync);
    m_responseQueue.clear();
    // The HTTP lane owns its responses: they go back to their pool.
    for (auto& [id, response] : m_responseQueueHttp)
        HttpResponse::Release(response);
    m_responseQueueHttp.clear();
}

size_t NetworkPlugin::socketLaneSize() const {
    std::lock_guard lock(sync);
    return m_responseQueue.size();
}

size_t NetworkPlugin::httpLaneSize() const {
    std::lock_guard lock(sync);
    return m_responseQueueHttp.size();
}

ge::Routine NetworkPlugin::DoResponsesPublish() {
    if (!m_isRunning)
        co_return;
    co_await ge::NextFrame{};
    while (true) {
        // A listener's error ends its publication, not the routine: the
        // lanes would otherwise never be drained again.
        try {
            PublishLanes();
        } catch (const std::exception& e) {
            LogUtil::LogError(e.what());
        }
        // Tested after publishing, so a listener that stops the network ends the routine in this
        // frame instead of after another wait.
        if (!m_isRunning)
            co_return;
        co_await ge::NextFrame{};
    }
}

void NetworkPlugin::PublishLanes() {
    {
        // The lock is held while the listeners run, so the TCP worker waits to queue its next
        // message until they return. With one entry per frame, a burst of 60 messages takes 60
        // frames, about a second at 60 frames per second.
        std::unique_lock lock(sync);
        if (!m_responseQueue.empty()) {
            // The entry leaves the lane before it is published. A listener may then empty the
            // lanes through StopNet, and a listener that throws does not cause the same message to
            // be published again.
            auto [id, message] = std::move(m_responseQueue.front());
            m_responseQueue.pop_front();
            SocketPublication(id, message);
        }
    }
    // The HTTP lane is examined only after the socket listeners have returned, since they may have
    // emptied it. If one of them throws, this part is skipped and the HTTP entry waits for the
    // next frame.
    std::unique_lock lock(sync);
    if (!m_responseQueueHttp.empty()) {
        auto [id, response] = std::move(m_responseQueueHttp.front());
        m_responseQueueHttp.pop_front();
        // The destructor gives the response back even when a listener throws.
        struct GiveBack {
            std::shared_ptr<HttpResponse>& r;
            ~GiveBack() { HttpResponse::Release(r); }
        } giveBack{response};
        PublishToListeners(id, NetObject{nullptr, response.get()});
    }
}

void NetworkPlugin::SocketPublication(int protocol, const ProtoMessage& message) {
    LogUtil::Log("Net ===> 收到Net消息： cmd: " + std::to_string(protocol));
    std::lock_guard lock(sync);
    const int request = static_cast<int>(static_cast<uint32_t>(protocol) - 1u);
    // Finds the oldest record of the request: response 1002 looks for 1001. If 1001 was sent
    // twice, one response settles only the first record. A message that answers no pending request
    // goes straight to the listeners without the response hook.
    auto found = std::find_if(m_InterceptHashSet.begin(), m_InterceptHashSet.end(),
                              [request](const auto& r) { return r->Protocol == request; });
    if (found != m_InterceptHashSet.end()) {
        std::shared_ptr<SocketRequestRef> record = *found;
        // Erased before the hook and the listeners run, so a request they send with the same id
        // gets its own record and is not removed by this response.
        m_InterceptHashSet.erase(found);
        m_isInterceptCheckWaiting = false;
        SocketRequestRef::Release(record);
        if (m_onProtocolResponseIntercept)
            m_onProtocolResponseIntercept(request);
    }
    PublishToListeners(protocol, NetObject{message, nullptr});
}

void NetworkPlugin::UpdateInterceptCheck() {
    std::lock_guard lock(sync);
    // While the flag is set no record ages. A new tracked send, a matched response or ClearPending
    // resets it.
    if (m_isInterceptCheckWaiting || m_InterceptHashSet.empty())
        return;
    const float dt = ge::Time::deltaTime();
    int lost = 0;
    bool expired = false;
    // The loop only notes the expired id; publishing inside it would erase from the vector being
    // walked. With 0.01 s left and a frame of 0.016 s, a record falls to -0.006 and is lost.
    // Records behind it keep their time for this frame.
    for (auto& record : m_InterceptHashSet) {
        record->Time -= dt;
        if (record->Time <= 0) {
            lost = record->Protocol;
            expired = true;
            break;
        }
    }
    if (!expired)
        return;
    m_isInterceptCheckWaiting = true;
    const int response = Next(lost);
    LogUtil::LogWarningFormat(">>> 没有收到消息: {0}!", response);
    if (m_onProtocolLost)
        m_onProtocolLost(response);
    // A lost request takes the path of a real response with a null message: for 1001, the record
    // is removed, the response hook gets 1001 and the listeners of 1002 get an empty NetObject.
    // Listeners must therefore test for null.
    SocketPublication(response, nullptr);
}

// Records are appended in send order with the same starting time, so the oldest expires first.
// They age only while the updater made by StartNet is connected.
void NetworkPlugin::AddIntercept(int protocol) {
    std::lock_guard lock(sync);
    m_isInterceptCheckWaiting = false;
    auto record = SocketRequestRef::Get();
    record->Protocol = protocol;
    record->Time = kRequestTimeOut;
    m_InterceptHashSet.push_back(std::move(record));
}

// ---- worker and client callbacks

void NetworkPlugin::OnSocketResponse(std::span<const uint8_t> body) {
    // A local reference lets the handler work without the plug-in lock, so decoding does not hold
    // up the main thread.
    std::shared_ptr<INetResponseHandler> handler;
    {
        std::lock_guard lock(sync);
        handler = m_responseHandler;
    }
    if (!handler)
        throw ge::NullReferenceException("NetworkPlugin: no response handler.");
    const int protocol = handler->GetNSProtocol(body);
    // Such a frame is not decoded and bypasses SocketPublication, so it settles no pending
    // request.
    if (protocol <= 0) {
        std::lock_guard lock(sync);
        m_responseQueueHttp.emplace_back(protocol, nullptr);
        return;
    }
    if (!m_serializer)
        throw ge::NullReferenceException("NetworkPlugin: no codec.");
    // Decoded under the codec lock only; queued under the plug-in lock only.
    ProtoMessage message = handler->HandleNetResponse(protocol, body, *m_serializer);
    std::lock_guard lock(sync);
    m_responseQueue.emplace_back(protocol, std::move(message));
}

void NetworkPlugin::OnHttpResponse(int protocol, const std::shared_ptr<HttpResponse>& response) {
    // The hook also runs for a null response, which is then not queued. A queued response belongs
    // to the lane until PublishLanes or ClearLanes releases it.
    if (m_onHttpResponseIntercept)
        m_onHttpResponseIntercept();
    if (response) {
        std::lock_guard lock(sync);
        m_responseQueueHttp.emplace_back(protocol, response);
    }
}

void NetworkPlugin::OnHttpGetResponse(HttpResponse*) {
    if (m_onHttpResponseIntercept)
        m_onHttpResponseIntercept();
}

void NetworkPlugin::OnConnectState(int state) {
    if (m_onConnectIntercept)
        m_onConnectIntercept(state);
}

// ---- INetwork

std::string NetworkPlugin::ip() const {
    return network().ip();
}
int NetworkPlugin::port() const {
    return network().port();
}
int NetworkPlugin::connectTimeOut() const {
    return network().connectTimeOut();
}
void NetworkPlugin::SetConnectTimeOut(int seconds) {
    network().SetConnectTimeOut(seconds);
}
bool NetworkPlugin::IsConnect() {
    return network().IsConnect();
}
// Unlike Connect, this does not run StartNet, so pending requests and queued responses are kept
// here, and a stopped routine is not started.
bool NetworkPlugin::ReConnect() {
    return network().ReConnect();
}

void NetworkPlugin::Connect(const std::string& ip, int port, std::any sender) {
    // Started before the client connects, so the reset inside StartNet cannot stop the new
    // connection or wipe its first responses.
    StartNet();
    network().Connect(ip, port, std::move(sender));
}

bool NetworkPlugin::Connect(const std::string& ipAndPort, std::any sender) {
    StartNet();
    return network().Connect(ipAndPort, std::move(sender));
}

bool NetworkPlugin::Connect(const std::string& ipAndPort, ge::Action<int> callback,
                            std::any sender) {
    StartNet();
    return network().Connect(ipAndPort, std::move(callback), std::move(sender));
}

void NetworkPlugin::Connect(const std::string& ip, int port, ge::Action<int> callback,
                            std::any sender) {
    StartNet();
    network().Connect(ip, port, std::move(callback), std::move(sender));
}

// Only the connection is closed. The routine and the time-out check go on, so queued responses are
// still delivered and open requests are still reported as lost.
void NetworkPlugin::Close() {
    network().Close();
}
void NetworkPlugin::Close(ge::Action<> onClosed) {
    network().Close(std::move(onClosed));
}
void NetworkPlugin::Stop() {
    network().Stop();
}

void NetworkPlugin::Send(int cmd, const uint8_t* bytes, int length) {
    // The record exists before the hook and the send, so RequestProtocolCount already includes
    // this request when the hook runs.
    AddIntercept(cmd);
    if (m_onProtocolRequestIntercept)
        m_onProtocolRequestIntercept(cmd);
    network().Send(cmd, bytes, length);
}

void NetworkPlugin::Send(int cmd, std::shared_ptr<INetSerializeStream> stream) {
    AddIntercept(cmd);
    if (m_onProtocolRequestIntercept)
        m_onProtocolRequestIntercept(cmd);
    network().Send(cmd, std::move(stream));
}

void NetworkPlugin::SendSync(int cmd, const uint8_t* bytes, int length) {
    // Tracked before the blocking call. Time-outs are counted in frame time by the updater, so
    // they do not limit how long this call blocks.
    AddIntercept(cmd);
    if (m_onProtocolRequestIntercept)
        m_onProtocolRequestIntercept(cmd);
    network().SendSync(cmd, bytes, length);
}

void NetworkPlugin::SendNoMask(int cmd, const uint8_t* bytes, int length) {
    // Only the request hook is left out; the response hook and the lost hook still fire, because
    // they depend on the record.
    AddIntercept(cmd);
    network().Send(cmd, bytes, length);
}

void NetworkPlugin::SendNoMask(int cmd, std::shared_ptr<INetSerializeStream> stream) {
    AddIntercept(cmd);
    network().Send(cmd, std::move(stream));
}

void NetworkPlugin::SendUndirection(int cmd, const uint8_t* bytes, int length) {
    // With no record, a missing answer goes unreported. An answer that arrives still reaches the
    // listeners, and it settles a tracked request of the same id if one is pending.
    network().Send(cmd, bytes, length);
}

void NetworkPlugin::SendSyncUndirection(int cmd, const uint8_t* bytes, int length) {
    network().SendSync(cmd, bytes, length);
}

void NetworkPlugin::SendUndirection(int cmd, std::shared_ptr<INetSerializeStream> stream) {
    network().Send(cmd, std::move(stream));
}

// ---- IHttpNetwork

void NetworkPlugin::HttpGet(const std::string& url, HttpCallback callback) {
    // HTTP requests get no pending record, so UpdateInterceptCheck does not report them as lost.
    if (m_onHttpRequestIntercept)
        m_onHttpRequestIntercept();
    http().HttpGet(url, std::move(callback));
}

void NetworkPlugin::HttpGet(const std::string& url, HttpCallback callback,
                            const std::string& contentType) {
    if (m_onHttpRequestIntercept)
        m_onHttpRequestIntercept();
    http().HttpGet(url, std::move(callback), contentType);
}

void NetworkPlugin::HttpGet(const std::string& url, int NCProtocol) {
    if (m_onHttpRequestIntercept)
        m_onHttpRequestIntercept();
    http().HttpGet(url, NCProtocol);
}

void NetworkPlugin::HttpGet(int NCProtocol, std::shared_ptr<HttpRequest> request) {
    if (m_onHttpRequestIntercept)
        m_onHttpRequestIntercept();
    http().HttpGet(NCProtocol, std::move(request));
}

void NetworkPlugin::HttpGet(std::shared_ptr<HttpRequest> request, HttpCallback callback) {
    if (m_onHttpRequestIntercept)
        m_onHttpRequestIntercept();
    http().HttpGet(std::move(request), std::move(callback));
}

void NetworkPlugin::HttpPost(std::shared_ptr<HttpRequest> request, HttpCallback callback) {
    if (m_onHttpRequestIntercept)
        m_onHttpRequestIntercept();
    http().HttpPost(std::move(request), std::move(callback));
}

void NetworkPlugin::HttpPost(int NCProtocol, std::shared_ptr<HttpRequest> request) {
    if (m_onHttpRequestIntercept)
        m_onHttpRequestIntercept();
    http().HttpPost(NCProtocol, std::move(request));
}

void NetworkPlugin::HttpDownload(const std::string& url, const std::string& savePath,
                                 DownloadProgress progressCallback, DownloadDone successCallback) {
    // Downloads do not call the request hook, so a hook that counts HTTP requests does not see
    // them.
    http().HttpDownload(url, savePath, std::move(progressCallback), std::move(successCallback));
}

void NetworkPlugin::HttpDownload(const std::string& url, const std::string& savePath,
                                 const std::string& fileName, DownloadProgress progressCallback,
                                 DownloadDone successCallback) {
    http().HttpDownload(url, savePath, fileName, std::move(progressCallback),
                        std::move(successCallback));
}

}  // namespace PirnEngine
