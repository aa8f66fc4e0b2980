package com.pirn.engine;

import com.pirn.engine.bridge.Host;

/**
 * The device object ("findNativeComponent"("Device")): the battery monitor
 * and the signal strength. The monitor reports the battery level to its
 * listener when it starts, on the caller's thread; this desktop side has no
 * battery events to follow afterwards.
 */
public final class Device {
    private BatteryListener listener;
    private boolean monitoring;

    public synchronized void setBatteryListener(BatteryListener listener) {
        this.listener = listener;
    }

    public void startBatteryMonitor() {
        Native.count("Device.startBatteryMonitor");
        BatteryListener target;
        synchronized (this) {
            monitoring = true;
            target = listener;
        }
        if (target != null) {
            try {
                target.onBatteryReport(SysFs.batteryLevel());
            } catch (RuntimeException e) {
                Host.warning("Device: battery listener failed: " + e.getMessage());
            }
        }
    }

    public synchronized void stopBatteryMonitor() {
        Native.count("Device.stopBatteryMonitor");
        monitoring = false;
    }

    public synchronized boolean isMonitoring() {
        return monitoring;
    }

    /** Bars, 0 to 4. */
    public int getSignalStrength() {
        Native.count("Device.getSignalStrength");
        return SysFs.signalStrength();
    }
}
