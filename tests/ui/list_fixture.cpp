/*
 * Builds one list node for the tests: a view rect carrying the widget, a content under it with a
 * layout and a fitter, and a template cell with a label. Sizes are given along and across the
 * scroll axis, so one path serves both orientations. The widget's content and item pointers are
 * set last, before the node is activated, and the caller gets raw pointers to the parts.
 */
#include "list_fixture.h"

#include "gameengine/canvas/image.h"
#include "gameengine/canvas/text.h"
#include "ui/widgets/list_widget_orientations.h"

namespace listtest {

using ge::Vector2;

ListNode MakeListNode(ge::Transform* parent, const ListOptions& o) {
    // Turns (along, across) into (x, y): a cell of 40 by 100 becomes (40, 100) in a horizontal
    // list and (100, 40) in a vertical one.
    auto along = [&](float a, float b) { return o.horizontal ? Vector2(a, b) : Vector2(b, a); };
    const bool h = o.horizontal;
    // Built asleep, so the widget wakes with its content in place.
    ge::GameObject* node = ge::GameObject::Create("List", parent);
    node->SetActive(false);
    auto* view = node->AddComponent<ge::RectTransform>();
    view->SetAnchorMin({0, 0});
    view->SetAnchorMax({0, 0});
    view->SetPivot({0, 0});
    view->SetAnchoredPosition({100, 100});
    view->SetSizeDelta(along(o.view, o.across));
    node->AddComponent<ge::Image>()->SetColor(kBackdrop);
    PirnEngine::ListWidget* list = nullptr;
    if (h)
        list = node->AddComponent<PirnEngine::ListWidgetHorizontal>();
    else
        list = node->AddComponent<PirnEngine::ListWidgetVertical>();

    ge::GameObject* contentGo = ge::GameObject::Create("Content", node->transform());
    auto* content = contentGo->AddComponent<ge::RectTransform>();
    // Anchors and pivot share the start edge (left or top), so position 0 puts the content's start
    // on the view's start and growth runs towards the end. Across the axis the anchors stretch it
    // to the view.
    content->SetAnchorMin(h ? Vector2(0, 0) : Vector2(0, 1));
    content->SetAnchorMax(h ? Vector2(0, 1) : Vector2(1, 1));
    content->SetPivot(h ? Vector2(0, 0.5f) : Vector2(0.5f, 1));
    content->SetSizeDelta({0, 0});
    content->SetAnchoredPosition({0, 0});
    if (o.gridCount > 0) {
        auto* g = contentGo->AddComponent<ge::GridLayoutGroup>();
        g->SetCellSize(along(o.cell, o.gridAcross));
        g->SetSpacing({o.spacing, o.spacing});
        g->SetConstraint(
            o.constraint.value_or(h ? Constraint::FixedRowCount : Constraint::FixedColumnCount));
        g->SetConstraintCount(o.gridCount);
        // Fills each column before the next, so with a count of 2 items 0 and 1 share the first
        // column and whole columns can come and go.
        if (h)
            g->SetStartAxis(ge::GridLayoutGroup::Axis::Vertical);
    } else {
        ge::HorizontalOrVerticalLayoutGroup* g = nullptr;
        if (h)
            g = contentGo->AddComponent<ge::HorizontalLayoutGroup>();
        else
            g = contentGo->AddComponent<ge::VerticalLayoutGroup>();
        g->SetSpacing(o.spacing);
        g->SetChildControlWidth(true);
        g->SetChildControlHeight(true);
        // Cells stretch only across the axis; along it they keep their preferred length.
        g->SetChildForceExpandWidth(!h);
        g->SetChildForceExpandHeight(h);
    }
    auto* fitter = contentGo->AddComponent<ge::ContentSizeFitter>();
    if (h)
        fitter->SetHorizontalFit(ge::ContentSizeFitter::FitMode::PreferredSize);
    else
        fitter->SetVerticalFit(ge::ContentSizeFitter::FitMode::PreferredSize);

    ge::GameObject* cellGo = ge::GameObject::Create("Cell", content);
    auto* cell = cellGo->AddComponent<ge::RectTransform>();
    cell->SetSizeDelta(along(o.cell, o.across));
    auto* element = cellGo->AddComponent<ge::LayoutElement>();
    if (h)
        element->SetPreferredWidth(o.cell);
    else
        element->SetPreferredHeight(o.cell);
    cellGo->AddComponent<ge::Image>()->SetColor(ge::Color::white());
    ge::GameObject* labelGo = ge::GameObject::Create("Label", cell);
    auto* label = labelGo->AddComponent<ge::RectTransform>();
    label->SetAnchorMin({0, 0});
    // The label keeps to the left half, leaving plain image colour on the right for the screenshot
    // test to sample.
    label->SetAnchorMax({0.5f, 1});
    label->SetOffsetMin({8, 0});
    label->SetOffsetMax({0, 0});
    auto* text = labelGo->AddComponent<ge::Text>();
    text->SetFontSize(18);
    text->SetAlignment(ge::TextAnchor::MiddleLeft);
    text->SetColor(ge::Color::white());
    text->SetRaycastTarget(false);

    list->m_content = content;
    list->m_item = cell;
    // The cast picks the base's Init without arguments, not the list's own Init with two
    // callbacks, which tests call later.
    if (o.widgetInit)
        static_cast<PirnEngine::BaseWidget*>(list)->Init();
    node->SetActive(true);
    return {node, view, list, content, cell};
}

}  // namespace listtest
