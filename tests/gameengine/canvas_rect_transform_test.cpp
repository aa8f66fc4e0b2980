// RectTransform maths: anchors, pivot and offsets to rect, local position
// and corners; the offset setters; following the parent; screen to local.

#include <gtest/gtest.h>

#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/camera.h"
#include "gameengine/testing/testing.h"

namespace ge {
namespace {

// Takes Vector2, so the 3D positions and screen points that callers pass are compared in x and y
// alone; a test that cares about z checks it separately. The checks are non-fatal, so a mismatch
// on one axis still lets the other be reported, each tagged with `what`.
void ExpectNear(Vector2 a, Vector2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

class CanvasRectTransform : public ::testing::Test {
protected:
    // Declared before `parent`: members are initialised in declaration order, so the world exists
    // by the time the initialiser below creates a GameObject.
    testing::World world;
    // A 200 x 100 parent with its pivot in the middle, at the origin.
    RectTransform* parent = [] {
        auto* rt = GameObject::Create("Parent")->AddComponent<RectTransform>();
        rt->SetSizeDelta({200, 100});
        return rt;
    }();

    // Each call adds one more child under the same parent. Nothing removes the earlier ones, so
    // tests that loop over cases rely on siblings not affecting each other's layout.
    RectTransform* Child() {
        return GameObject::Create("Child", parent)->AddComponent<RectTransform>();
    }
};

TEST_F(CanvasRectTransform, LayoutValuesGiveRectPositionAndOffsets) {
    struct Case {
        const char* name;
        // Size is the parent's size times (anchorMax - anchorMin), plus sizeDelta.
        // anchoredPosition is measured from the point that lies at the pivot's fraction between
        // the two anchors, not from the parent's centre.
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect rect;              // local, relative to the pivot
        Vector2 localPosition;  // in the parent
        // Distances of the rect's lower-left corner from the anchorMin point and of its
        // upper-right corner from the anchorMax point. Their difference, offsetMax - offsetMin,
        // equals sizeDelta in every row.
        Vector2 offsetMin, offsetMax;
    };
    // The parent spans (-100, -50) to (100, 50). Tracing "horizontal stretch, top edge": width 200
    // * 1 - 40 = 160 and height 0 + 30 = 30; the pivot (0.5, 1) puts the rect's corner at (-80,
    // -30). The anchor reference is (0, 50), so localPosition is (0, 50 - 10) = (0, 40). offsetMin
    // is (0 + 20, -10 - 30) = (20, -40) and offsetMax is (0 - 20, -10 + 0) = (-20, -10).
    const Case cases[] = {
        {"centred point anchor",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 5},
         {40, 20},
         {-20, -10, 40, 20},
         {10, 5},
         {-10, -5},
         {30, 15}},
        {"bottom-left anchor and pivot",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 20},
         {30, 40},
         {0, 0, 30, 40},
         {-90, -30},
         {10, 20},
         {40, 60}},
        {"top-right anchor, pivot top-right",
         {1, 1},
         {1, 1},
         {1, 1},
         {-5, -5},
         {50, 10},
         {-50, -10, 50, 10},
         {95, 45},
         {-55, -15},
         {-5, -5}},
        {"stretch both",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -10},
         {-90, -45, 180, 90},
         {0, 0},
         {10, 5},
         {-10, -5}},
        {"stretch with shifted pivot",
         {0, 0},
         {1, 1},
         {0, 1},
         {0, 0},
         {0, 0},
         {0, -100, 200, 100},
         {-100, 50},
         {0, 0},
         {0, 0}},
        {"horizontal stretch, top edge",
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {0, -10},
         {-40, 30},
         {-80, -30, 160, 30},
         {0, 40},
         {20, -40},
         {-20, -10}},
        {"anchors inside the parent",
         {0.25f, 0.5f},
         {0.75f, 1},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {-50, -25, 100, 50},
         {0, 25},
         {0, 0},
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh child per case, so no anchor or pivot set by an earlier row carries over.
        RectTransform* rt = Child();
        rt->SetAnchorMin(c.anchorMin);
        rt->SetAnchorMax(c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetAnchoredPosition(c.anchoredPosition);
        rt->SetSizeDelta(c.sizeDelta);
        // Read straight after the setters with no world step between, so the rect has to be
        // current at once and may not wait for a frame.
        Rect r = rt->rect();
        ExpectNear({r.x, r.y}, {c.rect.x, c.rect.y}, "rect position");
        ExpectNear(r.size(), c.rect.size(), "rect size");
        ExpectNear(rt->localPosition(), c.localPosition, "localPosition");
        ExpectNear(rt->offsetMin(), c.offsetMin, "offsetMin");
        ExpectNear(rt->offsetMax(), c.offsetMax, "offsetMax");
        // Corner 0 is the lower left and corner 2 the upper right. The parent sits unrotated at
        // the origin, so world corners are simply localPosition plus the rect's edges; in the
        // bottom-left row the upper right is (-90 + 30, -30 + 40) = (-60, 10).
        auto corners = rt->GetWorldCorners();
        ExpectNear(corners[0], c.localPosition + Vector2(c.rect.xMin(), c.rect.yMin()), "bl");
        ExpectNear(corners[2], c.localPosition + Vector2(c.rect.xMax(), c.rect.yMax()), "tr");
    }
}

TEST_F(CanvasRectTransform, SettersKeepTheOtherEdgeWhereItWas) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*apply)(RectTransform&);
        Vector2 anchoredPosition, sizeDelta, anchorMin, anchorMax;
    };
    // Start: point anchor in the middle, pivot (0.5, 0.5), 40 x 20 at (10, 5):
    // offsetMin (-10, -5), offsetMax (30, 15).
    const Case cases[] = {
        {"offsetMin moves the lower-left corner only",
         [](RectTransform& r) {
             // offsetMax stays (30, 15), so the size becomes (50, 30). With a centred pivot the
             // position is the new offsetMin plus half of that: (-20 + 25, -15 + 15) = (5, 0).
             r.SetOffsetMin({-20, -15});
         },
         {5, 0},
         {50, 30},
         {0.5f, 0.5f},
         {0.5f, 0.5f}},
        {"offsetMax moves the upper-right corner only",
         [](RectTransform& r) {
             // Here offsetMin (-10, -5) is the fixed corner: the size is (60, 30) and the position
             // (-10 + 30, -5 + 15) = (20, 10).
             r.SetOffsetMax({50, 25});
         },
         {20, 10},
         {60, 30},
         {0.5f, 0.5f},
         {0.5f, 0.5f}},
        {"size with current anchors",
         [](RectTransform& r) {
             // Changing the anchors leaves anchoredPosition and sizeDelta as numbers, so the rect
             // itself changes; the position is therefore still (10, 5) afterwards.
             r.SetAnchorMin({0, 0.5f});
             r.SetAnchorMax({1, 0.5f});
             // The anchors now span the parent's full 200 width, so a width of 150 is stored as
             // sizeDelta.x = 150 - 200 = -50. The vertical values are not touched.
             r.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
         },
         {10, 5},
         {-50, 20},
         {0, 0.5f},
         {1, 0.5f}},
        {"inset from the left edge",
         [](RectTransform& r) {
             // Both x anchors collapse onto the chosen edge, and the pivot lands at 15 + 60 * 0.5
             // = 45 from it; y keeps its values. From the top edge the distance counts downwards,
             // hence -(5 + 30 * 0.5) = -20 in the next row.
             r.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 15, 60);
         },
         {45, 5},
         {60, 20},
         {0, 0.5f},
         {0, 0.5f}},
        {"inset from the top edge",
         [](RectTransform& r) { r.SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 5, 30); },
         {10, -20},
         {40, 30},
         {0.5f, 1},
         {0.5f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = Child();
        // Puts each new child into the starting state described above the table; anchors and pivot
        // are left at their defaults, which the expected values depend on.
        rt->SetAnchoredPosition({10, 5});
        rt->SetSizeDelta({40, 20});
        c.apply(*rt);
        ExpectNear(rt->anchoredPosition(), c.anchoredPosition, "anchoredPosition");
        ExpectNear(rt->sizeDelta(), c.sizeDelta, "sizeDelta");
        ExpectNear(rt->anchorMin(), c.anchorMin, "anchorMin");
        ExpectNear(rt->anchorMax(), c.anchorMax, "anchorMax");
    }
}

TEST_F(CanvasRectTransform, ChildrenFollowTheParentAndDirectMovesUpdateTheLayout) {
    RectTransform* top = Child();
    // A 20-high strip along the parent's top edge, hanging from its pivot. `inner` fills the
    // strip, so a change to the parent has to pass through two levels to reach it.
    top->SetAnchorMin({0, 1});
    top->SetAnchorMax({1, 1});
    top->SetPivot({0.5f, 1});
    top->SetSizeDelta({0, 20});
    RectTransform* inner = GameObject::Create("Inner", top)->AddComponent<RectTransform>();
    inner->SetAnchorMin({0, 0});
    inner->SetAnchorMax({1, 1});
    inner->SetSizeDelta({0, 0});

    // The parent's pivot is still centred, so its top edge moves to y = 100 and the strip widens
    // to 300 without any call on the children.
    parent->SetSizeDelta({300, 200});
    EXPECT_EQ(top->rect().size(), Vector2(300, 20));
    ExpectNear(top->localPosition(), {0, 100}, "top edge stays on the parent's top");
    EXPECT_EQ(inner->rect().size(), Vector2(300, 20));

    // The parent's rect now runs from (0, 0) to (300, 200) around its pivot, so the middle of its
    // top edge, where the strip is anchored, becomes (150, 200).
    parent->SetPivot({0, 0});
    ExpectNear(top->localPosition(), {150, 200}, "pivot moves the children's reference");

    // Moving the transform directly is converted back into layout values: (160, 190) less the
    // anchor reference (150, 200) gives (10, -10), and z passes through unchanged.
    top->SetLocalPosition({160, 190, 3});
    ExpectNear(top->anchoredPosition(), {10, -10}, "localPosition writes anchoredPosition");
    EXPECT_FLOAT_EQ(top->anchoredPosition3D().z, 3);

    // Reparenting keeps the layout values unless the world position stays.
    RectTransform* other = GameObject::Create("Other")->AddComponent<RectTransform>();
    other->SetSizeDelta({100, 100});
    // With false the layout values win: the stretched width follows the new parent's 100 while
    // anchoredPosition stays (10, -10).
    top->SetParent(other, false);
    ExpectNear(top->anchoredPosition(), {10, -10}, "kept");
    EXPECT_EQ(top->rect().size(), Vector2(100, 20));
    Vector3 world = top->position();
    // With true the world position wins instead, so anchoredPosition has to be recomputed against
    // the other parent's anchors.
    top->SetParent(parent, true);
    ExpectNear(top->position(), world, "world position stays");
}

TEST_F(CanvasRectTransform, ScreenPointsMapIntoTheRect) {
    // An overlay canvas: world x/y are screen pixels.
    RectTransform* rt = Child();
    parent->transform()->SetPosition({540, 960, 0});
    rt->SetSizeDelta({100, 50});
    // Turned a quarter about its pivot at (540, 960). The screen point (540, 1000) is 40 above
    // that, which is 40 along the rect's own x axis, within its half width of 50. The point (600,
    // 960) falls 60 along local y, beyond the half height of 25.
    rt->SetLocalEulerAngles({0, 0, 90});
    Vector2 local;
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {540, 1000}, nullptr, local));
    ExpectNear(local, {40, 0}, "rotated rect");
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {540, 1000}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {600, 960}, nullptr));

    // Through a camera: 1920 px tall screen, size 9.6 -> 100 px a unit.
    GameObject* camNode = GameObject::Create("Camera");
    camNode->transform()->SetPosition({0, 0, -10});
    auto* cam = camNode->AddComponent<Camera>();
    cam->SetOrthographicSize(9.6f);
    // This local hides the fixture's `world` for the rest of the test.
    RectTransform* world = GameObject::Create("World")->AddComponent<RectTransform>();
    world->SetSizeDelta({2, 1});
    world->SetLocalPosition({1, 2, 0});
    // At 100 px a unit around the screen centre (540, 960), pixel (690, 1170) is world (1.5, 2.1);
    // less the rect's position (1, 2), that leaves (0.5, 0.1).
    ASSERT_TRUE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(world, {690, 1170}, cam, local));
    ExpectNear(local, {0.5f, 0.1f}, "camera");
    Vector3 s = cam->WorldToScreenPoint({1, 2, 5});
    ExpectNear(s, {640, 1160}, "world to screen");
    // Screen z is the depth in front of the camera, 5 - (-10) = 15, and is not scaled to pixels.
    EXPECT_NEAR(s.z, 15, 1e-4f);
    ExpectNear(cam->ScreenToWorldPoint(s), {1, 2}, "and back");

    // Seen edge-on there is no point on the plane.
    world->SetLocalEulerAngles({0, 90, 0});
    // The quarter turn about y makes the rect's plane parallel to the view direction, so the ray
    // through the pixel has no single crossing with it and the call reports failure.
    EXPECT_FALSE(
        RectTransformUtility::ScreenPointToLocalPointInRectangle(world, {690, 1170}, cam, local));
}

}  // namespace
}  // namespace ge
