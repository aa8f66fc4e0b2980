#pragma once
// The device component ("NativeDevice"): the battery monitor and the signal
// strength, over the Java object "findNativeComponent"("Device"). Each device
// component looks it up at its first Load; the object is held class-wide,
// shared by every device component for the rest of the run.
//
// Battery reports reach OnNativeBatteryCallback(ptr, level, 0): the monitor
// hands the Java object a listener proxy (com.pirn.engine.BatteryListener)
// whose onBatteryReport(level) calls it, on the thread of the Java call.
// On this build the Java side reports the level (0 to 100 percent, 100 on
// mains) once, inside StartBatteryMonitor. Signal strength is in bars, 0 to 4.
//
// A missing Java object or a failed Java call is logged and does nothing
// (GetSignalStrength gives 0). Main thread only.

#include <memory>

#include "platform/native/native_component.h"

namespace PirnEngine::Native {

class NativeDevice final : public NativeComponent {
public:
    NativeDevice();
    ~NativeDevice() override;

    // Finds the shared Java object the first time (again after a failure).
    void Load(const std::string& config) override;

    void RegisterBatteryCallback(ge::Action<int> callback);
    void UnRegisterBatteryCallback(const ge::Action<int>& callback);
    // Native entry point: intValue0 is the battery level; ptr and intValue1
    // are not used.
    void OnNativeBatteryCallback(const void* ptr, int intValue0, int intValue1);
    // Gives the level to every battery listener.
    void DoBatteryCallback(int strength);

    void StartBatteryMonitor();
    void StopBatteryMonitor();
    int GetSignalStrength();

    bool isInit() const { return m_isInit; }

private:
    // The listener proxy's method (Java: BatteryListener.onBatteryReport).
    void onBatteryReport(int level);

    bool m_isInit = false;
    ge::Event<int> onBatteryChanged;
    static inline ge::java::JavaObject m_device;
    std::unique_ptr<ge::java::JavaProxy> listener_;
};

}  // namespace PirnEngine::Native
