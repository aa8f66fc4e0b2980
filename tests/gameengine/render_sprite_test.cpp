// Sprite drawing: one draw order with canvases, tint, flips, and the full 3D
// transform, checked against computed pixels and a reference image.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>

#include "gameengine/assets/resources.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/api.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/sorting_layer.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"
#include "render_fixture.h"

namespace ge {
namespace {

using rendertest::RenderWorld;

// Each case is wrong in a different stage: the XML itself, the root element, then the value of an
// attribute. Loading must give nothing and log a line that names the file.
TEST(SpriteFiles, ABadSpriteFileIsNamedAndGivesNoSprite) {
    struct Case {
        const char* text;
        const char* logged;
    };
    const Case cases[] = {
        {"<sprite pivot=\"0 0\"",
         "Textures/frame.sprite.xml:1:19: XML error: Error parsing start element tag"},
        {"<sprites/>", "Textures/frame.sprite.xml: the root element is <sprites>, not <sprite>"},
        {"<sprite pivot=\"0\"/>", "Textures/frame.sprite.xml: pivot is not 'x y'"},
    };
    testing::World world;
    auto dir = world.contentDir() / "Resources/Textures";
    std::filesystem::create_directories(dir);
    // The picture beside the description is a real one, so the sprite file is the only thing
    // wrong.
    ASSERT_EQ(
        IMG_SavePNG(Texture::Create(2, 2, Color::white())->surface(), (dir / "frame.png").c_str()),
        0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        world.WriteContent("Resources/Textures/frame.sprite.xml", c.text);
        // Without this a message left by an earlier case could satisfy the check below.
        world.log().Clear();
        EXPECT_FALSE(Resources::Load<Sprite>("Textures/frame"));
        EXPECT_TRUE(world.log().Contains(c.logged)) << c.logged;
        // The cases share one path, so whatever the failed load left behind is dropped before the
        // file is written again.
        Resources::UnloadUnusedAssets();
    }
}

// Shared scene for the sprite tests. The view shows 10 px to a unit on a 100 px screen, so the
// world origin falls on pixel (50, 50) and a point at x = 3 on pixel 80. The camera's initializer
// uses the world, so rw has to stay declared before it.
class RenderSprites : public ::testing::Test {
protected:
    RenderWorld rw;
    Camera* cam = rw.AddCamera();

    // A 2 x 2 unit sprite (20 x 20 px) centred at (x, y).
    SpriteRenderer* Quad(const char* name, Color c, float x = 0, float y = 0,
                         GameObject* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
        go->transform()->SetPosition({x, y, 0});
        auto* sr = go->AddComponent<SpriteRenderer>();
        // 4 texels at 2 texels a unit give the 2 units; the middle pivot centres the sprite on its
        // node.
        sr->SetSprite(Sprite::Create(rendertest::Solid(4, 4, Color::white()), {}, {0.5f, 0.5f}, 2));
        sr->SetColor(c);
        return sr;
    }
};

// Everything is stacked on the same spot, so the one pixel read at the centre tells which renderer
// was drawn last.
TEST_F(RenderSprites, OneOrderForSpritesAndCanvases) {
    // Layers named later draw over those named earlier: Front over Default over Back. The names
    // are set up before any renderer asks for one.
    SortingLayer::SetOrder({"Back", "Default", "Front"});
    struct Layer {
        const char* layer;
        int order;
    };
    struct Case {
        const char* name;
        Layer red, green;  // red is created first (earlier in the hierarchy)
        bool canvasBlue;   // a camera canvas drawing blue at the same spot
        Layer blue;
        Color expected;
    };
    // The sort compares layer first, then order, then place in the hierarchy. In "layer beats
    // order" red has order -5 and green 10, yet red wins because Front comes after Default; the
    // orders count only within one layer.
    const Case cases[] = {
        {"hierarchy breaks ties", {"Default", 0}, {"Default", 0}, false, {}, Color::green()},
        {"order beats hierarchy", {"Default", 3}, {"Default", 1}, false, {}, Color::red()},
        {"layer beats order", {"Front", -5}, {"Default", 10}, false, {}, Color::red()},
        {"lower layer below", {"Back", 9}, {"Default", 0}, false, {}, Color::green()},
        {"canvas above by order",
         {"Default", 0},
         {"Default", 1},
         true,
         {"Default", 2},
         Color::blue()},
        {"sprite above canvas",
         {"Default", 0},
         {"Default", 3},
         true,
         {"Default", 2},
         Color::green()},
        {"canvas layer wins", {"Front", 0}, {"Default", 0}, true, {"Front", 1}, Color::blue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* root = GameObject::Create("Root");
        auto* r = Quad("Red", Color::red(), 0, 0, root);
        // Made second under the same root, green is the later sibling and wins when layer and
        // order are equal.
        auto* g = Quad("Green", Color::green(), 0, 0, root);
        r->SetSortingLayerName(c.red.layer);
        r->SetSortingOrder(c.red.order);
        g->SetSortingLayerName(c.green.layer);
        g->SetSortingOrder(c.green.order);
        if (c.canvasBlue) {
            GameObject* cv = GameObject::Create("Canvas", root->transform());
            auto* canvas = cv->AddComponent<Canvas>();
            // Tied to the camera, the canvas takes its place among the sprites by layer and order,
            // which is what the blue cases look at.
            canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
            canvas->SetWorldCamera(cam);
            canvas->SetSortingLayerName(c.blue.layer);
            canvas->SetSortingOrder(c.blue.order);
            GameObject* box = GameObject::Create("Box", cv->transform());
            box->AddComponent<Image>()->SetColor(Color::blue());
            // 100 x 100 canvas units over the 100 px screen; 10 x 10 in the middle.
            static_cast<RectTransform*>(box->transform())->SetSizeDelta({10, 10});
        }
        auto img = rw.Frame();
        EXPECT_PIXEL(img, 50, 50, c.expected, 0.01f);
        // Removed at once, so that the next case does not draw among this one's sprites.
        DestroyImmediate(root);
    }
}

// The renderers' hierarchy order is kept between frames and worked out
// again when the hierarchy changes: each step changes only the world
// sprites, never the canvas, and the pixel shows who is on top.
TEST_F(RenderSprites, TheOrderFollowsHierarchyChangesBetweenFrames) {
    GameObject* root = GameObject::Create("Root");
    // Made first, so whatever is moved under it comes before the canvas in the hierarchy. A later
    // step uses that to put red back below blue.
    GameObject* holder = GameObject::Create("Holder", root->transform());
    SpriteRenderer* red = Quad("Red", Color::red(), 0, 0, root);
    GameObject* cv = GameObject::Create("Canvas", root->transform());
    auto* canvas = cv->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    GameObject* box = GameObject::Create("Box", cv->transform());
    box->AddComponent<Image>()->SetColor(Color::blue());
    static_cast<RectTransform*>(box->transform())->SetSizeDelta({10, 10});
    // Filled in by the step that adds the sprite. The steps capture it by reference, so the later
    // one that switches it off sees the new value.
    SpriteRenderer* green = nullptr;
    struct Step {
        const char* what;
        std::function<void()> change;
        Color top;
    };
    // The steps build on each other and must run in this order. Switching red on again shows red
    // only because an earlier step made it the last sibling, and once it sits under the holder,
    // before the canvas, it needs its order raised from 0 to 1 to beat the canvas.
    const Step steps[] = {
        {"the canvas after the sprite", [] {}, Color::blue()},
        {"the sprite moved last", [&] { red->transform()->SetAsLastSibling(); }, Color::red()},
        {"the sprite switched off", [&] { red->SetEnabled(false); }, Color::blue()},
        {"and on again", [&] { red->SetEnabled(true); }, Color::red()},
        {"its node moved under one before the canvas",
         [&] { red->transform()->SetParent(holder->transform()); }, Color::blue()},
        {"a sprite added after the canvas",
         [&] { green = Quad("Green", Color::green(), 0, 0, root); }, Color::green()},
        {"that one's node switched off", [&] { green->gameObject()->SetActive(false); },
         Color::blue()},
        {"the first one's order raised", [&] { red->SetSortingOrder(1); }, Color::red()},
        {"and destroyed", [&] { DestroyImmediate(red); }, Color::blue()},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        // A frame passes between the change and the picture, so an order kept from the frame
        // before has its chance to be wrongly used again.
        rw.world.Step(1);
        EXPECT_PIXEL(rw.Frame(), 50, 50, s.top, 0.01f);
    }
    DestroyImmediate(root);
}

TEST_F(RenderSprites, TintAndAlphaBlendOverTheBackground) {
    cam->SetBackgroundColor({0.2f, 0.4f, 0.6f, 1});
    // At alpha 0.5 the result is the plain average with the background: red (1 + 0.2) / 2 = 0.6,
    // green 0.4 / 2 = 0.2, blue 0.6 / 2 = 0.3. No gamma conversion enters into it.
    Quad("Half", Color(1, 0, 0, 0.5f));
    // Centred on pixel 80 and 20 px wide, it covers 70 to 90 and stays clear of the other sprite,
    // which ends at 60.
    auto* dim = Quad("Dim", Color(0.5f, 0.5f, 0.5f, 1), 3, 0);
    // The two colours multiply channel by channel: 0.5 x 1, 0.5 x 0 and 0.5 x 1 give the (0.5, 0,
    // 0.5) expected below.
    dim->SetMaterialColor({1, 0, 1, 1});
    auto img = rw.Frame();
    EXPECT_PIXEL(img, 50, 50, Color(0.6f, 0.2f, 0.3f), 0.015f);  // red over blue-grey at half
    EXPECT_PIXEL(img, 80, 50, Color(0.5f, 0, 0.5f), 0.015f);     // colour x material colour
    EXPECT_PIXEL(img, 10, 10, Color(0.2f, 0.4f, 0.6f), 0.01f);   // background
}

// The texture is red on its left half and blue on its right, so the colours either side of the
// centre show a mirror or a turn, and the pixel farther out shows a change of width.
TEST_F(RenderSprites, FlipsAndRotationsMoveThePixels) {
    auto halves = rendertest::Halves(8, 8, Color::red(), Color::blue());
    struct Case {
        const char* name;
        bool flipX;
        Vector3 euler;
        // Pixels 3 px left and right of the centre, and 8 px right (outside
        // when the quad is narrowed to half its width).
        Color left, right, farRight;
    };
    const Color bg = Color::black();
    // Turned 60 degrees about y, the half width of 10 px shrinks by cos 60 to 5 px: 3 px from the
    // centre is still inside, 8 px is background. About x it is the height that shrinks, and the
    // row through the centre stays covered. The half turn about y shows the sprite from behind, so
    // back faces must be drawn, with the halves swapped.
    const Case cases[] = {
        {"plain", false, {0, 0, 0}, Color::red(), Color::blue(), Color::blue()},
        {"flipX", true, {0, 0, 0}, Color::blue(), Color::red(), Color::red()},
        {"half turn about z", false, {0, 0, 180}, Color::blue(), Color::red(), Color::red()},
        {"60 degrees about y", false, {0, 60, 0}, Color::red(), Color::blue(), bg},
        {"half turn about y", false, {0, 180, 0}, Color::blue(), Color::red(), Color::red()},
        {"60 degrees about x keeps the width",
         false,
         {60, 0, 0},
         Color::red(),
         Color::blue(),
         Color::blue()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = GameObject::Create("Sprite");
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->SetSprite(Sprite::Create(halves, {}, {0.5f, 0.5f}, 4));  // 2 x 2 units, 20 px
        sr->SetFlipX(c.flipX);
        go->transform()->SetLocalEulerAngles(c.euler);
        auto img = rw.Frame();
        EXPECT_PIXEL(img, 47, 50, c.left, 0.02f);
        EXPECT_PIXEL(img, 53, 50, c.right, 0.02f);
        EXPECT_PIXEL(img, 58, 50, c.farRight, 0.02f);
        DestroyImmediate(go);
    }
}

// Covers the full 3D transform where single pixels would say too little: four tilted sprites,
// compared as a whole with a stored picture.
TEST_F(RenderSprites, TiltedSpritesMatchTheReference) {
    cam->SetBackgroundColor({0.1f, 0.1f, 0.15f, 1});
    auto tex = Texture::Create(16, 16, Color::white());
    // Red grows along x, green along y, and blue alternates in blocks of 4 texels, so no two
    // corners look alike and a flipped or swapped axis changes the picture.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            tex->SetPixel(x, y, Color(x / 15.0f, y / 15.0f, ((x / 4 + y / 4) % 2) ? 1.0f : 0.2f));
    // Keeps texel edges hard, so a small shift in the mapping is not smoothed away.
    tex->SetFilterMode(FilterMode::Point);
    // One turn about each axis alone, then all three together, where the order in which they are
    // applied matters.
    const Vector3 eulers[] = {{0, 0, 30}, {50, 0, 0}, {0, 50, 0}, {30, 40, 20}};
    const Vector2 places[] = {{-2.5f, 2.5f}, {2.5f, 2.5f}, {-2.5f, -2.5f}, {2.5f, -2.5f}};
    for (int i = 0; i < 4; ++i) {
        GameObject* go = GameObject::Create("Tilted");
        go->transform()->SetPosition({places[i].x, places[i].y, 0});
        go->transform()->SetLocalEulerAngles(eulers[i]);
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->SetSprite(Sprite::Create(tex, {}, {0.5f, 0.5f}, 5));  // 3.2 units wide
        // Only the sprite turned about all three axes is see-through, which puts blending on a
        // tilted quad into the reference as well.
        sr->SetColor(i == 3 ? Color(1, 1, 1, 0.7f) : Color::white());
    }
    rendertest::ExpectMatchesReference(rw.Frame(), "sprites_tilted");
}

}  // namespace
}  // namespace ge
