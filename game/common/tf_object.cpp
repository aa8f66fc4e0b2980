/*
 * Passes position, scale and parent calls on to the wrapped scene node. Each helper fetches the
 * node through its handle at the time of the call, so a write to an unbound or destroyed node is
 * dropped, not kept for a later Init.
 */
#include "game/common/tf_object.h"

#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Common {

// The handles are private, so an override of Init must call this one to bind the node.
void TfObject::Init(ge::Transform* transform) {
    m_transform = transform;
    m_gameObject = transform ? transform->gameObject() : nullptr;
}

ge::Vector3 TfObject::localPosition() const {
    ge::Transform* t = transform();
    return t ? t->localPosition() : ge::Vector3::zero();
}

void TfObject::SetLocalPosition(ge::Vector3 position) {
    if (ge::Transform* t = transform())
        t->SetLocalPosition(position);
}

ge::Vector3 TfObject::localScale() const {
    ge::Transform* t = transform();
    return t ? t->localScale() : ge::Vector3::zero();
}

void TfObject::SetLocalScale(ge::Vector3 scale) {
    if (ge::Transform* t = transform())
        t->SetLocalScale(scale);
}

void TfObject::SetParent(ge::Transform* parent) {
    if (ge::Transform* t = transform())
        t->SetParent(parent, true);
}

ge::Transform* TfObject::GetParent() const {
    ge::Log::Info("GetParent = 0");
    ge::Transform* t = transform();
    ge::Transform* parent = t ? t->parent() : nullptr;
    ge::Log::Info("GetParent = 1");
    return parent;
}

}  // namespace RareDaros::Quillory::Common
