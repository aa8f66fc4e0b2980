/*
 * Turns analytics calls into Java calls on Android and into nothing elsewhere. The public methods
 * of UMengAppPlugin call virtual operations; the Android variant sends each one through Send,
 * which adds the component's name and passes the arguments to CallAdapter. Map events become JSON
 * text first, on either platform.
 */
#include "platform/native/umeng_app_plugin.h"

#include "gameengine/core/class_registry.h"
#include "platform/native/native_manager.h"

namespace PirnEngine::Native {

GE_REGISTER(UMengAppPlugin, "PirnEngine.Native.UMengAppPlugin");
PIRN_NATIVE_GET_COMPONENT(UMengAppPlugin);

std::string EventMapJson(const EventMap& dict) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    // A repeated key keeps its first place and takes the last value: a=1, b=2, a=3 gives
    // {"a":"3","b":"2"}.
    for (const auto& [key, value] : dict)
        object[key] = value;
    // The replace handler matters because the default one throws on text that is not UTF-8, and
    // OnEvent builds this text before Send is reached, so the exception would go to the game. An
    // indent of -1 keeps the text on one line.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::shared_ptr<UMengAppPlugin> UMengAppPlugin::GetComponent() {
    if (RunningPlatform() == Runtime::Android)
        return std::make_shared<UMengAppPluginAnd>();
    return std::make_shared<UMengAppPluginWin>();
}

const ge::java::JavaObject& UMengAppPluginAnd::PluginAndroidAdapter() {
    if (!mPluginAndroidAdapter)
        mPluginAndroidAdapter = FindPluginObject("com.pirn.engine.umeng", "UMengAppPlugin");
    return mPluginAndroidAdapter;
}

void UMengAppPluginAnd::_init() {
    Send("__init");
}
void UMengAppPluginAnd::_onProfileSignIn(const std::string& ID) {
    Send("__onProfileSignIn", ID);
}
void UMengAppPluginAnd::_onProfileSignIn(const std::string& ID, const std::string& Provider) {
    Send("__onProfileSignIn", ID, Provider);
}
void UMengAppPluginAnd::_onProfileSignOff() {
    Send("__onProfileSignOff");
}
void UMengAppPluginAnd::_onEvent(const std::string& eventId) {
    Send("__onEvent", eventId);
}
// jsonMap is JSON text passed as a plain string; an event with an empty map still uses this form
// and sends "{}".
void UMengAppPluginAnd::_onEvent(const std::string& eventId, const std::string& jsonMap) {
    Send("__onEvent", eventId, jsonMap);
}
void UMengAppPluginAnd::_onEvent(const std::string& eventId, const std::string& jsonMap, int du) {
    Send("__onEvent", eventId, jsonMap, du);
}
void UMengAppPluginAnd::_setCatchUncaughtExceptions(bool isOn) {
    Send("__setCatchUncaughtExceptions", isOn);
}
void UMengAppPluginAnd::_reportError(const std::string& error) {
    Send("__reportError", error);
}
void UMengAppPluginAnd::_setPlayerLevel(int level) {
    Send("__setPlayerLevel", level);
}
void UMengAppPluginAnd::_startLevel(const std::string& level) {
    Send("__startLevel", level);
}
void UMengAppPluginAnd::_failLevel(const std::string& level) {
    Send("__failLevel", level);
}
void UMengAppPluginAnd::_finishLevel(const std::string& level) {
    Send("__finishLevel", level);
}
// Both _pay forms use one Java name and differ only in their arguments, three here and five below,
// so their order and types must match the Java side. The same holds for _bonus, with two and four.
void UMengAppPluginAnd::_pay(double money, double coin, int source) {
    Send("__pay", money, coin, source);
}
void UMengAppPluginAnd::_pay(double money, const std::string& item, int number, double price,
                             int source) {
    Send("__pay", money, item, number, price, source);
}
void UMengAppPluginAnd::_exchange(double currencyAmount, const std::string& currencyType,
                                  double virtualAmount, int channel, const std::string& orderId) {
    Send("__exchange", currencyAmount, currencyType, virtualAmount, channel, orderId);
}
void UMengAppPluginAnd::_buy(const std::string& item, int number, double price) {
    Send("__buy", item, number, price);
}
void UMengAppPluginAnd::_use(const std::string& item, int number, double price) {
    Send("_use", item, number, price);
}
void UMengAppPluginAnd::_bonus(double coin, int trigger) {
    Send("__bonus", coin, trigger);
}
void UMengAppPluginAnd::_bonus(const std::string& item, int num, double price, int trigger) {
    Send("__bonus", item, num, price, trigger);
}

}  // namespace PirnEngine::Native
