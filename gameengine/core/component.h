#pragma once
// Components and behaviours: what a game object is made of.
//
// Lifecycle of a Behaviour, as the frame loop calls it:
// - Awake once, when its game object is first active in the hierarchy (at
//   once for AddComponent on an active object), then OnEnable if enabled.
// - Start once, at the beginning of the first Update pass after it was
//   enabled; Update and LateUpdate only after Start.
// - OnDisable synchronously when it is disabled or its object deactivated;
//   OnEnable again when it comes back.
// - OnDestroy when it or its object is destroyed, if it was ever awoken.
// An exception thrown from a callback ends that callback only; it is logged.

#include <string>
#include <vector>

#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"

namespace ge {

class GameObject;
class Transform;
class Runtime;
struct ClassInfo;

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    Runtime& runtime() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // The registered class of this component, or null when unregistered.
    const ClassInfo* classInfo() const;

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Runtime;
    friend class Behaviour;
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
};

class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, awoken and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Runs the first step at once. Fails with a logged error, returning an
    // empty handle, when the game object is inactive.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(const RoutineHandle& handle);
    void StopAllCoroutines();

protected:
    Behaviour() = default;
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Runtime;
    friend class GameObject;
    bool enabled_ = true;
    bool started_ = false;
    bool inUpdateList_ = false;
    int updateIndex_ = -1;
    std::vector<std::shared_ptr<RoutineTask>> routines_;
};

}  // namespace ge
