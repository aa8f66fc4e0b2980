/*
 * Runs a popup that is woken with a level, sells two boosters for the player's coins and passes
 * the choices on when play begins. Onload must have created the view before a wake, a tap or a
 * close, because these use it unchecked. A wake that carries a level stores it and resets the
 * choices. Taps then move coins and flip the choice flags, until OnClose refunds them or OnStart
 * keeps the payment. Prices are worked out from m_level at each use and not remembered, so m_level
 * must stay the same between a purchase and its refund.
 */
#include "game/start/start_module.h"

#include "game/common/game_constant.h"
#include "game/common/user_info.h"
#include "gameengine/core/class_registry.h"
#include "platform/native/umeng_app_plugin.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Start {

// Only the three concrete modules are registered. StartModule has pure virtual names and cannot be
// created by itself.
GE_REGISTER(StartClearModule, "RareDaros.Quillory.Start.StartClearModule")
    .Implements("PirnEngine.IModule");
GE_REGISTER(StartBossModule, "RareDaros.Quillory.Start.StartBossModule")
    .Implements("PirnEngine.IModule");
GE_REGISTER(StartDragonModule, "RareDaros.Quillory.Start.StartDragonModule")
    .Implements("PirnEngine.IModule");

using Common::GameConstant;
using Common::UserInfo;
using PirnEngine::EventMessagePtr;
using PirnEngine::WidgetAnimationType;

namespace {

constexpr float kAnimTime = 0.4f;
constexpr int kEaseLinear = 1;
constexpr int kEaseBackIn = 26;
constexpr int kEaseBackOut = 27;

}  // namespace

// Dropping alive_ here makes the weak pointers held by posted callbacks expire, which is how they
// learn that `this` is gone.
StartModule::~StartModule() = default;

ge::Routine StartModule::Onload(const EventMessagePtr&) {
    // The cast gives null when the component is absent or of another type, so each use of the
    // plugin tests it first.
    m_umengAppPlugin = std::dynamic_pointer_cast<PirnEngine::Native::UMengAppPlugin>(
        GetNativeComponent("UMengAppPlugin"));
    const std::string widgetName = startViewWidghtName();
    co_await LoadWidgetAsync(widgetName);
    // The callbacks are bound right after creation. Until then the view's actions are empty and
    // its taps do nothing.
    m_startView = PirnEngine::HotFixedBaseView::Create<StartView>(LoadWidget(widgetName));
    m_startView->OnChoicePropAdd5 = GE_BIND(this, StartModule::OnChoicePropAdd5);
    m_startView->OnChoicePropSuperFire = GE_BIND(this, StartModule::OnChoicePropSuperEmit);
    m_startView->OnStart = GE_BIND(this, StartModule::OnStart);
    m_startView->OnClose = GE_BIND(this, StartModule::OnClose);
    m_startView->OnPropsDescription = GE_BIND(this, StartModule::OnPropsDescription);
    co_await ge::NextFrame{};
}

void StartModule::OnUnload(const EventMessagePtr&) {
    UnloadWidget(startViewWidghtName());
    // The module can outlive its view, so the callbacks given to "Props" and "Loading" test
    // m_startView as well as alive_.
    m_startView.reset();
}

void StartModule::OnAwake(const EventMessagePtr&) {}

void StartModule::OnWakeUp(const EventMessagePtr& evt) {
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnEvent("openview_start");
    PlaySfx("uiOpen");
    // The popup slides in before the event is examined. A wake without "level" therefore only
    // shows it again, with the previous level and choices unchanged.
    m_startView->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_UPPER, kAnimTime, kEaseBackOut,
                      0);
    if (!evt || !evt->Check("level"))
        return;
    // asInt takes no key, so each read directly follows the Check for its own key.
    m_level = evt->asInt();
    m_stars = evt->Check("starsCount") ? evt->asInt() : 0;
    m_isChooseAdd5 = false;
    m_isChooseSuperEmit = false;
    m_startView->SetPropAdd5ChoiceActive(false);
    m_startView->SetPropSuperFireChoiceActive(false);
    // This must follow the assignment of m_level, because the price getters called inside read the
    // member and not the argument.
    OnSetProp(m_level);
    m_startView->InitView(m_level, m_stars);
    // A slot raised for a tutorial the player left by closing stays raised
    // on its node; only the tutorial's own level keeps it up.
    if (m_level != GameConstant::ADD5_UNLOCKLEVEL)
        m_startView->RevertAdd5FormGuide();
    if (m_level != GameConstant::SUPEREMIT_UNLOCKLEVEL)
        m_startView->RevertSuperEmitFormGuide();
    if (m_level == GameConstant::ADD5_UNLOCKLEVEL) {
        Post(CreateModuleWakeUpEvent("Guide", "start.add5"));
        m_startView->ShowAdd5ToGuide();
    } else if (m_level == GameConstant::SUPEREMIT_UNLOCKLEVEL) {
        Post(CreateModuleWakeUpEvent("Guide", "start.superEmit"));
        m_startView->ShowSuperEmitToGuide();
    }
}

void StartModule::OnSleep(const EventMessagePtr& evt) {
    // The sleep that OnClose posts for this module also arrives here. Only "key_escape" leads to
    // OnClose, which keeps an ordinary sleep from closing again.
    if (evt && evt->stringValue == "key_escape")
        OnClose();
}

void StartModule::OnSetProp(int level) {
    // The booster with the higher unlock level is tested first, so this branch can offer both.
    // Level 15 falls to the middle branch: add 5 is locked and super emit is for sale.
    if (level >= GameConstant::ADD5_UNLOCKLEVEL) {
        m_startView->ShowAdd5Prop(GetAdd5Price());
        m_startView->ShowSuperFireProp(GetSuperFirePrice());
    } else if (level >= GameConstant::SUPEREMIT_UNLOCKLEVEL) {
        m_startView->ShowAdd5Lock(GameConstant::ADD5_UNLOCKLEVEL);
        m_startView->ShowSuperFireProp(GetSuperFirePrice());
    } else {
        m_startView->ShowAdd5Lock(GameConstant::ADD5_UNLOCKLEVEL);
        m_startView->ShowSuperFireLock(GameConstant::SUPEREMIT_UNLOCKLEVEL);
    }
}

int StartModule::GetAdd5Price() const {
    // The unlock level itself counts as free: level 20 costs 0 and level 21 costs 50. A free
    // choice still goes through the normal buy and refund steps, with a price of 0.
    return m_level <= GameConstant::ADD5_UNLOCKLEVEL ? 0 : kPropPrice;
}

int StartModule::GetSuperFirePrice() const {
    return m_level <= GameConstant::SUPEREMIT_UNLOCKLEVEL ? 0 : kPropPrice;
}

// Works as a toggle: the first tap pays and chooses, the second gives the coins back. At level 25
// with 60 coins, choosing leaves 10, and choosing the other booster as well would then open the
// shop because 10 is below 50.
void StartModule::OnChoicePropAdd5() {
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    const int price = GetAdd5Price();
    if (m_isChooseAdd5) {
        user->SetCoin(user->coin() + price);
        m_isChooseAdd5 = false;
    } else {
        if (m_level <= GameConstant::ADD5_UNLOCKLEVEL) {
            // Tapping the free booster ends its tutorial, so the slot is put back before the
            // choice is recorded.
            Post(CreateModuleSleepEvent("Guide"));
            m_startView->RevertAdd5FormGuide();
        }
        if (user->coin() < price) {
            Post(CreateModuleWakeUpEvent("Shop", "coin"));
            // Leaving here keeps the flag false and the coins untouched, so the player can tap
            // again after visiting the shop.
            return;
        }
        user->SetCoin(user->coin() - price);
        m_isChooseAdd5 = true;
    }
    user->NotifyCoinChange();
    m_startView->SetPropAdd5ChoiceActive(m_isChooseAdd5);
}

// Mirrors OnChoicePropAdd5 with its own flag, price and unlock level. The two choices are
// independent, but both draw on the same coins.
void StartModule::OnChoicePropSuperEmit() {
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    const int price = GetSuperFirePrice();
    if (m_isChooseSuperEmit) {
        user->SetCoin(user->coin() + price);
        m_isChooseSuperEmit = false;
    } else {
        if (m_level <= GameConstant::SUPEREMIT_UNLOCKLEVEL) {
            Post(CreateModuleSleepEvent("Guide"));
            m_startView->RevertSuperEmitFormGuide();
        }
        if (user->coin() < price) {
            Post(CreateModuleWakeUpEvent("Shop", "coin"));
            return;
        }
        user->SetCoin(user->coin() - price);
        m_isChooseSuperEmit = true;
    }
    user->NotifyCoinChange();
    m_startView->SetPropSuperFireChoiceActive(m_isChooseSuperEmit);
}

// Each booster is handled separately, so choosing both at level 25 returns 50 twice. Clearing the
// flag along with the payment is what stops a repeated call from paying again.
void StartModule::Refund() {
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    if (m_isChooseAdd5) {
        user->SetCoin(user->coin() + GetAdd5Price());
        m_isChooseAdd5 = false;
        m_startView->SetPropAdd5ChoiceActive(false);
        user->NotifyCoinChange();
    }
    if (m_isChooseSuperEmit) {
        user->SetCoin(user->coin() + GetSuperFirePrice());
        m_isChooseSuperEmit = false;
        m_startView->SetPropSuperFireChoiceActive(false);
        user->NotifyCoinChange();
    }
}

void StartModule::OnClose() {
    m_startView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, kAnimTime, nullptr,
                       kEaseBackIn, 0);
    Post(CreateModuleSleepEvent(moduleName()));
    Refund();
}

void StartModule::OnPropsDescription() {
    m_startView->Close(WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_LEFT, kAnimTime, nullptr,
                       kEaseLinear, 0);
    EventMessagePtr wake = CreateModuleWakeUpEvent("Props");
    // The callback holds a weak pointer so that it does not keep the module alive. It must be
    // checked before m_startView, since reading a member through a dead `this` is invalid.
    std::weak_ptr<bool> alive = alive_;
    (*wake)["closeCallback"] = ge::Action<>([this, alive] {
        if (alive.lock() && m_startView)
            m_startView->Show(WidgetAnimationType::ANIMATION_SHOW_MOVE_FROM_LEFT, kAnimTime,
                              kEaseBackOut, 0.2f);
    });
    Post(wake);
}

void StartModule::OnStart() {
    // The wake event is filled before the flags are cleared below, then carried by the callback
    // until the loading screen covers the view.
    EventMessagePtr wakeGame = CreateModuleWakeUpEvent("Game");
    wakeGame->intValue = m_level;
    (*wakeGame)["isChooseAdd5"] = m_isChooseAdd5;
    (*wakeGame)["isChooseSuperEmit"] = m_isChooseSuperEmit;
    if (m_umengAppPlugin) {
        // The level test leaves out boosters that were free at their unlock level, so only real
        // spending is reported.
        if (m_isChooseAdd5 && m_level > GameConstant::ADD5_UNLOCKLEVEL) {
            m_umengAppPlugin->Buy("item_add5", 1, kPropPrice);
            m_umengAppPlugin->Use("item_add5", 1, kPropPrice);
        }
        if (m_isChooseSuperEmit && m_level > GameConstant::SUPEREMIT_UNLOCKLEVEL) {
            m_umengAppPlugin->Buy("item_superemit", 1, kPropPrice);
            m_umengAppPlugin->Use("item_superemit", 1, kPropPrice);
        }
    }
    // The coins are now spent. With the flags cleared, a close that arrives during loading finds
    // nothing to refund.
    m_isChooseAdd5 = false;
    m_isChooseSuperEmit = false;

    EventMessagePtr load = CreateModuleLoadEvent("Game");
    load->intValue = m_level;
    // The load is posted before the loading screen is woken, so the request for "Game" precedes
    // the wake sent from the callback.
    Post(load);
    EventMessagePtr loading = CreateModuleWakeUpEvent("Loading");
    std::weak_ptr<bool> alive = alive_;
    (*loading)["showCompleteCallback"] = ge::Action<>([this, alive, wakeGame] {
        if (!alive.lock())
            return;
        if (m_startView)
            m_startView->Close();
        Post(CreateModuleSleepEvent("Hall"));
        Post(CreateModuleSleepEvent(moduleName()));
        Post(wakeGame);
    });
    Post(loading);
    UnActiveInteractable();
}

}  // namespace RareDaros::Quillory::Start
