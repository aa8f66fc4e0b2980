// Recycling lists on a headless canvas: pooled cells filling a view from a
// template, rows added and removed at both ends, drag and wheel with elastic
// or clamped ends, inertia, normalized positions and scrollbars.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/canvas_update.h"
#include "gameengine/canvas/event_data.h"
#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/canvas/mask.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/scrollbar.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/input/input.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "list_fixture.h"
#include "ui/widgets/list_widget_orientations.h"

namespace {

using ge::Vector2;
using PirnEngine::ListWidget;
using PirnEngine::ListWidgetHorizontal;
using PirnEngine::ListWidgetVertical;
using Bounds = ListWidget::Bounds;
using listtest::Constraint;
using listtest::kBackdrop;
using listtest::ListOptions;
using Movement = ListWidget::MovementType;

std::vector<int> Range(int from, int to) {
    std::vector<int> out;
    for (int i = from; i < to; ++i)
        out.push_back(i);
    return out;
}

ge::Color ColourOf(int index) {
    return index % 2 == 0 ? ge::Color(0.95f, 0.55f, 0.1f) : ge::Color(0.15f, 0.45f, 0.95f);
}

// A canvas the size of the screen with one list at a time: the widget's own
// rect is the view (bottom-left at (100, 100) on the screen), its content
// hangs from the view's start edge and is sized by a fitter along the axis,
// and a template cell ("Cell", with an image and a "Label" text) sits in it.
class ListTest : public ::testing::Test {
protected:
    explicit ListTest(double frameTime = 1.0 / 60.0)
        : world(ge::testing::WorldOptions{.frameTime = frameTime}) {
        world.runtime().screen().width = 480;
        world.runtime().screen().height = 800;
        canvas = ge::GameObject::Create("Canvas");
        canvas->AddComponent<ge::RectTransform>();
        canvas->AddComponent<ge::Canvas>();
        canvas->AddComponent<ge::GraphicRaycaster>();
        events = ge::GameObject::Create("EventSystem")->AddComponent<ge::EventSystem>();
        world.Step();
    }

    ListWidget* Make(const ListOptions& o = {}) {
        if (node)
            ge::DestroyImmediate(node);
        opt = o;
        made.clear();
        shown.clear();
        refreshed.clear();
        listtest::ListNode n = listtest::MakeListNode(canvas->transform(), o);
        node = n.node;
        view = n.view;
        list = n.list;
        content = n.content;
        cell = n.cell;
        world.Step();
        return list;
    }

    void Init() {
        list->Init(
            ge::Action<ge::RectTransform*>([this](ge::RectTransform* c) { made.push_back(c); }),
            ge::Action<ge::RectTransform*, int>(
                [this](ge::RectTransform* c, int index) { Show(c, index); }));
    }
    void Show(ge::RectTransform* c, int index) {
        shown[c] = index;
        refreshed.push_back(index);
        c->gameObject()->GetComponent<ge::Image>()->SetColor(ColourOf(index));
        c->Find("Label")->gameObject()->GetComponent<ge::Text>()->SetText("Item " +
                                                                          std::to_string(index));
    }
    // A list of `count` items filled from the first.
    void Filled(int count, const ListOptions& o = {}) {
        Make(o);
        Init();
        list->totalCount = count;
        list->RefillCells(0);
        world.Step(2);
    }

    Vector2 Along(float along, float across) const {
        return opt.horizontal ? Vector2(along, across) : Vector2(across, along);
    }
    float AxisOf(Vector2 v) const { return opt.horizontal ? v.x : v.y; }
    float Pos() const { return AxisOf(content->anchoredPosition()); }
    ge::RectTransform* Child(int i) const {
        return static_cast<ge::RectTransform*>(content->GetChild(i));
    }
    ge::RectTransform* Last() const { return Child(content->childCount() - 1); }

    // The item each child of the content shows, in child order.
    std::vector<int> Items() const {
        std::vector<int> out;
        for (int i = 0; i < content->childCount(); ++i) {
            auto it = shown.find(Child(i));
            out.push_back(it == shown.end() ? INT_MIN : it->second);
        }
        return out;
    }
    // Cells under the widget itself (free cells).
    std::vector<ge::Transform*> Free() const {
        std::vector<ge::Transform*> out;
        for (int i = 0; i < view->childCount(); ++i) {
            if (view->GetChild(i) != content)
                out.push_back(view->GetChild(i));
        }
        return out;
    }
    // Child i shows item itemTypeStart + i; free cells are inactive under
    // the widget; every cell made is in one of the two places.
    void ExpectConsistent() const {
        EXPECT_EQ(content->childCount(), list->itemTypeEnd - list->itemTypeStart);
        EXPECT_EQ(Items(), Range(list->itemTypeStart, list->itemTypeEnd));
        for (int i = 0; i < content->childCount(); ++i)
            EXPECT_TRUE(Child(i)->gameObject()->activeSelf()) << "child " << i;
        std::set<ge::Transform*> known(made.begin(), made.end());
        for (ge::Transform* f : Free()) {
            EXPECT_FALSE(f->gameObject()->activeSelf());
            EXPECT_TRUE(known.count(f)) << "a free node that is no cell";
        }
        EXPECT_EQ(static_cast<size_t>(content->childCount()) + Free().size(), made.size());
        EXPECT_EQ(known.size(), made.size()) << "a cell was reported twice";
    }

    // How far the first cell reaches past the view's start, and the last
    // cell past its end (negative: a gap), after the layout of the last frame.
    float Lead() const {
        auto v = view->GetWorldCorners();
        auto f = Child(0)->GetWorldCorners();
        return opt.horizontal ? v[0].x - f[0].x : f[1].y - v[1].y;
    }
    float Trail() const {
        auto v = view->GetWorldCorners();
        auto l = Last()->GetWorldCorners();
        return opt.horizontal ? l[2].x - v[2].x : v[0].y - l[0].y;
    }
    float Row() const { return opt.cell + opt.spacing; }
    // The content's travel towards the end since item 0 was at the view's
    // start: rows taken off the start move the content back by their size.
    float Travelled() const {
        return (opt.horizontal ? -Pos() : Pos()) + Row() * static_cast<float>(list->itemTypeStart);
    }
    // Cells cover the view except where the list ends; at rest no cell lies
    // more than the threshold (and the row that crossed it) beyond the view.
    void ExpectCoversView(bool atRest) const {
        ASSERT_GT(content->childCount(), 0);
        if (list->itemTypeStart > 0)
            EXPECT_GE(Lead(), -0.5f) << "a gap before the first cell";
        if (list->totalCount < 0 || list->itemTypeEnd < list->totalCount)
            EXPECT_GE(Trail(), -0.5f) << "a gap after the last cell";
        if (atRest) {
            EXPECT_LE(Lead(), list->threshold + Row());
            EXPECT_LE(Trail(), list->threshold + Row());
        }
    }
    // The item whose cell spans the view's start edge.
    int ItemAtViewStart() const {
        auto v = view->GetWorldCorners();
        for (int i = 0; i < content->childCount(); ++i) {
            auto c = Child(i)->GetWorldCorners();
            bool spans = opt.horizontal ? c[0].x <= v[0].x + 0.01f && c[2].x > v[0].x + 0.01f
                                        : c[1].y >= v[1].y - 0.01f && c[0].y < v[1].y - 0.01f;
            if (spans)
                return shown.at(Child(i));
        }
        return INT_MIN;
    }
    Vector2 Centre() const { return ui.CenterOf("Canvas/List"); }
    bool UpdateItems(const Bounds& v, const Bounds& c) {
        if (auto* vl = dynamic_cast<ListWidgetVertical*>(list))
            return vl->UpdateItems(v, c);
        return dynamic_cast<ListWidgetHorizontal*>(list)->UpdateItems(v, c);
    }
    float GetSize(ge::RectTransform* c) {
        if (auto* vl = dynamic_cast<ListWidgetVertical*>(list))
            return vl->GetSize(c);
        return dynamic_cast<ListWidgetHorizontal*>(list)->GetSize(c);
    }
    // Press on the list and drag far enough to start a drag; the drag's
    // own movement counts from there.
    void BeginDrag(Vector2 direction) {
        ui.Press("Canvas/List");
        ui.DragBy(direction * 20, 1);
        ASSERT_TRUE(list->dragging());
    }

    ge::testing::World world;
    ge::testing::UiDriver ui{world};
    ge::GameObject* canvas = nullptr;
    ge::EventSystem* events = nullptr;
    ListOptions opt;
    ge::GameObject* node = nullptr;
    ListWidget* list = nullptr;
    ge::RectTransform* view = nullptr;
    ge::RectTransform* content = nullptr;
    ge::RectTransform* cell = nullptr;
    std::vector<ge::RectTransform*> made;
    std::map<const ge::RectTransform*, int> shown;
    std::vector<int> refreshed;
};

// ---- the pool and the refill operations

TEST_F(ListTest, InitPoolsTheTemplateAsTheFirstCell) {
    Make();
    EXPECT_EQ(list->directionSign, -1);
    Init();
    ASSERT_EQ(made, std::vector<ge::RectTransform*>{cell});
    EXPECT_EQ(cell->parent(), view);  // a free cell, under the widget
    EXPECT_FALSE(cell->gameObject()->activeSelf());
    EXPECT_EQ(content->childCount(), 0);
    ASSERT_NE(list->itemPool(), nullptr);
    EXPECT_EQ(list->itemPool()->countInactive(), 1);

    list->totalCount = 100;
    list->RefillCells(0);
    EXPECT_EQ(Child(0), cell) << "the template is used before any copy is made";
    EXPECT_EQ(made.size(), 8u);
    ExpectConsistent();

    // A second Init keeps the pool and its cells and reports none again;
    // the new callbacks take over.
    std::vector<int> second;
    list->Init(nullptr, ge::Action<ge::RectTransform*, int>([&](ge::RectTransform* c, int index) {
                   second.push_back(index);
                   shown[c] = index;
               }));
    list->RefillCells(40);
    EXPECT_EQ(made.size(), 8u);
    EXPECT_EQ(second, Range(40, 48));
    ExpectConsistent();

    // Without callbacks cells are still made and reused.
    list->Init(nullptr, nullptr);
    list->totalCount = 200;
    world.Step(2);
    list->SetVerticalNormalizedPosition(0.7f);
    world.Step(3);
    EXPECT_GT(list->itemTypeStart, 40);
    EXPECT_EQ(content->childCount(), list->itemTypeEnd - list->itemTypeStart);
}

// A list inside another widget's content, bound by module code, is not one
// the UI manager loads.
TEST_F(ListTest, FreeCellsStayUnderTheWidgetWhenOnlyTheListWasInitialised) {
    Make({.widgetInit = false});
    Init();
    EXPECT_EQ(cell->parent(), view);
    list->totalCount = 20;
    list->RefillCells(0);
    list->totalCount = 3;
    list->RefreshCells();
    EXPECT_EQ(Free().size(), 5u);
    ExpectConsistent();
}

TEST_F(ListTest, RefillFillsTheViewFromEitherEnd) {
    struct Case {
        const char* name;
        bool horizontal;
        bool reverse;
        int total;
        bool fromEnd;
        int offset;
        int start, end;
        float pos;  // the content's position along the axis afterwards
    };
    // 40-unit cells in a 300-unit view: eight cells (320 units) fill it.
    const Case cases[] = {
        {"from the first item", false, false, 100, false, 0, 0, 8, 0},
        {"a short list stops at its end", false, false, 5, false, 0, 0, 5, 0},
        {"from item 50", false, false, 100, false, 50, 50, 58, 0},
        {"from the last item, the overflow above the view", false, false, 100, true, 0, 92, 100,
         20},
        {"ending ten items before the last", false, false, 100, true, 10, 82, 90, 20},
        {"a short list from its end", false, false, 5, true, 0, 0, 5, 0},
        {"reversed: from the first is from the end", false, true, 100, false, 0, 92, 100, 0},
        {"reversed: from the end is from the first", false, true, 100, true, 0, 0, 8, -20},
        {"horizontal from the first", true, false, 100, false, 0, 0, 8, 0},
        {"horizontal from the end", true, false, 100, true, 0, 92, 100, -20},
        {"horizontal reversed from the end", true, true, 100, true, 0, 0, 8, 20},
        {"unbounded", false, false, -1, false, 0, 0, 8, 0},
        {"unbounded below zero", false, false, -1, false, -5, -5, 3, 0},
        {"unbounded from the end: nothing", false, false, -1, true, 0, 0, 0, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Make({.horizontal = c.horizontal});
        Init();
        list->totalCount = c.total;
        list->reverseDirection = c.reverse;
        // Both coordinates are off: the refill sets the one along the axis.
        content->SetAnchoredPosition(c.horizontal ? Vector2(33, 7) : Vector2(7, 33));
        list->SetVelocity({50, 50});
        if (c.fromEnd)
            list->RefillCellsFromEnd(c.offset);
        else
            list->RefillCells(c.offset);
        EXPECT_EQ(list->itemTypeStart, c.start);
        EXPECT_EQ(list->itemTypeEnd, c.end);
        EXPECT_FLOAT_EQ(Pos(), c.pos);
        EXPECT_FLOAT_EQ(
            c.horizontal ? content->anchoredPosition().y : content->anchoredPosition().x, 7);
        EXPECT_EQ(refreshed.size(), static_cast<size_t>(c.end - c.start));
        ExpectConsistent();
        if (c.end > c.start) {
            EXPECT_EQ(list->velocity().x, 0);  // a refill stops the list
            EXPECT_EQ(list->velocity().y, 0);
            // The next frames lay the new cells out before measuring them:
            // no row is added for the old content size and dropped again.
            world.Step(2);
            EXPECT_EQ(list->itemTypeStart, c.start);
            EXPECT_EQ(list->itemTypeEnd, c.end);
            EXPECT_EQ(made.size(), static_cast<size_t>(c.end - c.start));
        }
    }
}

TEST_F(ListTest, RefreshDropsCellsBeyondTheCountAndClearReturnsThemAll) {
    Make();
    Init();
    list->totalCount = 10;
    list->RefillCells(0);
    ASSERT_EQ(Items(), Range(0, 8));
    refreshed.clear();
    list->totalCount = 3;
    list->RefreshCells();
    EXPECT_EQ(Items(), Range(0, 3));
    EXPECT_EQ(refreshed, Range(0, 3));
    EXPECT_EQ(Free().size(), 5u);
    EXPECT_EQ(list->itemPool()->countInactive(), 5);
    ExpectConsistent();

    // A larger count refreshes what is there; the next frame adds the rows.
    refreshed.clear();
    list->totalCount = 10;
    list->RefreshCells();
    EXPECT_EQ(refreshed, Range(0, 3));
    world.Step();
    EXPECT_GE(content->childCount(), 8);
    ExpectConsistent();

    // A disabled list does not refresh.
    refreshed.clear();
    list->SetEnabled(false);
    list->RefreshCells();
    EXPECT_TRUE(refreshed.empty());
    list->SetEnabled(true);

    const size_t cells = made.size();
    list->ClearCells();
    EXPECT_EQ(content->childCount(), 0);
    EXPECT_EQ(list->itemTypeStart, 0);
    EXPECT_EQ(list->itemTypeEnd, 0);
    EXPECT_EQ(list->totalCount, 0);
    EXPECT_EQ(Free().size(), cells);
    EXPECT_EQ(list->itemPool()->countInactive(), static_cast<int>(cells));
    ExpectConsistent();
    world.Step(3);
    EXPECT_EQ(content->childCount(), 0);
}

TEST_F(ListTest, WithoutInitNothingIsMadeAndNothingBreaks) {
    Make();
    list->totalCount = 50;
    const int nodes = view->childCount();
    list->RefillCells(0);
    list->RefillCellsFromEnd(0);
    list->RefreshCells();
    world.Step(5);
    ui.Scroll(Centre(), {0, -3});
    ui.Swipe("Canvas/List", {0, 200}, 4);
    list->SetVerticalNormalizedPosition(0.5f);
    world.Step(5);
    EXPECT_EQ(list->itemPool(), nullptr);
    EXPECT_EQ(view->childCount(), nodes);
    ASSERT_EQ(content->childCount(), 1);  // the template, still where it was
    EXPECT_EQ(Child(0), cell);
    EXPECT_TRUE(cell->gameObject()->activeSelf());
    EXPECT_EQ(list->itemTypeStart, 0);
    EXPECT_EQ(list->itemTypeEnd, 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(std::isfinite(Pos()));
    EXPECT_EQ(world.log().Count(ge::LogLevel::Warning), 1u) << "warned once";
    list->ClearCells();
    EXPECT_EQ(list->totalCount, 0);
    EXPECT_EQ(view->childCount(), nodes);

    // Init afterwards gives a working list.
    content->SetAnchoredPosition({0, 0});
    Init();
    list->totalCount = 50;
    list->RefillCells(0);
    EXPECT_EQ(Items(), Range(0, 8));
    ExpectConsistent();
}

TEST_F(ListTest, ThresholdGrowsToATenthMoreThanARowLargerThanIt) {
    const std::pair<float, float> cases[] = {{150, 165}, {90, 100}, {100, 100}, {120, 132}};
    for (auto [height, expected] : cases) {
        SCOPED_TRACE(height);
        Make({.cell = height});
        Init();
        list->totalCount = 3;
        list->RefillCells(0);
        EXPECT_FLOAT_EQ(list->threshold, expected);
        list->ClearCells();  // removing rows leaves it
        EXPECT_FLOAT_EQ(list->threshold, expected);
    }
}

// ---- rows at both ends

TEST_F(ListTest, UpdateItemsAddsAndRemovesRowsAtBothEnds) {
    enum Fill { First, From, FromEnd };
    struct Case {
        const char* name;
        Fill fill;
        int offset;
        bool moving;
        // Content past the view's start and end (negative: a gap).
        float startOver, endOver;
        bool changed;
        int start, end;
        float shift;  // content moved along the axis, towards the end positive
    };
    // Rows of 100 in a view of 800, 100 items; the threshold stays 100.
    const Case cases[] = {
        {"an overhang of 500 at the start drops four rows", First, 0, false, 500, 0, true, 4, 8,
         -400},
        {"an overhang of 150 drops one", First, 0, false, 150, 0, true, 1, 8, -100},
        {"an overhang of the threshold drops none", First, 0, false, 100, 0, false, 0, 8, 0},
        {"an overhang of 500 at the end drops four rows", First, 0, false, 0, 500, true, 0, 4, 0},
        {"a gap of 150 at the end adds two rows", First, 0, false, 0, -150, true, 0, 10, 0},
        {"a gap of 150 at the start adds two rows", From, 5, false, -150, 0, true, 3, 13, 200},
        {"no row before the first item", First, 0, false, -150, 0, false, 0, 8, 0},
        {"no row after the last item", FromEnd, 0, false, 0, -150, false, 92, 100, 0},
        {"the end is handled, then the start", First, 0, false, 250, -150, true, 2, 10, -200},
        {"moving with the last item shown keeps the start rows", FromEnd, 0, true, 500, 0, false,
         92, 100, 0},
        {"moving one item short of the last keeps them too", From, 91, true, 500, 0, false, 91, 99,
         0},
        {"moving two items short of the last drops them", From, 90, true, 500, 0, true, 94, 98,
         -400},
        {"at rest with the last item shown drops them", FromEnd, 0, false, 500, 0, true, 96, 100,
         -400},
        {"moving with the first item shown keeps the end rows", First, 0, true, 0, 500, false, 0, 8,
         0},
        {"moving without the first item drops them", From, 1, true, 0, 500, true, 1, 5, 0},
    };
    for (bool horizontal : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(horizontal ? "horizontal: " : "vertical: ") + c.name);
            Make({.horizontal = horizontal, .cell = 100, .view = 800});
            Init();
            list->totalCount = 100;
            if (c.fill == FromEnd)
                list->RefillCellsFromEnd(0);
            else
                list->RefillCells(c.offset);
            if (c.moving)
                list->SetVelocity(Along(50, 0));
            // The view spans 0 to 800 along the axis, 0 to 200 across.
            Bounds v{Along(400, 100), Along(800, 200)};
            float lo = horizontal ? -c.startOver : -c.endOver;
            float hi = horizontal ? 800 + c.endOver : 800 + c.startOver;
            Bounds k{Along((lo + hi) / 2, 100), Along(hi - lo, 200)};
            const float before = Pos();
            EXPECT_EQ(UpdateItems(v, k), c.changed);
            EXPECT_EQ(list->itemTypeStart, c.start);
            EXPECT_EQ(list->itemTypeEnd, c.end);
            EXPECT_FLOAT_EQ((Pos() - before) * (horizontal ? -1.f : 1.f), c.shift);
            EXPECT_FLOAT_EQ(list->threshold, 100);
            ExpectConsistent();
        }
    }
}

TEST_F(ListTest, GridsAddAndRemoveWholeRows) {
    {
        SCOPED_TRACE("vertical: three cells 100 high a row, spacing 10");
        Make({.cell = 100, .across = 340, .spacing = 10, .gridCount = 3});
        Init();
        EXPECT_EQ(list->contentConstraintCount(), 3);
        EXPECT_FLOAT_EQ(list->contentSpacing(), 10);
        EXPECT_FLOAT_EQ(GetSize(cell), 110);
        list->totalCount = 10;
        list->RefillCells(0);
        EXPECT_EQ(Items(), Range(0, 9));  // rows of 110: three cover 300
        EXPECT_FLOAT_EQ(list->threshold, 121);
        ExpectConsistent();
        list->RefillCellsFromEnd(0);  // grids refill from the start only
        EXPECT_EQ(Items(), Range(0, 9));
    }
    {
        SCOPED_TRACE("horizontal: two cells 80 wide a column, spacing 5");
        Make({.horizontal = true, .cell = 80, .across = 250, .spacing = 5, .gridCount = 2});
        Init();
        EXPECT_EQ(list->directionSign, 1);
        EXPECT_EQ(list->contentConstraintCount(), 2);
        EXPECT_FLOAT_EQ(GetSize(cell), 85);
        list->totalCount = 20;
        list->RefillCells(0);
        EXPECT_EQ(Items(), Range(0, 8));  // four columns of 85 cover 300
        EXPECT_FLOAT_EQ(list->threshold, 100);
        ExpectConsistent();
    }
    {
        SCOPED_TRACE("a partly filled last row is completed first; the end goes by rows");
        Make({.cell = 100, .view = 400, .across = 340, .spacing = 10, .gridCount = 3});
        Init();
        list->totalCount = 8;
        list->RefillCells(0);
        world.Step();
        ASSERT_EQ(Items(), Range(0, 8));  // rows of 3, 3 and 2
        list->totalCount = 11;
        world.Step();
        EXPECT_EQ(Items(), Range(0, 9)) << "the third row completed, no new row begun";
        world.Step();
        EXPECT_EQ(Items(), Range(0, 11));
        ExpectConsistent();
        // A view of 100: the fourth row (2 cells) goes, then the third (3).
        view->SetSizeDelta({340, 100});
        world.Step();
        EXPECT_EQ(Items(), Range(0, 6));
        ExpectConsistent();
    }
}

TEST_F(ListTest, AGridWithTheWrongConstraintIsLoggedAndUsed) {
    struct Case {
        bool horizontal;
        Constraint constraint;
        const char* error;  // null: none
        bool flexibleWarning;
    };
    const Case cases[] = {
        {false, Constraint::FixedColumnCount, nullptr, false},
        {false, Constraint::FixedRowCount, "Unsupported GridLayoutGroup constraint", false},
        {true, Constraint::FixedRowCount, nullptr, false},
        {true, Constraint::FixedColumnCount,
         "[QuennetHorizontal] unsupported GridLayoutGroup constraint", false},
        {false, Constraint::Flexible, "Unsupported GridLayoutGroup constraint", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.horizontal ? "horizontal " : "vertical ") +
                     std::to_string(static_cast<int>(c.constraint)));
        world.log().Clear();
        Make({.horizontal = c.horizontal,
              .cell = 100,
              .across = 400,
              .gridCount = 2,
              .constraint = c.constraint});
        EXPECT_EQ(world.log().Count(ge::LogLevel::Error), c.error ? 1u : 0u);
        if (c.error)
            EXPECT_TRUE(world.log().Contains(c.error));
        EXPECT_EQ(list->contentConstraintCount(), 2);
        EXPECT_EQ(world.log().Contains("[Quennet] Flexible not supported yet"), c.flexibleWarning);
        Init();
        list->totalCount = 10;
        list->RefillCells(0);
        EXPECT_EQ(Items(), Range(0, 6));  // three rows of two cover 300
    }
}

// ---- scrolling

TEST(ListRubber, ShowsAShrinkingPartOfThePull) {
    EXPECT_NEAR(ListWidget::RubberDelta(200, 500), 90.16f, 0.01f);
    EXPECT_NEAR(ListWidget::RubberDelta(-200, 500), -90.16f, 0.01f);
    EXPECT_EQ(ListWidget::RubberDelta(0, 500), 0);
    EXPECT_LT(ListWidget::RubberDelta(1e6f, 500), 500);
    EXPECT_EQ(ListWidget::RubberDelta(200, 0), 0);  // no view: no pull, and no NaN
}

class ListInertia : public ListTest, public ::testing::WithParamInterface<int> {
protected:
    ListInertia() : ListTest(1.0 / GetParam()) {}
};

TEST_P(ListInertia, VelocityFallsToItsRateInASecondAndStops) {
    Filled(-1);  // unbounded: rows keep coming
    list->SetMovementType(Movement::Unrestricted);
    list->SetVelocity({0, 1000});
    world.StepSeconds(1.0);
    EXPECT_NEAR(list->velocity().y, 135, 1.0f);
    // About the integral of the velocity (432 units), short of it by up to
    // a frame's travel; the cells taken off the top did not move the rest.
    EXPECT_NEAR(Travelled(), (1000 - 135) / -std::log(0.135f),
                1000.0f / static_cast<float>(GetParam()));
    ExpectCoversView(false);
    world.StepSeconds(3.0);
    EXPECT_EQ(list->velocity().y, 0);  // stopped below 1 unit per second
    ExpectCoversView(true);
    ExpectConsistent();
}

INSTANTIATE_TEST_SUITE_P(ListFrameRates, ListInertia, ::testing::Values(30, 60, 120));

TEST_F(ListTest, FramesWithoutTimeKeepEverythingFinite) {
    Filled(100);
    list->SetVelocity({0, 1000});
    const float before = Pos();
    world.runtime().Step(0.0);
    EXPECT_EQ(Pos(), before);
    EXPECT_TRUE(std::isfinite(list->velocity().y));

    // While dragging the velocity follows the drag: no time, no measure.
    BeginDrag({0, 1});
    ui.DragBy({0, 100}, 4);
    auto& in = ge::InputState::Of(world.runtime());
    ge::InputEvent move;
    move.type = ge::InputEvent::Type::MouseMove;
    move.position = ui.pointer() + Vector2(0, 30);
    in.Queue(move);
    world.runtime().Step(0.0);
    world.runtime().Step(0.0);
    EXPECT_TRUE(std::isfinite(list->velocity().x) && std::isfinite(list->velocity().y));
    EXPECT_TRUE(std::isfinite(Pos()));
    ui.Up(move.position);
    world.Step(30);
    EXPECT_TRUE(std::isfinite(list->velocity().y));
    EXPECT_TRUE(std::isfinite(Pos()));
    ExpectCoversView(false);
    ExpectConsistent();
}

TEST_F(ListTest, AFastDragKeepsMovingAfterTheReleaseWithFewCells) {
    Filled(100);
    BeginDrag({0, 1});
    // 100 units a frame towards the end: the rows below come after each
    // step, so the end of the cells there holds the content back a little.
    ui.DragBy({0, 600}, 6);
    EXPECT_GT(Travelled(), 400);
    EXPECT_LE(Travelled(), 600.01f);
    ui.Release();
    EXPECT_GT(list->velocity().y, 1000);
    const float released = Travelled();
    const int bound = static_cast<int>(std::ceil((300 + 2 * list->threshold) / Row())) + 2;
    for (int i = 0; i < 20; ++i) {
        world.Step();
        ExpectCoversView(false);
        ASSERT_LE(content->childCount(), bound) << "frame " << i;
    }
    EXPECT_GT(Travelled(), released + 100);
    world.StepSeconds(5);
    EXPECT_EQ(list->velocity().y, 0);
    ExpectCoversView(true);
    ExpectConsistent();

    // The pool has what a fling needs: another one makes no cell.
    const size_t cells = made.size();
    BeginDrag({0, 1});
    ui.DragBy({0, 600}, 6);
    ui.Release();
    world.StepSeconds(5);
    EXPECT_EQ(made.size(), cells);
    ExpectCoversView(true);
}

TEST_F(ListTest, ElasticPullPastTheTopShowsPartOfItAndSpringsBack) {
    Filled(100, {.view = 500});
    BeginDrag({0, -1});
    ui.DragBy({0, -200}, 20);
    // 200 past the top of a 500 view shows about 90.
    EXPECT_NEAR(Lead(), -ListWidget::RubberDelta(200, 500), 0.5f);
    EXPECT_EQ(list->itemTypeStart, 0);
    ui.Release();
    for (int i = 0; i < 60; ++i) {
        world.Step();
        ASSERT_LE(Pos(), 0.001f) << "sprang past the end at frame " << i;
    }
    EXPECT_NEAR(Pos(), 0, 0.5f);
    EXPECT_LT(std::fabs(list->velocity().y), 1);
    ExpectConsistent();
}

TEST_F(ListTest, ClampedEndsHoldAgainstDragAndWheel) {
    Filled(100);
    list->SetMovementType(Movement::Clamped);
    list->SetScrollSensitivity(10);
    BeginDrag({0, -1});
    ui.DragBy({0, -150}, 5);
    EXPECT_NEAR(Lead(), 0, 0.01f);
    // Within the cells below the view it follows the pointer.
    ui.DragBy({0, 160}, 4);
    EXPECT_NEAR(Travelled(), 10, 0.01f);
    ui.Release();
    world.Step(60);
    // The content sits at the view's edge, yet the next rows come in: the
    // wheel takes a clamped list all the way to its end and no further.
    for (int i = 0; i < 200 && list->itemTypeEnd < 100; ++i) {
        ui.Scroll(Centre(), {0, -5});
        world.Step();
        ASSERT_GE(Trail(), -0.01f) << "past the end at step " << i;
    }
    EXPECT_EQ(list->itemTypeEnd, 100);
    EXPECT_GT(Travelled(), 3000);
    ExpectConsistent();

    list->RefillCells(0);
    world.Step();
    ui.Scroll(Centre(), {0, 5});  // towards the start, at the start
    world.Step(10);
    EXPECT_NEAR(Pos(), 0, 0.01f);

    list->RefillCellsFromEnd(0);
    world.Step();
    ui.Scroll(Centre(), {0, -5});  // towards the end, at the end
    world.Step(10);
    EXPECT_EQ(list->itemTypeEnd, 100);
    EXPECT_NEAR(Trail(), 0, 0.01f);
    BeginDrag({0, 1});
    ui.DragBy({0, 150}, 5);
    EXPECT_NEAR(Trail(), 0, 0.01f);
    ui.Release();
    world.Step(10);
    EXPECT_NEAR(Trail(), 0, 0.01f);
    ExpectConsistent();
}

TEST_F(ListTest, ASingleAxisListTakesTheLargerWheelAxis) {
    struct Case {
        bool horizontal;
        Vector2 wheel;
        float travel;  // towards the end
    };
    // Sensitivity 10; the wheel's y counts upwards, towards the start of a
    // vertical list.
    const Case cases[] = {
        {false, {0, -2}, 20}, {false, {3, 1}, 30}, {false, {1, 3}, -30}, {false, {-3, 1}, -30},
        {true, {0, 2}, 20},   {true, {3, 0}, -30}, {true, {1, -3}, -30}, {true, {-2, 1}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.horizontal ? "horizontal " : "vertical ") +
                     std::to_string(c.wheel.x) + " " + std::to_string(c.wheel.y));
        Make({.horizontal = c.horizontal});
        Init();
        list->SetHorizontal(c.horizontal);
        list->SetVertical(!c.horizontal);
        list->SetScrollSensitivity(10);
        list->totalCount = 100;
        list->RefillCells(20);
        world.Step();
        const float before = Travelled();
        ui.Scroll(Centre(), c.wheel);
        EXPECT_NEAR(Travelled() - before, c.travel, 0.01f);
        ExpectConsistent();
    }
}

TEST_F(ListTest, APressStopsAMovingListWithTheLeftButtonOnly) {
    Filled(100);
    list->SetVelocity({0, 2000});
    world.Step();
    ge::PointerEventData right(events);
    right.SetButton(ge::PointerEventData::InputButton::Right);
    list->OnInitializePotentialDrag(right);
    EXPECT_GT(list->velocity().y, 1000);

    ui.MoveTo(Centre());
    ui.Down(Centre());
    EXPECT_EQ(list->velocity().y, 0);
    const float held = Travelled();
    world.Step(5);
    EXPECT_EQ(Travelled(), held);
    ui.Up(Centre());
}

// ---- normalized positions and scrollbars

TEST_F(ListTest, NormalizedPositionSpansTheWholeList) {
    {
        SCOPED_TRACE("no cells, or no items: the middle, and setting does nothing");
        Make();
        list->totalCount = 100;  // no pool yet, so no cell either
        EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 0.5f);
        EXPECT_FLOAT_EQ(list->horizontalNormalizedPosition(), 0.5f);
        list->totalCount = 0;
        Init();
        EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 0.5f);
        list->totalCount = 100;
        list->SetVerticalNormalizedPosition(0.8f);
        EXPECT_EQ(content->anchoredPosition().y, 0);
        EXPECT_EQ(content->childCount(), 0);
    }
    struct Case {
        bool horizontal;
        float value;
        int itemAtStart;
    };
    // 100 items of 40 in a view of 300: 3700 units of travel.
    const Case cases[] = {{false, 0, 0},    {false, 0.25f, 23}, {false, 0.5f, 46}, {false, 1, 92},
                          {true, 0.5f, 46}, {true, 1, 92},      {true, 0.1f, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.horizontal ? "horizontal " : "vertical ") +
                     std::to_string(c.value));
        Filled(100, {.horizontal = c.horizontal});
        if (c.horizontal)
            list->SetHorizontalNormalizedPosition(c.value);
        else
            list->SetVerticalNormalizedPosition(c.value);
        world.Step();
        EXPECT_NEAR(c.horizontal ? list->horizontalNormalizedPosition()
                                 : list->verticalNormalizedPosition(),
                    c.value, 1e-4f);
        EXPECT_EQ(ItemAtViewStart(), c.itemAtStart);
        EXPECT_NEAR(Travelled(), c.value * 3700, 0.05f);
        if (c.value == 1) {
            EXPECT_EQ(list->itemTypeEnd, 100);
            EXPECT_NEAR(Trail(), 0, 0.05f);
        }
        ExpectCoversView(true);
        ExpectConsistent();
    }
}

TEST_F(ListTest, ANormalizedMoveOfAHundredthOfAUnitOrLessDoesNothing) {
    Filled(100);
    list->SetVerticalNormalizedPosition(0.3f);
    world.Step();
    const float value = list->verticalNormalizedPosition();
    const float pos = Pos();
    list->SetVelocity({0, 300});
    list->SetVerticalNormalizedPosition(value + 1e-6f);  // 0.004 units
    EXPECT_EQ(Pos(), pos);
    EXPECT_EQ(list->velocity().y, 300);
    list->SetVerticalNormalizedPosition(value + 0.01f);  // 37 units
    EXPECT_NEAR(Travelled(), (value + 0.01f) * 3700, 0.05f);
    EXPECT_EQ(list->velocity().y, 0);
}

class ListScrollbar : public ListTest {
protected:
    ge::Scrollbar* Bar() {
        ge::GameObject* go = ge::GameObject::Create("Bar", canvas->transform());
        auto* r = go->AddComponent<ge::RectTransform>();
        r->SetAnchorMin({0, 0});
        r->SetAnchorMax({0, 0});
        r->SetPivot({0, 0});
        r->SetAnchoredPosition({310, 100});
        r->SetSizeDelta({20, 300});
        go->AddComponent<ge::Image>();
        auto* bar = go->AddComponent<ge::Scrollbar>();
        bar->SetDirection(ge::Scrollbar::Direction::TopToBottom);
        auto* handle = ge::GameObject::Create("Handle", go->transform());
        bar->SetHandleRect(handle->AddComponent<ge::RectTransform>());
        return bar;
    }
};

TEST_F(ListScrollbar, FollowsTheListAndDrivesIt) {
    Filled(100);
    ge::Scrollbar* bar = Bar();
    list->SetVerticalScrollbar(bar);
    world.Step();
    EXPECT_NEAR(bar->size(), 300.0f / 4000, 1e-4f);  // the view's share of the whole list
    EXPECT_NEAR(bar->value(), 0, 1e-4f);
    list->SetVerticalNormalizedPosition(0.5f);
    world.Step();
    EXPECT_NEAR(bar->value(), 0.5f, 1e-3f);
    EXPECT_NEAR(bar->size(), 300.0f / 4000, 1e-4f);
    ui.Scroll(Centre(), {0, -20});
    world.Step();
    EXPECT_NEAR(bar->value(), list->verticalNormalizedPosition(), 1e-4f);
    EXPECT_GT(bar->value(), 0.5f);

    bar->SetValue(0.25f);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.25f, 1e-3f);
    EXPECT_NEAR(Travelled(), 925, 0.5f);

    // A replaced scrollbar no longer drives the list.
    ge::Scrollbar* other = Bar();
    list->SetVerticalScrollbar(other);
    bar->SetValue(0.9f);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.25f, 1e-3f);
    other->SetValue(0.75f);
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.75f, 1e-3f);
}

TEST_F(ListScrollbar, AutoHideShowsTheBarOnlyWhileTheContentDoesNotFit) {
    using Visibility = ListWidget::ScrollbarVisibility;
    struct Case {
        float cell;
        int count;
        Visibility visibility;
        bool shown;
    };
    // The view is 300 high; the cells that exist make the content.
    const Case cases[] = {
        {40, 5, Visibility::AutoHide, false}, {50, 6, Visibility::AutoHide, false},
        {70, 5, Visibility::AutoHide, true},  {40, 100, Visibility::AutoHide, true},
        {40, 5, Visibility::Permanent, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.cell));
        Make({.cell = c.cell});
        Init();
        ge::Scrollbar* bar = Bar();
        list->SetVerticalScrollbar(bar);
        list->SetVerticalScrollbarVisibility(c.visibility);
        list->totalCount = c.count;
        list->RefillCells(0);
        world.Step(3);
        EXPECT_EQ(bar->gameObject()->activeSelf(), c.shown);
        if (c.visibility == Visibility::AutoHide && !c.shown && c.cell == 40) {
            list->totalCount = 100;
            list->RefillCells(0);
            world.Step(3);
            EXPECT_TRUE(bar->gameObject()->activeSelf()) << "shown again";
            list->totalCount = c.count;
            list->RefillCells(0);
            world.Step(3);
            EXPECT_FALSE(bar->gameObject()->activeSelf()) << "hidden again";
        }
        ge::DestroyImmediate(bar->gameObject());
    }
}

TEST_F(ListTest, ADisabledListStopsAndLeavesTheCanvasUpdate) {
    Filled(100);
    list->SetVelocity({0, 500});
    list->SetEnabled(false);
    EXPECT_EQ(list->velocity().y, 0);
    EXPECT_FALSE(ge::CanvasUpdateRegistry::IsQueued(list));
    const float pos = Pos();
    ui.Swipe("Canvas/List", {0, 200}, 4);
    EXPECT_EQ(Pos(), pos);
    list->SetEnabled(true);
    EXPECT_TRUE(ge::CanvasUpdateRegistry::IsQueued(list));
    ui.Swipe("Canvas/List", {0, 200}, 4);
    EXPECT_GT(Travelled(), 100);
}

// ---- what it looks like

TEST_F(ListTest, ScrolledToTheMiddleItShowsTheMiddleItems) {
    Filled(100, {.across = 260});
    node->AddComponent<ge::RectMask2D>();
    list->SetVerticalNormalizedPosition(0.5f);
    world.Step(2);
    ASSERT_EQ(ItemAtViewStart(), 46);

    auto file = ge::testing::PictureFolder() / "list_scrolled_middle.png";
    ui.SaveScreenshot(file);
    SDL_Surface* raw = IMG_Load(file.c_str());
    ASSERT_NE(raw, nullptr) << file;
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    ASSERT_NE(img, nullptr);
    auto pixel = [&](Vector2 screen) {
        int x = static_cast<int>(screen.x);
        int y = img->h - 1 - static_cast<int>(screen.y);
        const auto* p = static_cast<const uint8_t*>(img->pixels) + y * img->pitch + x * 4;
        return ge::Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    };
    auto near = [](ge::Color a, ge::Color b) {
        return std::fabs(a.r - b.r) < 0.1f && std::fabs(a.g - b.g) < 0.1f &&
               std::fabs(a.b - b.b) < 0.1f;
    };
    // The first two cells wholly inside the view, right of their labels.
    std::vector<int> inside;
    for (int i = 0; i < content->childCount() && inside.size() < 2; ++i) {
        ge::Rect r = ge::RectTransformUtility::ScreenRect(Child(i), nullptr);
        if (r.yMax() <= 400 && r.yMin() >= 100)
            inside.push_back(i);
    }
    ASSERT_EQ(inside.size(), 2u);
    for (int i : inside) {
        ge::Rect r = ge::RectTransformUtility::ScreenRect(Child(i), nullptr);
        ge::Color got = pixel({r.xMax() - 20, r.center().y});
        EXPECT_TRUE(near(got, ColourOf(shown.at(Child(i)))))
            << "cell of item " << shown.at(Child(i)) << " reads " << got.r << " " << got.g << " "
            << got.b;
    }
    // Cells beyond the view's top exist but are clipped to it.
    ge::Color above = pixel({340, 100 + 300 + 10});
    EXPECT_FALSE(near(above, ColourOf(0)) || near(above, ColourOf(1)));
    SDL_FreeSurface(img);
}

}  // namespace
