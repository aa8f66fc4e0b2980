#pragma once
// ListWidget: a scrolling list that shows a long or unbounded run of items
// with only as many cells as its view needs. Cells are copies of one
// template item (m_item) under the widget's content; a cell that scrolls
// far enough out of view goes back to a pool and comes back for the item
// that scrolls in on the other side. The widget scrolls its content itself:
// drag, wheel, inertia after a release, elastic or clamped ends, scrollbars.
// ListWidgetVertical and ListWidgetHorizontal (list_widget_orientations.h)
// give the scroll axis; ui/views/list_binding.h binds a list to records.
//
// Use: Init(onItemInstantiated, onItemRefresh) builds the pool (the
// template becomes its first free cell); set totalCount; RefillCells(0)
// fills the view from the first item (RefillCellsFromEnd(0) from the last).
// onItemInstantiated hears of every new cell once, the template included;
// onItemRefresh(cell, index) is asked to show item `index` in the cell.
// A negative totalCount makes the list unbounded at both ends, and any index
// may be asked for.
//
// Invariants: child i of the content shows item itemTypeStart + i, and
// itemTypeEnd - itemTypeStart is the number of children; a free cell is an
// inactive child of the widget's own node. Cells come and go by rows of
// contentConstraintCount() cells (1 without a grid on the content); only the
// last row may be partly filled. The content needs a layout group (vertical,
// horizontal or grid) to place its cells; cells report their size along the
// scroll axis through the layout system (a LayoutElement, say).
//
// Rows are added and removed before the bounds are used by every scroll,
// drag and end-of-frame step, so no cell exists for an item further than
// `threshold` beyond the view; the pool never shrinks and the widget never
// destroys a cell.
//
// Before Init there is no pool: the refill, refresh and row operations do
// nothing, and a totalCount set then makes no cell (the widget logs a
// warning once).
//
// Normalized positions span the whole list, estimated from the cells that
// exist: 0 is the first item at the start of the view, 1 the end of the
// list at its end; 0.5 with no items or no cells.
//
// Main thread only.

#include <memory>
#include <unordered_map>

#include "framework/data/object_pool.h"
#include "gameengine/canvas/canvas_update.h"
#include "gameengine/canvas/event_handlers.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/ui_event.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/math.h"
#include "ui/widgets/base_widget.h"

namespace ge {
class GridLayoutGroup;
class Scrollbar;
}  // namespace ge

namespace PirnEngine {

class ListWidget : public BaseWidget,
                   public ge::IInitializePotentialDragHandler,
                   public ge::IBeginDragHandler,
                   public ge::IEndDragHandler,
                   public ge::IDragHandler,
                   public ge::IScrollHandler,
                   public ge::ICanvasElement,
                   public ge::ILayoutElement,
                   public ge::ILayoutGroup {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };
    enum class ScrollbarVisibility { Permanent = 0, AutoHide = 1, AutoHideAndExpandViewport = 2 };
    // Declared for module code; the widget raises none.
    using ScrollRectEvent = ge::UIEvent<ge::Vector2>;

    // An axis-aligned box by centre and size.
    struct Bounds {
        ge::Vector2 center;
        ge::Vector2 size;
        ge::Vector2 min() const { return center - size * 0.5f; }
        ge::Vector2 max() const { return center + size * 0.5f; }
        friend bool operator==(const Bounds& a, const Bounds& b) {
            return a.center == b.center && a.size == b.size;
        }
    };

    using CellPool = ObjectPool<ge::Handle<ge::RectTransform>>;

    ~ListWidget() override;

    // ---- the list's user

    // The widget's own Init (the UI manager's) is not the list's.
    using BaseWidget::Init;
    // Stores both callbacks (replacing earlier ones), then InitPool.
    void Init(ge::Action<ge::RectTransform*> onItemInstantiated,
              ge::Action<ge::RectTransform*, int> onItemRefresh);
    // Once: the pool, with the template released into it and reported.
    void InitPool();
    // Rebuilds every cell so that item `offset` comes first (counted from
    // the end with reverseDirection).
    void RefillCells(int offset = 0);
    // Rebuilds every cell so that the list ends `offset` items before its
    // last item. Not for grids or unbounded lists.
    void RefillCellsFromEnd(int offset = 0);
    // Asks every cell to show its item again; drops cells beyond totalCount.
    void RefreshCells();
    // Every cell back to the pool; the three counters to 0.
    void ClearCells();
    virtual void StopMovement();
    void ReturnObjectAndSendMessage(ge::RectTransform* cell);
    void InstantiatedItem(ge::RectTransform* cell);
    void ProvideData(ge::RectTransform* cell, int index);
    // A cell from the pool, last under the content, active, showing `index`.
    ge::RectTransform* InstantiateNextItem(int index);

    // ---- settings and state

    ge::RectTransform* content() const { return GetContent(); }
    bool horizontal() const { return m_Horizontal; }
    void SetHorizontal(bool v) { m_Horizontal = v; }
    bool vertical() const { return m_Vertical; }
    void SetVertical(bool v) { m_Vertical = v; }
    MovementType movementType() const { return m_MovementType; }
    void SetMovementType(MovementType v) { m_MovementType = v; }
    float elasticity() const { return m_Elasticity; }
    void SetElasticity(float v) { m_Elasticity = v; }
    bool inertia() const { return m_Inertia; }
    void SetInertia(bool v) { m_Inertia = v; }
    float decelerationRate() const { return m_DecelerationRate; }
    void SetDecelerationRate(float v) { m_DecelerationRate = v; }
    float scrollSensitivity() const { return m_ScrollSensitivity; }
    void SetScrollSensitivity(float v) { m_ScrollSensitivity = v; }
    ge::Vector2 velocity() const { return m_Velocity; }
    void SetVelocity(ge::Vector2 v) { m_Velocity = v; }
    bool dragging() const { return m_Dragging; }
    float flexibleWidth() const override { return flexibleWidth_; }
    void SetFlexibleWidth(float v) { flexibleWidth_ = v; }

    ge::RectTransform* viewport() const { return m_Viewport.get(); }
    void SetViewport(ge::RectTransform* v);
    ge::Scrollbar* horizontalScrollbar() const { return m_HorizontalScrollbar.get(); }
    void SetHorizontalScrollbar(ge::Scrollbar* bar);
    ge::Scrollbar* verticalScrollbar() const { return m_VerticalScrollbar.get(); }
    void SetVerticalScrollbar(ge::Scrollbar* bar);
    ScrollbarVisibility horizontalScrollbarVisibility() const {
        return m_HorizontalScrollbarVisibility;
    }
    void SetHorizontalScrollbarVisibility(ScrollbarVisibility v);
    ScrollbarVisibility verticalScrollbarVisibility() const {
        return m_VerticalScrollbarVisibility;
    }
    void SetVerticalScrollbarVisibility(ScrollbarVisibility v);
    float horizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
    void SetHorizontalScrollbarSpacing(float v);
    float verticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
    void SetVerticalScrollbarSpacing(float v);

    // Cached at first use: the viewport, or the widget's own rect; a later
    // viewport change does not move it.
    ge::RectTransform* viewRect();
    ge::RectTransform* rectTransform();

    // The spacing along the scroll axis of the content's layout group (0
    // without one); read once.
    float contentSpacing();
    // Cells per row: the grid's constraint count, else 1; read once.
    int contentConstraintCount();

    ge::Vector2 normalizedPosition();
    void SetNormalizedPosition(ge::Vector2 value);
    float horizontalNormalizedPosition() { return NormalizedPositionOnAxis(0); }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float verticalNormalizedPosition() { return NormalizedPositionOnAxis(1); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    // axis 0 horizontal, 1 vertical.
    void SetNormalizedPosition(float value, int axis);

    bool hScrollingNeeded() const;
    bool vScrollingNeeded() const;

    // Active and enabled, with a content.
    bool IsActive() const;
    void SetDirty();
    void SetDirtyCaching();

    const Bounds& contentBounds() const { return m_ContentBounds; }
    const Bounds& viewBounds() const { return m_ViewBounds; }
    const CellPool* itemPool() const { return m_itemPool.get(); }
    const ge::DrivenRectTransformTracker& tracker() const { return m_Tracker; }

    // ---- the elastic pull and the spring back (shared with ge::ScrollRect)

    static float RubberDelta(float overStretching, float viewSize);

    // ---- input

    void OnInitializePotentialDrag(ge::PointerEventData& eventData) override;
    void OnBeginDrag(ge::PointerEventData& eventData) override;
    void OnEndDrag(ge::PointerEventData& eventData) override;
    void OnDrag(ge::PointerEventData& eventData) override;
    void OnScroll(ge::PointerEventData& eventData) override;

    // ---- canvas update and layout

    void Rebuild(ge::CanvasUpdate executing) override;
    ge::Transform* elementTransform() const override;
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    bool IsDestroyed() const override { return !alive(); }

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return -1; }
    float preferredWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return -1; }
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    void OnRectTransformDimensionsChange() override;

    // ---- the template's settings

    ge::Handle<ge::RectTransform> m_item;
    int totalCount = 0;
    float threshold = 100;
    bool reverseDirection = false;
    float rubberScale = 1;
    int itemTypeStart = 0;
    int itemTypeEnd = 0;
    // -1 vertical, +1 horizontal: set by the orientation.
    int directionSign = 0;

protected:
    ListWidget() = default;

    // The room one row of cells takes along the scroll axis, spacing included.
    virtual float GetSize(ge::RectTransform* item) = 0;
    // The scroll-axis component of v.
    virtual float GetDimension(ge::Vector2 vector) = 0;
    // The content offset that keeps the cells in place when a row of this
    // length is inserted at the start.
    virtual ge::Vector2 GetVector(float value) = 0;
    // Adds and removes rows at both ends; true when the cells changed.
    virtual bool UpdateItems(const Bounds& viewBounds, const Bounds& contentBounds);

    // Row operations; each returns the size added or removed (0: none).
    float NewItemAtStart();
    float NewItemAtEnd();
    float DeleteItemAtStart();
    float DeleteItemAtEnd();

    virtual void SetContentAnchoredPosition(ge::Vector2 position);
    ge::Vector2 CalculateOffset(ge::Vector2 delta) const;
    void UpdateBounds(bool updateItems);
    Bounds GetBounds();
    void UpdateScrollbars(ge::Vector2 offset);
    void UpdatePrevData();
    void UpdateScrollbarVisibility();
    void UpdateCachedData();
    void UpdateScrollbarLayout();
    void EnsureLayoutHasRebuilt();

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // The content's grid, once contentSpacing has looked for it.
    ge::Handle<ge::GridLayoutGroup> m_GridLayout;

private:
    friend struct ListWidgetFields;
    bool IsMoving() const;
    void MoveBy(ge::Vector2 v);
    void GrowThreshold(float size);
    bool HasPool();
    void ReleaseAllCells();
    // Adds rows at one end until the view's length is covered or the list
    // ends; the length still uncovered (negative: the overflow).
    float FillView(bool atStart);
    const std::shared_ptr<ge::Handle<ge::RectTransform>>& ItemOf(ge::RectTransform* cell);
    void HookScrollbars(bool on);
    // The view's box in its own space.
    Bounds ViewBox();
    struct ListSpan {
        float total = 0;  // the whole list's length
        float lead = 0;   // the view's start past the list's start
    };
    ListSpan SpanOnAxis(int axis) const;
    float NormalizedPositionOnAxis(int axis);

    float m_ContentSpacing = -1;
    int m_ContentConstraintCount = 0;
    std::unique_ptr<CellPool> m_itemPool;
    // The pool's entry of every cell it ever made or took in.
    std::unordered_map<ge::RectTransform*, std::shared_ptr<ge::Handle<ge::RectTransform>>> cells_;
    bool warnedNoPool_ = false;
    ge::Action<ge::RectTransform*> m_onItemInstantiated;
    ge::Action<ge::RectTransform*, int> m_onItemRefresh;

    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 1;
    ge::Handle<ge::RectTransform> m_Viewport;
    ge::Handle<ge::Scrollbar> m_HorizontalScrollbar;
    ge::Handle<ge::Scrollbar> m_VerticalScrollbar;
    ScrollbarVisibility m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    ScrollbarVisibility m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    float m_HorizontalScrollbarSpacing = 0;
    float m_VerticalScrollbarSpacing = 0;

    ge::Vector2 m_PointerStartLocalCursor;
    ge::Vector2 m_ContentStartPosition;
    ge::Handle<ge::RectTransform> m_ViewRect;
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    ge::Vector2 m_Velocity;
    bool m_Dragging = false;
    ge::Vector2 m_PrevPosition;
    Bounds m_PrevContentBounds;
    Bounds m_PrevViewBounds;
    bool m_HasRebuiltLayout = false;
    bool m_HSliderExpand = false;
    bool m_VSliderExpand = false;
    float m_HSliderHeight = 0;
    float m_VSliderWidth = 0;
    ge::Handle<ge::RectTransform> m_Rect;
    ge::Handle<ge::RectTransform> m_HorizontalScrollbarRect;
    ge::Handle<ge::RectTransform> m_VerticalScrollbarRect;
    ge::DrivenRectTransformTracker m_Tracker;
    float flexibleWidth_ = -1;

    // The scrollbars the normalized-position handlers are hooked to.
    ge::Handle<ge::Scrollbar> hookedH_;
    ge::Handle<ge::Scrollbar> hookedV_;
    ge::Action<float> hHandler_;
    ge::Action<float> vHandler_;
};

}  // namespace PirnEngine
