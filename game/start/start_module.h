#pragma once
// StartModule: the pre-level popup, one module per level goal
// (StartClearModule "StartClear", StartBossModule "StartBoss",
// StartDragonModule "StartDragon"; widgets "<name>View"). Woken by the map
// with "level" and "starsCount" (boxed int), it shows the level, sells the
// two boosters (add 5 from level 20, super emit from level 10, 50 coins
// each, free at exactly the unlock level, where the booster's tutorial runs
// through "Guide"), and on Start hands the level to "Game" behind the
// loading curtain.
//
// Coins: taken from the profile when a booster is chosen, given back when it
// is unchosen or the popup is closed (close button, or a sleep with
// stringValue "key_escape"), kept on Start. A refund clears the choice it
// refunds, so a second close (a double tap during the close animation, a
// back key while the widget still counts as shown) gives back nothing more.
//
// Events posted:
// - wake "Guide" with "start.add5" / "start.superEmit" at levels 20 / 10;
//   sleep "Guide" when the tutorial's booster is tapped;
// - wake "Shop" with "coin" when a booster costs more than the coins held;
// - wake "Props" with "closeCallback" (ge::Action<>: the popup slides back);
// - the module's own sleep on close;
// - Start: load "Game" (intValue = level), wake "Loading" with
//   "showCompleteCallback" (ge::Action<>: the hand-over), then in the
//   hand-over sleep "Hall", the module's own sleep and wake "Game" with
//   intValue = level, "isChooseAdd5" and "isChooseSuperEmit" (bool).
// Analytics: "openview_start" at each wake; at Start Buy then Use of
// "item_add5" / "item_superemit" (1, 50.0) for each chosen booster that cost
// coins.
//
// Created by the module system by class name; owns its view. Main thread
// only.

#include <memory>
#include <string>

#include "framework/modules/module.h"
#include "game/start/start_view.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"

namespace PirnEngine::Native {
class UMengAppPlugin;
}

namespace RareDaros::Quillory::Start {

class StartModule : public ge::Object,
                    public PirnEngine::NetHotfixedObject,
                    public PirnEngine::IModule {
public:
    ~StartModule() override;

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    virtual std::string startViewWidghtName() const = 0;
    virtual std::string moduleName() const = 0;

    // The view's callbacks.
    void OnClose();
    void OnPropsDescription();
    void OnChoicePropAdd5();
    void OnChoicePropSuperEmit();
    void OnStart();

    // Both slots' states for the level: locked below the unlock level, for
    // sale at the price from it.
    void OnSetProp(int level);
    // 0 up to the unlock level, 50 above it.
    int GetAdd5Price() const;
    int GetSuperFirePrice() const;

    // Test doors.
    StartView* view() const { return m_startView.get(); }
    bool isChooseAdd5() const { return m_isChooseAdd5; }
    bool isChooseSuperEmit() const { return m_isChooseSuperEmit; }
    int level() const { return m_level; }

    static constexpr int kPropPrice = 50;

private:
    // Gives back the coins of the chosen boosters and clears those choices.
    void Refund();

    std::unique_ptr<StartView> m_startView;
    bool m_isChooseAdd5 = false;
    bool m_isChooseSuperEmit = false;
    int m_level = 0;
    int m_stars = 0;
    std::shared_ptr<PirnEngine::Native::UMengAppPlugin> m_umengAppPlugin;
    // Watched by the callbacks handed to other modules, which may run after
    // this module was unloaded.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class StartClearModule final : public StartModule {
public:
    std::string startViewWidghtName() const override { return "StartClearView"; }
    std::string moduleName() const override { return "StartClear"; }
};

class StartBossModule final : public StartModule {
public:
    std::string startViewWidghtName() const override { return "StartBossView"; }
    std::string moduleName() const override { return "StartBoss"; }
};

class StartDragonModule final : public StartModule {
public:
    std::string startViewWidghtName() const override { return "StartDragonView"; }
    std::string moduleName() const override { return "StartDragon"; }
};

}  // namespace RareDaros::Quillory::Start
