package com.pirn.engine;

import com.pirn.engine.bridge.Host;

/**
 * The network object ("findNativeComponent"("Network")): the network type,
 * and a monitor that reports the current type to its listener on the
 * caller's thread.
 */
public final class Network {
    public static final int NONE = 0;
    public static final int WIFI = 1;
    public static final int MOBILE = 2;
    public static final int WIRED = 3;

    private NetworkListener listener;

    public synchronized void setNetworkListener(NetworkListener listener) {
        this.listener = listener;
    }

    public void doNetworkMonitor() {
        Native.count("Network.doNetworkMonitor");
        NetworkListener target;
        synchronized (this) {
            target = listener;
        }
        if (target != null) {
            try {
                target.onNetworkReport(SysFs.networkType());
            } catch (RuntimeException e) {
                Host.warning("Network: listener failed: " + e.getMessage());
            }
        }
    }

    public int getNetworkType() {
        Native.count("Network.getNetworkType");
        return SysFs.networkType();
    }
}
