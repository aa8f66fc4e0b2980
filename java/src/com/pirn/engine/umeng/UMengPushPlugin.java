package com.pirn.engine.umeng;

import com.pirn.engine.Native;
import com.pirn.engine.bridge.Host;

/** Push notifications: the desktop has no push service; the switch is kept and logged. */
public final class UMengPushPlugin {
    private boolean started;
    private boolean enabled;

    public synchronized void __init() {
        Native.count("UMengPushPlugin.__init");
        started = true;
        Host.info("UMengPushPlugin: init");
    }

    public synchronized void __enable() {
        Native.count("UMengPushPlugin.__enable");
        enabled = true;
        Host.info("UMengPushPlugin: enable");
    }

    public synchronized void __disable() {
        Native.count("UMengPushPlugin.__disable");
        enabled = false;
        Host.info("UMengPushPlugin: disable");
    }

    public synchronized boolean isEnabled() {
        return started && enabled;
    }
}
