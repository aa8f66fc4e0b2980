/*
 * Runs a loss popup from load to sleep: Onload builds the view and hooks its taps, a wake-up
 * resets the choices and takes the callbacks, and the taps then move coins through UserInfo. The
 * two choice flags record what has been paid for, and m_level decides the price, so buying and
 * refunding depend on both. closing_ shuts out retry and close from the first accepted one until
 * the next wake-up.
 */
#include "game/level/lose_module.h"

#include <any>

#include "game/common/game_constant.h"
#include "game/common/user_info.h"
#include "gameengine/core/class_registry.h"
#include "platform/native/umeng_app_plugin.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Lose {

GE_REGISTER(LoseDragonModule, "RareDaros.Quillory.Lose.LoseDragonModule")
    .Implements("PirnEngine.IModule");
GE_REGISTER(LoseClearModule, "RareDaros.Quillory.Lose.LoseClearModule")
    .Implements("PirnEngine.IModule");
GE_REGISTER(LoseBossModule, "RareDaros.Quillory.Lose.LoseBossModule")
    .Implements("PirnEngine.IModule");

using Common::GameConstant;
using Common::UserInfo;
using PirnEngine::EventMessagePtr;
using PirnEngine::WidgetAnimationType;

namespace {

constexpr float kAnimTime = 0.4f;
constexpr int kEaseLinear = 1;
constexpr int kEaseBackIn = 26;

// The entry when it holds exactly a T; none otherwise.
template <class T>
T Entry(const PirnEngine::EventMessage& evt, const char* key) {
    auto it = evt.find(key);
    if (it == evt.end())
        return T();
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so a wrong
    // entry cannot abort the wake-up.
    if (const T* value = std::any_cast<T>(&it->second))
        return *value;
    return T();
}

}  // namespace

LoseModule::~LoseModule() = default;

ge::Routine LoseModule::Onload(const EventMessagePtr&) {
    // Stays null when the component is absent or of another type; OnWakeUp then skips the
    // analytics event.
    m_umengAppPlugin = std::dynamic_pointer_cast<PirnEngine::Native::UMengAppPlugin>(
        GetNativeComponent("UMengAppPlugin"));
    m_loseView = PirnEngine::HotFixedBaseView::Create<LoseView>(LoadWidget(startViewWidghtName()));
    m_loseView->OnChoicePropAdd5 = GE_BIND(this, LoseModule::OnChoicePropAdd5);
    m_loseView->OnChoicePropSuperFire = GE_BIND(this, LoseModule::OnChoicePropSuperFire);
    m_loseView->OnRetry = GE_BIND(this, LoseModule::OnRetry);
    m_loseView->OnClose = GE_BIND(this, LoseModule::OnClose);
    m_loseView->OnPropsDescription = GE_BIND(this, LoseModule::OnPropsDescription);
    co_await ge::NextFrame{};
}

void LoseModule::OnUnload(const EventMessagePtr&) {
    UnloadWidget(startViewWidghtName());
    m_loseView.reset();
}

void LoseModule::OnAwake(const EventMessagePtr&) {}

void LoseModule::OnWakeUp(const EventMessagePtr& evt) {
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnEvent("openview_lose");
    m_loseView->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER, kAnimTime, kEaseBackIn,
                     0);
    // Reset even for a wake-up without "level", so a popup shown again with its old contents still
    // answers taps.
    closing_ = false;
    if (!evt || !evt->Check("level"))
        return;
    // No coins move here: after a retry or a close both flags are already false.
    m_isChooseAdd5 = false;
    m_isChooseSuperEmit = false;
    m_loseView->SetPropAdd5ChoiceActive(false);
    m_loseView->SetPropSuperFireChoiceActive(false);
    // Stored before OnSetProp, because the price getters read the field and not the argument. With
    // a stale 5 here, level 20 would offer both boosters at 0 coins.
    m_level = evt->asInt();
    OnSetProp(m_level);
    m_closeCallback = Entry<ge::Action<>>(*evt, "closeCallback");
    m_retryCallback = Entry<ge::Action<bool, bool>>(*evt, "retryCallback");
}

void LoseModule::OnSleep(const EventMessagePtr&) {}

void LoseModule::OnSetProp(int level) {
    // The higher unlock level is tested first. With the unlock levels 20 and 10, level 25 sells
    // both boosters, level 12 sells super emit and locks add 5, and level 9 locks both.
    if (level >= GameConstant::ADD5_UNLOCKLEVEL) {
        m_loseView->ShowAdd5Prop(GetAdd5Price());
        m_loseView->ShowSuperFireProp(GetSuperFirePrice());
    } else if (level >= GameConstant::SUPEREMIT_UNLOCKLEVEL) {
        m_loseView->ShowAdd5Lock(GameConstant::ADD5_UNLOCKLEVEL);
        m_loseView->ShowSuperFireProp(GetSuperFirePrice());
    } else {
        m_loseView->ShowAdd5Lock(GameConstant::ADD5_UNLOCKLEVEL);
        m_loseView->ShowSuperFireLock(GameConstant::SUPEREMIT_UNLOCKLEVEL);
    }
}

int LoseModule::GetAdd5Price() const {
    return m_level < GameConstant::ADD5_UNLOCKLEVEL ? 0 : kPropPrice;
}

int LoseModule::GetSuperFirePrice() const {
    return m_level < GameConstant::SUPEREMIT_UNLOCKLEVEL ? 0 : kPropPrice;
}

// Works as a toggle: a chosen booster is paid back, an unchosen one is charged. From 120 coins the
// first tap leaves 70 and the second restores 120. Exactly 50 coins are enough.
void LoseModule::OnChoicePropAdd5() {
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    const int price = GetAdd5Price();
    if (m_isChooseAdd5) {
        user->SetCoin(user->coin() + price);
        m_isChooseAdd5 = false;
    } else if (user->coin() < price) {
        // Returns before the coin notice and the view's mark, as nothing has changed; the booster
        // stays unchosen until it is tapped again.
        Post(CreateModuleWakeUpEvent("Shop", "coin"));
        return;
    } else {
        user->SetCoin(user->coin() - price);
        m_isChooseAdd5 = true;
    }
    user->NotifyCoinChange();
    m_loseView->SetPropAdd5ChoiceActive(m_isChooseAdd5);
}

// Same toggle as OnChoicePropAdd5 with its own flag, but on the same balance: with 80 coins,
// choosing one booster leaves 30 and a tap on the other opens the shop.
void LoseModule::OnChoicePropSuperFire() {
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    const int price = GetSuperFirePrice();
    if (m_isChooseSuperEmit) {
        user->SetCoin(user->coin() + price);
        m_isChooseSuperEmit = false;
    } else if (user->coin() < price) {
        Post(CreateModuleWakeUpEvent("Shop", "coin"));
        return;
    } else {
        user->SetCoin(user->coin() - price);
        m_isChooseSuperEmit = true;
    }
    user->NotifyCoinChange();
    m_loseView->SetPropSuperFireChoiceActive(m_isChooseSuperEmit);
}

void LoseModule::OnRetry() {
    if (closing_)
        return;
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    // Tested before closing_ is set, so a player sent to the shop can tap retry again with the
    // choices intact. The life is only checked here, not taken.
    if (!user->infiniteLife() && user->life() <= 0) {
        Post(CreateModuleWakeUpEvent("Shop", "life"));
        return;
    }
    // Set before the callback runs, so a retry or close that re-enters from it is ignored.
    closing_ = true;
    if (m_retryCallback)
        m_retryCallback(m_isChooseAdd5, m_isChooseSuperEmit);
    // Cleared only after the callback has received them. From here the coins count as spent, and a
    // later Refund finds nothing to return.
    m_isChooseAdd5 = false;
    m_isChooseSuperEmit = false;
    m_loseView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, kAnimTime, nullptr,
                      kEaseBackIn, 0);
    Post(CreateModuleSleepEvent(moduleName()));
}

void LoseModule::Refund() {
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    if (m_isChooseAdd5) {
        // The amount is worked out again from m_level, so it equals what was paid only while the
        // level is still the one of the purchase.
        user->SetCoin(user->coin() + GetAdd5Price());
        m_isChooseAdd5 = false;
        m_loseView->SetPropAdd5ChoiceActive(false);
        user->NotifyCoinChange();
    }
    if (m_isChooseSuperEmit) {
        user->SetCoin(user->coin() + GetSuperFirePrice());
        m_isChooseSuperEmit = false;
        m_loseView->SetPropSuperFireChoiceActive(false);
        user->NotifyCoinChange();
    }
}

void LoseModule::OnClose() {
    if (closing_)
        return;
    closing_ = true;
    m_loseView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, kAnimTime, nullptr,
                      kEaseBackIn, 0);
    Post(CreateModuleSleepEvent(moduleName()));
    // Must come before the close callback, so that whatever it opens sees the restored balance.
    Refund();
    if (m_closeCallback)
        m_closeCallback();
}

// A side trip, not a close: closing_ stays false, no sleep is posted, and the choices and their
// coins are kept for when the popup slides back in.
void LoseModule::OnPropsDescription() {
    m_loseView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_LEFT, kAnimTime, nullptr,
                      kEaseLinear, 0);
    EventMessagePtr wake = CreateModuleWakeUpEvent("Props");
    std::weak_ptr<bool> alive = alive_;
    (*wake)["closeCallback"] = ge::Action<>([this, alive] {
        // Both tests are needed, in this order: the token is gone once the module is destroyed,
        // when touching a member would be undefined, and m_loseView is null after OnUnload even if
        // the object still lives.
        if (alive.lock() && m_loseView)
            m_loseView->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_LEFT, kAnimTime,
                             kEaseBackIn, 0.2f);
    });
    Post(wake);
}

}  // namespace RareDaros::Quillory::Lose
