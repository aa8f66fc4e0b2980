// Pictures of a rainbow and of a lightning shot for a person to look at: the
// board drawn from the shipped bubble templates at the shot's start, in the
// middle of its bursts and at its end; each moment is checked where the
// bursting cells are drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <string>

#include "game/shooting/lightning_bubble_emit_handler.h"
#include "game/shooting/rainbow_bubble_emit_handler.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"
#include "shot_scene_fixture.h"

namespace {

using namespace shottest;
using Row = std::vector<int>;

constexpr CellPoint kUnder{1, 5};  // straight above the launcher

class ShotPictures : public ShotScene {
protected:
    void SetUp() override {
        ShotScene::SetUp();
        registry.AddFireBubbleAdapter(BubbleType::BUBBLE_RAINBOW,
                                      std::make_shared<RainbowBubbleEmitHandler>());
        registry.AddFireBubbleAdapter(BubbleType::BUBBLE_LIGHTNING,
                                      std::make_shared<LightningBubbleEmitHandler>());
        registry.SetEmitController(launcher);
        world.runtime().screen().width = 540;
        world.runtime().screen().height = 960;
    }
    void Save(const std::string& name) {
        const std::filesystem::path file = ge::testing::PictureFolder() / (name + ".png");
        ge::testing::SaveScreenshot(world.runtime(), file);
        ASSERT_TRUE(std::filesystem::exists(file));
        std::cout << "[ picture  ] " << file.string() << "\n";
        frame = ge::RenderSystem::Of(world.runtime())->Capture();
    }
    // A board point as drawn in the last picture, a little below it (clear
    // of the highlight).
    bool IsBackgroundAt(ge::Vector3 boardPoint) const {
        const ge::Vector3 at = container->TransformPoint(boardPoint + ge::Vector3{0, -30, 0});
        const ge::Vector3 screen = camera->WorldToScreenPoint(at);
        const ge::Color c = frame.At(static_cast<int>(screen.x), static_cast<int>(screen.y));
        return std::abs(c.r - 0.11f) < 0.02f && std::abs(c.g - 0.17f) < 0.02f &&
               std::abs(c.b - 0.29f) < 0.02f;
    }
    bool IsBackground(CellPoint p) const { return IsBackgroundAt(map->GetBubblePosition(p)); }
    // The bubbles' nodes before the shot: the cells empty at once, the
    // nodes go when their bursts play.
    void KeepNodes() {
        nodes.clear();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < kGridColumns; ++c)
                if (BubblePtr b = At(r, c))
                    nodes[r * kGridColumns + c] = b->gameObject();
    }
    bool Hidden(CellPoint p) const {
        auto it = nodes.find(p.x * kGridColumns + p.y);
        return it == nodes.end() || !it->second->activeSelf();
    }
    ge::FrameImage frame;
    std::map<int, ge::GameObject*> nodes;
};

TEST_F(ShotPictures, RainbowShotStartMiddleEnd) {
    // Blue and red touch the landing cell; the green at the sides stays.
    Board({Row{4, 4, 4, 1, 1, 1, 3, 3, 3, 4, 4, 4}, Row{4, 4, 1, 1, 1, 0, 3, 3, 4, 4, 4},
           Row{4, 4, 1, 1, 1, 0, 0, 3, 3, 4, 4, 4}});
    const std::vector<CellPoint> burst = {{0, 3}, {0, 5}, {1, 2}, {1, 4}, {2, 2},
                                          {0, 6}, {0, 8}, {1, 6}, {1, 7}, {2, 8}};
    const CellPoint landing = kUnder;
    KeepNodes();
    BubblePtr shot = Shot(BubbleType::BUBBLE_RAINBOW);
    AimAt(landing);
    ASSERT_EQ(map->GetFinalPoint(), landing);
    Fire(shot);
    world.Step();
    Save("shot-rainbow-1-start");
    for (CellPoint p : burst)
        EXPECT_FALSE(IsBackground(p)) << p.ToString();
    EXPECT_TRUE(IsBackground(landing));
    // The shot has just left the launcher.
    EXPECT_FALSE(IsBackgroundAt(shot->localPosition() + ge::Vector3{0, 30, 0}));

    auto gone = [&] {
        int n = 0;
        for (CellPoint p : burst)
            n += Hidden(p);
        return n;
    };
    // The rings burst 0.075 s apart, nearest first.
    ASSERT_TRUE(world.StepUntil([&] { return gone() >= 5; }));
    ASSERT_TRUE(Hidden({0, 5}) && Hidden({1, 6}));
    ASSERT_FALSE(Hidden({0, 3}) || Hidden({2, 8}));
    ASSERT_LT(gone(), static_cast<int>(burst.size())) << "no middle moment";
    Save("shot-rainbow-2-middle");

    ASSERT_TRUE(PlayToEnd());
    world.Step();
    Save("shot-rainbow-3-end");
    for (CellPoint p : burst)
        EXPECT_TRUE(IsBackground(p)) << p.ToString();
    EXPECT_TRUE(IsBackground(landing));
    EXPECT_FALSE(IsBackground({0, 0}));
    EXPECT_FALSE(IsBackground({2, 11}));
}

TEST_F(ShotPictures, LightningShotStartMiddleEnd) {
    // Row 1 is swept from the landing cell outward; row 0 stays.
    Board({Row(12, 3), Row{1, 2, 5, 1, 2, 0, 5, 1, 2, 5, 1}});
    KeepNodes();
    BubblePtr shot = Shot(BubbleType::BUBBLE_LIGHTNING);
    AimAt(kUnder);
    ASSERT_EQ(map->GetFinalPoint(), kUnder);
    Fire(shot);
    world.Step();
    Save("shot-lightning-1-start");
    for (int c = 0; c <= 10; ++c)
        if (c != kUnder.y)
            EXPECT_FALSE(IsBackground({1, c})) << c;

    // Nearest first: the next cells are gone while the row's ends still show.
    ASSERT_TRUE(world.StepUntil([&] { return Hidden({1, 4}) && Hidden({1, 6}); }));
    ASSERT_FALSE(Hidden({1, 0}));
    Save("shot-lightning-2-middle");
    EXPECT_TRUE(IsBackground({1, 6}));
    EXPECT_FALSE(IsBackground({1, 0}));
    EXPECT_FALSE(IsBackground({1, 10}));

    ASSERT_TRUE(PlayToEnd());
    world.Step();
    Save("shot-lightning-3-end");
    for (int c = 0; c <= 10; ++c)
        EXPECT_TRUE(IsBackground({1, c})) << c;
    EXPECT_FALSE(IsBackground({0, 0}));
    EXPECT_FALSE(IsBackground({0, 11}));
}

}  // namespace
