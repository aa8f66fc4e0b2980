// The window side: the design size scaled to the screen, resizing, world
// text sorted with sprites, and screenshots.

#include <gtest/gtest.h>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/canvas_scaler.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/api.h"
#include "gameengine/core/errors.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/text_mesh.h"
#include "render_fixture.h"

namespace ge {
namespace {

using rendertest::RenderWorld;

TEST(RenderScaler, DesignSizeMapsOntoTheScreen) {
    struct Case {
        const char* name;
        Vector2 screen;
        CanvasScaler::ScreenMatchMode mode;
        float match;
        float expected;
    };
    using M = CanvasScaler::ScreenMatchMode;
    // With a 1080 x 1920 design, the tall phone has a width ratio of 1 and a height ratio of 2340
    // / 1920 = 1.21875. Match 0 takes the first, 1 the second, and 0.5 their geometric mean, about
    // 1.104, not the average. Expand takes the smaller ratio and Shrink the larger. At half size
    // both ratios are 0.5, so the match value makes no difference.
    const Case cases[] = {
        {"design size", {1080, 1920}, M::MatchWidthOrHeight, 0, 1},
        {"half size, any match", {540, 960}, M::MatchWidthOrHeight, 0.7f, 0.5f},
        {"tall phone, match width", {1080, 2340}, M::MatchWidthOrHeight, 0, 1},
        {"tall phone, match height", {1080, 2340}, M::MatchWidthOrHeight, 1, 2340 / 1920.0f},
        {"tall phone, halfway",
         {1080, 2340},
         M::MatchWidthOrHeight,
         0.5f,
         std::sqrt(2340 / 1920.0f)},
        {"tall phone, expand keeps all of the design", {1080, 2340}, M::Expand, 0, 1},
        {"tall phone, shrink fills the screen", {1080, 2340}, M::Shrink, 0, 2340 / 1920.0f},
        {"landscape window, expand", {1920, 1080}, M::Expand, 0, 1080 / 1920.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No game object or window is needed: the factor follows from the settings and the size
        // passed in.
        CanvasScaler scaler;
        scaler.SetScreenMatchMode(c.mode);
        scaler.SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(scaler.ComputeScaleFactor(c.screen), c.expected, 1e-5f);
    }
}

TEST(RenderWindow, ResizingRescalesTheCanvas) {
    RenderWorld rw(270, 480);
    EXPECT_EQ(Screen::width(), 270);
    EXPECT_EQ(Screen::height(), 480);
    GameObject* c = GameObject::Create("Canvas");
    auto* canvas = c->AddComponent<Canvas>();
    c->AddComponent<CanvasScaler>();
    GameObject* fill = GameObject::Create("Fill", c->transform());
    auto* img = fill->AddComponent<Image>();
    img->SetColor(Color::green());
    // Anchors at opposite corners with no extra size stretch the image over the whole canvas, so
    // it follows each resize.
    img->rectTransform()->SetAnchorMin({0, 0});
    img->rectTransform()->SetAnchorMax({1, 1});
    img->rectTransform()->SetSizeDelta({0, 0});
    GameObject* corner = GameObject::Create("Corner", c->transform());
    auto* mark = corner->AddComponent<Image>();
    mark->SetColor(Color::red());
    // Anchors and pivot all at the top-right corner pin the mark there whatever the canvas size.
    mark->rectTransform()->SetAnchorMin({1, 1});
    mark->rectTransform()->SetAnchorMax({1, 1});
    mark->rectTransform()->SetPivot({1, 1});
    mark->rectTransform()->SetSizeDelta({100, 100});  // design units

    // The scale factor and the canvas rect are read only after a step, here and again after the
    // resize.
    rw.world.Step();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.25f);
    EXPECT_EQ(canvas->rectTransform()->rect().size(), Vector2(1080, 1920));
    auto img1 = rw.Frame();
    // The mark is 100 x 0.25 = 25 px wide and begins at x = 245, so 260 lies on it and 240 on the
    // fill.
    EXPECT_PIXEL(img1, 260, 470, Color::red(), 0.01f);  // 25 px in the top-right corner
    EXPECT_PIXEL(img1, 240, 470, Color::green(), 0.01f);

    // The width sets the scale: 540 / 1080 = 0.5. The canvas then becomes 1170 / 0.5 = 2340 units
    // tall instead of being squeezed to the design height.
    rw.rs->Resize(540, 1170);  // a taller phone
    rw.world.Step();
    EXPECT_EQ(Screen::height(), 1170);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    EXPECT_EQ(canvas->rectTransform()->rect().size(), Vector2(1080, 2340));
    auto img2 = rw.Frame();
    EXPECT_EQ(img2.width, 540);
    // The mark has grown to 50 px and begins at x = 490, between the two pixels read here.
    EXPECT_PIXEL(img2, 535, 1165, Color::red(), 0.01f);
    EXPECT_PIXEL(img2, 480, 1165, Color::green(), 0.01f);
    EXPECT_PIXEL(img2, 10, 10, Color::green(), 0.01f);
}

TEST(RenderWindow, WorldTextSortsWithSprites) {
    RenderWorld rw;
    rw.AddCamera();
    GameObject* back = GameObject::Create("Back");
    auto* sr = back->AddComponent<SpriteRenderer>();
    // 4 texels at 0.5 a unit make 8 units, or 80 px, so blue lies behind the whole label.
    sr->SetSprite(Sprite::Create(rendertest::Solid(4, 4, Color::white()), {}, {0.5f, 0.5f}, 0.5f));
    sr->SetColor(Color::blue());
    sr->SetSortingOrder(5);

    GameObject* label = GameObject::Create("Label");
    auto* tm = label->AddComponent<TextMesh>();
    // The full block character fills its cell, so the centre pixel is text colour and not a gap in
    // a letter.
    tm->SetText("\u2588");
    tm->SetFontSize(40);
    tm->SetCharacterSize(1);  // 4 world units, 40 px tall
    tm->SetAnchor(TextAnchor::MiddleCenter);
    tm->SetColor(Color::yellow());
    // The test never adds this renderer; it has to come with the text. The assertion stops the
    // test before the pointer is used.
    auto* mr = label->GetComponent<MeshRenderer>();
    ASSERT_NE(mr, nullptr);

    mr->SetSortingOrder(7);
    EXPECT_PIXEL(rw.Frame(), 50, 50, Color::yellow(), 0.02f);
    EXPECT_TRUE(mr->isVisible());
    mr->SetSortingOrder(3);
    EXPECT_PIXEL(rw.Frame(), 50, 50, Color::blue(), 0.02f);
    // Same order: the later node draws on top.
    mr->SetSortingOrder(5);
    EXPECT_PIXEL(rw.Frame(), 50, 50, Color::yellow(), 0.02f);
    // The orders are still equal at 5, so making the label the first sibling leaves the sprite as
    // the later node, on top.
    label->transform()->SetAsFirstSibling();
    EXPECT_PIXEL(rw.Frame(), 50, 50, Color::blue(), 0.02f);
}

TEST(RenderWindow, ScreenshotsAreWrittenAsPng) {
    testing::World world;
    // The size is set before the first screenshot opens the window, and the picture must come out
    // at this size.
    world.runtime().screen().width = 64;
    world.runtime().screen().height = 32;
    GameObject* c = GameObject::Create("Canvas");
    c->AddComponent<Canvas>();
    GameObject::Create("Box", c->transform())->AddComponent<Image>()->SetColor(Color::red());
    // The test does not make the "shots" folder, so saving has to create it.
    auto path = world.folder() / "shots" / "frame.png";
    testing::SaveScreenshot(world.runtime(), path);  // opens a headless window on first use
    SDL_Surface* s = IMG_Load(path.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 64);
    EXPECT_EQ(s->h, 32);
    SDL_FreeSurface(s);
    try {
        // No folder can be made under /proc, so the save must throw, and the message must carry
        // the path.
        testing::SaveScreenshot(world.runtime(), "/proc/no/such/place.png");
        ADD_FAILURE() << "no error";
    } catch (const SystemException& e) {
        EXPECT_NE(std::string(e.what()).find("/proc/no/such/place.png"), std::string::npos);
    }
}

}  // namespace
}  // namespace ge
