#pragma once
// TfObject: the base of every game object that wraps one scene node (the
// bubbles, chain pieces, floating scores, pooled effects, the aiming line's
// dots, map items). It keeps the node and the node's game object, and offers
// the position, scale and parent helpers the game uses.
//
// Ownership: the object does not own its node. Factories and pools create,
// pool and destroy nodes; the object holds handles, which read null once the
// node is destroyed, so every helper on a destroyed (or never bound) node
// does nothing and reads zero.
//
// Binding is construct-then-Init: a plain constructor leaves the object
// unbound and the owner calls Init(node) once the node exists (pooled
// objects), or Make<T>(node) does both, so the subclass's Init runs (C++
// dispatches no virtual call from a base constructor).
//
// Main thread only.

#include <memory>

#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/math.h"
#include "gameengine/core/object.h"
#include "gameengine/core/transform.h"

namespace RareDaros::Quillory::Common {

class TfObject : public PirnEngine::HotfixedObject {
public:
    TfObject() = default;
    ~TfObject() override = default;
    TfObject(const TfObject&) = delete;
    TfObject& operator=(const TfObject&) = delete;

    // A new T bound to `transform` through T's own Init.
    template <class T>
    static std::shared_ptr<T> Make(ge::Transform* transform) {
        auto object = std::make_shared<T>();
        object->Init(transform);
        return object;
    }

    // Keeps the node and its game object (both empty for null).
    virtual void Init(ge::Transform* transform);

    // The wrapped node and its game object; null until bound and once destroyed.
    ge::Transform* transform() const { return m_transform.get(); }
    ge::GameObject* gameObject() const { return m_gameObject.get(); }

    // Relative to the node's parent.
    ge::Vector3 localPosition() const;
    void SetLocalPosition(ge::Vector3 position);
    ge::Vector3 localScale() const;
    void SetLocalScale(ge::Vector3 scale);
    // Re-parents the node, keeping its world position.
    void SetParent(ge::Transform* parent);
    // The node's parent (null for a root or an unbound object). Writes the
    // log lines "GetParent = 0" and "GetParent = 1" around the lookup.
    ge::Transform* GetParent() const;

private:
    ge::Handle<ge::Transform> m_transform;
    ge::Handle<ge::GameObject> m_gameObject;
};

}  // namespace RareDaros::Quillory::Common
