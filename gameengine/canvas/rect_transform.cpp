/*
 * Turns anchors, pivot, anchoredPosition and sizeDelta into a cached size and a local position,
 * and maps between screen points and such rects. A changed value goes through Recompute, which
 * reads the parent's cached size, so a parent has to be up to date before its children. A size
 * change travels down through NotifyDimensions and the children's own Recompute, and stops where a
 * child keeps its size. In the other direction, OnTransformChanged folds a directly set position
 * back into anchoredPosition.
 */
#include "gameengine/canvas/rect_transform.h"

#include <limits>

#include "gameengine/assets/properties.h"
#include "gameengine/canvas/canvas_system.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/camera.h"

namespace ge {
namespace {

bool Same(Vector2 a, Vector2 b) {
    return a.x == b.x && a.y == b.y;
}

template <class F>
void ForListeners(GameObject* go, F&& f) {
    if (!go)
        return;
    // A listener may add components; walk a snapshot.
    std::vector<Handle<Component>> comps;
    for (auto& c : go->components())
        comps.emplace_back(c.get());
    for (auto& h : comps) {
        if (auto* l = dynamic_cast<RectTransformListener*>(h.get()))
            f(*l);
    }
}

}  // namespace

RectTransform* RectTransform::parentRect() const {
    return dynamic_cast<RectTransform*>(parent());
}

Vector2 RectTransform::ParentSize() const {
    RectTransform* p = parentRect();
    return p ? p->size_ : Vector2();
}

// Lower-left corner of the parent's rect, seen from its pivot: a 200 x 100 parent with a centred
// pivot gives (-100, -50).
Vector2 RectTransform::ParentMin() const {
    RectTransform* p = parentRect();
    if (!p)
        return {};
    return {-p->pivot_.x * p->size_.x, -p->pivot_.y * p->size_.y};
}

// Picks the point at this node's pivot fraction between the two anchors. With a parent spanning x
// from -100 to 100, anchors at 0 and 1 and a pivot of 0.25, it is -100 + 200 * 0.25 = -50.
Vector2 RectTransform::AnchorReference() const {
    Vector2 ps = ParentSize(), pm = ParentMin();
    return {pm.x + ps.x * (anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x),
            pm.y + ps.y * (anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y)};
}

void RectTransform::Recompute() {
    Vector2 ps = ParentSize();
    // The parent's share between the anchors plus sizeDelta: a 200 wide parent, anchors at 0.25
    // and 0.75 and a sizeDelta of 10 give 110.
    Vector2 size{ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                 ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    Vector2 ref = AnchorReference();
    Vector3 lp = localPosition();
    lp.x = ref.x + anchoredPosition_.x;
    lp.y = ref.y + anchoredPosition_.y;
    bool sizeChanged = !Same(size, size_);
    size_ = size;
    written_ = lp;
    if (lp.x != localPosition().x || lp.y != localPosition().y) {
        // The flag lets OnTransformChanged return at once for this write, which already agrees
        // with anchoredPosition_.
        recomputing_ = true;
        SetLocalPosition(lp);
        recomputing_ = false;
    }
    // Last, because listeners and children read the new size_ and position.
    if (sizeChanged)
        NotifyDimensions();
}

// This node's hook and listeners run before the child rects recompute. A child whose size changes
// too calls this in turn; one whose anchors coincide at most moves.
void RectTransform::NotifyDimensions() {
    MarkUiHierarchyChanged();
    OnRectChanged();
    ForListeners(gameObject(),
                 [](RectTransformListener& l) { l.OnRectTransformDimensionsChange(); });
    for (auto& child : gameObject()->children()) {
        if (auto* r = dynamic_cast<RectTransform*>(child->transform()))
            r->ParentRectChanged();
    }
}

void RectTransform::ParentRectChanged() {
    Recompute();
}

void RectTransform::OnSiblingIndexChanged() {
    MarkUiHierarchyChanged();
}

// Moving does not mark the draw order: it depends on the hierarchy, not on
// places, and a node that moves every frame (a drifting cloud) would
// otherwise rebuild the whole UI order every frame.
void RectTransform::OnTransformChanged() {
    if (recomputing_)
        return;
    Vector3 lp = localPosition();
    // written_ starts as NaN, which differs from everything, so a position set before the first
    // Recompute counts as well.
    if (lp.x != written_.x || lp.y != written_.y) {
        // Someone set localPosition (or position) directly.
        Vector2 ref = AnchorReference();
        // The reverse of Recompute's sum: with the reference at -50, a node placed at x = 20 gets
        // 70.
        anchoredPosition_ = {lp.x - ref.x, lp.y - ref.y};
        written_ = lp;
    }
}

void RectTransform::OnParentChanged() {
    MarkUiHierarchyChanged();
    Transform* now = parent();
    // parent() is already the new one; lastParent_ remembers the old, whose listeners must hear
    // that a child left.
    Transform* before = lastParent_.get();
    lastParent_ = now;
    if (before != now) {
        if (before)
            ForListeners(before->gameObject(),
                         [](RectTransformListener& l) { l.OnTransformChildrenChanged(); });
        if (now)
            ForListeners(now->gameObject(),
                         [](RectTransformListener& l) { l.OnTransformChildrenChanged(); });
    }
    Vector2 oldSize = size_;
    Recompute();
    // A new parent moves the children's reference even at the same size.
    if (Same(oldSize, size_)) {
        // Recompute passes nothing on when the size stays the same, so the children are updated
        // here.
        for (auto& child : gameObject()->children()) {
            if (auto* r = dynamic_cast<RectTransform*>(child->transform()))
                r->ParentRectChanged();
        }
    }
    ForListeners(gameObject(), [](RectTransformListener& l) { l.OnTransformParentChanged(); });
}

void RectTransform::SetAnchorMin(Vector2 v) {
    if (Same(v, anchorMin_))
        return;
    anchorMin_ = v;
    Recompute();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    if (Same(v, anchorMax_))
        return;
    anchorMax_ = v;
    Recompute();
}

void RectTransform::SetPivot(Vector2 v) {
    if (Same(v, pivot_))
        return;
    pivot_ = v;
    // The size formula has no pivot in it, so this moves the node at most. With a width of 100 and
    // the pivot going from 0.5 to 0, rect() starts at 0 instead of -50.
    Recompute();
    // The rect moved around the pivot: children and graphics follow even
    // though the size is the same.
    NotifyDimensions();
}

Vector2 RectTransform::anchoredPosition() const {
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    if (Same(v, anchoredPosition_))
        return;
    anchoredPosition_ = v;
    Recompute();
}

Vector3 RectTransform::anchoredPosition3D() const {
    return {anchoredPosition_.x, anchoredPosition_.y, localPosition().z};
}

void RectTransform::SetAnchoredPosition3D(Vector3 v) {
    Vector3 lp = localPosition();
    // z is written first; x and y then go through Recompute, which keeps whatever z it finds.
    if (lp.z != v.z) {
        lp.z = v.z;
        written_.z = v.z;
        recomputing_ = true;
        SetLocalPosition(lp);
        recomputing_ = false;
    }
    SetAnchoredPosition({v.x, v.y});
}

void RectTransform::SetSizeDelta(Vector2 v) {
    if (Same(v, sizeDelta_))
        return;
    sizeDelta_ = v;
    Recompute();
}

// sizeDelta is split at the pivot: with anchoredPosition 10, sizeDelta 100 and pivot 0.5,
// offsetMin is -40 and offsetMax 60.
Vector2 RectTransform::offsetMin() const {
    return {anchoredPosition_.x - sizeDelta_.x * pivot_.x,
            anchoredPosition_.y - sizeDelta_.y * pivot_.y};
}

Vector2 RectTransform::offsetMax() const {
    return {anchoredPosition_.x + sizeDelta_.x * (1 - pivot_.x),
            anchoredPosition_.y + sizeDelta_.y * (1 - pivot_.y)};
}

// Moves the lower-left corner and leaves offsetMax alone. From offsets of -40 and 60 with a
// centred pivot, setting -20 gives d = 20: sizeDelta drops from 100 to 80, anchoredPosition rises
// from 10 to 20, and offsetMax is still 20 + 40 = 60.
void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 d = v - offsetMin();
    sizeDelta_ = sizeDelta_ - d;
    anchoredPosition_ = anchoredPosition_ + Vector2(d.x * (1 - pivot_.x), d.y * (1 - pivot_.y));
    Recompute();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 d = v - offsetMax();
    sizeDelta_ = sizeDelta_ + d;
    // The pivot takes its share of d, which keeps offsetMin in place.
    anchoredPosition_ = anchoredPosition_ + Vector2(d.x * pivot_.x, d.y * pivot_.y);
    Recompute();
}

Rect RectTransform::rect() const {
    return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y};
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMax(), 0), Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto c = GetLocalCorners();
    const Matrix4x4& m = localToWorldMatrix();
    for (auto& p : c)
        p = m.MultiplyPoint(p);
    return c;
}

// Solves Recompute's size formula for sizeDelta: a width of 150 under a 200 wide parent, with half
// of it between the anchors, needs 150 - 100 = 50.
void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Vector2 ps = ParentSize();
    Vector2 sd = sizeDelta_;
    float span = i == 0 ? anchorMax_.x - anchorMin_.x : anchorMax_.y - anchorMin_.y;
    (i == 0 ? sd.x : sd.y) = size - (i == 0 ? ps.x : ps.y) * span;
    SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float a = end ? 1.0f : 0.0f;
    Vector2 amin = anchorMin_, amax = anchorMax_, sd = sizeDelta_, ap = anchoredPosition_;
    float piv = axis == 0 ? pivot_.x : pivot_.y;
    // Distance from the chosen edge to the pivot, negative from the top or right because the rect
    // lies inwards. Size 100, inset 10 and a centred pivot give 60 from the left, -60 from the
    // right.
    float pos = end ? -inset - size * (1 - piv) : inset + size * piv;
    if (axis == 0) {
        amin.x = amax.x = a;
        sd.x = size;
        ap.x = pos;
    } else {
        amin.y = amax.y = a;
        sd.y = size;
        ap.y = pos;
    }
    // All four values are stored before the one Recompute, so listeners see no half-changed rect.
    anchorMin_ = amin;
    anchorMax_ = amax;
    sizeDelta_ = sd;
    anchoredPosition_ = ap;
    Recompute();
}

// ---- utility

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform* rect,
                                                              Vector2 screenPoint,
                                                              const Camera* camera,
                                                              Vector3& worldPoint) {
    worldPoint = {};
    if (!rect)
        return false;
    Vector3 origin, dir;
    if (camera) {
        origin = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0});
        dir = camera->transform()->forward();
    } else {
        origin = {screenPoint.x, screenPoint.y, 0};
        dir = Vector3::forward();
    }
    // Which way the normal faces does not matter, as its sign cancels in t. A negative t is
    // accepted, so a plane behind the origin gives a point too.
    Vector3 normal = rect->rotation() * Vector3::back();
    float denom = Vector3::Dot(dir, normal);
    if (std::fabs(denom) < 1e-6f)
        return false;
    float t = Vector3::Dot(rect->position() - origin, normal) / denom;
    worldPoint = origin + dir * t;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect,
                                                              Vector2 screenPoint,
                                                              const Camera* camera,
                                                              Vector2& localPoint) {
    localPoint = {};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world))
        return false;
    Vector3 l = rect->InverseTransformPoint(world);
    localPoint = {l.x, l.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform* rect,
                                                        Vector2 screenPoint, const Camera* camera) {
    Vector2 p;
    // Also covers a null rect, so the dereference below needs no test.
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, p))
        return false;
    Rect r = rect->rect();
    return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
    if (!camera)
        return {worldPoint.x, worldPoint.y};
    Vector3 s = camera->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

Rect RectTransformUtility::ScreenRect(const RectTransform* rect, const Camera* camera) {
    if (!rect)
        return {};
    auto corners = rect->GetWorldCorners();
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (auto& c : corners) {
        Vector2 s = WorldToScreenPoint(camera, c);
        x0 = std::min(x0, s.x);
        y0 = std::min(y0, s.y);
        x1 = std::max(x1, s.x);
        y1 = std::max(y1, s.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Boxes all four corners, since rotation can make any of them the extreme: a 100 x 100 rect turned
// by 45 degrees spans about 141 x 141.
Rect RectTransformUtility::RelativeBounds(const Transform* space, const RectTransform* rect) {
    if (!space || !rect)
        return {};
    const Matrix4x4 toSpace = space->worldToLocalMatrix();
    Vector2 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    Vector2 hi(std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest());
    for (const Vector3& w : rect->GetWorldCorners()) {
        Vector3 p = toSpace.MultiplyPoint(w);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

}  // namespace ge

GE_PROPERTIES(ge::RectTransform, "ge.RectTransform")
    .Base<ge::Transform>()
    .Property<ge::Vector2>("anchorMin", &ge::RectTransform::anchorMin,
                           &ge::RectTransform::SetAnchorMin)
    .Property<ge::Vector2>("anchorMax", &ge::RectTransform::anchorMax,
                           &ge::RectTransform::SetAnchorMax)
    .Property<ge::Vector2>("pivot", &ge::RectTransform::pivot, &ge::RectTransform::SetPivot)
    .Property<ge::Vector2>("sizeDelta", &ge::RectTransform::sizeDelta,
                           &ge::RectTransform::SetSizeDelta)
    .Property<ge::Vector2>("anchoredPosition", &ge::RectTransform::anchoredPosition,
                           &ge::RectTransform::SetAnchoredPosition)
    // Another way to write anchoredPosition and sizeDelta: read from
    // templates, never copied (the two above carry the same values).
    .Field([] {
        ge::FieldInfo f;
        f.name = "offsetMin";
        f.read = [](ge::Object& t, const pugi::xml_node& n, ge::LoadContext& ctx) {
            ge::Vector2 v;
            ge::FieldTraits<ge::Vector2>::Read(v, n, ctx);
            // Converted with the pivot held at this moment; a pivot set afterwards leaves the
            // stored anchoredPosition and sizeDelta as they are.
            dynamic_cast<ge::RectTransform&>(t).SetOffsetMin(v);
        };
        return f;
    }())
    .Field([] {
        ge::FieldInfo f;
        f.name = "offsetMax";
        f.read = [](ge::Object& t, const pugi::xml_node& n, ge::LoadContext& ctx) {
            ge::Vector2 v;
            ge::FieldTraits<ge::Vector2>::Read(v, n, ctx);
            // Each offset setter leaves the other offset alone, so the two can be read in either
            // order.
            dynamic_cast<ge::RectTransform&>(t).SetOffsetMax(v);
        };
        return f;
    }());
