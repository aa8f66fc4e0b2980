// Layout groups, content size fitters and layout elements, and when layout
// runs: before the next draw, or at once on request.

#include <gtest/gtest.h>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/layout.h"
#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"

namespace ge {
namespace {

// Positions of a child's rect in its parent, from the parent's top-left
// corner (x right, y down), to compare with what one would draw.
Rect FromTopLeft(const RectTransform* child) {
    // Both rects are measured from their own node's pivot and the child's local position links the
    // two, so the result does not depend on which pivots or anchors are in use.
    const RectTransform* p = child->parentRect();
    Rect pr = p->rect();
    Rect r = child->rect();
    Vector3 lp = child->localPosition();
    // With centred pivots, a 50 x 40 child at local (-45, 0) in a 300 x 100 parent gives x = -45 -
    // 25 + 150 = 80 and y = 50 - (0 + 20) = 30. The y axis is flipped by measuring down from the
    // parent's top edge.
    return {lp.x + r.xMin() - pr.xMin(), pr.yMax() - (lp.y + r.yMax()), r.width, r.height};
}

// Compares side by side with a small tolerance for float rounding, and prints the child's name
// since several rects are checked in a row.
void ExpectRect(const RectTransform* child, Rect expected) {
    Rect got = FromTopLeft(child);
    EXPECT_NEAR(got.x, expected.x, 1e-3f) << child->name();
    EXPECT_NEAR(got.y, expected.y, 1e-3f) << child->name();
    EXPECT_NEAR(got.width, expected.width, 1e-3f) << child->name();
    EXPECT_NEAR(got.height, expected.height, 1e-3f) << child->name();
}

class CanvasLayout : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the canvas initialiser creates its GameObject.
    testing::World world;
    GameObject* canvas = [] {
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        return c;
    }();

    // Creates the node under the canvas and sets its size before the group is added. The group is
    // returned by its concrete type, so callers can set its options directly.
    template <class Group>
    Group* MakeGroup(Vector2 size) {
        GameObject* g = GameObject::Create("Group", canvas->transform());
        g->AddComponent<RectTransform>()->SetSizeDelta(size);
        return g->AddComponent<Group>();
    }
    // A child with a size but no LayoutElement, for groups that keep their children's own sizes.
    RectTransform* Item(Component* group, const char* name, Vector2 size) {
        GameObject* g = GameObject::Create(name, group->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        return rt;
    }
    // A child that reports preferred and flexible sizes.
    RectTransform* Element(Component* group, const char* name, Vector2 preferred,
                           Vector2 flexible = {-1, -1}) {
        // The 10 x 10 start size remains on an axis the group does not control. A flexible size of
        // -1 counts as not set, so such a child gets no share of spare space.
        RectTransform* rt = Item(group, name, {10, 10});
        auto* le = rt->gameObject()->AddComponent<LayoutElement>();
        le->SetPreferredWidth(preferred.x);
        le->SetPreferredHeight(preferred.y);
        le->SetFlexibleWidth(flexible.x);
        le->SetFlexibleHeight(flexible.y);
        return rt;
    }
};

TEST_F(CanvasLayout, HorizontalAndVerticalGroupsPlaceTheirChildren) {
    {
        SCOPED_TRACE("horizontal, sizes kept, aligned middle-center");
        auto* h = MakeGroup<HorizontalLayoutGroup>({300, 100});
        // Left, right, top, bottom: this leaves 280 x 90 for the children.
        h->SetPadding({10, 10, 5, 5});
        h->SetSpacing(20);
        h->SetChildAlignment(TextAnchor::MiddleCenter);
        h->SetChildForceExpandWidth(false);
        h->SetChildForceExpandHeight(false);
        auto* a = Item(h, "A", {50, 40});
        auto* b = Item(h, "B", {70, 60});
        LayoutRebuilder::ForceRebuildLayoutImmediate(h->rectTransform());
        // 50 + 20 + 70 = 140 wide, centred in 280 inside the padding.
        ExpectRect(a, {80, 30, 50, 40});
        // B starts after A and the gap, at 80 + 50 + 20 = 150. On the other axis each child is
        // centred alone: 5 + (90 - 60) / 2 = 20 for B and 30 for A.
        ExpectRect(b, {150, 20, 70, 60});
        // The preferred size adds the padding: 140 + 20 wide, and the tallest child's 60 + 10
        // high.
        EXPECT_FLOAT_EQ(h->preferredWidth(), 160);
        EXPECT_FLOAT_EQ(h->preferredHeight(), 70);
    }
    {
        SCOPED_TRACE("vertical, controlled widths, flexible heights share the rest");
        auto* v = MakeGroup<VerticalLayoutGroup>({200, 300});
        v->SetSpacing(10);
        v->SetChildControlWidth(true);
        v->SetChildControlHeight(true);
        // Keeps the spare height for the children that ask for it. Width is still expanded, which
        // is why the rows come out 200 wide whatever width they prefer.
        v->SetChildForceExpandHeight(false);
        auto* a = Element(v, "A", {80, 50}, {-1, 1});
        auto* b = Element(v, "B", {120, 30}, {-1, 3});
        auto* c = Element(v, "C", {60, 40});
        LayoutRebuilder::ForceRebuildLayoutImmediate(v->rectTransform());
        // 300 - 120 preferred - 20 spacing = 160 spare: 40 to A, 120 to B.
        ExpectRect(a, {0, 0, 200, 90});
        // A ends at 50 + 40 = 90, so B starts at 100 and is 30 + 120 = 150 high. C then starts at
        // 260 with its preferred 40.
        ExpectRect(b, {0, 100, 200, 150});
        ExpectRect(c, {0, 260, 200, 40});
    }
    {
        SCOPED_TRACE("horizontal, reversed, aligned right");
        auto* h = MakeGroup<HorizontalLayoutGroup>({200, 50});
        h->SetChildAlignment(TextAnchor::UpperRight);
        h->SetChildForceExpandWidth(false);
        // B now comes first. The pair is 70 wide and ends at the right edge, so it starts at 200 -
        // 70 = 130.
        h->SetReverseArrangement(true);
        auto* a = Item(h, "A", {30, 50});
        auto* b = Item(h, "B", {40, 50});
        LayoutRebuilder::ForceRebuildLayoutImmediate(h->rectTransform());
        ExpectRect(b, {130, 0, 40, 50});
        ExpectRect(a, {170, 0, 30, 50});
    }
}

TEST_F(CanvasLayout, GridFillsCellsByConstraintCornerAndAxis) {
    struct Case {
        const char* name;
        GridLayoutGroup::Constraint constraint;
        // How many cells to create; the constraint count is set to 2 further down for every case.
        int count;
        GridLayoutGroup::Corner corner;
        GridLayoutGroup::Axis axis;
        // The fifth cell is the first one past four, so it shows where a new row or column begins.
        // With two columns it is in the third row, at 5 + 2 * 40 = 85; counted from the lower
        // right, that third row is the top one.
        Vector2 fifth;  // top-left of the fifth cell
        float preferredHeight;
    };
    // 5 cells of 40 x 30 with 10 spacing in a 200 x 200 grid, padding 5.
    const Case cases[] = {
        {"flexible fills rows of 4",
         GridLayoutGroup::Constraint::Flexible,
         5,
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         {5, 45},
         80},
        {"two columns",
         GridLayoutGroup::Constraint::FixedColumnCount,
         5,
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Horizontal,
         {5, 85},
         120},
        {"two rows, vertical first",
         GridLayoutGroup::Constraint::FixedRowCount,
         5,
         GridLayoutGroup::Corner::UpperLeft,
         GridLayoutGroup::Axis::Vertical,
         {105, 5},
         80},
        {"two columns from the lower right",
         GridLayoutGroup::Constraint::FixedColumnCount,
         5,
         GridLayoutGroup::Corner::LowerRight,
         GridLayoutGroup::Axis::Horizontal,
         {55, 5},
         120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* g = MakeGroup<GridLayoutGroup>({200, 200});
        g->SetPadding({5, 5, 5, 5});
        g->SetCellSize({40, 30});
        g->SetSpacing({10, 10});
        g->SetConstraint(c.constraint);
        // The flexible case gets this too but is expected to ignore it and fit (190 + 10) / (40 +
        // 10) = 4 cells in a row.
        g->SetConstraintCount(2);
        g->SetStartCorner(c.corner);
        g->SetStartAxis(c.axis);
        std::vector<RectTransform*> cells;
        for (int i = 0; i < c.count; ++i)
            cells.push_back(Item(g, "Cell", {1, 1}));
        LayoutRebuilder::ForceRebuildLayoutImmediate(g->rectTransform());
        // The items were created 1 x 1, so a size of 40 x 30 shows that the grid sets the size as
        // well as the position.
        ExpectRect(cells[4], {c.fifth.x, c.fifth.y, 40, 30});
        // Padding, rows and gaps: two rows need 10 + 60 + 10 = 80, three need 10 + 90 + 20 = 120.
        EXPECT_FLOAT_EQ(g->preferredHeight(), c.preferredHeight);
        DestroyImmediate(g->gameObject());
    }
}

TEST_F(CanvasLayout, FitterSizesTheContentOfAScrollListBeforeTheNextDraw) {
    auto* v = MakeGroup<VerticalLayoutGroup>({300, 10});
    RectTransform* content = v->rectTransform();
    // Anchored and pivoted at the parent's top edge, so the list grows downwards when the fitter
    // changes its height.
    content->SetAnchorMin({0, 1});
    content->SetAnchorMax({1, 1});
    content->SetPivot({0.5f, 1});
    v->SetSpacing(4);
    v->SetPadding({0, 0, 6, 6});
    v->SetChildForceExpandHeight(false);
    v->SetChildControlHeight(true);
    auto* fitter = content->gameObject()->AddComponent<ContentSizeFitter>();
    // Takes the height from the group's preferred height, which replaces the 10 the node started
    // with.
    fitter->SetVerticalFit(ContentSizeFitter::FitMode::PreferredSize);
    for (int i = 0; i < 10; ++i)
        Element(v, "Row", {0, 50});
    // No forced rebuild here: the step itself has to run the layout.
    world.Step();
    EXPECT_FLOAT_EQ(content->rect().height, 12 + 10 * 50 + 9 * 4);

    // Deactivating a row is noticed without any component on the row
    // telling the group.
    content->GetChild(3)->gameObject()->SetActive(false);
    world.Step();
    // The inactive row gives up its gap as well as its height: nine rows and eight gaps make 12 +
    // 450 + 32 = 494.
    EXPECT_FLOAT_EQ(content->rect().height, 12 + 9 * 50 + 8 * 4);
    // Rows keep their own width (10); the group only controls heights.
    ExpectRect(static_cast<RectTransform*>(content->GetChild(4)), {0, 6 + 3 * 54, 10, 50});

    // A layout element override changes the row at the next update.
    content->GetChild(0)->GetComponent<LayoutElement>()->SetPreferredHeight(100);
    world.Step();
    // Nine rows are still active, eight at 50 and the changed one at 100, which gives 544.
    EXPECT_FLOAT_EQ(content->rect().height, 12 + 8 * 50 + 100 + 8 * 4);
}

}  // namespace
}  // namespace ge
