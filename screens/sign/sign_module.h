#pragma once
// The module "Sign": the seven-day sign-in by network time. Once per
// calendar day of the network time the next reward of the cycle can be
// received; a missed day restarts the cycle at day 1 and day 7 is followed
// by day 1. Without a cached network time the screen shows the connecting
// sign or the reconnect button and nothing can be received. The persisted
// setting "sign.info" (1: a reward waits today, 0: received) is kept
// current, asleep too, and announced by the string event "sign.info".

#include <array>
#include <cstdint>
#include <memory>

#include "framework/modules/module.h"
#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"
#include "net/plugin/net_hotfixed_object.h"
#include "platform/native/umeng_app_plugin.h"
#include "screens/sign/sign_view.h"

namespace RareDaros::Quillory::Sign {

// How the network time's date stands to the last sign-in's.
enum class SignDay { Consecutive, SameDay, Other };

class SignModule : public ge::Object,
                   public PirnEngine::NetHotfixedObject,
                   public PirnEngine::IModule {
public:
    static constexpr const char* kModuleName = "Sign";
    static constexpr const char* kWidgetName = "SignView";
    static constexpr const char* kSignInfoKey = "sign.info";
    static constexpr int64_t kInfiniteLifeTicks = 36'000'000'000;  // one hour
    static constexpr std::array<int, 7> kRewards = {10, 1, 20, 25, 2, 50, 100};

    static SignDay CompareDays(int64_t nowTicks, int64_t lastTicks);

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

private:
    void Init();
    void InitUnAwake();
    void OnReceiveReward();
    void OnReConnect();
    void StartCountDown();
    ge::Routine DoCountDown();
    void WriteFlag(int flag);

    std::unique_ptr<SignView> m_signView;
    ge::RoutineHandle m_countDownProcess;
    bool m_isWakeUp = false;
    std::shared_ptr<PirnEngine::Native::UMengAppPlugin> m_umengAppPlugin;
    ge::Connection m_netTimeConnection;
};

}  // namespace RareDaros::Quillory::Sign
