#pragma once
// The network monitor ("NativeNetwork"): the network type and network-state
// reports, over the Java object "findNativeComponent"("Network"), which it
// looks up anew on every call and keeps no longer.
//
// Network types (the Java side's): 0 none, 1 Wi-Fi, 2 mobile, 3 wired.
// State reports reach OnNativeCallback(ptr, type, 0): StartNetworkMonitor
// hands the Java object a listener proxy (com.pirn.engine.NetworkListener)
// whose onNetworkReport(type) calls it; on this build the Java side
// reports the current type once, inside StartNetworkMonitor.
//
// A missing Java object or a failed Java call is logged and does nothing
// (GetNetworkType gives 0). Main thread only.

#include <memory>

#include "platform/native/native_component.h"

namespace PirnEngine::Native {

class NativeNetwork : public NativeComponent {
public:
    NativeNetwork();
    ~NativeNetwork() override;

    // The first Load writes the engine log line "Network load".
    void Load(const std::string& config) override;
    // Count - 1; at 0 or below writes the engine log line "Network return".
    void UnLoad() override;

    void RegisterNetworkStateCallback(ge::Action<int> callback);
    void UnRegisterNetworkStateCallback(const ge::Action<int>& callback);
    // Native entry point: intValue0 is the state; ptr and intValue1 are not used.
    void OnNativeCallback(const void* ptr, int intValue0, int intValue1);
    void DoNetworkStateCallback(int state);

    void StartNetworkMonitor();
    int GetNetworkType();

private:
    // The listener proxy's method (Java: NetworkListener.onNetworkReport).
    void onNetworkReport(int state);

    ge::Event<int> m_onStateCallback;
    bool m_isInit = false;
    std::unique_ptr<ge::java::JavaProxy> listener_;
};

}  // namespace PirnEngine::Native
