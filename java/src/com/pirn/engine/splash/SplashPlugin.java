package com.pirn.engine.splash;

import com.pirn.engine.Native;
import com.pirn.engine.bridge.Host;

/** The launch splash: the desktop program shows none, so hiding it is only logged. */
public final class SplashPlugin {
    public void __hideSplash() {
        Native.count("SplashPlugin.__hideSplash");
        Host.info("SplashPlugin: hide splash");
    }
}
