#pragma once
// Automatic layout of rect transforms.
//
// Layout elements report minimum, preferred and flexible sizes (Text and
// Image do, LayoutElement overrides them, layout groups sum their
// children); layout controllers set sizes and positions (layout groups place
// their children, ContentSizeFitter sizes its own node).
//
// Rebuild phases: a change marks its layout root for rebuild (the topmost
// enabled layout group above the changed node, or the node itself); before
// the next draw every marked root is rebuilt, in four passes over its
// subtree: horizontal sizes of the elements (children first), horizontal
// placement (parents first), then the same vertically. Nodes that become
// active or inactive under a layout group are noticed before the rebuild.
// ForceRebuildLayoutImmediate runs the passes at once. Main thread only.

#include <vector>

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/component.h"
#include "gameengine/core/math.h"
#include "gameengine/render/text_anchor.h"

namespace ge {

class Runtime;

// Reports sizes to layout groups. Values below zero mean "not reported".
class ILayoutElement {
public:
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return -1; }
    virtual float preferredWidth() const { return -1; }
    virtual float flexibleWidth() const { return -1; }
    virtual float minHeight() const { return -1; }
    virtual float preferredHeight() const { return -1; }
    virtual float flexibleHeight() const { return -1; }
    // Among several elements on one node the highest priority reports.
    virtual int layoutPriority() const { return 0; }

protected:
    ~ILayoutElement() = default;
};

// Sets sizes and positions during the placement passes.
class ILayoutController {
public:
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;

protected:
    ~ILayoutController() = default;
};
// A controller of its children (layout groups).
class ILayoutGroup : public ILayoutController {
protected:
    ~ILayoutGroup() = default;
};
// A controller of its own node (content size fitter); runs before groups.
class ILayoutSelfController : public ILayoutController {
protected:
    ~ILayoutSelfController() = default;
};
// A layout element that layout groups skip when ignoreLayout() is true.
class ILayoutIgnorer {
public:
    virtual bool ignoreLayout() const = 0;

protected:
    ~ILayoutIgnorer() = default;
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

class LayoutUtility {
public:
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    static float GetMinWidth(const RectTransform* r) { return GetMinSize(r, 0); }
    static float GetPreferredWidth(const RectTransform* r) { return GetPreferredSize(r, 0); }
    static float GetFlexibleWidth(const RectTransform* r) { return GetFlexibleSize(r, 0); }
    static float GetMinHeight(const RectTransform* r) { return GetMinSize(r, 1); }
    static float GetPreferredHeight(const RectTransform* r) { return GetPreferredSize(r, 1); }
    static float GetFlexibleHeight(const RectTransform* r) { return GetFlexibleSize(r, 1); }
};

class LayoutRebuilder {
public:
    // Queues the layout root of rect for the next rebuild; null is ignored.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Runs the four passes over rect's subtree now.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
    // True while a rebuild runs.
    static bool IsRebuilding();
    // Rebuilds what was queued (the canvas update calls it before drawing).
    static void RebuildPending(Runtime& rt);
};

// Overrides the sizes that the node's other elements report.
class LayoutElement : public Behaviour, public ILayoutElement, public ILayoutIgnorer {
public:
    LayoutElement() = default;
    bool ignoreLayout() const override { return ignoreLayout_; }
    void SetIgnoreLayout(bool v);
    float minWidth() const override { return minWidth_; }
    void SetMinWidth(float v);
    float minHeight() const override { return minHeight_; }
    void SetMinHeight(float v);
    float preferredWidth() const override { return preferredWidth_; }
    void SetPreferredWidth(float v);
    float preferredHeight() const override { return preferredHeight_; }
    void SetPreferredHeight(float v);
    float flexibleWidth() const override { return flexibleWidth_; }
    void SetFlexibleWidth(float v);
    float flexibleHeight() const override { return flexibleHeight_; }
    void SetFlexibleHeight(float v);
    int layoutPriority() const override { return layoutPriority_; }
    void SetLayoutPriority(int v);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Dirty();
    bool ignoreLayout_ = false;
    float minWidth_ = -1, minHeight_ = -1, preferredWidth_ = -1, preferredHeight_ = -1,
          flexibleWidth_ = -1, flexibleHeight_ = -1;
    int layoutPriority_ = 1;
};

class LayoutGroup : public Behaviour,
                    public ILayoutElement,
                    public ILayoutGroup,
                    public RectTransformListener {
public:
    RectOffset padding() const { return padding_; }
    void SetPadding(RectOffset p);
    TextAnchor childAlignment() const { return childAlignment_; }
    void SetChildAlignment(TextAnchor a);

    void CalculateLayoutInputHorizontal() override;
    float minWidth() const override { return total_[0].min; }
    float preferredWidth() const override { return total_[0].preferred; }
    float flexibleWidth() const override { return total_[0].flexible; }
    float minHeight() const override { return total_[1].min; }
    float preferredHeight() const override { return total_[1].preferred; }
    float flexibleHeight() const override { return total_[1].flexible; }

    // Active children with rect transforms that do not ignore layout.
    const std::vector<RectTransform*>& rectChildren() const { return children_; }
    RectTransform* rectTransform() const;
    void SetDirty();

    void OnRectTransformDimensionsChange() override;
    void OnTransformChildrenChanged() override;

protected:
    LayoutGroup() = default;
    void OnEnable() override;
    void OnDisable() override;

    struct Totals {
        float min = 0, preferred = 0, flexible = 0;
    };
    void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
    // Where a block of `size` starts along axis inside the padded rect.
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float GetAlignmentOnAxis(int axis) const;
    void SetChildAlongAxis(RectTransform* child, int axis, float pos);
    void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
    Totals total_[2];

private:
    friend class LayoutSystem;
    void CollectChildren();
    RectOffset padding_;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    std::vector<RectTransform*> children_;
    // Active children seen last time, to notice activation changes.
    std::vector<int> seen_;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const { return spacing_; }
    void SetSpacing(float v);
    bool childForceExpandWidth() const { return forceExpand_[0]; }
    void SetChildForceExpandWidth(bool v);
    bool childForceExpandHeight() const { return forceExpand_[1]; }
    void SetChildForceExpandHeight(bool v);
    bool childControlWidth() const { return control_[0]; }
    void SetChildControlWidth(bool v);
    bool childControlHeight() const { return control_[1]; }
    void SetChildControlHeight(bool v);
    bool childScaleWidth() const { return scale_[0]; }
    void SetChildScaleWidth(bool v);
    bool childScaleHeight() const { return scale_[1]; }
    void SetChildScaleHeight(bool v);
    bool reverseArrangement() const { return reverse_; }
    void SetReverseArrangement(bool v);

protected:
    HorizontalOrVerticalLayoutGroup() = default;
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

private:
    float spacing_ = 0;
    bool forceExpand_[2] = {true, true};
    bool control_[2] = {false, false};
    bool scale_[2] = {false, false};
    bool reverse_ = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() = default;
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() = default;
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    GridLayoutGroup() = default;
    Corner startCorner() const { return startCorner_; }
    void SetStartCorner(Corner c);
    Axis startAxis() const { return startAxis_; }
    void SetStartAxis(Axis a);
    Vector2 cellSize() const { return cellSize_; }
    void SetCellSize(Vector2 v);
    Vector2 spacing() const { return spacing_; }
    void SetSpacing(Vector2 v);
    Constraint constraint() const { return constraint_; }
    void SetConstraint(Constraint c);
    int constraintCount() const { return constraintCount_; }
    void SetConstraintCount(int n);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

private:
    void SetCellsAlongAxis(int axis);
    Corner startCorner_ = Corner::UpperLeft;
    Axis startAxis_ = Axis::Horizontal;
    Vector2 cellSize_{100, 100};
    Vector2 spacing_;
    Constraint constraint_ = Constraint::Flexible;
    int constraintCount_ = 2;
};

// Sizes its own node to the minimum or preferred size of its content.
class ContentSizeFitter : public Behaviour,
                          public ILayoutSelfController,
                          public RectTransformListener {
public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    ContentSizeFitter() = default;
    FitMode horizontalFit() const { return fit_[0]; }
    void SetHorizontalFit(FitMode m);
    FitMode verticalFit() const { return fit_[1]; }
    void SetVerticalFit(FitMode m);

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
    void OnRectTransformDimensionsChange() override;
    void SetDirty();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void HandleSelfFittingAlongAxis(int axis);
    FitMode fit_[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
};

}  // namespace ge
