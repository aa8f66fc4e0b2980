#pragma once
// LoseModule: the loss popup, one module per level goal (LoseClearModule
// "LoseClear", LoseBossModule "LoseBoss", LoseDragonModule "LoseDragon";
// widgets "<name>View"). The level wakes it when a level is lost; the player
// may buy the two boosters for another try (add 5 from level 20, super emit
// from level 10, 50 coins each; locked below), then retry or close.
//
// Wake-up payload (all three sent by the level):
// - "level" (int): the failed level; without it the popup shows with its
//   previous contents and keeps its callbacks;
// - "closeCallback" (ge::Action<>): run after a close has refunded;
// - "retryCallback" (ge::Action<bool, bool>): run on retry with (add 5
//   chosen, super emit chosen).
// A callback entry of another type counts as none.
//
// Coins: taken when a booster is chosen, given back when it is unchosen or
// the popup is closed, kept on retry (the level uses the boosters). A refund
// clears the choice it refunds, so a second close gives back nothing more.
// Retry without a life (and without infinite life) wakes "Shop" with "life"
// and keeps the popup open; a booster the coins do not cover wakes "Shop"
// with "coin". Retry and close each act once per wake-up: a second tap
// during the close animation does nothing.
//
// Analytics: "openview_lose" at each wake. Created by the module system by
// class name; owns its view. Main thread only.

#include <memory>
#include <string>

#include "framework/modules/module.h"
#include "game/level/lose_view.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"

namespace PirnEngine::Native {
class UMengAppPlugin;
}

namespace RareDaros::Quillory::Lose {

class LoseModule : public ge::Object,
                   public PirnEngine::NetHotfixedObject,
                   public PirnEngine::IModule {
public:
    ~LoseModule() override;

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    virtual std::string startViewWidghtName() const = 0;
    virtual std::string moduleName() const = 0;

    // The view's callbacks.
    void OnChoicePropAdd5();
    void OnChoicePropSuperFire();
    void OnRetry();
    void OnClose();
    void OnPropsDescription();

    // 0 below the unlock level, 50 from it.
    int GetAdd5Price() const;
    int GetSuperFirePrice() const;

    // Test doors.
    LoseView* view() const { return m_loseView.get(); }
    bool isChooseAdd5() const { return m_isChooseAdd5; }
    bool isChooseSuperEmit() const { return m_isChooseSuperEmit; }
    int level() const { return m_level; }

    static constexpr int kPropPrice = 50;

private:
    void OnSetProp(int level);
    // Gives back the coins of the chosen boosters and clears those choices.
    void Refund();

    std::unique_ptr<LoseView> m_loseView;
    bool m_isChooseAdd5 = false;
    bool m_isChooseSuperEmit = false;
    ge::Action<> m_closeCallback;
    ge::Action<bool, bool> m_retryCallback;
    int m_level = 0;
    std::shared_ptr<PirnEngine::Native::UMengAppPlugin> m_umengAppPlugin;
    // Watched by the callbacks handed to other modules, which may run after
    // this module was unloaded.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Retry or close has run since the last wake-up.
    bool closing_ = false;
};

class LoseDragonModule final : public LoseModule {
public:
    std::string startViewWidghtName() const override { return "LoseDragonView"; }
    std::string moduleName() const override { return "LoseDragon"; }
};

class LoseClearModule final : public LoseModule {
public:
    std::string startViewWidghtName() const override { return "LoseClearView"; }
    std::string moduleName() const override { return "LoseClear"; }
};

class LoseBossModule final : public LoseModule {
public:
    std::string startViewWidghtName() const override { return "LoseBossView"; }
    std::string moduleName() const override { return "LoseBoss"; }
};

}  // namespace RareDaros::Quillory::Lose
