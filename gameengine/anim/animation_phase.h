#pragma once
// Components that the frame's animation phase advances, one list per
// component type and runtime. Each pass walks a snapshot of handles, so what
// a step calls (notifications, events) may enable, disable or destroy
// components as it goes. A component adds itself when enabled and removes
// itself when disabled; T offers AdvanceFrame(const TimeState&). Internal to
// anim/; main thread only.

#include <vector>

#include "gameengine/core/object.h"
#include "gameengine/core/runtime.h"

namespace ge {

template <class T>
class AnimationPhase {
public:
    static void Add(Runtime& rt, T* component) {
        auto& phase = rt.Service<AnimationPhase<T>>();
        phase.list_.push_back(component);
        if (!phase.hooked_) {
            phase.hooked_ = true;
            Runtime* r = &rt;
            rt.AddSystem(FramePhase::Animation, [r] { r->Service<AnimationPhase<T>>().Run(*r); });
        }
    }
    static void Remove(Runtime& rt, T* component) {
        std::erase(rt.Service<AnimationPhase<T>>().list_, component);
    }

private:
    void Run(Runtime& rt) {
        snapshot_.assign(list_.begin(), list_.end());
        for (const Handle<T>& h : snapshot_) {
            T* c = h.get();
            if (c && c->isActiveAndEnabled())
                c->AdvanceFrame(rt.time());
        }
        snapshot_.clear();
    }

    std::vector<T*> list_;
    // Kept between frames so a pass allocates nothing.
    std::vector<Handle<T>> snapshot_;
    bool hooked_ = false;
};

}  // namespace ge
