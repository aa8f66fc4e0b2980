/*
 * Links components to their owning game object and gives behaviours their enabled state and
 * coroutines. The accessors forward through gameObject_ without testing it, so they need an
 * attached component. Enabling and coroutine control reach the Runtime through that owner, while
 * routines_ holds a behaviour's tasks so they can be stopped together.
 */
#include "gameengine/core/component.h"

#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/core/routine_scheduler.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene.h"

namespace ge {

Transform* Component::transform() const {
    return gameObject_->transform();
}
const std::string& Component::name() const {
    return gameObject_->name();
}
Runtime& Component::runtime() const {
    return gameObject_->runtime();
}

const ClassInfo* Component::classInfo() const {
    return ClassRegistry::Instance().Find(typeid(*this));
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value)
        return;
    enabled_ = value;
    // What looks up enabled components above a node (canvases) keeps its
    // answers for a hierarchy generation, active or not.
    MarkHierarchyChanged();
    // With an inactive owner, or before Awake, just the flag changes and the Runtime isn't told.
    if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_ || !alive())
        return;
    if (value) {
        runtime().Activate(*this);
    } else {
        runtime().Deactivate(*this);
    }
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

RoutineHandle Behaviour::StartCoroutine(Routine routine) {
    if (!gameObject_ || !gameObject_->activeInHierarchy() || !alive()) {
        Log::Error("Coroutine couldn't be started because the game object '" +
                   (gameObject_ ? gameObject_->name() : std::string()) + "' is inactive!");
        return {};
    }
    std::erase_if(routines_, [](const auto& t) { return t->state != RoutineTask::State::Running; });
    auto task = runtime().routines().Start(*this, std::move(routine));
    // The first step has already run, so a short routine may be finished and needs no entry.
    if (task->state == RoutineTask::State::Running)
        routines_.push_back(task);
    return RoutineHandle(task);
}

void Behaviour::StopCoroutine(const RoutineHandle& handle) {
    auto t = handle.task_.lock();
    // An expired handle, or one whose task another behaviour hosts, is ignored.
    if (!t || !t->host.Is(this))
        return;
    runtime().routines().Stop(*t);
}

void Behaviour::StopAllCoroutines() {
    // Moving the list out first keeps the loop valid if stopping a task reaches back into
    // routines_.
    auto tasks = std::move(routines_);
    routines_.clear();
    for (auto& t : tasks)
        runtime().routines().Stop(*t);
}

}  // namespace ge
