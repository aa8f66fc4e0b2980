#pragma once
// The module "Reward": a popup announcing coins ("coin") or lives (any
// other text) of intValue. It grants nothing: taking the reward plays the
// fly effect, whose end runs the caller's "closeCallback" once; a sleep
// before that runs it instead. The popup never sleeps itself.

#include <memory>

#include "framework/modules/module.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "net/plugin/net_hotfixed_object.h"
#include "screens/reward/reward_view.h"

namespace RareDaros::Quillory::Reward {

class RewardModule : public ge::Object,
                     public PirnEngine::NetHotfixedObject,
                     public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "Reward";
    static constexpr const char* kWidgetName = "RewardView";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

private:
    void RunCloseCallback();

    std::unique_ptr<RewardView> m_rewardView;
    ge::Action<> m_closeCallback;
};

}  // namespace RareDaros::Quillory::Reward
