/*
 * Builds and maintains the tree of scene objects. Ownership runs downward through unique_ptr, from
 * a scene's roots_ or a parent's children_ to the object and on to its components, while parent_,
 * scene_ and transform_ are plain back pointers that must be kept in step by hand. Creation,
 * SetActive and MoveTo each change the links or flags first and then call RefreshActive, which
 * carries the cached active state down the subtree and runs the callbacks.
 */
#include "gameengine/core/game_object.h"

#include <algorithm>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene.h"

namespace ge {

// The transform takes the first slot of components_, and transform_ borrows it from there, so the
// two must change together, as they do in Attach.
GameObject::GameObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene) {
    auto t = std::make_unique<Transform>();
    t->gameObject_ = this;
    t->awoken_ = true;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Children first, then components, each marked dead before it goes.
    for (auto& c : children_)
        c->MarkDestroyed();
    // All siblings are marked before the first one is freed, so code running in a destructor finds
    // the others already marked dead.
    children_.clear();
    for (auto& c : components_)
        c->MarkDestroyed();
    components_.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    // A parent decides the scene, so a current runtime is required only when there is none.
    Scene& scene = parent ? *parent->gameObject()->scene_ : Runtime::Require().activeScene();
    std::unique_ptr<GameObject> go(new GameObject(std::move(name), &scene));
    GameObject* raw = go.get();
    if (parent) {
        raw->parent_ = parent->gameObject();
        raw->parent_->children_.push_back(std::move(go));
    } else {
        scene.roots_.push_back(std::move(go));
    }
    // Linking comes first because RefreshActive reads parent_. Since activeInHierarchy_ starts
    // false, an object created under an inactive parent returns there without callbacks.
    raw->RefreshActive();
    return raw;
}

GameObject* GameObject::Create(Scene& scene, std::string name) {
    std::unique_ptr<GameObject> go(new GameObject(std::move(name), &scene));
    GameObject* raw = go.get();
    scene.roots_.push_back(std::move(go));
    raw->RefreshActive();
    return raw;
}

Runtime& GameObject::runtime() const {
    return scene_->runtime();
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value)
        return;
    activeSelf_ = value;
    RefreshActive();
}

void GameObject::RefreshActive() {
    bool now =
        !destroying_ && activeSelf_ && (parent_ ? parent_->activeInHierarchy_ : scene_->live_);
    // Children depend on this object only through activeInHierarchy_, so an unchanged value ends
    // the walk. For example, SetActive(true) under an inactive parent still gives false and
    // touches nothing below.
    if (now == activeInHierarchy_)
        return;
    // Stored before any callback, because the children read it and a nested call that flips it is
    // detected by comparing it with now.
    activeInHierarchy_ = now;
    MarkHierarchyChanged();
    Runtime& rt = runtime();

    // Callbacks may add, remove or destroy components and children, or flip
    // this object again: walk snapshots and stop once the state moved on.
    std::vector<Handle<Component>> comps;
    comps.reserve(components_.size());
    for (auto& c : components_)
        comps.emplace_back(c.get());
    for (auto& h : comps) {
        if (activeInHierarchy_ != now)
            return;
        Component* c = h.get();
        if (!c)
            continue;
        if (now) {
            rt.AwakeComponent(*c);
        } else if (auto* b = dynamic_cast<Behaviour*>(c)) {
            if (b->inUpdateList_)
                rt.Deactivate(*b);
            // Runs even for a behaviour that was not in the update list.
            b->StopAllCoroutines();
        }
    }
    // Taken after the component callbacks, so children they added are included; those already in
    // the right state return early.
    std::vector<Handle<GameObject>> kids;
    kids.reserve(children_.size());
    for (auto& c : children_)
        kids.emplace_back(c.get());
    for (auto& h : kids) {
        if (activeInHierarchy_ != now)
            return;
        // A child moved elsewhere by a callback was already refreshed by MoveTo under its new
        // parent.
        if (GameObject* child = h.get(); child && child->parent_ == this)
            child->RefreshActive();
    }
}

// Takes ownership of the component; on a throw it is freed with the parameter. An ordinary
// component is appended, while a Transform replaces the current one, so an object has exactly one
// transform_.
void GameObject::Attach(std::unique_ptr<Component> c) {
    if (destroying_ || !alive())
        throw InvalidOperationException("cannot add a component to destroyed object '" + name_ +
                                        "'");
    c->gameObject_ = this;
    Component* raw = c.get();
    if (auto* t = dynamic_cast<Transform*>(raw)) {
        // A new transform kind takes over the old one's place and values.
        Transform* old = transform_;
        t->localPosition_ = old->localPosition_;
        t->localRotation_ = old->localRotation_;
        t->localScale_ = old->localScale_;
        t->awoken_ = true;
        auto it = std::find_if(components_.begin(), components_.end(),
                               [&](auto& p) { return p.get() == old; });
        // Moved out before the slot is overwritten, since the assignment would otherwise free the
        // old transform at once. Reusing the slot keeps the component order.
        std::unique_ptr<Component> dead = std::move(*it);
        *it = std::move(c);
        transform_ = t;
        dead->MarkDestroyed();
        runtime().Bury(std::move(dead));
        t->MarkDirty();
        MarkHierarchyChanged();
        t->OnParentChanged();
        return;
    }
    components_.push_back(std::move(c));
    MarkHierarchyChanged();
    // On an inactive object the component waits until RefreshActive turns the object on.
    if (activeInHierarchy_)
        runtime().AwakeComponent(*raw);
}

Component* GameObject::AddComponent(const ClassInfo& info) {
    if (!info.isComponent || !info.createObject) {
        throw ArgumentException("'" + info.fullName +
                                "' is not a component class that can be added");
    }
    std::unique_ptr<Object> o = info.createObject();
    // The downcast is unchecked and relies on the isComponent test above.
    std::unique_ptr<Component> c(static_cast<Component*>(o.release()));
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
}

Component* GameObject::AddComponent(std::string_view className) {
    const ClassInfo* info = ClassRegistry::Instance().FindAny(className);
    if (!info)
        throw ArgumentException("no class named '" + std::string(className) + "'");
    return AddComponent(*info);
}

Component* GameObject::GetComponent(std::string_view className) const {
    const ClassInfo* info = ClassRegistry::Instance().FindAny(className);
    // An unknown class gives null here, whereas AddComponent throws.
    if (!info || !info->isInstance)
        return nullptr;
    for (auto& c : components_) {
        if (c->alive() && info->isInstance(*c))
            return c.get();
    }
    return nullptr;
}

std::vector<Component*> GameObject::GetComponentsInChildren(std::string_view className,
                                                            bool includeInactive) const {
    std::vector<Component*> out;
    const ClassInfo* info = ClassRegistry::Instance().FindAny(className);
    if (!info || !info->isInstance)
        return out;
    auto walk = [&](auto& self, const GameObject& g) -> void {
        // Skips the whole subtree, as nothing below an inactive object counts as active.
        if (!includeInactive && !g.activeInHierarchy_)
            return;
        for (auto& c : g.components_) {
            if (c->alive() && info->isInstance(*c))
                out.push_back(c.get());
        }
        for (auto& child : g.children_)
            self(self, *child);
    };
    walk(walk, *this);
    return out;
}

// The answer follows the current parent_ and scene_, so detaching must happen before they change
// and inserting after.
std::vector<std::unique_ptr<GameObject>>& GameObject::OwnerList() const {
    return parent_ ? parent_->children_ : scene_->roots_;
}

// The caller must keep the result, because dropping it destroys the object. parent_ and scene_
// still name the old place.
std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
    auto& list = OwnerList();
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    list.erase(it);
    MarkHierarchyChanged();
    return self;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_)
        c->SetSceneRecursive(scene);
}

// The index counts positions after removal: moving A to 2 in A, B, C leaves B, C, and inserting at
// 2 gives B, C, A. Values out of range are clamped to the ends. A null newParent makes the object
// a root of newScene.
void GameObject::MoveTo(GameObject* newParent, Scene* newScene, int index) {
    std::unique_ptr<GameObject> self = DetachFromOwner();
    parent_ = newParent;
    if (newScene != scene_)
        SetSceneRecursive(newScene);
    auto& list = OwnerList();
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(self));
    transform_->MarkDirty();
    MarkHierarchyChanged();
    transform_->OnParentChanged();
    // Comes last so that callbacks see the object in its final place.
    RefreshActive();
}

}  // namespace ge
