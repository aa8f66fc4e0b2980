#pragma once
// The analytics component ("UMengAppPlugin"): screen-open and custom
// events, level start, finish and fail, the player's level, payments, items
// bought and used with coins, bonuses, and the device's sign-in and
// sign-off. Each operation forwards unchanged to the Java method of the same
// meaning on the object ("com.pirn.engine.umeng", "UMengAppPlugin"), with the
// arguments in the order given; on this build that object appends one JSON
// line per call to "analytics.jsonl" in the program's data folder and sends
// nothing anywhere.
//
// Java methods: each platform operation "_x" calls "__x", except _use,
// which calls "_use" (one underscore). Use(item, number, price) reports an
// item consumed; Use() counts a reference, as for every component.
//
// An analytics failure never reaches the caller: see native_component.h.
// Main thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/native/native_component.h"

namespace PirnEngine::Native {

// A map event's members, in the order they are sent.
using EventMap = std::vector<std::pair<std::string, std::string>>;

// The JSON text of a map event: one object whose members are the entries in
// order, each value a JSON string; "{}" for none. Text that is not UTF-8 is
// sent with U+FFFD in its place.
std::string EventMapJson(const EventMap& dict);

class UMengAppPlugin : public NativeComponent {
public:
    std::string Name() const { return "UMengAppPlugin"; }
    static std::shared_ptr<UMengAppPlugin> GetComponent();

    using NativeComponent::Use;

    void Init() { _init(); }
    void OnProfileSignIn(const std::string& ID) { _onProfileSignIn(ID); }
    void OnProfileSignIn(const std::string& ID, const std::string& Provider) {
        _onProfileSignIn(ID, Provider);
    }
    void OnProfileSignOff() { _onProfileSignOff(); }
    void OnEvent(const std::string& eventId) { _onEvent(eventId); }
    void OnEvent(const std::string& eventId, const EventMap& dict) {
        _onEvent(eventId, EventMapJson(dict));
    }
    void OnEvent(const std::string& eventId, const EventMap& dict, int du) {
        _onEvent(eventId, EventMapJson(dict), du);
    }
    void SetCatchUncaughtExceptions(bool isOn) { _setCatchUncaughtExceptions(isOn); }
    void ReportError(const std::string& error) { _reportError(error); }
    void SetPlayerLevel(int level) { _setPlayerLevel(level); }
    void StartLevel(const std::string& level) { _startLevel(level); }
    void FailLevel(const std::string& level) { _failLevel(level); }
    void FinishLevel(const std::string& level) { _finishLevel(level); }
    void Pay(double money, double coin, int source) { _pay(money, coin, source); }
    void Pay(double money, const std::string& item, int number, double price, int source) {
        _pay(money, item, number, price, source);
    }
    void Exchange(double currencyAmount, const std::string& currencyType, double virtualAmount,
                  int channel, const std::string& orderId) {
        _exchange(currencyAmount, currencyType, virtualAmount, channel, orderId);
    }
    void Buy(const std::string& item, int number, double price) { _buy(item, number, price); }
    void Use(const std::string& item, int number, double price) { _use(item, number, price); }
    void Bonus(double coin, int trigger) { _bonus(coin, trigger); }
    void Bonus(const std::string& item, int num, double price, int trigger) {
        _bonus(item, num, price, trigger);
    }

protected:
    virtual void _init() = 0;
    virtual void _onProfileSignIn(const std::string& ID) = 0;
    virtual void _onProfileSignIn(const std::string& ID, const std::string& Provider) = 0;
    virtual void _onProfileSignOff() = 0;
    virtual void _onEvent(const std::string& eventId) = 0;
    virtual void _onEvent(const std::string& eventId, const std::string& jsonMap) = 0;
    virtual void _onEvent(const std::string& eventId, const std::string& jsonMap, int du) = 0;
    virtual void _setCatchUncaughtExceptions(bool isOn) = 0;
    virtual void _reportError(const std::string& error) = 0;
    virtual void _setPlayerLevel(int level) = 0;
    virtual void _startLevel(const std::string& level) = 0;
    virtual void _failLevel(const std::string& level) = 0;
    virtual void _finishLevel(const std::string& level) = 0;
    virtual void _pay(double money, double coin, int source) = 0;
    virtual void _pay(double money, const std::string& item, int number, double price,
                      int source) = 0;
    virtual void _exchange(double currencyAmount, const std::string& currencyType,
                           double virtualAmount, int channel, const std::string& orderId) = 0;
    virtual void _buy(const std::string& item, int number, double price) = 0;
    virtual void _use(const std::string& item, int number, double price) = 0;
    virtual void _bonus(double coin, int trigger) = 0;
    virtual void _bonus(const std::string& item, int num, double price, int trigger) = 0;
};

class UMengAppPluginAnd final : public UMengAppPlugin {
public:
    const ge::java::JavaObject& PluginAndroidAdapter();

protected:
    void _init() override;
    void _onProfileSignIn(const std::string& ID) override;
    void _onProfileSignIn(const std::string& ID, const std::string& Provider) override;
    void _onProfileSignOff() override;
    void _onEvent(const std::string& eventId) override;
    void _onEvent(const std::string& eventId, const std::string& jsonMap) override;
    void _onEvent(const std::string& eventId, const std::string& jsonMap, int du) override;
    void _setCatchUncaughtExceptions(bool isOn) override;
    void _reportError(const std::string& error) override;
    void _setPlayerLevel(int level) override;
    void _startLevel(const std::string& level) override;
    void _failLevel(const std::string& level) override;
    void _finishLevel(const std::string& level) override;
    void _pay(double money, double coin, int source) override;
    void _pay(double money, const std::string& item, int number, double price, int source) override;
    void _exchange(double currencyAmount, const std::string& currencyType, double virtualAmount,
                   int channel, const std::string& orderId) override;
    void _buy(const std::string& item, int number, double price) override;
    void _use(const std::string& item, int number, double price) override;
    void _bonus(double coin, int trigger) override;
    void _bonus(const std::string& item, int num, double price, int trigger) override;

private:
    template <class... A>
    void Send(const char* method, const A&... args) {
        CallAdapter(*this, "UMengAppPlugin", method, args...);
    }
    ge::java::JavaObject mPluginAndroidAdapter;
};

class UMengAppPluginWin final : public UMengAppPlugin {
protected:
    void _init() override {}
    void _onProfileSignIn(const std::string&) override {}
    void _onProfileSignIn(const std::string&, const std::string&) override {}
    void _onProfileSignOff() override {}
    void _onEvent(const std::string&) override {}
    void _onEvent(const std::string&, const std::string&) override {}
    void _onEvent(const std::string&, const std::string&, int) override {}
    void _setCatchUncaughtExceptions(bool) override {}
    void _reportError(const std::string&) override {}
    void _setPlayerLevel(int) override {}
    void _startLevel(const std::string&) override {}
    void _failLevel(const std::string&) override {}
    void _finishLevel(const std::string&) override {}
    void _pay(double, double, int) override {}
    void _pay(double, const std::string&, int, double, int) override {}
    void _exchange(double, const std::string&, double, int, const std::string&) override {}
    void _buy(const std::string&, int, double) override {}
    void _use(const std::string&, int, double) override {}
    void _bonus(double, int) override {}
    void _bonus(const std::string&, int, double, int) override {}
};

}  // namespace PirnEngine::Native
