#pragma once
// Making instances of classes found by name in ge::ClassRegistry, the only
// way the framework creates the managers, plug-ins and modules that its
// configuration texts name. Main thread only.
//
// The result is a std::shared_ptr<ge::Object>, so it can be cast to the
// interface the caller wants (std::dynamic_pointer_cast):
// - a component class: the component of that class already on `host`, else
//   a new one added to it. The component belongs to its game object; the
//   pointer returned does not own it and is valid while the component lives.
// - any other class deriving from ge::Object: a new instance by its
//   parameterless constructor, owned by the pointer.
// - a registered class that is not a ge::Object, or an abstract one: null
//   (the registry makes such classes only as untyped pointers, which cannot
//   be cast to an interface).

#include <memory>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"

namespace PirnEngine {

std::shared_ptr<ge::Object> CreateInstance(const ge::ClassInfo& info, ge::GameObject* host);

// A non-owning pointer to an object someone else owns (a component).
template <class T>
std::shared_ptr<T> Unowned(T* object) {
    return std::shared_ptr<T>(std::shared_ptr<void>(), object);
}

}  // namespace PirnEngine
