#pragma once
// The module "Hall", the level map, as far as the game needs it to go round
// now: it shows no map. At every wake-up it puts the loading curtain to
// sleep and, 0.2 s later, opens the pre-level popup of the player's current
// level (after the start, after a win and after a lost level alike), so
// the game runs popup, level, popup of the next level. The first wake-up of
// a run opens the level of HallStartLevel instead when one is set (the
// program's --level switch).
//
// Main thread only, like every module.

#include "framework/modules/module.h"
#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"
#include "net/plugin/net_hotfixed_object.h"

namespace RareDaros::Quillory::Hall {

// Per runtime (ge::Runtime::Service): a level the map's first wake-up
// opens instead of the current one, whether or not it is unlocked.
// 0: none. The map clears it when it uses it.
struct HallStartLevel {
    int level = 0;
};

class HallModule : public ge::Object,
                   public PirnEngine::NetHotfixedObject,
                   public PirnEngine::IModule {
public:
    static constexpr float kChooseDelay = 0.2f;

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    // Starts a level from the map: nothing for a level above the profile's
    // current one; without a life (and no infinite life) it wakes "Shop"
    // with "life"; otherwise it wakes "StartClear" (pass type 1),
    // "StartBoss" (2) or "StartDragon" (any other) with "level" and
    // "starsCount" (ints).
    void OnLevelChoose(int level);

    bool isWakeUp() const { return isWakeUp_; }

private:
    // OnLevelChoose past the lock test.
    void StartLevel(int level);
    ge::Routine DoWakeUp(int level);

    bool isWakeUp_ = false;
    ge::RoutineHandle wakeUpRoutine_;
};

}  // namespace RareDaros::Quillory::Hall
