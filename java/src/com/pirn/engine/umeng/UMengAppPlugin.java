package com.pirn.engine.umeng;

import com.pirn.engine.Native;

/**
 * The analytics object. Each method records its call in the local event log
 * (EventLog) with its argument kinds and values; nothing leaves the machine.
 * The method names are the program's own, "_use" with one underscore
 * included.
 */
public final class UMengAppPlugin {
    private static final String S = "String";
    private static final String I = "int";
    private static final String D = "double";
    private static final String Z = "boolean";

    private static void record(String method, String[] kinds, Object... args) {
        Native.count("UMengAppPlugin." + method);
        EventLog.write(method, kinds, args);
    }

    private static String[] kinds(String... k) {
        return k;
    }

    public void __init() {
        record("__init", kinds());
    }

    public void __onProfileSignIn(String id) {
        record("__onProfileSignIn", kinds(S), id);
    }

    public void __onProfileSignIn(String id, String provider) {
        record("__onProfileSignIn", kinds(S, S), id, provider);
    }

    public void __onProfileSignOff() {
        record("__onProfileSignOff", kinds());
    }

    public void __onEvent(String eventId) {
        record("__onEvent", kinds(S), eventId);
    }

    public void __onEvent(String eventId, String jsonMap) {
        record("__onEvent", kinds(S, S), eventId, jsonMap);
    }

    public void __onEvent(String eventId, String jsonMap, int du) {
        record("__onEvent", kinds(S, S, I), eventId, jsonMap, du);
    }

    public void __setCatchUncaughtExceptions(boolean isOn) {
        record("__setCatchUncaughtExceptions", kinds(Z), isOn);
    }

    public void __reportError(String error) {
        record("__reportError", kinds(S), error);
    }

    public void __setPlayerLevel(int level) {
        record("__setPlayerLevel", kinds(I), level);
    }

    public void __startLevel(String level) {
        record("__startLevel", kinds(S), level);
    }

    public void __failLevel(String level) {
        record("__failLevel", kinds(S), level);
    }

    public void __finishLevel(String level) {
        record("__finishLevel", kinds(S), level);
    }

    public void __pay(double money, double coin, int source) {
        record("__pay", kinds(D, D, I), money, coin, source);
    }

    public void __pay(double money, String item, int number, double price, int source) {
        record("__pay", kinds(D, S, I, D, I), money, item, number, price, source);
    }

    public void __exchange(double currencyAmount, String currencyType, double virtualAmount,
            int channel, String orderId) {
        record("__exchange", kinds(D, S, D, I, S), currencyAmount, currencyType, virtualAmount,
                channel, orderId);
    }

    public void __buy(String item, int number, double price) {
        record("__buy", kinds(S, I, D), item, number, price);
    }

    public void _use(String item, int number, double price) {
        record("_use", kinds(S, I, D), item, number, price);
    }

    public void __bonus(double coin, int trigger) {
        record("__bonus", kinds(D, I), coin, trigger);
    }

    public void __bonus(String item, int num, double price, int trigger) {
        record("__bonus", kinds(S, I, D, I), item, num, price, trigger);
    }
}
