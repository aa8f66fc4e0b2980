/*
 * Keeps a node's local position, rotation and scale and derives the world values from the chain of
 * parents. The hierarchy itself is held by the game objects; the methods here walk or reorder
 * their child lists. World matrix and world scale are cached behind two dirty flags: the setters
 * end in MarkDirty, which flags the whole subtree, and the next read recomputes a node from its
 * parent. World rotation is not cached but multiplied up the chain on each call.
 */
#include "gameengine/core/transform.h"

#include <algorithm>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/scene.h"

namespace ge {

namespace {
uint64_t hierarchyGeneration = 1;
}  // namespace

void MarkHierarchyChanged() {
    ++hierarchyGeneration;
}

uint64_t HierarchyGeneration() {
    return hierarchyGeneration;
}

Transform* Transform::parent() const {
    GameObject* p = gameObject()->parent();
    return p ? p->transform() : nullptr;
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (Transform* p = t->parent())
        t = p;
    return const_cast<Transform*>(t);
}

int Transform::childCount() const {
    return static_cast<int>(gameObject()->children().size());
}

Transform* Transform::GetChild(int index) const {
    auto& kids = gameObject()->children();
    if (index < 0 || index >= static_cast<int>(kids.size())) {
        throw ArgumentException("Transform child out of bounds: " + std::to_string(index) +
                                " of '" + name() + "'");
    }
    return kids[index]->transform();
}

int Transform::GetSiblingIndex() const {
    auto& list = gameObject()->OwnerList();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].get() == gameObject())
            return static_cast<int>(i);
    }
    return 0;
}

void Transform::SetSiblingIndex(int index) {
    auto& list = gameObject()->OwnerList();
    int from = GetSiblingIndex();
    // Clamped, so -1 moves the node to the front and a too large index moves it to the end.
    int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    if (from == to)
        return;
    // The index is the final position, because the node leaves the list before it is put back:
    // moving A from 0 to 2 in A B C D gives B C D, then B C A D.
    auto self = std::move(list[from]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(self));
    MarkHierarchyChanged();
    OnTransformChanged();
    OnSiblingIndexChanged();
}

void Transform::SetAsFirstSibling() {
    SetSiblingIndex(0);
}
void Transform::SetAsLastSibling() {
    SetSiblingIndex(static_cast<int>(gameObject()->OwnerList().size()) - 1);
}

// Follows one name per step through the living children; the first match in sibling order wins.
// Empty steps are skipped, so "a//b" and "a/b/" both mean "a/b".
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    size_t pos = 0;
    while (t && pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string_view step = path.substr(
            pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (!step.empty()) {
            const Transform* next = nullptr;
            for (auto& child : t->gameObject()->children()) {
                if (child->alive() && child->name() == step) {
                    next = child->transform();
                    break;
                }
            }
            t = next;
        }
        if (slash == std::string_view::npos)
            break;
        pos = slash + 1;
    }
    // An empty path yields this transform, but a path made only of slashes has matched no step and
    // yields null.
    return const_cast<Transform*>(t == this && !path.empty() ? nullptr : t);
}

// A transform counts as a child of itself; SetParent relies on that to refuse a node as its own
// parent.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent()) {
        if (t == other)
            return true;
    }
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent())
        return;
    if (newParent && newParent->IsChildOf(this)) {
        throw InvalidOperationException("cannot make '" + name() +
                                        "' a child of its own descendant");
    }
    Vector3 wp;
    Quaternion wr;
    Vector3 ws;
    if (worldPositionStays) {
        // Read before the move, since these values are derived from the old parents.
        wp = position();
        wr = rotation();
        ws = lossyScale();
    }
    GameObject* go = gameObject();
    GameObject* np = newParent ? newParent->gameObject() : nullptr;
    Scene* scene = np ? np->scene() : go->scene();
    // The size before the move is the index past the last entry, so the node becomes the last
    // sibling. Without a new parent it joins the roots of its present scene.
    int end = static_cast<int>((np ? np->children_ : scene->roots_).size());
    go->MoveTo(np, scene, end);
    if (worldPositionStays) {
        if (newParent) {
            // The fields are written directly so that one MarkDirty covers all three.
            localPosition_ = newParent->InverseTransformPoint(wp);
            localRotation_ = Quaternion::Inverse(newParent->rotation()) * wr;
            // Divided axis by axis: world scale 6 under a parent's 2 gives local 3. An axis the
            // parent flattens to 0 cannot be restored and gets 0 instead of a division by zero.
            Vector3 ps = newParent->lossyScale();
            localScale_ = {ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0,
                           ps.z != 0 ? ws.z / ps.z : 0};
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
        MarkDirty();
    }
}

void Transform::SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(Quaternion q) {
    // Normalized on every write, so rounding errors from repeated Rotate calls do not build up.
    localRotation_ = q.normalized();
    MarkDirty();
}

void Transform::SetLocalScale(Vector3 s) {
    localScale_ = s;
    MarkDirty();
}

Vector3 Transform::position() const {
    return Vector3(localToWorldMatrix().m[12], localToWorldMatrix().m[13],
                   localToWorldMatrix().m[14]);
}

void Transform::SetPosition(Vector3 p) {
    Transform* par = parent();
    SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}

Quaternion Transform::rotation() const {
    Transform* par = parent();
    return par ? par->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion q) {
    Transform* par = parent();
    // Solves parent * local = q for local, the reverse of rotation().
    SetLocalRotation(par ? Quaternion::Inverse(par->rotation()) * q : q);
}

Vector3 Transform::lossyScale() const {
    if (lossyDirty_) {
        Transform* par = parent();
        lossy_ = par ? Vector3::Scale(par->lossyScale(), localScale_) : localScale_;
        lossyDirty_ = false;
    }
    return lossy_;
}

void Transform::Rotate(Vector3 eulerDegrees) {
    // Multiplied on the right, so the turn is about the object's own axes.
    SetLocalRotation(localRotation_ * Quaternion::Euler(eulerDegrees));
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (dirty_) {
        Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
        Transform* par = parent();
        // The recursion climbs only as far as the first clean ancestor, whose cached matrix is
        // used as it is.
        world_ = par ? par->localToWorldMatrix() * local : local;
        dirty_ = false;
    }
    return world_;
}

void Transform::MarkDirty() {
    // A clean node's descendants may be dirty or clean, so walk them all;
    // trees are shallow and this is cheaper than it looks.
    dirty_ = true;
    lossyDirty_ = true;
    // Both flags are set first, so an override that reads this node's world values gets them
    // recomputed.
    OnTransformChanged();
    for (auto& child : gameObject()->children())
        child->transform()->MarkDirty();
}

}  // namespace ge

GE_REGISTER(ge::Transform, "ge.Transform");
