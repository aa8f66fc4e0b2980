// Frames that would draw what the window already shows are neither drawn
// nor shown; every change to the picture is, and so is a window that must be
// drawn again. What the window shows is read back without drawing, so a
// frame counted as shown but not drawn (or a change taken for none) shows up
// as a difference from a fresh capture.

#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/api.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/text_mesh.h"
#include "render_fixture.h"

namespace ge {
namespace {

using rendertest::RenderWorld;

// The window's pixels as they are, without drawing a frame.
FrameImage OnScreen(RenderSystem& rs) {
    FrameImage img;
    img.width = rs.width();
    img.height = rs.height();
    img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
    EXPECT_EQ(SDL_RenderReadPixels(rs.renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, img.rgba.data(),
                                   img.width * 4),
              0);
    return img;
}

class RenderPresent : public ::testing::Test {
protected:
    void SetUp() override {
        rw.AddCamera(5, Color::black());
        GameObject* s = GameObject::Create("Sprite");
        s->transform()->SetPosition({-2, 2, 0});
        sprite = s->AddComponent<SpriteRenderer>();
        sprite->SetSprite(Sprite::Create(texture, {}, {0.5f, 0.5f}, 2));
        sprite->SetColor(Color::red());

        GameObject* label = GameObject::Create("Label");
        label->transform()->SetPosition({2, -2, 0});
        text = label->AddComponent<TextMesh>();
        text->SetText("A");
        text->SetFontSize(20);
        text->SetCharacterSize(1);
        text->SetColor(Color::yellow());

        GameObject* c = GameObject::Create("Canvas");
        c->AddComponent<Canvas>();
        GameObject* box = GameObject::Create("Box", c->transform());
        image = box->AddComponent<Image>();
        image->SetColor(Color::green());
        image->rectTransform()->SetSizeDelta({20, 20});
    }

    // Steps one frame; true when it was drawn and shown.
    bool StepShows() {
        uint64_t before = rw.rs->framesPresented();
        rw.world.Step();
        return rw.rs->framesPresented() > before;
    }

    // The window shows what a fresh capture draws.
    void ExpectScreenCurrent() {
        FrameImage shown = OnScreen(*rw.rs);
        FrameImage fresh = rw.rs->Capture();
        ASSERT_EQ(shown.width, fresh.width);
        ASSERT_EQ(shown.height, fresh.height);
        EXPECT_TRUE(shown.rgba == fresh.rgba) << "the window shows an old picture";
    }

    RenderWorld rw;
    std::shared_ptr<Texture> texture = rendertest::Solid(4, 4, Color::white());
    SpriteRenderer* sprite = nullptr;
    TextMesh* text = nullptr;
    Image* image = nullptr;
};

TEST_F(RenderPresent, OnlyChangedFramesAreDrawnAndShown) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool shown;
    };
    auto windowEvent = [this](Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(rw.rs->window());
        e.window.event = event;
        SDL_PushEvent(&e);
    };
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"the same colour set again", [&] { sprite->SetColor(Color::red()); }, false},
        {"sprite moved",
         [&] {
             sprite->transform()->SetPosition({-2, 1, 0});
         },
         true},
        {"sprite tinted", [&] { sprite->SetColor(Color::blue()); }, true},
        // Same texture object, new pixels: only its contents tell.
        {"texture pixels applied",
         [&] {
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x)
                     texture->SetPixel(x, y, Color(1, 0, 1, 1));
             texture->Apply();
         },
         true},
        {"canvas image recoloured", [&] { image->SetColor(Color(0, 1, 1, 1)); }, true},
        {"text changed", [&] { text->SetText("W"); }, true},
        {"camera background", [&] { Camera::main()->SetBackgroundColor(Color::gray()); }, true},
        {"object hidden", [&] { sprite->gameObject()->SetActive(false); }, true},
        {"object shown again", [&] { sprite->gameObject()->SetActive(true); }, true},
        {"asked to draw again", [&] { rw.rs->Invalidate(); }, true},
        {"window exposed", [&] { windowEvent(SDL_WINDOWEVENT_EXPOSED); }, true},
        {"window restored", [&] { windowEvent(SDL_WINDOWEVENT_RESTORED); }, true},
        {"window resized", [&] { rw.rs->Resize(80, 120); }, true},
    };
    ASSERT_TRUE(StepShows()) << "the first frame";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(StepShows(), c.shown);
        ExpectScreenCurrent();
        EXPECT_FALSE(StepShows()) << "nothing changed since";
    }
}

TEST_F(RenderPresent, MotionEveryFrameIsShownEveryFrame) {
    rw.world.Step();
    uint64_t shown = rw.rs->framesPresented(), skipped = rw.rs->framesSkipped();
    for (int i = 1; i <= 5; ++i) {
        sprite->transform()->SetPosition({-2, 2 - 0.3f * i, 0});
        rw.world.Step();
    }
    EXPECT_EQ(rw.rs->framesPresented() - shown, 5u);
    EXPECT_EQ(rw.rs->framesSkipped(), skipped);
    ExpectScreenCurrent();
}

TEST_F(RenderPresent, CapturesDrawTheStateAsItIsNow) {
    rw.world.Step(3);
    EXPECT_EQ(rw.rs->framesPresented(), 1u);
    EXPECT_EQ(rw.rs->framesSkipped(), 2u);
    // Before any frame has shown the change.
    image->SetColor(Color::white());
    EXPECT_PIXEL(rw.Frame(), 50, 50, Color::white(), 0.01f);
    // The capture is not what the window shows: the next frame still is.
    EXPECT_TRUE(StepShows());
    EXPECT_FALSE(StepShows());
    EXPECT_PIXEL(rw.Frame(), 50, 50, Color::white(), 0.01f);
}

}  // namespace
}  // namespace ge
