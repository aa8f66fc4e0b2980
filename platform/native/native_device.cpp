/*
 * Brings battery levels from a Java device object to subscribed game callbacks and reads the
 * signal strength from the same object. Load has to find that object first; until then the calls
 * that need it log a warning and do nothing, or give 0. A level passes from listener_ through
 * onBatteryReport and OnNativeBatteryCallback to DoBatteryCallback, so a report of 80 invokes the
 * subscribers with 80.
 */
#include "platform/native/native_device.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine::Native {

GE_REGISTER(NativeDevice, "PirnEngine.Native.NativeDevice");

NativeDevice::NativeDevice() = default;
NativeDevice::~NativeDevice() = default;

void NativeDevice::Load(const std::string&) {
    if (m_isInit)
        return;
    try {
        m_device = FindDeviceObject("Device");
    } catch (const std::exception& e) {
        LogJavaFailure("NativeDevice", "Load", e);
        return;  // not set up: the next Load tries again
    }
    m_isInit = true;
}

void NativeDevice::RegisterBatteryCallback(ge::Action<int> callback) {
    onBatteryChanged += std::move(callback);
}

void NativeDevice::UnRegisterBatteryCallback(const ge::Action<int>& callback) {
    onBatteryChanged -= callback;
}

void NativeDevice::OnNativeBatteryCallback(const void*, int intValue0, int) {
    DoBatteryCallback(intValue0);
}

void NativeDevice::DoBatteryCallback(int strength) {
    if (!onBatteryChanged.empty())
        onBatteryChanged.Invoke(strength);
}

void NativeDevice::onBatteryReport(int level) {
    OnNativeBatteryCallback(nullptr, level, 0);
}

void NativeDevice::StartBatteryMonitor() {
    if (!m_device) {
        LogUtil::LogWarning("NativeDevice: no Java object, StartBatteryMonitor skipped");
        return;
    }
    try {
        // Built once and kept as a member, because reports arrive after this method has returned;
        // a later start uses the same proxy.
        if (!listener_) {
            listener_ = std::make_unique<ge::java::JavaProxy>("com.pirn.engine.BatteryListener");
            listener_->On(GE_BIND(this, NativeDevice::onBatteryReport));
        }
        // Set before monitoring starts, so that the first report already has a listener.
        m_device.Call("setBatteryListener", *listener_);
        m_device.Call("startBatteryMonitor");
    } catch (const std::exception& e) {
        LogJavaFailure("NativeDevice", "StartBatteryMonitor", e);
    }
}

void NativeDevice::StopBatteryMonitor() {
    if (!m_device) {
        LogUtil::LogWarning("NativeDevice: no Java object, StopBatteryMonitor skipped");
        return;
    }
    try {
        // The listener stays set and listener_ is kept, and the subscribers in onBatteryChanged
        // remain for the next start.
        m_device.Call("stopBatteryMonitor");
    } catch (const std::exception& e) {
        LogJavaFailure("NativeDevice", "StopBatteryMonitor", e);
    }
}

int NativeDevice::GetSignalStrength() {
    if (!m_device) {
        LogUtil::LogWarning("NativeDevice: no Java object, GetSignalStrength gives 0");
        return 0;
    }
    try {
        return m_device.Call<int>("getSignalStrength");
    } catch (const std::exception& e) {
        LogJavaFailure("NativeDevice", "GetSignalStrength", e);
        return 0;
    }
}

}  // namespace PirnEngine::Native
