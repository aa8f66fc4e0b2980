/*
 * Passes network states from the Java side to registered callbacks and answers queries for the
 * current type. A report runs from the listener proxy through onNetworkReport and OnNativeCallback
 * to DoNetworkStateCallback, which calls the listeners. Callbacks must be registered before
 * StartNetworkMonitor to receive a report made during that call.
 */
#include "platform/native/native_network.h"

#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"

namespace PirnEngine::Native {

GE_REGISTER(NativeNetwork, "PirnEngine.Native.NativeNetwork");

NativeNetwork::NativeNetwork() = default;
NativeNetwork::~NativeNetwork() = default;

void NativeNetwork::Load(const std::string&) {
    if (!m_isInit)
        ge::Log::Info("Network load");
    m_isInit = true;
}

// Nothing is freed here: NativeManager reads the count right after this call and does the
// releasing.
void NativeNetwork::UnLoad() {
    --m_refCount;
    if (m_refCount <= 0)
        ge::Log::Info("Network return");
}

void NativeNetwork::RegisterNetworkStateCallback(ge::Action<int> callback) {
    m_onStateCallback += std::move(callback);
}

void NativeNetwork::UnRegisterNetworkStateCallback(const ge::Action<int>& callback) {
    m_onStateCallback -= callback;
}

void NativeNetwork::OnNativeCallback(const void*, int intValue0, int) {
    DoNetworkStateCallback(intValue0);
}

void NativeNetwork::DoNetworkStateCallback(int state) {
    if (!m_onStateCallback.empty())
        m_onStateCallback.Invoke(state);
}

void NativeNetwork::onNetworkReport(int state) {
    OnNativeCallback(nullptr, state, 0);
}

void NativeNetwork::StartNetworkMonitor() {
    try {
        // Both handles go at the end of the call, also when it throws.
        ge::java::JavaObject network = FindDeviceObject("Network");
        if (!network) {
            LogUtil::LogWarning("NativeNetwork: no Java object, StartNetworkMonitor skipped");
            return;
        }
        // Made once and reused by later calls. The proxy is bound to this object, so it is kept as
        // a member and goes with it.
        if (!listener_) {
            listener_ = std::make_unique<ge::java::JavaProxy>("com.pirn.engine.NetworkListener");
            listener_->On(GE_BIND(this, NativeNetwork::onNetworkReport));
        }
        // The listener must be set first, because the report comes inside doNetworkMonitor. On
        // Wi-Fi that call leads to onNetworkReport(1) and so to DoNetworkStateCallback(1).
        network.Call("setNetworkListener", *listener_);
        network.Call("doNetworkMonitor");
    } catch (const std::exception& e) {
        LogJavaFailure("NativeNetwork", "StartNetworkMonitor", e);
    }
}

int NativeNetwork::GetNetworkType() {
    try {
        ge::java::JavaObject network = FindDeviceObject("Network");
        if (!network) {
            LogUtil::LogWarning("NativeNetwork: no Java object, GetNetworkType gives 0");
            return 0;
        }
        return network.Call<int>("getNetworkType");
    } catch (const std::exception& e) {
        LogJavaFailure("NativeNetwork", "GetNetworkType", e);
        return 0;
    }
}

}  // namespace PirnEngine::Native
