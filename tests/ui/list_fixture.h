#pragma once
// The node of a recycling list for the list tests: an overlay-canvas child
// whose own rect is the view (bottom-left at (100, 100) on the screen), a
// content hanging from the view's start edge, laid out by a row or grid
// layout and sized by a fitter along the axis, and a template cell ("Cell",
// with an image and a "Label" text) in it.

#include <optional>

#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/math.h"
#include "ui/widgets/list_widget.h"

namespace listtest {

using Constraint = ge::GridLayoutGroup::Constraint;

inline constexpr ge::Color kBackdrop{0.12f, 0.12f, 0.14f};

struct ListOptions {
    bool horizontal = false;
    float cell = 40;     // a cell's length along the scroll axis
    float view = 300;    // the view's length along the scroll axis
    float across = 200;  // the view's size across it
    float spacing = 0;
    int gridCount = 0;                     // cells a row of a grid content; 0: a plain row layout
    std::optional<Constraint> constraint;  // default: the one the axis needs
    float gridAcross = 100;                // a grid cell's size across the axis
    // The widget's own Init, which the UI manager runs on every widget it
    // loads (and a group view on its child widgets).
    bool widgetInit = true;
};

struct ListNode {
    ge::GameObject* node = nullptr;
    ge::RectTransform* view = nullptr;
    PirnEngine::ListWidget* list = nullptr;
    ge::RectTransform* content = nullptr;
    ge::RectTransform* cell = nullptr;
};

// Builds the list asleep, so the widget wakes with its content and template
// in place, then wakes it (after the widget's own Init when o.widgetInit).
// No frame is stepped.
ListNode MakeListNode(ge::Transform* parent, const ListOptions& o);

}  // namespace listtest
