// The UI's draw order is rebuilt only when the hierarchy changes, not when
// a node moves: a node that moves every frame must not rebuild the whole
// order every frame. Moves still reach drawing and hits at once.

#include <gtest/gtest.h>

#include <functional>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/api.h"
#include "gameengine/render/draw_order.h"
#include "render_fixture.h"

namespace ge {
namespace {

using rendertest::RenderWorld;

// Checks two sides of one rule with two coloured boxes on an overlay canvas: which changes move
// the UI hierarchy generation, and that a box which merely moved is still drawn and hit at its new
// place. Members initialise in declaration order, so the world exists before the canvas, and the
// canvas before Box() parents A and B to it.
class CanvasFrameWork : public ::testing::Test {
protected:
    Image* Box(const char* name, Vector2 at, Color c) {
        GameObject* go = GameObject::Create(name, canvas->transform());
        auto* img = go->AddComponent<Image>();
        img->SetColor(c);
        img->rectTransform()->SetSizeDelta({20, 20});
        img->rectTransform()->SetAnchoredPosition(at);
        return img;
    }
    RenderWorld rw;
    GameObject* canvas = [] {
        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        return c;
    }();
    Image* a = Box("A", {-20, 0}, Color::red());
    Image* b = Box("B", {20, 0}, Color::green());
};

TEST_F(CanvasFrameWork, OnlyHierarchyChangesMarkTheDrawOrder) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool marks;
    };
    // The cases run in order on the same two boxes and their changes pile up. A is created before
    // B, so making B the first sibling is a real reorder, and B is already A's child when it is
    // hidden.
    const Case cases[] = {
        {"anchored position",
         [&] {
             a->rectTransform()->SetAnchoredPosition({-25, 5});
         },
         false},
        {"world position",
         [&] {
             a->transform()->SetPosition({40, 45, 0});
         },
         false},
        {"scale",
         [&] {
             a->transform()->SetLocalScale({1.5f, 1.5f, 1});
         },
         false},
        {"rotation", [&] { a->transform()->SetRotation(Quaternion::Euler(0, 0, 10)); }, false},
        {"parent moved",
         [&] {
             canvas->transform()->SetPosition({51, 50, 0});
         },
         false},
        {"sibling order", [&] { b->transform()->SetAsFirstSibling(); }, true},
        {"new parent", [&] { b->transform()->SetParent(a->transform()); }, true},
        {"hidden", [&] { b->gameObject()->SetActive(false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stepping before the counter is read leaves earlier work out of the comparison. There is
        // no step after the change, so the generation must move inside the call itself.
        rw.world.Step();
        uint64_t before = UiHierarchyGeneration();
        c.change();
        EXPECT_EQ(UiHierarchyGeneration() != before, c.marks);
    }
}

TEST_F(CanvasFrameWork, AMovedGraphicIsDrawnAndHitWhereItNowIs) {
    rw.world.Step();
    // Overlay canvas, a unit a pixel, origin at the window's centre.
    EXPECT_PIXEL(rw.Frame(), 30, 50, Color::red(), 0.01f);
    // From the centre at (50, 50), an offset of (0, -30) lands on pixel (50, 20). B stays around
    // (70, 50), so the place A left turns black.
    a->rectTransform()->SetAnchoredPosition({0, -30});
    rw.world.Step();
    FrameImage img = rw.Frame();
    EXPECT_PIXEL(img, 30, 50, Color::black(), 0.01f);
    EXPECT_PIXEL(img, 50, 20, Color::red(), 0.01f);
    EXPECT_TRUE(a->Raycast({50, 20}, nullptr));
    EXPECT_FALSE(a->Raycast({30, 50}, nullptr));
    // Depth follows sibling order, which the move left alone.
    EXPECT_EQ(a->depth(), 0);
    EXPECT_EQ(b->depth(), 1);
}

}  // namespace
}  // namespace ge
