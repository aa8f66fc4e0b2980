#include "ui/widgets/list_widget_orientations.h"

#include "framework/log/log_util.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(ListWidgetVertical, "PirnEngine.ListWidgetVertical").Base<ListWidget>();
GE_REGISTER(ListWidgetHorizontal, "PirnEngine.ListWidgetHorizontal").Base<ListWidget>();

namespace {

// For a clamped list a view edge this close to the content's edge counts as
// reaching past it: the list holds its content exactly at the view's edge,
// so with a strict test it would never get the next row and could not
// scroll beyond the cells of its first screen.
constexpr float kClampedEdge = 0.01f;

float EdgeTolerance(const ListWidget& list) {
    return list.movementType() == ListWidget::MovementType::Clamped ? kClampedEdge : 0.0f;
}

// Adds rows while the view reaches past the content's edge, or removes them
// while the content reaches past the view by more than the threshold; the
// gap is measured against the boxes as they were when the update began.
// `gap(total)` is how far the view still reaches past the content once
// `total` has been added; `overhang(total)` how far the content still
// reaches past the view beyond the threshold once `total` has been removed.
template <class Add, class Remove, class Gap, class Overhang>
bool UpdateSide(float edge, Add add, Remove remove, Gap gap, Overhang overhang) {
    float total = 0;
    if (gap(0.0f) > -edge) {
        float size = add();
        total = size;
        while (size > 0 && gap(total) > -edge) {
            size = add();
            total += size;
        }
    } else if (overhang(0.0f) > 0) {
        float size = remove();
        total = size;
        while (size > 0 && overhang(total) > 0) {
            size = remove();
            total += size;
        }
    }
    return total > 0;
}

}  // namespace

ListWidgetVertical::ListWidgetVertical() {
    directionSign = -1;
}

void ListWidgetVertical::Awake() {
    ListWidget::Awake();
    if (ge::RectTransform* c = content()) {
        auto* grid = c->GetComponent<ge::GridLayoutGroup>();
        if (grid && grid->constraint() != ge::GridLayoutGroup::Constraint::FixedColumnCount)
            LogUtil::LogError("Unsupported GridLayoutGroup constraint");
    }
}

float ListWidgetVertical::GetSize(ge::RectTransform* item) {
    float size = contentSpacing();
    if (ge::GridLayoutGroup* grid = m_GridLayout.get())
        size += grid->cellSize().y;
    else
        size += ge::LayoutUtility::GetPreferredHeight(item);
    return size;
}

bool ListWidgetVertical::UpdateItems(const Bounds& view, const Bounds& content) {
    const float viewMin = view.min().y, viewMax = view.max().y;
    const float contentMin = content.min().y, contentMax = content.max().y;
    // The end of the list is at the bottom.
    const float edge = EdgeTolerance(*this);
    bool changed = UpdateSide(
        edge, [this] { return NewItemAtEnd(); }, [this] { return DeleteItemAtEnd(); },
        [&](float total) { return (contentMin - total) - viewMin; },
        [&](float total) { return viewMin - (contentMin + threshold + total); });
    // The start at the top.
    changed |= UpdateSide(
        edge, [this] { return NewItemAtStart(); }, [this] { return DeleteItemAtStart(); },
        [&](float total) { return viewMax - (contentMax + total); },
        [&](float total) { return (contentMax - threshold - total) - viewMax; });
    return changed;
}

ListWidgetHorizontal::ListWidgetHorizontal() {
    directionSign = 1;
}

void ListWidgetHorizontal::Awake() {
    ListWidget::Awake();
    if (ge::RectTransform* c = content()) {
        auto* grid = c->GetComponent<ge::GridLayoutGroup>();
        if (grid && grid->constraint() != ge::GridLayoutGroup::Constraint::FixedRowCount)
            LogUtil::LogError("[QuennetHorizontal] unsupported GridLayoutGroup constraint");
    }
}

float ListWidgetHorizontal::GetSize(ge::RectTransform* item) {
    float size = contentSpacing();
    if (ge::GridLayoutGroup* grid = m_GridLayout.get())
        size += grid->cellSize().x;
    else
        size += ge::LayoutUtility::GetPreferredWidth(item);
    return size;
}

bool ListWidgetHorizontal::UpdateItems(const Bounds& view, const Bounds& content) {
    const float viewMin = view.min().x, viewMax = view.max().x;
    const float contentMin = content.min().x, contentMax = content.max().x;
    // The end of the list is at the right.
    const float edge = EdgeTolerance(*this);
    bool changed = UpdateSide(
        edge, [this] { return NewItemAtEnd(); }, [this] { return DeleteItemAtEnd(); },
        [&](float total) { return viewMax - (contentMax + total); },
        [&](float total) { return (contentMax - threshold - total) - viewMax; });
    // The start at the left.
    changed |= UpdateSide(
        edge, [this] { return NewItemAtStart(); }, [this] { return DeleteItemAtStart(); },
        [&](float total) { return (contentMin - total) - viewMin; },
        [&](float total) { return viewMin - (contentMin + threshold + total); });
    return changed;
}

}  // namespace PirnEngine
