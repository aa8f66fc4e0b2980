package com.pirn.engine;

/** Hears the network type (Network.NONE, WIFI, MOBILE, WIRED) from the Network object. */
public interface NetworkListener {
    void onNetworkReport(int state);
}
