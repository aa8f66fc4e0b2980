#pragma once
// The module "User": the coins and lives bar over the map, the shop and the
// level's continue offer. It only shows and refills: one life every
// GameConstant's 30-minute interval up to 5, caught up after the program
// was closed, and the countdown of infinite life. Times are the device
// clock's ticks, never the network time: a network time only makes it
// recompute. The countdown routine keeps running while the bar is hidden.
// Woken with "showUser" the two halves do not open the shop.

#include <memory>

#include "framework/modules/module.h"
#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"
#include "net/plugin/net_hotfixed_object.h"
#include "screens/user/user_view.h"

namespace RareDaros::Quillory::User {

class UserModule : public ge::Object,
                   public PirnEngine::NetHotfixedObject,
                   public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "User";
    static constexpr const char* kWidgetName = "UserView";
    static constexpr int kFullLives = 5;

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

private:
    void InitCoin();
    void InitLife();
    // Lives full: no countdown, the full sign.
    void ShowFull();
    void OnCoinChange(int value);
    void OnLifeChange(int value);
    void OnLifeInfiniteChange(bool);
    void OnGetNetTimeSuccess(const PirnEngine::EventMessagePtr& evt);
    void StartLifeCountDown();
    void StopLifeCountDown();
    ge::Routine DoLifeCountDown();

    ge::RoutineHandle m_lifeCountDownProcess;
    std::unique_ptr<UserView> m_userView;
    ge::Connection netTimeConnection_;
};

}  // namespace RareDaros::Quillory::User
