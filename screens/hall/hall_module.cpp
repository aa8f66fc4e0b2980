#include "screens/hall/hall_module.h"

#include <utility>

#include "game/common/game_constant.h"
#include "game/common/level_data.h"
#include "game/common/user_info.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace RareDaros::Quillory::Hall {

GE_REGISTER(HallModule, "RareDaros.Quillory.Hall.HallModule").Implements("PirnEngine.IModule");

ge::Routine HallModule::Onload(const PirnEngine::EventMessagePtr&) {
    Common::UserInfo::GetInstance();
    co_return;
}

void HallModule::OnUnload(const PirnEngine::EventMessagePtr&) {}

void HallModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void HallModule::OnWakeUp(const PirnEngine::EventMessagePtr&) {
    isWakeUp_ = true;
    int chosen = 0;
    if (ge::Runtime* runtime = ge::Runtime::Current())
        chosen = std::exchange(runtime->Service<HallStartLevel>().level, 0);
    StopCoroutine(wakeUpRoutine_);
    wakeUpRoutine_ = StartCoroutine(DoWakeUp(chosen));
}

void HallModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    // A popup opened for a map that is gone would start a level over
    // whatever screen came next.
    StopCoroutine(wakeUpRoutine_);
    isWakeUp_ = false;
}

ge::Routine HallModule::DoWakeUp(int level) {
    Post(CreateModuleSleepEvent("Loading"));
    co_await ge::WaitForSeconds{kChooseDelay};
    if (level > 0) {
        StartLevel(level);
    } else {
        OnLevelChoose(Common::UserInfo::GetInstance()->currentLevel());
    }
}

void HallModule::OnLevelChoose(int level) {
    if (level > Common::UserInfo::GetInstance()->currentLevel())
        return;
    StartLevel(level);
}

void HallModule::StartLevel(int level) {
    std::shared_ptr<Common::UserInfo> user = Common::UserInfo::GetInstance();
    if (!user->infiniteLife() && user->life() <= 0) {
        Post(CreateModuleWakeUpEvent("Shop", "life"));
        return;
    }
    const int passType = Common::LevelData::GetPassType(level);
    const char* popup = passType == Common::PassType::ClearAllBubble ? "StartClear"
                        : passType == Common::PassType::KillBoss     ? "StartBoss"
                                                                     : "StartDragon";
    int stars = 0;
    if (level >= 1 && static_cast<size_t>(level) <= user->levelInfos.size())
        stars = user->levelInfos[static_cast<size_t>(level) - 1].starCount;
    ge::Log::Info(ge::Format("Hall: level {0} chosen, waking {1}", level, popup));
    PirnEngine::EventMessagePtr evt = CreateModuleWakeUpEvent(popup);
    evt->emplace("level", level);
    evt->emplace("starsCount", stars);
    Post(evt);
}

}  // namespace RareDaros::Quillory::Hall
