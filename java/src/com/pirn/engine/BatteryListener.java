package com.pirn.engine;

/** Hears the battery level (percent, 0 to 100) from the Device object. */
public interface BatteryListener {
    void onBatteryReport(int level);
}
