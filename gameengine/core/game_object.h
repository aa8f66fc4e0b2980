#pragma once
// A node of a scene: a name, an active flag, a layer, a transform and the
// components that give it behaviour. It owns its children and components.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gameengine/core/component.h"
#include "gameengine/core/transform.h"

namespace ge {

class Scene;
struct ClassInfo;
class GameObject;
GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays);

class GameObject final : public Object {
public:
    // Creates an object in the active scene of the current runtime, or under
    // `parent` when one is given. Returns the object; its owner is the scene
    // or the parent.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    static GameObject* Create(Scene& scene, std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    Transform* transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    Scene* scene() const { return scene_; }
    Runtime& runtime() const;
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Adds a component of T. A T that is a Transform replaces the current
    // transform, keeping its local values and the hierarchy.
    template <class T>
    T* AddComponent() {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>();
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // By registered class name; throws ArgumentException for an unknown or
    // non-component class.
    Component* AddComponent(std::string_view className);
    Component* AddComponent(const ClassInfo& info);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive())
                return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive())
                out.push_back(t);
        }
        return out;
    }
    // Depth first, this object first, children in sibling order.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_)
            return nullptr;
        if (T* t = GetComponent<T>())
            return t;
        for (auto& child : children_) {
            if (T* t = child->GetComponentInChildren<T>(includeInactive))
                return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_) {
            if (T* t = g->GetComponent<T>())
                return t;
        }
        return nullptr;
    }
    // By registered class name (the class or any class derived from it).
    Component* GetComponent(std::string_view className) const;
    std::vector<Component*> GetComponentsInChildren(std::string_view className,
                                                    bool includeInactive = false) const;

private:
    friend class Transform;
    friend class Runtime;
    friend class Scene;
    friend class Behaviour;
    friend GameObject* Instantiate(const GameObject*, Transform*, bool);
    GameObject(std::string name, Scene* scene);

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_)
            return;
        for (auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive())
                out.push_back(t);
        }
        for (auto& child : children_)
            child->CollectInChildren<T>(out, includeInactive);
    }

    void Attach(std::unique_ptr<Component> c);
    // Recomputes activeInHierarchy for this subtree and runs the callbacks.
    void RefreshActive();
    void MoveTo(GameObject* newParent, Scene* newScene, int index);
    std::unique_ptr<GameObject> DetachFromOwner();
    std::vector<std::unique_ptr<GameObject>>& OwnerList() const;
    void SetSceneRecursive(Scene* scene);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    Scene* scene_ = nullptr;
    GameObject* parent_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace ge
