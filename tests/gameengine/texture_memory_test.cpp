// Textures read from images free their pixels while the renderer's copies
// serve the draws, and decode them again when they are read: the pixels and
// the picture stay the same through a freed texture, a renderer made again,
// and SetPixel/Apply. Scaled copies that later draws replaced are freed.

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "gameengine/assets/resources.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/texture.h"
#include "render_fixture.h"

namespace ge {
namespace {

using rendertest::RenderWorld;

// More frames than a texture keeps unused pixels or replaced copies.
constexpr int kPastKeep = 90;
// More frames than the renderer's copies of a texture no frame shows stay.
constexpr int kPastHidden = 330;

// Every pixel its own colour, some of them see-through, so a draw of it is
// blended and a wrong or shifted pixel shows.
Color Pattern(int x, int y) {
    return Color(x / 7.0f, y / 7.0f, ((x + y) % 3) / 2.0f, (x + 2 * y) % 5 == 0 ? 0.4f : 1.0f);
}

std::string PatternPng(const std::filesystem::path& file) {
    auto t = Texture::Create(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            t->SetPixel(x, y, Pattern(x, y));
    std::filesystem::create_directories(file.parent_path());
    EXPECT_EQ(IMG_SavePNG(t->surface(), file.c_str()), 0) << IMG_GetError();
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void ExpectPattern(const Texture& t) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            Color want = Pattern(x, y), got = t.GetPixel(x, y);
            // Within the rounding to 8 bits a channel.
            ASSERT_LE(rendertest::Diff(got, want), 0.6f / 255) << x << ", " << y;
            ASSERT_NEAR(got.a, want.a, 0.6f / 255) << x << ", " << y;
        }
}

TEST(TexturePixels, AnImageTextureFreesItsPixelsAndDecodesThemAgain) {
    testing::World world;
    const auto file = world.contentDir() / "Resources/Textures/pattern.png";
    const std::string png = PatternPng(file);
    struct Case {
        const char* source;
        std::shared_ptr<Texture> texture;
    };
    const Case cases[] = {
        {"Resources texture", Resources::Load<Texture>("Textures/pattern")},
        {"Resources sprite", Resources::Load<Sprite>("Textures/pattern")->texture()},
        {"file", Texture::FromFile(file)},
        {"bytes", Texture::FromBytes(png, "pattern")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ASSERT_TRUE(c.texture);
        ASSERT_TRUE(c.texture->ReleasePixels());
        EXPECT_FALSE(c.texture->pixelsInMemory());
        EXPECT_EQ(c.texture->width(), 8);
        EXPECT_EQ(c.texture->height(), 8);
        ExpectPattern(*c.texture);
        EXPECT_TRUE(c.texture->pixelsInMemory());
    }
    // Made in memory, or changed: nothing to decode them from.
    auto made = Texture::Create(4, 4, Color::white());
    EXPECT_FALSE(made->ReleasePixels());
    auto changed = Texture::FromFile(file);
    changed->SetPixel(0, 0, Color::red());
    EXPECT_FALSE(changed->ReleasePixels());
    EXPECT_EQ(changed->GetPixel(0, 0), Color::red());
}

class TextureMemory : public ::testing::Test {
protected:
    RenderWorld rw;
    Camera* cam = rw.AddCamera();
    std::shared_ptr<Sprite> sprite;

    void SetUp() override {
        PatternPng(rw.world.contentDir() / "Resources/Textures/pattern.png");
        sprite = Resources::Load<Sprite>("Textures/pattern");
        ASSERT_TRUE(sprite);
    }
    // The sprite drawn at pixelsPerUnit ppu (10: 8 px, unscaled) centred at x.
    SpriteRenderer* Show(float x, float ppu) {
        auto s = Sprite::Create(sprite->texture(), {}, {0.5f, 0.5f}, ppu);
        GameObject* go = GameObject::Create("pattern");
        go->transform()->SetPosition({x, 0, 0});
        auto* sr = go->AddComponent<SpriteRenderer>();
        sr->SetSprite(s);
        return sr;
    }
    // A renderer made again, at the same size as before.
    void RemakeRenderer() {
        rw.rs->Resize(60, 60);
        rw.rs->Resize(100, 100);
    }
};

TEST_F(TextureMemory, ThePictureStaysThroughFreedPixelsAndANewRenderer) {
    Show(-2, 10);   // a plain copy from the renderer's copy
    Show(2, 2.5f);  // 32 px: a scaled copy
    rw.world.Step(1);
    const FrameImage before = rw.Frame();
    rw.world.Step(kPastKeep);
    EXPECT_FALSE(sprite->texture()->pixelsInMemory());
    EXPECT_EQ(rw.Frame().rgba, before.rgba);
    RemakeRenderer();
    rw.world.Step(1);
    EXPECT_EQ(rw.Frame().rgba, before.rgba);
    ExpectPattern(*sprite->texture());
}

TEST_F(TextureMemory, SetPixelAndApplyOnFreedPixelsKeepTheChange) {
    Show(0, 10);
    rw.world.Step(kPastKeep);
    const FrameImage before = rw.Frame();
    auto& t = *sprite->texture();
    ASSERT_FALSE(t.pixelsInMemory());
    t.SetPixel(3, 3, Color::red());
    t.Apply();
    rw.world.Step(kPastKeep);
    EXPECT_TRUE(t.pixelsInMemory());
    // The sprite covers 46..53 on both axes: texture pixel (3, 3) is at 49, 49.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "after Apply" : "after a new renderer");
        const FrameImage after = rw.Frame();
        EXPECT_PIXEL(after, 49, 49, Color::red(), 1 / 255.0f);
        EXPECT_EQ(after.At(48, 49), before.At(48, 49));
        EXPECT_EQ(after.At(50, 50), before.At(50, 50));
        RemakeRenderer();
        rw.world.Step(1);
    }
    EXPECT_EQ(t.GetPixel(3, 3), Color::red());
    EXPECT_EQ(t.GetPixel(4, 3), sprite->texture()->GetPixel(4, 3));
}

// A texture loaded ahead of its first draw (the map's next background pair)
// keeps its pixels for a while before the renderer holds its copy: were they
// freed first, the frame that first shows it would decode the image again.
// One that stays unshown lets them go in the end.
TEST_F(TextureMemory, PixelsStayLongerUntilTheRendererHoldsTheirCopy) {
    SpriteRenderer* drawn = Show(0, 10);
    rw.world.Step(1);
    const std::string png = PatternPng(rw.world.contentDir() / "Resources/Textures/ahead.png");
    auto ahead = Texture::FromBytes(png, "ahead");
    auto unshown = Texture::FromBytes(png, "unshown");
    rw.world.Step(kPastKeep);
    EXPECT_TRUE(ahead->pixelsInMemory()) << "loaded, not drawn yet";
    drawn->SetSprite(Sprite::Create(ahead, {}, {0.5f, 0.5f}, 10));
    rw.world.Step(kPastKeep);
    EXPECT_FALSE(ahead->pixelsInMemory()) << "drawn from the renderer's copy since";
    rw.world.Step(600);
    EXPECT_FALSE(unshown->pixelsInMemory()) << "never drawn, long unused";
}

// A screen asleep behind another (the map behind a level) gives back its
// renderer copies; one that stays on screen keeps them even while nothing
// on it changes, so no frame is drawn, and shown again it looks the same.
TEST_F(TextureMemory, CopiesOfATextureNoFrameShowsAreFreedAndMadeAgain) {
    SpriteRenderer* plain = Show(-2, 10);
    SpriteRenderer* scaled = Show(2, 2.5f);
    PatternPng(rw.world.contentDir() / "Resources/Textures/still.png");
    auto still = Resources::Load<Sprite>("Textures/still");
    ASSERT_TRUE(still);
    GameObject* stillGo = GameObject::Create("still");
    stillGo->transform()->SetPosition({0, 3, 0});
    stillGo->AddComponent<SpriteRenderer>()->SetSprite(
        Sprite::Create(still->texture(), {}, {0.5f, 0.5f}, 10));
    rw.world.Step(1);
    const FrameImage before = rw.Frame();
    const Texture& t = *sprite->texture();
    EXPECT_EQ(t.rendererCopies(), 2u);

    plain->gameObject()->SetActive(false);
    scaled->gameObject()->SetActive(false);
    rw.world.Step(kPastHidden);
    EXPECT_EQ(t.rendererCopies(), 0u);
    EXPECT_FALSE(t.pixelsInMemory());
    EXPECT_EQ(still->texture()->rendererCopies(), 1u) << "on screen all along";

    plain->gameObject()->SetActive(true);
    scaled->gameObject()->SetActive(true);
    rw.world.Step(1);
    EXPECT_EQ(rw.Frame().rgba, before.rgba);
    EXPECT_EQ(t.rendererCopies(), 2u);
}

// What lies just off the screen (the map's next pictures, loaded ahead of
// the scroll) may be on it in the next frame: it keeps what drawing it needs
// however long it waits there, its renderer copies, or its pixels while it
// has none, so the frame that brings it in decodes nothing. Switched off, it
// gives them back.
TEST_F(TextureMemory, ATextureJustOffTheScreenKeepsWhatDrawingItNeeds) {
    SpriteRenderer* drawn = Show(0, 10);
    rw.world.Step(1);
    const Texture& t = *sprite->texture();
    ASSERT_EQ(t.rendererCopies(), 1u);
    const std::string png = PatternPng(rw.world.contentDir() / "Resources/Textures/ahead.png");
    auto ahead = Texture::FromBytes(png, "ahead");
    SpriteRenderer* waiting = Show(12, 10);
    waiting->SetSprite(Sprite::Create(ahead, {}, {0.5f, 0.5f}, 10));
    drawn->transform()->SetPosition({-12, 0, 0});
    rw.world.Step(kPastHidden + 600);
    EXPECT_EQ(t.rendererCopies(), 1u) << "drawn before, off the screen since";
    EXPECT_TRUE(ahead->pixelsInMemory()) << "never drawn, off the screen";

    drawn->gameObject()->SetActive(false);
    waiting->gameObject()->SetActive(false);
    rw.world.Step(kPastHidden + 600);
    EXPECT_EQ(t.rendererCopies(), 0u);
    EXPECT_FALSE(ahead->pixelsInMemory());
}

TEST_F(TextureMemory, ScaledCopiesThatLaterDrawsReplacedAreFreed) {
    SpriteRenderer* growing = Show(0, 2.5f);
    // A tween: a new size every frame (32, 40, 50, 64 px), each a scaled copy.
    for (float ppu : {2.5f, 2.0f, 1.6f, 1.25f}) {
        growing->SetSprite(Sprite::Create(sprite->texture(), {}, {0.5f, 0.5f}, ppu));
        rw.world.Step(1);
    }
    EXPECT_EQ(sprite->texture()->scaledCopies(), 4u);
    // Two sizes drawn every frame both stay.
    Show(3.5f, 4);
    rw.world.Step(kPastKeep);
    EXPECT_EQ(sprite->texture()->scaledCopies(), 2u);
}

}  // namespace
}  // namespace ge
