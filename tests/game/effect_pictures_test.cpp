// Pictures for people: a few effects mid-play and floating scores in the
// five colours, written to the test output folder and checked for colour
// where each is drawn.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "effect_scene_fixture.h"
#include "game/common/game_types.h"
#include "game/shooting/bubble_effect_controller.h"
#include "game/shooting/bubble_score_controller.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"

namespace {

using namespace RareDaros::Quillory::Game;
using effecttest::EffectScene;

// Each test starts its effects, steps the world part of the way, saves a picture and then captures
// the frame for the pixel checks. The checks take points in the effect layer's own coordinates,
// the same numbers that place the effects.
class EffectPictures : public EffectScene {
protected:
    EffectPictures() {
        world.runtime().screen().width = 540;
        world.runtime().screen().height = 960;
    }
    // Something other than the background is drawn within 12 pixels of a
    // point of the effect layer.
    bool DrawnNear(const ge::FrameImage& frame, ge::Vector3 local) {
        // The point goes through the layer's transform to world space and then to screen pixels.
        // Screen y is used directly as the image row, so both must count from the same edge.
        const ge::Vector3 screen = camera->WorldToScreenPoint(effects->TransformPoint(local));
        for (int dy = -12; dy <= 12; dy += 3) {
            for (int dx = -12; dx <= 12; dx += 3) {
                const int x = static_cast<int>(screen.x) + dx, y = static_cast<int>(screen.y) + dy;
                // The bounds are tested before At is called. A point whose whole 9 by 9 grid of
                // samples lies off screen therefore counts as not drawn.
                if (x >= 0 && y >= 0 && x < frame.width && y < frame.height &&
                    !Background(frame.At(x, y)))
                    return true;
            }
        }
        return false;
    }
    // The numbers repeat the clear colour EffectScene gives its camera, so the two must change
    // together. Red 0.13 can still pass as background, while red 0.15 counts as drawn whatever
    // green and blue are.
    static bool Background(ge::Color c) {
        return std::abs(c.r - 0.11f) < 0.03f && std::abs(c.g - 0.17f) < 0.03f &&
               std::abs(c.b - 0.29f) < 0.03f;
    }
    void Save(const char* name) {
        const auto file = ge::testing::PictureFolder() / name;
        ge::testing::SaveScreenshot(world.runtime(), file);
        // A failed assertion leaves only Save, so the calling test still goes on to its pixel
        // checks.
        ASSERT_TRUE(std::filesystem::exists(file));
        std::cout << "[ picture  ] " << file.string() << "\n";
    }
};

TEST_F(EffectPictures, EffectsMidPlay) {
    BubbleEffectController controller(effects);
    controller.InitBubbleContainer(bubbles);
    struct Row {
        int code;
        ge::Vector3 at;
    };
    const Row rows[] = {
        {EffectType::Baokai, {-350, 750, 0}}, {EffectType::LXBZ, {0, 750, 0}},
        {EffectType::Fxbz, {350, 750, 0}},    {EffectType::HPXXS, {0, 450, 0}},
        {EffectType::Cloud, {-350, 150, 0}},  {EffectType::WHYW, {0, 150, 0}},
        {EffectType::Rebound, {350, 150, 0}}, {EffectType::lizi0, {-350, -150, 0}},
    };
    for (const Row& row : rows)
        controller.PlayEffect(true, row.code, effects->TransformPoint(row.at), ge::Quaternion());
    controller.PlayEffect(true, EffectType::JTAnim, effects->TransformPoint({350, -150, 0}),
                          ge::Quaternion::Euler(0, 0, -30));
    controller.PlayEffect(true, EffectType::DragonFly, effects->TransformPoint({0, -150, 0}),
                          effects->TransformPoint({0, -150, 0}), nullptr);
    // This call and the next pass layer coordinates without TransformPoint, unlike their
    // neighbours; the check below looks for the Add2 popup at the same local 300, -500.
    controller.PlayStar({-300, -500, 0}, {-300, -500, 0}, nullptr);
    controller.PlayEmitBubbleAddOrDelEffect(EffectType::Add2, {300, -500, 0}, {300, -500, 0},
                                            nullptr);
    controller.PlayCombo(true, 4, effects->TransformPoint({0, -450, 0}));
    controller.PlayDropEffect(true, 12, effects->TransformPoint({0, -850, 0}));
    world.StepSeconds(0.3);
    Save("effects-mid-play.png");

    const ge::FrameImage frame = ge::RenderSystem::Of(world.runtime())->Capture();
    // Five of the fourteen effects are checked for colour; the others appear only in the picture.
    for (const ge::Vector3 at :
         {ge::Vector3{-350, 750, 0}, ge::Vector3{0, 750, 0}, ge::Vector3{0, 450, 0},
          ge::Vector3{300, -500, 0}, ge::Vector3{0, -850, 0}}) {
        EXPECT_TRUE(DrawnNear(frame, at)) << at.x << " " << at.y;
    }
}

TEST_F(EffectPictures, FloatingScoresInTheFiveColours) {
    BubbleScoreController controller(effects);
    for (int color = 1; color <= 5; ++color) {
        for (int i = 0; i < 3; ++i) {
            // Colour 1 shows 10, 20 and 30 at x -400, going down from y 500 in steps of 300.
            // Colour 5 stands at x 400 and ends with 150 at y -100.
            controller.PlayScore(
                10 * (i + 1) * color, color,
                effects->TransformPoint({-400 + 200.0f * (color - 1), 500 - 300.0f * i, 0}));
        }
    }
    world.StepSeconds(0.4);
    Save("scores-five-colours.png");
    const ge::FrameImage frame = ge::RenderSystem::Of(world.runtime())->Capture();
    // Nothing but the popups shows: the templates stay hidden.
    EXPECT_FALSE(DrawnNear(frame, {-500, -700, 0}));
    // Only the top score of each colour is checked, and part of it must still be near its starting
    // point after 0.4 seconds.
    for (int color = 1; color <= 5; ++color)
        EXPECT_TRUE(DrawnNear(frame, {-400 + 200.0f * (color - 1), 500, 0})) << color;
}

}  // namespace
