#include "gameengine/canvas/layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "gameengine/assets/properties.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"

namespace ge {

// Per-runtime queue of layout roots and the enabled groups.
class LayoutSystem {
public:
    std::vector<Handle<RectTransform>> pending;
    std::vector<LayoutGroup*> groups;
    RectTransform* current = nullptr;
    int depth = 0;

    void CheckGroupChildren() {
        for (LayoutGroup* g : groups) {
            std::vector<int> ids;
            for (auto& child : g->gameObject()->children()) {
                if (child->activeInHierarchy())
                    ids.push_back(child->GetInstanceID());
            }
            if (ids != g->seen_) {
                g->seen_ = std::move(ids);
                g->SetDirty();
            }
        }
    }
};

namespace {

LayoutSystem* SystemOf(Runtime* rt) {
    return rt ? &rt->Service<LayoutSystem>() : nullptr;
}

bool IsLive(const Component* c) {
    auto* b = dynamic_cast<const Behaviour*>(c);
    return c->alive() && (!b || b->isActiveAndEnabled());
}

template <class I>
std::vector<I*> LiveComponents(const GameObject& g) {
    std::vector<I*> out;
    for (auto& c : g.components()) {
        if (auto* i = dynamic_cast<I*>(c.get()); i && IsLive(c.get()))
            out.push_back(i);
    }
    return out;
}

bool HasActiveGroup(const RectTransform* r) {
    return r && r->gameObject()->activeInHierarchy() &&
           !LiveComponents<ILayoutGroup>(*r->gameObject()).empty();
}

bool IgnoresLayout(const GameObject& g) {
    for (ILayoutIgnorer* i : LiveComponents<ILayoutIgnorer>(g)) {
        if (i->ignoreLayout())
            return true;
    }
    return false;
}

template <class F>
float LayoutProperty(const RectTransform* rect, F&& get, float fallback) {
    if (!rect)
        return 0;
    float best = fallback;
    int bestPriority = INT_MIN;
    for (ILayoutElement* e : LiveComponents<ILayoutElement>(*rect->gameObject())) {
        int prio = e->layoutPriority();
        if (prio < bestPriority)
            continue;
        float v = get(*e);
        if (v < 0)
            continue;
        if (prio > bestPriority) {
            best = v;
            bestPriority = prio;
        } else if (v > best) {
            best = v;
        }
    }
    return best;
}

void Calculate(RectTransform* rect, bool vertical) {
    if (!rect || !rect->gameObject()->activeInHierarchy())
        return;
    auto elements = LiveComponents<ILayoutElement>(*rect->gameObject());
    if (elements.empty() && LiveComponents<ILayoutGroup>(*rect->gameObject()).empty())
        return;
    // Children first: a parent's sizes are sums of its children's.
    for (auto& child : rect->gameObject()->children())
        Calculate(dynamic_cast<RectTransform*>(child->transform()), vertical);
    for (ILayoutElement* e : elements) {
        if (vertical)
            e->CalculateLayoutInputVertical();
        else
            e->CalculateLayoutInputHorizontal();
    }
}

void Control(RectTransform* rect, bool vertical) {
    if (!rect || !rect->gameObject()->activeInHierarchy())
        return;
    auto controllers = LiveComponents<ILayoutController>(*rect->gameObject());
    if (controllers.empty())
        return;
    // A node sizes itself before it places its children.
    for (int pass = 0; pass < 2; ++pass) {
        for (ILayoutController* c : controllers) {
            bool self = dynamic_cast<ILayoutSelfController*>(c) != nullptr;
            if (self != (pass == 0))
                continue;
            if (vertical)
                c->SetLayoutVertical();
            else
                c->SetLayoutHorizontal();
        }
    }
    for (auto& child : rect->gameObject()->children())
        Control(dynamic_cast<RectTransform*>(child->transform()), vertical);
}

void Rebuild(LayoutSystem& sys, RectTransform* root) {
    RectTransform* outer = sys.current;
    sys.current = root;
    ++sys.depth;
    try {
        Calculate(root, false);
        Control(root, false);
        Calculate(root, true);
        Control(root, true);
    } catch (...) {
        sys.current = outer;
        --sys.depth;
        throw;
    }
    sys.current = outer;
    --sys.depth;
}

int Depth(const Transform* t) {
    int d = 0;
    for (Transform* p = t->parent(); p; p = p->parent())
        ++d;
    return d;
}

}  // namespace

// ---- utility

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
    return axis == 0 ? LayoutProperty(
                           rect, [](ILayoutElement& e) { return e.minWidth(); }, 0)
                     : LayoutProperty(
                           rect, [](ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    float pref = axis == 0 ? LayoutProperty(
                                 rect, [](ILayoutElement& e) { return e.preferredWidth(); }, 0)
                           : LayoutProperty(
                                 rect, [](ILayoutElement& e) { return e.preferredHeight(); }, 0);
    return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return axis == 0 ? LayoutProperty(
                           rect, [](ILayoutElement& e) { return e.flexibleWidth(); }, 0)
                     : LayoutProperty(
                           rect, [](ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

// ---- rebuilder

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!rect || !rect->alive() || !rect->gameObject()->activeInHierarchy())
        return;
    Runtime& rt = rect->runtime();
    LayoutSystem& sys = *SystemOf(&rt);
    RectTransform* root = rect;
    for (RectTransform* p = rect->parentRect(); HasActiveGroup(p); p = p->parentRect())
        root = p;
    if (LiveComponents<ILayoutController>(*root->gameObject()).empty())
        return;  // nothing drives this node
    // The running rebuild covers its own subtree already.
    if (sys.current && root->IsChildOf(sys.current))
        return;
    for (auto& h : sys.pending) {
        if (h.get() == root)
            return;
    }
    sys.pending.emplace_back(root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect)
        return;
    Rebuild(*SystemOf(&rect->runtime()), rect);
}

bool LayoutRebuilder::IsRebuilding() {
    LayoutSystem* sys = SystemOf(Runtime::Current());
    return sys && sys->depth > 0;
}

void LayoutRebuilder::RebuildPending(Runtime& rt) {
    LayoutSystem& sys = *SystemOf(&rt);
    sys.CheckGroupChildren();
    // Rebuilding can queue roots elsewhere; a bounded number of rounds keeps a
    // layout that never settles from hanging the frame.
    for (int round = 0; round < 8 && !sys.pending.empty(); ++round) {
        auto work = std::move(sys.pending);
        sys.pending.clear();
        std::vector<RectTransform*> roots;
        for (auto& h : work) {
            if (RectTransform* r = h.get(); r && r->gameObject()->activeInHierarchy())
                roots.push_back(r);
        }
        std::stable_sort(roots.begin(), roots.end(),
                         [](RectTransform* a, RectTransform* b) { return Depth(a) < Depth(b); });
        for (RectTransform* r : roots) {
            Handle<RectTransform> alive(r);
            if (alive)
                Rebuild(sys, r);
        }
    }
}

// ---- layout element

void LayoutElement::Dirty() {
    if (isActiveAndEnabled())
        LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}
void LayoutElement::SetIgnoreLayout(bool v) {
    ignoreLayout_ = v;
    Dirty();
}
void LayoutElement::SetMinWidth(float v) {
    minWidth_ = v;
    Dirty();
}
void LayoutElement::SetMinHeight(float v) {
    minHeight_ = v;
    Dirty();
}
void LayoutElement::SetPreferredWidth(float v) {
    preferredWidth_ = v;
    Dirty();
}
void LayoutElement::SetPreferredHeight(float v) {
    preferredHeight_ = v;
    Dirty();
}
void LayoutElement::SetFlexibleWidth(float v) {
    flexibleWidth_ = v;
    Dirty();
}
void LayoutElement::SetFlexibleHeight(float v) {
    flexibleHeight_ = v;
    Dirty();
}
void LayoutElement::SetLayoutPriority(int v) {
    layoutPriority_ = v;
    Dirty();
}
void LayoutElement::OnEnable() {
    Dirty();
}
void LayoutElement::OnDisable() {
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}

// ---- layout group

RectTransform* LayoutGroup::rectTransform() const {
    return dynamic_cast<RectTransform*>(transform());
}

void LayoutGroup::SetPadding(RectOffset p) {
    padding_ = p;
    SetDirty();
}

void LayoutGroup::SetChildAlignment(TextAnchor a) {
    childAlignment_ = a;
    SetDirty();
}

void LayoutGroup::SetDirty() {
    if (isActiveAndEnabled())
        LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutGroup::OnEnable() {
    auto& sys = runtime().Service<LayoutSystem>();
    sys.groups.push_back(this);
    seen_.clear();
    SetDirty();
}

void LayoutGroup::OnDisable() {
    std::erase(runtime().Service<LayoutSystem>().groups, this);
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void LayoutGroup::OnRectTransformDimensionsChange() {
    SetDirty();
}

void LayoutGroup::OnTransformChildrenChanged() {
    SetDirty();
}

void LayoutGroup::CollectChildren() {
    children_.clear();
    for (auto& child : gameObject()->children()) {
        if (!child->activeInHierarchy())
            continue;
        auto* r = dynamic_cast<RectTransform*>(child->transform());
        if (r && !IgnoresLayout(*child))
            children_.push_back(r);
    }
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
    CollectChildren();
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
    total_[axis] = {min, preferred, flexible};
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
    int a = static_cast<int>(childAlignment_);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float required) const {
    RectTransform* rt = rectTransform();
    float size = axis == 0 ? rt->rect().width : rt->rect().height;
    float available = size - (axis == 0 ? padding_.horizontal() : padding_.vertical());
    float surplus = available - required;
    return (axis == 0 ? padding_.left : padding_.top) + surplus * GetAlignmentOnAxis(axis);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    child->SetInsetAndSizeFromParentEdge(
        axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos) {
    SetChildAlongAxis(child, axis, pos, axis == 0 ? child->sizeDelta().x : child->sizeDelta().y);
}

// ---- horizontal and vertical

namespace {
struct ChildSizes {
    float min, preferred, flexible;
};
ChildSizes GetChildSizes(RectTransform* child, int axis, bool control, bool forceExpand) {
    ChildSizes s;
    if (!control) {
        s.min = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
        s.preferred = s.min;
        s.flexible = 0;
    } else {
        s.min = LayoutUtility::GetMinSize(child, axis);
        s.preferred = LayoutUtility::GetPreferredSize(child, axis);
        s.flexible = LayoutUtility::GetFlexibleSize(child, axis);
    }
    if (forceExpand)
        s.flexible = std::max(s.flexible, 1.0f);
    return s;
}
}  // namespace

#define GE_LAYOUT_SETTER(Class, Name, member) \
    void Class::Name(bool v) {                \
        member = v;                           \
        SetDirty();                           \
    }
GE_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, SetChildForceExpandWidth, forceExpand_[0])
GE_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, SetChildForceExpandHeight, forceExpand_[1])
GE_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, SetChildControlWidth, control_[0])
GE_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, SetChildControlHeight, control_[1])
GE_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, SetChildScaleWidth, scale_[0])
GE_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, SetChildScaleHeight, scale_[1])
GE_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, SetReverseArrangement, reverse_)
#undef GE_LAYOUT_SETTER

void HorizontalOrVerticalLayoutGroup::SetSpacing(float v) {
    spacing_ = v;
    SetDirty();
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    float padding =
        static_cast<float>(axis == 0 ? this->padding().horizontal() : this->padding().vertical());
    bool control = control_[axis], useScale = scale_[axis], expand = forceExpand_[axis];
    float totalMin = padding, totalPreferred = padding, totalFlexible = 0;
    bool alongOther = isVertical ^ (axis == 1);
    const auto& kids = rectChildren();
    for (RectTransform* child : kids) {
        ChildSizes s = GetChildSizes(child, axis, control, expand);
        if (useScale) {
            float sc = axis == 0 ? child->localScale().x : child->localScale().y;
            s.min *= sc;
            s.preferred *= sc;
            s.flexible *= sc;
        }
        if (alongOther) {
            totalMin = std::max(s.min + padding, totalMin);
            totalPreferred = std::max(s.preferred + padding, totalPreferred);
            totalFlexible = std::max(s.flexible, totalFlexible);
        } else {
            totalMin += s.min + spacing_;
            totalPreferred += s.preferred + spacing_;
            totalFlexible += s.flexible;
        }
    }
    if (!alongOther && !kids.empty()) {
        totalMin -= spacing_;
        totalPreferred -= spacing_;
    }
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    RectTransform* rt = rectTransform();
    float size = axis == 0 ? rt->rect().width : rt->rect().height;
    bool control = control_[axis], useScale = scale_[axis], expand = forceExpand_[axis];
    float alignment = GetAlignmentOnAxis(axis);
    bool alongOther = isVertical ^ (axis == 1);
    float padding =
        static_cast<float>(axis == 0 ? this->padding().horizontal() : this->padding().vertical());
    std::vector<RectTransform*> kids = rectChildren();
    if (reverse_)
        std::reverse(kids.begin(), kids.end());
    auto scaleOf = [&](RectTransform* c) {
        return useScale ? (axis == 0 ? c->localScale().x : c->localScale().y) : 1.0f;
    };
    if (alongOther) {
        float inner = size - padding;
        for (RectTransform* child : kids) {
            ChildSizes s = GetChildSizes(child, axis, control, expand);
            float sc = scaleOf(child);
            float required = Mathf::Clamp(inner, s.min, s.flexible > 0 ? size : s.preferred);
            float start = GetStartOffset(axis, required * sc);
            if (control) {
                SetChildAlongAxis(child, axis, start, required);
            } else {
                float current = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
                SetChildAlongAxis(child, axis, start + (required - current) * alignment * sc);
            }
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? this->padding().left : this->padding().top);
    float flexMultiplier = 0;
    float surplus = size - total_[axis].preferred;
    if (surplus > 0) {
        if (total_[axis].flexible == 0)
            pos = GetStartOffset(axis, total_[axis].preferred - padding);
        else if (total_[axis].flexible > 0)
            flexMultiplier = surplus / total_[axis].flexible;
    }
    float lerp = 0;
    if (total_[axis].min != total_[axis].preferred)
        lerp =
            Mathf::Clamp01((size - total_[axis].min) / (total_[axis].preferred - total_[axis].min));
    for (RectTransform* child : kids) {
        ChildSizes s = GetChildSizes(child, axis, control, expand);
        float sc = scaleOf(child);
        float childSize =
            Mathf::LerpUnclamped(s.min, s.preferred, lerp) + s.flexible * flexMultiplier;
        if (control) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            float current = axis == 0 ? child->sizeDelta().x : child->sizeDelta().y;
            SetChildAlongAxis(child, axis, pos + (childSize - current) * alignment);
        }
        pos += childSize * sc + spacing_;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}
void HorizontalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, false);
}
void HorizontalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, false);
}
void HorizontalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}
void VerticalLayoutGroup::CalculateLayoutInputVertical() {
    CalcAlongAxis(1, true);
}
void VerticalLayoutGroup::SetLayoutHorizontal() {
    SetChildrenAlongAxis(0, true);
}
void VerticalLayoutGroup::SetLayoutVertical() {
    SetChildrenAlongAxis(1, true);
}

// ---- grid

void GridLayoutGroup::SetStartCorner(Corner c) {
    startCorner_ = c;
    SetDirty();
}
void GridLayoutGroup::SetStartAxis(Axis a) {
    startAxis_ = a;
    SetDirty();
}
void GridLayoutGroup::SetCellSize(Vector2 v) {
    cellSize_ = v;
    SetDirty();
}
void GridLayoutGroup::SetSpacing(Vector2 v) {
    spacing_ = v;
    SetDirty();
}
void GridLayoutGroup::SetConstraint(Constraint c) {
    constraint_ = c;
    SetDirty();
}
void GridLayoutGroup::SetConstraintCount(int n) {
    constraintCount_ = std::max(1, n);
    SetDirty();
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    int count = static_cast<int>(rectChildren().size());
    int minColumns, preferredColumns;
    if (constraint_ == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = constraintCount_;
    } else if (constraint_ == Constraint::FixedRowCount) {
        minColumns = preferredColumns =
            Mathf::CeilToInt(count / static_cast<float>(constraintCount_) - 0.001f);
    } else {
        minColumns = 1;
        preferredColumns = Mathf::CeilToInt(std::sqrt(static_cast<float>(count)));
    }
    float pad = static_cast<float>(padding().horizontal());
    SetLayoutInputForAxis(pad + (cellSize_.x + spacing_.x) * minColumns - spacing_.x,
                          pad + (cellSize_.x + spacing_.x) * preferredColumns - spacing_.x, -1, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    int count = static_cast<int>(rectChildren().size());
    int minRows;
    if (constraint_ == Constraint::FixedColumnCount) {
        minRows = Mathf::CeilToInt(count / static_cast<float>(constraintCount_) - 0.001f);
    } else if (constraint_ == Constraint::FixedRowCount) {
        minRows = constraintCount_;
    } else {
        float width = rectTransform()->rect().width;
        int cellCountX =
            std::max(1, Mathf::FloorToInt((width - padding().horizontal() + spacing_.x + 0.001f) /
                                          (cellSize_.x + spacing_.x)));
        minRows = Mathf::CeilToInt(count / static_cast<float>(cellCountX));
    }
    float minSpace = padding().vertical() + (cellSize_.y + spacing_.y) * minRows - spacing_.y;
    SetLayoutInputForAxis(minSpace, minSpace, -1, 1);
}

void GridLayoutGroup::SetLayoutHorizontal() {
    SetCellsAlongAxis(0);
}

void GridLayoutGroup::SetLayoutVertical() {
    SetCellsAlongAxis(1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    const auto& kids = rectChildren();
    int count = static_cast<int>(kids.size());
    if (axis == 0) {
        // Cells take their size now; they are placed in the vertical pass,
        // when both axes are known.
        for (RectTransform* c : kids) {
            c->SetAnchorMin({0, 1});
            c->SetAnchorMax({0, 1});
            c->SetSizeDelta(cellSize_);
        }
        return;
    }
    Rect r = rectTransform()->rect();
    int cellCountX = 1, cellCountY = 1;
    if (constraint_ == Constraint::FixedColumnCount) {
        cellCountX = constraintCount_;
        if (count > cellCountX)
            cellCountY = count / cellCountX + (count % cellCountX > 0 ? 1 : 0);
    } else if (constraint_ == Constraint::FixedRowCount) {
        cellCountY = constraintCount_;
        if (count > cellCountY)
            cellCountX = count / cellCountY + (count % cellCountY > 0 ? 1 : 0);
    } else {
        cellCountX = cellSize_.x + spacing_.x <= 0
                         ? INT_MAX
                         : std::max(1, Mathf::FloorToInt((r.width - padding().horizontal() +
                                                          spacing_.x + 0.001f) /
                                                         (cellSize_.x + spacing_.x)));
        cellCountY =
            cellSize_.y + spacing_.y <= 0
                ? INT_MAX
                : std::max(
                      1, Mathf::FloorToInt((r.height - padding().vertical() + spacing_.y + 0.001f) /
                                           (cellSize_.y + spacing_.y)));
    }
    int cornerX = static_cast<int>(startCorner_) % 2;
    int cornerY = static_cast<int>(startCorner_) / 2;
    int perMainAxis, actualX, actualY;
    if (startAxis_ == Axis::Horizontal) {
        perMainAxis = cellCountX;
        actualX = Mathf::Clamp(cellCountX, 1, std::max(1, count));
        actualY =
            Mathf::Clamp(cellCountY, 1, Mathf::CeilToInt(count / static_cast<float>(perMainAxis)));
    } else {
        perMainAxis = cellCountY;
        actualY = Mathf::Clamp(cellCountY, 1, std::max(1, count));
        actualX =
            Mathf::Clamp(cellCountX, 1, Mathf::CeilToInt(count / static_cast<float>(perMainAxis)));
    }
    float requiredX = actualX * cellSize_.x + (actualX - 1) * spacing_.x;
    float requiredY = actualY * cellSize_.y + (actualY - 1) * spacing_.y;
    float startX = GetStartOffset(0, requiredX), startY = GetStartOffset(1, requiredY);
    for (int i = 0; i < count; ++i) {
        int px, py;
        if (startAxis_ == Axis::Horizontal) {
            px = i % perMainAxis;
            py = i / perMainAxis;
        } else {
            px = i / perMainAxis;
            py = i % perMainAxis;
        }
        if (cornerX == 1)
            px = actualX - 1 - px;
        if (cornerY == 1)
            py = actualY - 1 - py;
        SetChildAlongAxis(kids[i], 0, startX + (cellSize_.x + spacing_.x) * px, cellSize_.x);
        SetChildAlongAxis(kids[i], 1, startY + (cellSize_.y + spacing_.y) * py, cellSize_.y);
    }
}

// ---- content size fitter

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    fit_[0] = m;
    SetDirty();
}
void ContentSizeFitter::SetVerticalFit(FitMode m) {
    fit_[1] = m;
    SetDirty();
}
void ContentSizeFitter::SetDirty() {
    if (isActiveAndEnabled())
        LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}
void ContentSizeFitter::OnEnable() {
    SetDirty();
}
void ContentSizeFitter::OnDisable() {
    LayoutRebuilder::MarkLayoutForRebuild(dynamic_cast<RectTransform*>(transform()));
}
void ContentSizeFitter::OnRectTransformDimensionsChange() {
    SetDirty();
}
void ContentSizeFitter::SetLayoutHorizontal() {
    HandleSelfFittingAlongAxis(0);
}
void ContentSizeFitter::SetLayoutVertical() {
    HandleSelfFittingAlongAxis(1);
}

void ContentSizeFitter::HandleSelfFittingAlongAxis(int axis) {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt || fit_[axis] == FitMode::Unconstrained)
        return;
    float size = fit_[axis] == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis)
                                                : LayoutUtility::GetPreferredSize(rt, axis);
    rt->SetSizeWithCurrentAnchors(
        axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

}  // namespace ge

// ---- registration

namespace ge {
// RectOffset in templates: "left right top bottom".
template <>
struct FieldTraits<RectOffset> {
    static void Read(RectOffset& v, const pugi::xml_node& n, LoadContext& ctx) {
        float f[4];
        int c;
        if (!detail::ParseFloats(detail::FieldText(n), f, 4, 4, c))
            GE_FIELD_FAIL(ctx, n, "'left right top bottom'");
        v = {static_cast<int>(f[0]), static_cast<int>(f[1]), static_cast<int>(f[2]),
             static_cast<int>(f[3])};
    }
};
}  // namespace ge

GE_PROPERTIES(ge::LayoutElement, "ge.LayoutElement")
    .Property<bool>("ignoreLayout", &ge::LayoutElement::ignoreLayout,
                    &ge::LayoutElement::SetIgnoreLayout)
    .Property<float>("minWidth", &ge::LayoutElement::minWidth, &ge::LayoutElement::SetMinWidth)
    .Property<float>("minHeight", &ge::LayoutElement::minHeight, &ge::LayoutElement::SetMinHeight)
    .Property<float>("preferredWidth", &ge::LayoutElement::preferredWidth,
                     &ge::LayoutElement::SetPreferredWidth)
    .Property<float>("preferredHeight", &ge::LayoutElement::preferredHeight,
                     &ge::LayoutElement::SetPreferredHeight)
    .Property<float>("flexibleWidth", &ge::LayoutElement::flexibleWidth,
                     &ge::LayoutElement::SetFlexibleWidth)
    .Property<float>("flexibleHeight", &ge::LayoutElement::flexibleHeight,
                     &ge::LayoutElement::SetFlexibleHeight)
    .Property<int>("layoutPriority", &ge::LayoutElement::layoutPriority,
                   &ge::LayoutElement::SetLayoutPriority);

GE_PROPERTIES(ge::LayoutGroup, "ge.LayoutGroup")
    .Property<ge::RectOffset>("padding", &ge::LayoutGroup::padding, &ge::LayoutGroup::SetPadding)
    .Property<ge::TextAnchor>("childAlignment", &ge::LayoutGroup::childAlignment,
                              &ge::LayoutGroup::SetChildAlignment);

GE_PROPERTIES(ge::HorizontalOrVerticalLayoutGroup, "ge.HorizontalOrVerticalLayoutGroup")
    .Base<ge::LayoutGroup>()
    .Property<float>("spacing", &ge::HorizontalOrVerticalLayoutGroup::spacing,
                     &ge::HorizontalOrVerticalLayoutGroup::SetSpacing)
    .Property<bool>("childForceExpandWidth",
                    &ge::HorizontalOrVerticalLayoutGroup::childForceExpandWidth,
                    &ge::HorizontalOrVerticalLayoutGroup::SetChildForceExpandWidth)
    .Property<bool>("childForceExpandHeight",
                    &ge::HorizontalOrVerticalLayoutGroup::childForceExpandHeight,
                    &ge::HorizontalOrVerticalLayoutGroup::SetChildForceExpandHeight)
    .Property<bool>("childControlWidth", &ge::HorizontalOrVerticalLayoutGroup::childControlWidth,
                    &ge::HorizontalOrVerticalLayoutGroup::SetChildControlWidth)
    .Property<bool>("childControlHeight", &ge::HorizontalOrVerticalLayoutGroup::childControlHeight,
                    &ge::HorizontalOrVerticalLayoutGroup::SetChildControlHeight)
    .Property<bool>("childScaleWidth", &ge::HorizontalOrVerticalLayoutGroup::childScaleWidth,
                    &ge::HorizontalOrVerticalLayoutGroup::SetChildScaleWidth)
    .Property<bool>("childScaleHeight", &ge::HorizontalOrVerticalLayoutGroup::childScaleHeight,
                    &ge::HorizontalOrVerticalLayoutGroup::SetChildScaleHeight)
    .Property<bool>("reverseArrangement", &ge::HorizontalOrVerticalLayoutGroup::reverseArrangement,
                    &ge::HorizontalOrVerticalLayoutGroup::SetReverseArrangement);

GE_PROPERTIES(ge::HorizontalLayoutGroup, "ge.HorizontalLayoutGroup")
    .Base<ge::HorizontalOrVerticalLayoutGroup>();
GE_PROPERTIES(ge::VerticalLayoutGroup, "ge.VerticalLayoutGroup")
    .Base<ge::HorizontalOrVerticalLayoutGroup>();

GE_PROPERTIES(ge::GridLayoutGroup, "ge.GridLayoutGroup")
    .Base<ge::LayoutGroup>()
    .Property<ge::GridLayoutGroup::Corner>("startCorner", &ge::GridLayoutGroup::startCorner,
                                           &ge::GridLayoutGroup::SetStartCorner)
    .Property<ge::GridLayoutGroup::Axis>("startAxis", &ge::GridLayoutGroup::startAxis,
                                         &ge::GridLayoutGroup::SetStartAxis)
    .Property<ge::Vector2>("cellSize", &ge::GridLayoutGroup::cellSize,
                           &ge::GridLayoutGroup::SetCellSize)
    .Property<ge::Vector2>("spacing", &ge::GridLayoutGroup::spacing,
                           &ge::GridLayoutGroup::SetSpacing)
    .Property<ge::GridLayoutGroup::Constraint>("constraint", &ge::GridLayoutGroup::constraint,
                                               &ge::GridLayoutGroup::SetConstraint)
    .Property<int>("constraintCount", &ge::GridLayoutGroup::constraintCount,
                   &ge::GridLayoutGroup::SetConstraintCount);

GE_PROPERTIES(ge::ContentSizeFitter, "ge.ContentSizeFitter")
    .Property<ge::ContentSizeFitter::FitMode>("horizontalFit",
                                              &ge::ContentSizeFitter::horizontalFit,
                                              &ge::ContentSizeFitter::SetHorizontalFit)
    .Property<ge::ContentSizeFitter::FitMode>("verticalFit", &ge::ContentSizeFitter::verticalFit,
                                              &ge::ContentSizeFitter::SetVerticalFit);
