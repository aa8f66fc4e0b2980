// Pictures of a particle burst and of a skeletal figure in flight, drawn by
// the software renderer and written to the test output folder for people
// to look at; the checks make sure they show what they should.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "effects_fixture.h"
#include "gameengine/anim/particle_system.h"
#include "gameengine/anim/skeleton_animation.h"
#include "gameengine/anim/skeleton_data.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/render/camera.h"
#include "gameengine/render/render_system.h"
#include "gameengine/render/texture.h"
#include "gameengine/testing/testing.h"
#include "render_fixture.h"

namespace ge {
namespace {

const Color kSky{0.08f, 0.1f, 0.2f, 1};

// A 300 x 300 window with a camera of one world unit to the pixel.
class EffectPicture : public ::testing::Test {
protected:
    EffectPicture() {
        rs = &RenderSystem::Open(world.runtime(), {.headless = true, .width = 300, .height = 300});
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 0, -10});
        auto* camera = cam->AddComponent<Camera>();
        camera->SetOrthographicSize(150);
        camera->SetBackgroundColor(kSky);
        GlobalRandom().InitState(2024);
    }
    FrameImage Save(const std::string& name) {
        const auto file = ge::testing::PictureFolder() / name;
        rs->SaveScreenshot(file);
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
        return rs->Capture();
    }
    testing::World world;
    RenderSystem* rs = nullptr;
};

bool IsSky(Color c) {
    return rendertest::Diff(c, kSky) < 0.02f;
}

TEST_F(EffectPicture, AParticleBurst) {
    auto* ps = GameObject::Create("Burst")->AddComponent<ParticleSystem>();
    ps->SetSprite(Sprite::Create(effectstest::Disc(32, Color::white(), 0.6f)));
    ps->main.loop = false;
    ps->main.duration = 1;
    ps->main.startLifetime = {1, 1.5f};
    ps->main.startSpeed = {60, 200};
    ps->main.startSize = {8, 20};
    ps->main.startColor = {Color(1, 0.95f, 0.4f, 1), Color(1, 0.45f, 0.1f, 1)};
    ps->main.gravityModifier = 0.1f;
    ps->emission.rateOverTime = 0;
    ps->emission.bursts = {{0, 150}};
    ps->shape.shapeType = ParticleSystemShapeType::Circle;
    ps->shape.radius = 10;
    ps->colorOverLifetime.enabled = true;
    ps->colorOverLifetime.color.keys = {{0, Color::white()}, {1, Color(1, 1, 1, 0.2f)}};
    ps->sizeOverLifetime.enabled = true;
    ps->sizeOverLifetime.size.keys = {{0, 1}, {1, 0.4f}};
    world.StepSeconds(0.35);
    ASSERT_EQ(ps->particleCount(), 150);

    const FrameImage img = Save("particle_burst.png");
    // Lit pixels lie within the farthest flight (200 units/s for 0.35 s,
    // from 10 out, plus half the largest particle), a little lower for
    // gravity; there are plenty of them.
    int lit = 0, stray = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (IsSky(img.At(x, y)))
                continue;
            ++lit;
            if (std::hypot(x - 150.0f, y - 150.0f + 3) > 200 * 0.35f + 10 + 10 + 2)
                ++stray;
        }
    }
    EXPECT_GT(lit, 3000);
    EXPECT_EQ(stray, 0);
}

// A small dragon: a body with a wing hinged at its root, a head with an eye
// and a tail of three joints, swinging in a one-second loop.
constexpr const char* kDragon = R"(<skeleton pixelsPerUnit="1">
  <part name="tail" position="-55 -10" sprite="Dragon/tail"/>
  <part name="tail2" parent="tail" position="-28 -4" sprite="Dragon/tail2"/>
  <part name="tail3" parent="tail2" position="-20 -3" sprite="Dragon/tail3"/>
  <part name="body" sprite="Dragon/body"/>
  <part name="wing" parent="body" position="-20 35" sprite="Dragon/wing"/>
  <part name="head" parent="body" position="62 34" sprite="Dragon/head"/>
  <part name="eye" parent="head" position="12 8" sprite="Dragon/eye"/>
  <animation name="fly" length="1">
    <track part="wing" property="rotation">
      <key time="0" value="60"/><key time="0.5" value="10"/><key time="1" value="60"/>
    </track>
    <track part="tail" property="rotation">
      <key time="0" value="10"/><key time="0.5" value="-10"/><key time="1" value="10"/>
    </track>
    <track part="tail2" property="rotation">
      <key time="0" value="15"/><key time="0.5" value="-15"/><key time="1" value="15"/>
    </track>
    <track part="head" property="position">
      <key time="0" value="62 34"/><key time="0.5" value="64 40"/><key time="1" value="62 34"/>
    </track>
  </animation>
</skeleton>)";

TEST_F(EffectPicture, ASkeletalFigureInFlight) {
    const Color body{0.2f, 0.7f, 0.35f, 1}, head{0.35f, 0.8f, 0.45f, 1};
    const Color wing{0.95f, 0.55f, 0.2f, 1}, tail{0.15f, 0.55f, 0.3f, 1};
    effectstest::WritePng(world, "Dragon/body", *effectstest::Disc(110, body, 0.05f));
    effectstest::WritePng(world, "Dragon/head", *effectstest::Disc(64, head, 0.05f));
    effectstest::WritePng(world, "Dragon/eye", *effectstest::Disc(14, Color::white(), 0.1f));
    effectstest::WritePng(world, "Dragon/tail", *effectstest::Disc(44, tail, 0.08f));
    effectstest::WritePng(world, "Dragon/tail2", *effectstest::Disc(32, tail, 0.08f));
    effectstest::WritePng(world, "Dragon/tail3", *effectstest::Disc(22, tail, 0.08f));
    // A wing narrowing from its root (the left edge, its pivot) to its tip.
    auto wingArt = Texture::Create(90, 50, Color::clear());
    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < 90; ++x) {
            const float half = 25 * (1 - x / 100.0f);
            if (std::fabs(y + 0.5f - 25) < half)
                wingArt->SetPixel(x, y, wing);
        }
    }
    effectstest::WritePng(world, "Dragon/wing", *wingArt);
    world.WriteContent("Resources/Dragon/wing.sprite.xml", R"(<sprite pivot="0 0.5"/>)");
    world.WriteContent("Resources/Figures/Dragon.skel.xml", kDragon);

    GameObject* node = GameObject::Create("Dragon");
    node->transform()->SetPosition({0, -20, 0});
    auto* dragon = node->AddComponent<SkeletonAnimation>();
    dragon->SetStartingAnimation("fly");
    dragon->SetStartingLoop(true);
    dragon->SetSkeletonDataAsset(Resources::Load<SkeletonData>("Figures/Dragon"));
    world.StepSeconds(0.25);

    const FrameImage img = Save("skeleton_figure.png");
    // Screen pixels: the node sits at (150, 130).
    EXPECT_PIXEL(img, 150, 130, body, 0.03f);  // the body's middle
    EXPECT_PIXEL(img, 150 + 63, 130 + 37, head, 0.03f);
    EXPECT_PIXEL(img, 150 - 55, 130 - 10, tail, 0.03f);
    // The wing, turned to 35 degrees a quarter of the way down its beat:
    // 40 units out along it from its root.
    const float a = 35 * Mathf::Deg2Rad;
    EXPECT_PIXEL(img, static_cast<int>(150 - 20 + 40 * std::cos(a)),
                 static_cast<int>(130 + 35 + 40 * std::sin(a)), wing, 0.03f);
    EXPECT_TRUE(IsSky(img.At(5, 5)));
    EXPECT_TRUE(IsSky(img.At(295, 295)));
}

}  // namespace
}  // namespace ge
