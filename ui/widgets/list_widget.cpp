/*
 * Scrolls a content node under a view and keeps it filled with reused cells, so that a long list
 * needs only a few live objects. Input handlers and the end-of-frame step work out a new content
 * position and pass it to SetContentAnchoredPosition; UpdateBounds then measures view and content
 * and lets the orientation's UpdateItems add or remove rows at either end. The row operations keep
 * itemTypeStart, itemTypeEnd and the order of the content's children in step, and they shift the
 * content and its remembered positions together so that the change of rows is not taken for
 * scrolling. Init has to run before a refill, because cells come from the pool it builds. The
 * layout passes near the end fit the view and the scrollbars to each other, and they share the two
 * measured boxes with the scrolling code.
 */
#include "ui/widgets/list_widget.h"

#include <algorithm>
#include <cmath>

#include "framework/log/log_util.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/scroll_rect.h"
#include "gameengine/canvas/scrollbar.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/format.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/runtime.h"

namespace PirnEngine {

using ge::RectTransform;
using ge::Vector2;

namespace {

// Axis 0 is x and any other value is y. This overload returns a reference into v, so a loop over
// both axes can write one component in place.
float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

bool IsLeft(const ge::PointerEventData& e) {
    return e.button() == ge::PointerEventData::InputButton::Left;
}

}  // namespace

// The header makes this struct a friend, which lets the registration below take the addresses of
// private fields.
struct ListWidgetFields {
    static const bool registered;
};
// Runs during static initialization, so the fields are registered by name before main code asks
// for them. The strings are the lookup names and need not match the members: "flexibleWidth" is
// stored in flexibleWidth_.
const bool ListWidgetFields::registered = [] {
    GE_REGISTER(ListWidget, "PirnEngine.ListWidget")
        .Base<BaseWidget>()
        .Field("m_item", &ListWidget::m_item)
        .Field("totalCount", &ListWidget::totalCount)
        .Field("threshold", &ListWidget::threshold)
        .Field("reverseDirection", &ListWidget::reverseDirection)
        .Field("rubberScale", &ListWidget::rubberScale)
        .Field("m_Horizontal", &ListWidget::m_Horizontal)
        .Field("m_Vertical", &ListWidget::m_Vertical)
        .Field("m_MovementType", &ListWidget::m_MovementType)
        .Field("m_Elasticity", &ListWidget::m_Elasticity)
        .Field("m_Inertia", &ListWidget::m_Inertia)
        .Field("m_DecelerationRate", &ListWidget::m_DecelerationRate)
        .Field("m_ScrollSensitivity", &ListWidget::m_ScrollSensitivity)
        .Field("m_Viewport", &ListWidget::m_Viewport)
        .Field("m_HorizontalScrollbar", &ListWidget::m_HorizontalScrollbar)
        .Field("m_VerticalScrollbar", &ListWidget::m_VerticalScrollbar)
        .Field("m_HorizontalScrollbarVisibility", &ListWidget::m_HorizontalScrollbarVisibility)
        .Field("m_VerticalScrollbarVisibility", &ListWidget::m_VerticalScrollbarVisibility)
        .Field("m_HorizontalScrollbarSpacing", &ListWidget::m_HorizontalScrollbarSpacing)
        .Field("m_VerticalScrollbarSpacing", &ListWidget::m_VerticalScrollbarSpacing)
        .Field("flexibleWidth", &ListWidget::flexibleWidth_);
    return true;
}();

ListWidget::~ListWidget() {
    // Normally gone already (disabled before it dies); never leave a dangling
    // entry in the canvas update.
    if (ge::Runtime::Current())
        ge::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
}

// ---- pool and cells

void ListWidget::Init(ge::Action<RectTransform*> onItemInstantiated,
                      ge::Action<RectTransform*, int> onItemRefresh) {
    m_onItemInstantiated = std::move(onItemInstantiated);
    m_onItemRefresh = std::move(onItemRefresh);
    InitPool();
}

// The early return makes a second Init replace the callbacks only: the pool stays and the template
// is not reported again. Copies made later do report to the new callback, since InstantiatedItem
// reads the member when it is called.
void ListWidget::InitPool() {
    if (m_itemPool)
        return;
    m_itemPool = std::make_unique<CellPool>(
        [this] {
            RectTransform* item = m_item.get();
            // Copies are made from the live template, so once it is destroyed the pool can still
            // hand out free cells but cannot make another.
            if (!item)
                throw ge::InvalidOperationException(
                    ge::Format("ListWidget {0}: the template item is gone", name()));
            ge::GameObject* copy = ge::Instantiate(item->gameObject(), content(), false);
            auto* cell = dynamic_cast<RectTransform*>(copy->transform());
            InstantiatedItem(cell);
            // ItemOf returns a reference, but the lambda's deduced return type is a value, so the
            // pool gets its own share of the entry.
            return ItemOf(cell);
        },
        [this](const CellPool::Item& entry) {
            // The handle reads null when the cell was destroyed in the meantime. A live cell is
            // moved out of the content at once, and the loops that release cells depend on this:
            // they watch childCount() go down.
            if (RectTransform* cell = entry->get()) {
                cell->SetParent(transform(), true);
                cell->gameObject()->SetActive(false);
            }
        });
    if (RectTransform* item = m_item.get()) {
        // The template takes the same way as any released cell, so it ends up inactive under the
        // widget and is the first to be used. The callback hears of it only after that.
        m_itemPool->Release(ItemOf(item));
        InstantiatedItem(item);
    }
}

// Gives one shared entry per cell, so a release passes the same pointer the pool handed out. A new
// cell may be allocated at the address of a destroyed one; the old handle then reads null and is
// replaced instead of being taken for the new cell. The reference points into cells_ and is
// invalid once that element is erased.
const std::shared_ptr<ge::Handle<RectTransform>>& ListWidget::ItemOf(RectTransform* cell) {
    auto& entry = cells_[cell];
    if (!entry || !entry->get())
        entry = std::make_shared<ge::Handle<RectTransform>>(cell);
    return entry;
}

bool ListWidget::HasPool() {
    if (m_itemPool)
        return true;
    if (!warnedNoPool_) {
        warnedNoPool_ = true;
        LogUtil::LogWarning(
            ge::Format("ListWidget {0}: Init has not run; no cells are made", name()));
    }
    return false;
}

// A null cell is ignored, which lets callers pass the result of a failed dynamic_cast. The index
// counters are not touched here, so each caller adjusts them itself.
void ListWidget::ReturnObjectAndSendMessage(RectTransform* cell) {
    if (!cell || !m_itemPool)
        return;
    m_itemPool->Release(ItemOf(cell));
}

void ListWidget::InstantiatedItem(RectTransform* cell) {
    if (m_onItemInstantiated)
        m_onItemInstantiated(cell);
}

void ListWidget::ProvideData(RectTransform* cell, int index) {
    if (m_onItemRefresh)
        m_onItemRefresh(cell, index);
}

RectTransform* ListWidget::InstantiateNextItem(int index) {
    if (!HasPool())
        return nullptr;
    // Takes entries until one has a live cell. For a dead entry the cell pointer is already null
    // and cannot serve as the map key, so the map is searched by entry. The loop ends at the
    // latest when the pool has to make a new copy, which either succeeds or throws because the
    // template is gone.
    RectTransform* cell = nullptr;
    // A cell destroyed behind the list's back is dropped, not reused.
    while (!cell) {
        auto entry = m_itemPool->Get();
        cell = entry->get();
        if (!cell)
            std::erase_if(cells_, [&](const auto& kv) { return kv.second == entry; });
    }
    cell->SetParent(content(), false);
    // Being last is right for a row added at the end; NewItemAtStart moves the cell to the front
    // afterwards. Pooled cells come back in no particular sibling order, so without this the
    // children would no longer follow the item order.
    cell->SetAsLastSibling();
    // Activated before the refresh callback, so the callback works on a cell that is already in
    // place under the content and active.
    cell->gameObject()->SetActive(true);
    ProvideData(cell, index);
    return cell;
}

void ListWidget::ReleaseAllCells() {
    RectTransform* c = content();
    if (!c)
        return;
    // Walks backwards because each release takes a child out of the content; going forwards would
    // skip the child that moves into the freed place.
    for (int i = c->childCount() - 1; i >= 0; --i)
        ReturnObjectAndSendMessage(dynamic_cast<RectTransform*>(c->GetChild(i)));
}

// ---- spacing and rows

float ListWidget::contentSpacing() {
    // The field starts at -1, meaning not read yet. It is set to 0 before the lookup, so a missing
    // content or layout group is remembered as 0 and a group added later is not noticed.
    if (m_ContentSpacing >= 0)
        return m_ContentSpacing;
    m_ContentSpacing = 0;
    if (RectTransform* c = content()) {
        if (auto* group = c->GetComponent<ge::HorizontalOrVerticalLayoutGroup>())
            m_ContentSpacing = group->spacing();
        m_GridLayout = c->GetComponent<ge::GridLayoutGroup>();
        // A grid has spacing along both axes, so the orientation's GetDimension picks the one
        // along the scroll axis.
        if (ge::GridLayoutGroup* grid = m_GridLayout.get())
            m_ContentSpacing = GetDimension(grid->spacing());
    }
    return m_ContentSpacing;
}

int ListWidget::contentConstraintCount() {
    // Zero means not read yet. The result is at least 1 from then on, which the callers need
    // because they divide by it.
    if (m_ContentConstraintCount > 0)
        return m_ContentConstraintCount;
    m_ContentConstraintCount = 1;
    if (RectTransform* c = content()) {
        if (auto* grid = c->GetComponent<ge::GridLayoutGroup>()) {
            if (grid->constraint() == ge::GridLayoutGroup::Constraint::Flexible)
                LogUtil::LogWarning("[Quennet] Flexible not supported yet");
            // A count below 1 would make every row empty and the row loops
            // spin without progress.
            m_ContentConstraintCount = std::max(1, grid->constraintCount());
        }
    }
    return m_ContentConstraintCount;
}

bool ListWidget::IsMoving() const {
    return m_Dragging || !(m_Velocity == Vector2::zero());
}

// Shifts the content without making it look like movement. Inertia compares the position with
// m_PrevPosition, and a drag counts from m_ContentStartPosition, so both move along. Example: a
// row of 50 goes in at the start while the content is at 20 and the drag began at 0; the three
// become 70, 70 and 50, and the distances between them stay 20 and 0. Callers check the content
// for null first.
void ListWidget::MoveBy(Vector2 v) {
    RectTransform* c = content();
    c->SetAnchoredPosition(c->anchoredPosition() + v);
    m_PrevPosition += v;
    m_ContentStartPosition += v;
}

// Keeps the margin larger than the largest row seen, by a tenth. With a smaller margin a row could
// be added and removed again in turn. Example: a row of 150 raises a threshold of 100 to 165; the
// value is never lowered here.
void ListWidget::GrowThreshold(float size) {
    if (size > 0 && threshold < size)
        threshold = size * 1.1f;
}

float ListWidget::NewItemAtStart() {
    const int rowCells = contentConstraintCount();
    // A bounded list adds whole rows at the start or nothing. With 3 cells per row and
    // itemTypeStart at 2 there is no full row left, so 0 is returned; a negative totalCount skips
    // the test and the indices run below zero.
    if (totalCount >= 0 && itemTypeStart - rowCells < 0)
        return 0;
    if (!content() || !HasPool())
        return 0;
    float size = 0;
    // Items are added from the nearest backwards, each put in front. With 3 per row and
    // itemTypeStart at 6 the cells show 5, 4 and 3 in turn, and the children end up as 3, 4, 5.
    // The tallest or widest cell gives the row its size.
    for (int i = 0; i < rowCells; ++i) {
        --itemTypeStart;
        RectTransform* cell = InstantiateNextItem(itemTypeStart);
        cell->SetAsFirstSibling();
        size = std::max(size, GetSize(cell));
    }
    // In a list that is not reversed, a row at the start pushes the existing cells along, so the
    // content is moved back by the same length. NewItemAtEnd does the opposite for a reversed
    // list.
    if (!reverseDirection)
        MoveBy(GetVector(size));
    GrowThreshold(size);
    return size;
}

float ListWidget::NewItemAtEnd() {
    if (totalCount >= 0 && itemTypeEnd >= totalCount)
        return 0;
    RectTransform* c = content();
    if (!c || !HasPool())
        return 0;
    const int rowCells = contentConstraintCount();
    // Completes a partly filled last row before starting another. With 3 per row, 7 children give
    // 3 - 1 = 2 new cells, while 6 children give 3 - 0 = 3.
    const int count = rowCells - c->childCount() % rowCells;
    float size = 0;
    for (int i = 0; i < count; ++i) {
        RectTransform* cell = InstantiateNextItem(itemTypeEnd);
        size = std::max(size, GetSize(cell));
        ++itemTypeEnd;
        // The list may end in the middle of a row, which leaves that row short. Unbounded lists
        // never stop here.
        if (totalCount >= 0 && itemTypeEnd >= totalCount)
            break;
    }
    if (reverseDirection)
        MoveBy(GetVector(size) * -1.0f);
    GrowThreshold(size);
    return size;
}

float ListWidget::DeleteItemAtStart() {
    // Once the last item has a cell, rows at the start stay while the
    // content moves: the list must not shrink under a moving end.
    if (IsMoving() && totalCount >= 0 && itemTypeEnd >= totalCount - 1)
        return 0;
    RectTransform* c = content();
    if (!c || c->childCount() == 0 || !m_itemPool)
        return 0;
    const int rowCells = contentConstraintCount();
    float size = 0;
    // The size is read before the release, while the cell is still active under the content. After
    // each release the next cell is child 0, so the index stays the same.
    for (int i = 0; i < rowCells; ++i) {
        auto* first = dynamic_cast<RectTransform*>(c->GetChild(0));
        size = std::max(size, GetSize(first));
        ReturnObjectAndSendMessage(first);
        ++itemTypeStart;
        if (c->childCount() == 0)
            break;
    }
    if (!reverseDirection)
        MoveBy(GetVector(size) * -1.0f);
    return size;
}

float ListWidget::DeleteItemAtEnd() {
    const int rowCells = contentConstraintCount();
    // The mirror of the test in DeleteItemAtStart: while the content moves and the first row has
    // cells, rows at the end stay.
    if (IsMoving() && totalCount >= 0 && itemTypeStart < rowCells)
        return 0;
    RectTransform* c = content();
    if (!c || c->childCount() == 0 || !m_itemPool)
        return 0;
    float size = 0;
    for (int i = 0; i < rowCells; ++i) {
        auto* last = dynamic_cast<RectTransform*>(c->GetChild(c->childCount() - 1));
        size = std::max(size, GetSize(last));
        ReturnObjectAndSendMessage(last);
        --itemTypeEnd;
        // Stops at a row boundary, so a short last row goes alone. With 3 per row and itemTypeEnd
        // at 8, items 7 and 6 are released and the count stops at 6; a full row of 3 is never cut
        // into.
        if (itemTypeEnd % rowCells == 0 || c->childCount() == 0)
            break;
    }
    if (reverseDirection)
        MoveBy(GetVector(size));
    return size;
}

// The base has no scroll axis and changes nothing; false tells UpdateBounds that the measured
// content box still holds.
bool ListWidget::UpdateItems(const Bounds&, const Bounds&) {
    return false;
}

// ---- refills

float ListWidget::FillView(bool atStart) {
    const ge::Rect view = viewRect()->rect();
    const float sizeToFill = directionSign == -1 ? view.height : view.width;
    float filled = 0;
    while (filled < sizeToFill) {
        const float size = atStart ? NewItemAtStart() : NewItemAtEnd();
        // A size of 0 means that the list has ended or that no row could be made. Stopping on it
        // also keeps rows without length from being added for ever.
        if (size <= 0)
            break;
        filled += size;
    }
    return sizeToFill - filled;
}

void ListWidget::RefillCells(int offset) {
    if (!m_item || !HasPool())
        return;
    RectTransform* c = content();
    if (!c)
        return;
    StopMovement();
    // Both counters start at the same item because the content is about to be emptied. A reversed
    // list fills backwards from there: with 100 items and offset 0 they start at 100, and the
    // first cell shows item 99.
    itemTypeStart = reverseDirection ? totalCount - offset : offset;
    itemTypeEnd = itemTypeStart;
    ReleaseAllCells();
    FillView(reverseDirection);
    Vector2 pos = c->anchoredPosition();
    // Only the scroll axis is reset; the position across it is kept.
    if (directionSign == -1)
        pos.y = 0;
    else
        pos.x = 0;
    c->SetAnchoredPosition(pos);
}

void ListWidget::RefillCellsFromEnd(int offset) {
    // An unbounded list has no last item to start from, and with several cells per row the fill
    // would not be aligned to the rows.
    if (totalCount < 0 || contentConstraintCount() > 1 || !m_item || !HasPool())
        return;
    RectTransform* c = content();
    if (!c)
        return;
    StopMovement();
    itemTypeStart = reverseDirection ? offset : totalCount - offset;
    itemTypeEnd = itemTypeStart;
    ReleaseAllCells();
    // The fill runs towards the start of the list, or towards its end when reversed. The part of
    // the last row added that does not fit is the overflow; a list shorter than the view gives a
    // positive remainder, which becomes 0 here.
    const float over = std::max(0.0f, -FillView(!reverseDirection));
    // Replaces whatever shifts the row operations made during the fill. With an overflow of 60 the
    // vertical content is placed at y = 60, or -60 when reversed, so that the overflow lies
    // outside the view at the far side from the wanted end.
    Vector2 pos = c->anchoredPosition();
    if (directionSign == -1)
        pos.y = reverseDirection ? -over : over;
    else
        pos.x = reverseDirection ? over : -over;
    c->SetAnchoredPosition(pos);
}

void ListWidget::RefreshCells() {
    if (!isActiveAndEnabled() || !m_itemPool)
        return;
    RectTransform* c = content();
    if (!c)
        return;
    // The end counter is counted up again from the start item, so it matches the cells that
    // remain. Example: four cells from item 5 with totalCount now 7 show items 5 and 6, the other
    // two are released, and itemTypeEnd ends at 7.
    itemTypeEnd = itemTypeStart;
    for (int i = 0; i < c->childCount();) {
        auto* cell = dynamic_cast<RectTransform*>(c->GetChild(i));
        if (!cell) {
            ++i;  // not a cell: nothing to show in it or to release
            continue;
        }
        if (itemTypeEnd < totalCount) {
            ProvideData(cell, itemTypeEnd);
            ++itemTypeEnd;
            ++i;
        } else {
            // The next child moves up into this place.
            ReturnObjectAndSendMessage(cell);
        }
    }
}

void ListWidget::ClearCells() {
    itemTypeStart = 0;
    itemTypeEnd = 0;
    totalCount = 0;
    if (m_itemPool)
        ReleaseAllCells();
}

// Stops inertia only; a drag in progress keeps its state and goes on moving the content.
void ListWidget::StopMovement() {
    m_Velocity = Vector2::zero();
}

// ---- properties

RectTransform* ListWidget::viewRect() {
    if (!m_ViewRect) {
        m_ViewRect = m_Viewport.get();
        if (!m_ViewRect)
            m_ViewRect = rectTransform();
    }
    return m_ViewRect.get();
}

RectTransform* ListWidget::rectTransform() {
    if (!m_Rect)
        m_Rect = dynamic_cast<RectTransform*>(transform());
    return m_Rect.get();
}

void ListWidget::SetViewport(RectTransform* v) {
    m_Viewport = v;
    SetDirtyCaching();
}

void ListWidget::SetHorizontalScrollbar(ge::Scrollbar* bar) {
    m_HorizontalScrollbar = bar;
    HookScrollbars(true);
    SetDirtyCaching();
}

void ListWidget::SetVerticalScrollbar(ge::Scrollbar* bar) {
    m_VerticalScrollbar = bar;
    HookScrollbars(true);
    SetDirtyCaching();
}

void ListWidget::SetHorizontalScrollbarVisibility(ScrollbarVisibility v) {
    m_HorizontalScrollbarVisibility = v;
    SetDirtyCaching();
}

void ListWidget::SetVerticalScrollbarVisibility(ScrollbarVisibility v) {
    m_VerticalScrollbarVisibility = v;
    SetDirtyCaching();
}

void ListWidget::SetHorizontalScrollbarSpacing(float v) {
    m_HorizontalScrollbarSpacing = v;
    SetDirty();
}

void ListWidget::SetVerticalScrollbarSpacing(float v) {
    m_VerticalScrollbarSpacing = v;
    SetDirty();
}

// Each bar is hooked at most once, so a bar set while the widget is
// disabled and then enabled does not move the list twice per change.
void ListWidget::HookScrollbars(bool on) {
    // Each handler is made once and kept, because RemoveListener has to be given the same delegate
    // that AddListener got.
    if (!hHandler_)
        hHandler_ = ge::Bind(this, &ListWidget::SetHorizontalNormalizedPosition);
    if (!vHandler_)
        vHandler_ = ge::Bind(this, &ListWidget::SetVerticalNormalizedPosition);
    // With on false the wanted bar is null, so the comparisons below unhook the old bar and hook
    // none.
    ge::Scrollbar* h = on ? m_HorizontalScrollbar.get() : nullptr;
    ge::Scrollbar* v = on ? m_VerticalScrollbar.get() : nullptr;
    if (hookedH_.get() != h) {
        if (ge::Scrollbar* old = hookedH_.get())
            old->onValueChanged().RemoveListener(hHandler_);
        if (h)
            h->onValueChanged().AddListener(hHandler_);
        hookedH_ = h;
    }
    if (hookedV_.get() != v) {
        if (ge::Scrollbar* old = hookedV_.get())
            old->onValueChanged().RemoveListener(vHandler_);
        if (v)
            v->onValueChanged().AddListener(vHandler_);
        hookedV_ = v;
    }
}

bool ListWidget::IsActive() const {
    return isActiveAndEnabled() && GetContent() != nullptr;
}

void ListWidget::SetDirty() {
    if (!IsActive())
        return;
    ge::LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

// Unlike SetDirty, this also registers the widget itself, so Rebuild runs and UpdateCachedData
// reads the scrollbars and their parents anew.
void ListWidget::SetDirtyCaching() {
    if (!IsActive())
        return;
    ge::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
    ge::LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

ge::Transform* ListWidget::elementTransform() const {
    return transform();
}

// ---- bounds

ListWidget::Bounds ListWidget::ViewBox() {
    RectTransform* view = viewRect();
    if (!view)
        return {};
    ge::Rect r = view->rect();
    return {r.center(), r.size()};
}

// Measured relative to the view, like ViewBox, so the edges of the two boxes can be compared
// directly.
ListWidget::Bounds ListWidget::GetBounds() {
    RectTransform* c = content();
    RectTransform* view = viewRect();
    if (!c || !view)
        return {};
    ge::Rect r = ge::RectTransformUtility::RelativeBounds(view, c);
    return {r.center(), r.size()};
}

void ListWidget::UpdateBounds(bool updateItems) {
    // Cells added or removed since the last layout (a refill, say) are placed
    // first: a stale content box would make rows be added for a gap that the
    // new cells already cover, and removed again a frame later.
    if (!ge::LayoutRebuilder::IsRebuilding())
        ge::LayoutRebuilder::RebuildPending(runtime());
    m_ViewBounds = ViewBox();
    m_ContentBounds = GetBounds();
    RectTransform* c = content();
    if (!c)
        return;
    if (updateItems && UpdateItems(m_ViewBounds, m_ContentBounds)) {
        // The cells just added or removed are placed by the content's layout
        // before the box is read again.
        if (!ge::LayoutRebuilder::IsRebuilding())
            ge::LayoutRebuilder::RebuildPending(runtime());
        m_ContentBounds = GetBounds();
    }
    // A content smaller than the view is grown to it, away from its pivot.
    Vector2 size = m_ContentBounds.size;
    Vector2 centre = m_ContentBounds.center;
    const Vector2 pivot = c->pivot();
    const Vector2 excess = m_ViewBounds.size - size;
    // Example: a view of height 300 centred on 0 and a content of 100 with its top at 150 and
    // pivot y 1. The excess is 200, so the centre goes from 100 to 100 - 200 * 0.5 = 0 and the
    // height becomes 300. The top edge stays where it was, and the short content then needs no
    // correction in CalculateOffset.
    for (int axis = 0; axis < 2; ++axis) {
        if (At(excess, axis) > 0) {
            At(centre, axis) -= At(excess, axis) * (At(pivot, axis) - 0.5f);
            At(size, axis) = At(m_ViewBounds.size, axis);
        }
    }
    m_ContentBounds = {centre, size};
}

// ---- scrolling

float ListWidget::RubberDelta(float overStretching, float viewSize) {
    return ge::ScrollRect::RubberDelta(overStretching, viewSize);
}

// Returns the correction that brings the content's edge back to the view's edge if the content
// were moved by delta. Example: a view starting at x = 0 and a content that would start at 20 give
// -20. No gap gives 0, and so does an axis that does not scroll.
Vector2 ListWidget::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (m_MovementType == MovementType::Unrestricted)
        return offset;
    const Vector2 min = m_ContentBounds.min() + delta;
    const Vector2 max = m_ContentBounds.max() + delta;
    const Vector2 viewMin = m_ViewBounds.min();
    const Vector2 viewMax = m_ViewBounds.max();
    if (m_Horizontal) {
        // The left edge is tested first, and for y the top edge, so that edge wins when the
        // content falls short on both sides.
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical) {
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

void ListWidget::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* c = content();
    if (!c)
        return;
    const Vector2 now = c->anchoredPosition();
    if (!m_Horizontal)
        position.x = now.x;
    if (!m_Vertical)
        position.y = now.y;
    // Bounds are updated only after a real move. That update can add or remove rows and shift the
    // content again, so the final position may differ from the one passed in.
    if (!(position == now)) {
        c->SetAnchoredPosition(position);
        UpdateBounds(true);
    }
}

// Pressing on a gliding list stops it at once, before it is known whether a drag follows.
void ListWidget::OnInitializePotentialDrag(ge::PointerEventData& e) {
    if (!IsLeft(e))
        return;
    m_Velocity = Vector2::zero();
}

void ListWidget::OnBeginDrag(ge::PointerEventData& e) {
    if (!IsLeft(e) || !IsActive())
        return;
    // Comes before the start position is taken, because adding rows can move the content.
    UpdateBounds(true);
    m_PointerStartLocalCursor = Vector2::zero();
    if (!ge::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            viewRect(), e.position(), e.pressEventCamera(), m_PointerStartLocalCursor))
        m_PointerStartLocalCursor = Vector2::zero();
    m_ContentStartPosition = content()->anchoredPosition();
    m_Dragging = true;
}

// There is no test for an active widget, so the flag is cleared even if the widget became inactive
// during the drag. The velocity is kept, and LateUpdate carries on from it.
void ListWidget::OnEndDrag(ge::PointerEventData& e) {
    if (!IsLeft(e))
        return;
    m_Dragging = false;
}

void ListWidget::OnDrag(ge::PointerEventData& e) {
    if (!IsLeft(e) || !IsActive())
        return;
    Vector2 local;
    if (!ge::RectTransformUtility::ScreenPointToLocalPointInRectangle(viewRect(), e.position(),
                                                                      e.pressEventCamera(), local))
        return;
    UpdateBounds(true);
    // Measured from the start of the drag rather than from the last event, so errors do not add
    // up. It must follow UpdateBounds, which may have shifted m_ContentStartPosition by a row.
    Vector2 position = m_ContentStartPosition + (local - m_PointerStartLocalCursor);
    const Vector2 offset = CalculateOffset(position - content()->anchoredPosition());
    position += offset;
    // The position has just been put back at the edge. Subtracting the rubber distance, which has
    // the sign of the offset, lets the content go past the edge again by a damped amount; a
    // rubberScale of 0 would hold it at the edge.
    if (m_MovementType == MovementType::Elastic) {
        for (int axis = 0; axis < 2; ++axis) {
            if (At(offset, axis) != 0)
                At(position, axis) -=
                    RubberDelta(At(offset, axis), At(m_ViewBounds.size, axis)) * rubberScale;
        }
    }
    SetContentAnchoredPosition(position);
}

void ListWidget::OnScroll(ge::PointerEventData& e) {
    if (!IsActive())
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds(true);
    Vector2 delta = e.scrollDelta();
    // Turning the wheel up gives a positive y, while showing earlier items needs the content to
    // move down.
    delta.y *= -1;
    // A list that scrolls along one axis takes the larger of the two wheel components, so a
    // sideways wheel moves a vertical list too. Example: x = 3 and y = 1 after the flip give y = 3
    // and x = 0.
    if (m_Vertical && !m_Horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y))
            delta.y = delta.x;
        delta.x = 0;
    }
    if (m_Horizontal && !m_Vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x))
            delta.x = delta.y;
        delta.y = 0;
    }
    const Vector2 now = content()->anchoredPosition();
    Vector2 position = now + delta * m_ScrollSensitivity;
    // Only clamped lists are held at the edge here; an elastic one may overshoot, and the motion
    // step in LateUpdate pulls it back.
    if (m_MovementType == MovementType::Clamped)
        position += CalculateOffset(position - now);
    SetContentAnchoredPosition(position);
    UpdateBounds(true);
}

void ListWidget::LateUpdate() {
    RectTransform* c = content();
    if (!c)
        return;
    EnsureLayoutHasRebuilt();
    // Works from the boxes of the previous measurement; they are refreshed on the next line.
    UpdateScrollbarVisibility();
    UpdateBounds(true);
    // Guards the cast of the movement type below: the two enums are separate, and a change in the
    // values of one would silently select another behaviour.
    static_assert(static_cast<int>(MovementType::Elastic) ==
                      static_cast<int>(ge::ScrollRect::MovementType::Elastic) &&
                  static_cast<int>(MovementType::Clamped) ==
                      static_cast<int>(ge::ScrollRect::MovementType::Clamped));
    ge::ScrollRect::Motion motion;
    motion.movementType = static_cast<ge::ScrollRect::MovementType>(m_MovementType);
    motion.elasticity = m_Elasticity;
    motion.inertia = m_Inertia;
    motion.decelerationRate = m_DecelerationRate;
    motion.dragging = m_Dragging;
    motion.stopSlowElasticReturn = false;
    motion.moveOnlyWithVelocity = true;
    // Uses unscaled time, so the list keeps gliding when game time is slowed or paused. The
    // callbacks route the step through this widget's own bounds and row handling.
    const Vector2 offset = ge::ScrollRect::StepMotion(
        motion, runtime().time().unscaledDeltaTime, c->anchoredPosition(), m_PrevPosition,
        m_Velocity, [this](Vector2 delta) { return CalculateOffset(delta); },
        [this](Vector2 position) { SetContentAnchoredPosition(position); });
    // The scrollbars are touched only when a box or the position has changed. The previous data
    // must be stored after the step, since the step compares the current position with it.
    if (!(m_ViewBounds == m_PrevViewBounds) || !(m_ContentBounds == m_PrevContentBounds) ||
        !(c->anchoredPosition() == m_PrevPosition)) {
        UpdateScrollbars(offset);
        UpdatePrevData();
    }
}

void ListWidget::UpdatePrevData() {
    RectTransform* c = content();
    m_PrevPosition = c ? c->anchoredPosition() : Vector2::zero();
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

void ListWidget::UpdateScrollbars(Vector2 offset) {
    const int cells = itemTypeEnd - itemTypeStart;
    auto barSize = [&](int axis) {
        // The visible share of the existing cells, times their share of the list. With a view of
        // 300, a content of 600 and 10 of 100 items this gives 0.5 * 0.1 = 0.05; overstretching by
        // 150 halves it. An empty or unbounded list gives a full bar.
        const float contentSize = At(m_ContentBounds.size, axis);
        if (contentSize <= 0 || totalCount <= 0)
            return 1.0f;
        return ge::Mathf::Clamp01((At(m_ViewBounds.size, axis) - std::fabs(At(offset, axis))) /
                                  contentSize * static_cast<float>(cells) /
                                  static_cast<float>(totalCount));
    };
    if (ge::Scrollbar* h = m_HorizontalScrollbar.get()) {
        h->SetSize(barSize(0));
        h->SetValue(horizontalNormalizedPosition());
    }
    if (ge::Scrollbar* v = m_VerticalScrollbar.get()) {
        v->SetSize(barSize(1));
        v->SetValue(verticalNormalizedPosition());
    }
}

// ---- normalized positions

Vector2 ListWidget::normalizedPosition() {
    float h = horizontalNormalizedPosition();
    return {h, verticalNormalizedPosition()};
}

void ListWidget::SetNormalizedPosition(Vector2 value) {
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

// The whole list along an axis, estimated from the cells that exist: its
// length, and how far the view's start lies past the list's start (left
// edge horizontally, top edge vertically). Read after UpdateBounds, with
// cells present.
ListWidget::ListSpan ListWidget::SpanOnAxis(int axis) const {
    const float cells = static_cast<float>(itemTypeEnd - itemTypeStart);
    const float e = At(m_ContentBounds.size, axis) / cells;
    const float before = e * static_cast<float>(itemTypeStart);
    ListSpan span;
    span.total = e * static_cast<float>(totalCount);
    span.lead = axis == 0 ? m_ViewBounds.min().x - (m_ContentBounds.min().x - before)
                          : (m_ContentBounds.max().y + before) - m_ViewBounds.max().y;
    return span;
}

float ListWidget::NormalizedPositionOnAxis(int axis) {
    // Comes before the test on the cell count, because it can add or remove cells.
    UpdateBounds(true);
    if (totalCount <= 0 || itemTypeEnd - itemTypeStart <= 0)
        return 0.5f;
    const ListSpan span = SpanOnAxis(axis);
    const float viewSize = At(m_ViewBounds.size, axis);
    // A list that fits has no distance to scroll, and the division below would be by zero or a
    // negative number. The result is then one of the two ends.
    if (span.total <= viewSize)
        return span.lead > 0 ? 1.0f : 0.0f;
    // With a lead of 1230, a total of 6000 and a view of 300 this is 1230 / 5700, about 0.22. It
    // is not clamped, so an overstretched list gives values outside 0 to 1.
    return span.lead / (span.total - viewSize);
}

void ListWidget::SetNormalizedPosition(float value, int axis) {
    if (totalCount <= 0 || itemTypeEnd - itemTypeStart <= 0)
        return;
    RectTransform* c = content();
    if (!c)
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds(true);
    if (itemTypeEnd - itemTypeStart <= 0)
        return;  // the update may have taken the last cells
    const ListSpan span = SpanOnAxis(axis);
    // Moving the content forward along x moves the view's start back along
    // the list; along y (items run downwards) it moves it on.
    const float sign = axis == 0 ? 1.0f : -1.0f;
    ge::Vector3 local = c->localPosition();
    // A reference into local, so the assignment further down changes the vector that is written
    // back.
    float& now = axis == 0 ? local.x : local.y;
    // Moves by the difference between the present lead and the wanted one. With the vertical
    // example of lead 1230 and range 5700, a value of 0.5 wants 2850; the difference of -1620
    // times the sign -1 moves the content up by 1620.
    const float target =
        now + sign * (span.lead - value * (span.total - At(m_ViewBounds.size, axis)));
    // A smaller difference counts as already there, which also leaves the velocity alone. After a
    // real move the old velocity would carry the list away from the requested place, and the cells
    // have to be brought in line with it.
    if (std::fabs(now - target) > 0.01f) {
        now = target;
        c->SetLocalPosition(local);
        At(m_Velocity, axis) = 0;
        UpdateBounds(true);
    }
}

bool ListWidget::hScrollingNeeded() const {
    // The slack of 0.01 keeps rounding from switching a scrollbar on when the content just fits.
    return m_ContentBounds.size.x > m_ViewBounds.size.x + 0.01f;
}

bool ListWidget::vScrollingNeeded() const {
    return m_ContentBounds.size.y > m_ViewBounds.size.y + 0.01f;
}

void ListWidget::UpdateScrollbarVisibility() {
    auto update = [](ge::Scrollbar* bar, ScrollbarVisibility visibility, bool needed) {
        if (!bar || visibility == ScrollbarVisibility::Permanent)
            return;
        // SetActive is called only on a change, so the bar is not enabled again every frame.
        if (bar->gameObject()->activeSelf() != needed)
            bar->gameObject()->SetActive(needed);
    };
    update(m_HorizontalScrollbar.get(), m_HorizontalScrollbarVisibility, hScrollingNeeded());
    update(m_VerticalScrollbar.get(), m_VerticalScrollbarVisibility, vScrollingNeeded());
}

// ---- canvas update and layout

void ListWidget::Rebuild(ge::CanvasUpdate executing) {
    if (executing == ge::CanvasUpdate::Prelayout)
        UpdateCachedData();
    if (executing == ge::CanvasUpdate::PostLayout) {
        UpdateBounds(false);
        UpdateScrollbars(Vector2::zero());
        UpdatePrevData();
        m_HasRebuiltLayout = true;
    }
}

// Forces one full canvas update if none has finished since the widget was enabled, so that
// scrolling does not start from unmeasured boxes. It is skipped while a layout rebuild is running,
// which would otherwise be entered again.
void ListWidget::EnsureLayoutHasRebuilt() {
    if (!m_HasRebuiltLayout && !ge::CanvasUpdateRegistry::IsRebuildingLayout())
        ge::Canvas::ForceUpdateCanvases();
}

void ListWidget::UpdateCachedData() {
    ge::Transform* self = transform();
    ge::Scrollbar* h = m_HorizontalScrollbar.get();
    ge::Scrollbar* v = m_VerticalScrollbar.get();
    m_HorizontalScrollbarRect = h ? dynamic_cast<RectTransform*>(h->transform()) : nullptr;
    m_VerticalScrollbarRect = v ? dynamic_cast<RectTransform*>(v->transform()) : nullptr;
    RectTransform* view = viewRect();
    // The view and the bars are laid out against the widget's own rect only
    // when they are its direct children.
    const bool viewIsChild = view && view->parent() == self;
    // A missing bar counts as a child, so it does not keep the other bar from expanding the view.
    const bool hIsChild = !m_HorizontalScrollbarRect || m_HorizontalScrollbarRect->parent() == self;
    const bool vIsChild = !m_VerticalScrollbarRect || m_VerticalScrollbarRect->parent() == self;
    const bool allAreChildren = viewIsChild && hIsChild && vIsChild;
    m_HSliderExpand =
        allAreChildren && m_HorizontalScrollbarRect &&
        m_HorizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_VSliderExpand =
        allAreChildren && m_VerticalScrollbarRect &&
        m_VerticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_HSliderHeight = m_HorizontalScrollbarRect ? m_HorizontalScrollbarRect->rect().height : 0;
    m_VSliderWidth = m_VerticalScrollbarRect ? m_VerticalScrollbarRect->rect().width : 0;
}

void ListWidget::SetLayoutHorizontal() {
    // Gives up the properties driven by the last pass; those still needed are claimed again below
    // and in UpdateScrollbarLayout.
    m_Tracker.Clear();
    RectTransform* view = viewRect();
    RectTransform* c = content();
    if (!view)
        return;
    using P = ge::DrivenTransformProperties;
    auto takeBoxes = [&] {
        m_ViewBounds = ViewBox();
        m_ContentBounds = GetBounds();
    };
    if (m_HSliderExpand || m_VSliderExpand) {
        m_Tracker.Add(this, view, P::Anchors | P::SizeDelta | P::AnchoredPosition);
        // The view is first stretched over the whole parent and the content laid out in it, to see
        // whether it fits without any scrollbars.
        view->SetAnchorMin({0, 0});
        view->SetAnchorMax({1, 1});
        view->SetSizeDelta({0, 0});
        view->SetAnchoredPosition({0, 0});
        if (c)
            ge::LayoutRebuilder::ForceRebuildLayoutImmediate(c);
        takeBoxes();
    }
    if (m_VSliderExpand && vScrollingNeeded()) {
        // With anchors at 0 and 1 the size delta is the difference from the parent's size, so a
        // bar 20 wide with a spacing of 4 gives -24. The content is laid out again because a
        // narrower view can change its size, which the test for the horizontal bar depends on.
        view->SetSizeDelta({-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->sizeDelta().y});
        if (c)
            ge::LayoutRebuilder::ForceRebuildLayoutImmediate(c);
        takeBoxes();
    }
    if (m_HSliderExpand && hScrollingNeeded()) {
        view->SetSizeDelta(
            {view->sizeDelta().x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing)});
        takeBoxes();
    }
    // The horizontal bar took room first and now the content no longer fits
    // vertically: make room for the vertical bar too.
    if (m_VSliderExpand && vScrollingNeeded() && view->sizeDelta().x == 0 &&
        view->sizeDelta().y < 0)
        view->SetSizeDelta({-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->sizeDelta().y});
}

void ListWidget::SetLayoutVertical() {
    // Uses the boxes left by SetLayoutHorizontal to decide which bars take room, so it comes
    // before they are measured again.
    UpdateScrollbarLayout();
    m_ViewBounds = ViewBox();
    m_ContentBounds = GetBounds();
}

void ListWidget::UpdateScrollbarLayout() {
    using P = ge::DrivenTransformProperties;
    // The horizontal bar depends on the vertical bar's flag: it spans the full width, and gives up
    // the vertical bar's width plus spacing when that bar is needed. The block below does the same
    // with the axes exchanged.
    if (RectTransform* h = m_HorizontalScrollbarRect.get(); m_VSliderExpand && h) {
        m_Tracker.Add(this, h,
                      P::AnchorMinX | P::AnchorMaxX | P::SizeDeltaX | P::AnchoredPositionX);
        h->SetAnchorMin({0, h->anchorMin().y});
        h->SetAnchorMax({1, h->anchorMax().y});
        h->SetAnchoredPosition({0, h->anchoredPosition().y});
        const float w = vScrollingNeeded() ? -(m_VSliderWidth + m_VerticalScrollbarSpacing) : 0;
        h->SetSizeDelta({w, h->sizeDelta().y});
    }
    if (RectTransform* v = m_VerticalScrollbarRect.get(); m_HSliderExpand && v) {
        m_Tracker.Add(this, v,
                      P::AnchorMinY | P::AnchorMaxY | P::SizeDeltaY | P::AnchoredPositionY);
        v->SetAnchorMin({v->anchorMin().x, 0});
        v->SetAnchorMax({v->anchorMax().x, 1});
        v->SetAnchoredPosition({v->anchoredPosition().x, 0});
        const float hgt =
            hScrollingNeeded() ? -(m_HSliderHeight + m_HorizontalScrollbarSpacing) : 0;
        v->SetSizeDelta({v->sizeDelta().x, hgt});
    }
}

// ---- lifecycle

void ListWidget::OnEnable() {
    BaseWidget::OnEnable();
    HookScrollbars(true);
    ge::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
}

// Undoes OnEnable and drops what belongs to the enabled state. Clearing m_HasRebuiltLayout makes
// the next use after enabling wait for a fresh layout, and clearing the velocity keeps an old
// glide from resuming.
void ListWidget::OnDisable() {
    ge::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    HookScrollbars(false);
    m_HasRebuiltLayout = false;
    m_Tracker.Clear();
    m_Velocity = Vector2::zero();
    // Called directly because SetDirty does nothing for a widget that is not active.
    ge::LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
    BaseWidget::OnDisable();
}

void ListWidget::OnRectTransformDimensionsChange() {
    SetDirty();
}

}  // namespace PirnEngine
