#pragma once
// Deep copies of game object trees: every node, its transform, its
// components and their registered fields. Handles that point inside the
// copied tree point at the copy's objects; others are kept. Unregistered
// component classes cannot be copied.

#include "gameengine/core/game_object.h"

namespace ge {

// The copy is named "<name>(Clone)" and is placed under `parent` (null: in
// the active scene), keeping its local values. It is awoken at once when it
// ends up active.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr,
                        bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);

// Copies the component's game object; returns the copy's matching component.
template <class T, class = std::enable_if_t<std::is_base_of_v<Component, T>>>
T* Instantiate(const T* original, Transform* parent = nullptr, bool worldPositionStays = false) {
    const GameObject* go = original->gameObject();
    GameObject* copy = Instantiate(go, parent, worldPositionStays);
    // Same index among the same components.
    auto& src = go->components();
    for (size_t i = 0; i < src.size(); ++i) {
        if (src[i].get() == original)
            return dynamic_cast<T*>(copy->components()[i].get());
    }
    return nullptr;
}

}  // namespace ge
