#pragma once
// Position, rotation and scale of a game object relative to its parent, and
// the hierarchy seen from the transform (parent, children, sibling order).
//
// World values are derived from the parents and cached; setting any local
// value marks the subtree for recomputation.

#include <cstdint>
#include <string_view>

#include "gameengine/core/component.h"
#include "gameengine/core/math.h"

namespace ge {

// The hierarchy's change counter: bumped when a behaviour is enabled or
// disabled (by its flag, its node's activity, being added or destroyed) and
// when a node moves to another parent or among its siblings. Whoever keeps
// something worked out from the hierarchy (the world renderers in draw
// order) works it out again when the generation moved. Process-wide, like
// the UI's draw-order counter; main thread only.
void MarkHierarchyChanged();
uint64_t HierarchyGeneration();

class Transform : public Component {
public:
    Transform() = default;

    Transform* parent() const;
    // Moves this object under `parent` (null: to the scene root). With
    // worldPositionStays the world position, rotation and scale are kept,
    // else the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const;

    int childCount() const;
    // Throws ArgumentException when out of range.
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling();
    void SetAsLastSibling();
    // "a/b/c" below this transform; names may hold spaces and parentheses.
    // Null when a step is missing.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* other) const;

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 p);
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 s);

    Vector3 position() const;
    void SetPosition(Vector3 p);
    Quaternion rotation() const;
    void SetRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    // World scale, exact when no parent rotates a scaled child.
    Vector3 lossyScale() const;

    void Translate(Vector3 delta) { SetPosition(position() + delta); }
    void Rotate(Vector3 eulerDegrees);

    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint(p); }
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(Vector3 v) const {
        return worldToLocalMatrix().MultiplyVector(v);
    }
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const {
        return Quaternion::Inverse(rotation()) * d;
    }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    // Raised after the world transform of this node changed (rect layout
    // and renderers listen).
    virtual void OnTransformChanged() {}
    // Called when the parent changes; rect transforms recompute.
    virtual void OnParentChanged() {}
    // Called when the node moved among its siblings (the UI's draw order
    // follows the hierarchy; a move in space leaves that order alone).
    virtual void OnSiblingIndexChanged() {}

protected:
    void MarkDirty();

private:
    friend class GameObject;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    mutable Matrix4x4 world_;
    mutable bool dirty_ = true;
    // lossyScale, kept like the world matrix: text asks for it every frame.
    mutable Vector3 lossy_;
    mutable bool lossyDirty_ = true;
};

}  // namespace ge
