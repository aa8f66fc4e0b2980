#pragma once
// The module "StarReward": the star chest. With 20 stars in the profile
// the chest opens: 20 stars are spent ("user.starcount" is posted after the
// total is lowered), 5 to 10 coins are given and, from level 20 on, one
// booster of another kind than the previous chest of this run gave. The
// reveal panel then shows the rewards one after another. The waking
// "callback" runs once at the next sleep, whichever way the chest closes.

#include <memory>

#include "framework/modules/module.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "gameengine/core/random.h"
#include "net/plugin/net_hotfixed_object.h"
#include "screens/starreward/star_reward_view.h"

namespace RareDaros::Quillory::StarReward {

class StarRewardModule : public ge::Object,
                         public PirnEngine::NetHotfixedObject,
                         public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "StarReward";
    static constexpr int kStarsPerChest = 20;
    static constexpr int kBoosterLevel = 20;

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    // The coin and booster draws; tests seed them.
    static ge::Random& random();

private:
    void OnConfirm();
    void OnClose();
    void OnReceiveGet();

    std::unique_ptr<StarRewardView> m_rewardView;
    std::unique_ptr<StarRewardGetView> m_rewardGetView;
    ge::Action<> m_closeCallback;
    int m_preGiftType = -1;
};

}  // namespace RareDaros::Quillory::StarReward
