// The aim driven as a player drives it: press and drag on the board show
// the dotted line along the board's aim path (with a rebound off the wall),
// release fires; a tap on the launcher swaps its bubbles. Writes pictures
// of the line during a drag and of the launcher with its queue.

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <vector>

#include "gameengine/anim/particle_system.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/event_handlers.h"
#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/text.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"
#include "launcher_fixture.h"

namespace {

using namespace launchertest;
using Path = std::vector<ge::Vector3>;

// The board's touch area as the level will wire it: press and drag aim,
// release fires what was aimed.
class DragAim : public ge::Behaviour,
                public ge::IPointerDownHandler,
                public ge::IBeginDragHandler,
                public ge::IDragHandler,
                public ge::IPointerUpHandler {
public:
    BubbleMap* map = nullptr;
    ge::Camera* camera = nullptr;
    EmitController* launcher = nullptr;
    DotPolyLine* line = nullptr;
    std::vector<Path> fired;

    void OnPointerDown(ge::PointerEventData& e) override { Aim(e); }
    void OnBeginDrag(ge::PointerEventData& e) override { Aim(e); }
    void OnDrag(ge::PointerEventData& e) override { Aim(e); }
    void OnPointerUp(ge::PointerEventData&) override {
        // The stored path outlives a refused aim; only a shown line fires.
        if (map->CanHandle() && line->isShow()) {
            fired.push_back(map->GetMovePathPositions());
            launcher->Fire();
        }
        map->EndCalcalateFinalPoint();
    }

private:
    void Aim(ge::PointerEventData& e) {
        const ge::Vector3 world = camera->ScreenToWorldPoint({e.position().x, e.position().y, 10});
        map->OnCalcalateFinalPoint(map->GetBubbleContainer()->InverseTransformPoint(world));
    }
};

// Distance from a point to the nearest segment of a path.
float DistanceToPath(ge::Vector3 p, const Path& path) {
    float best = 1e9f;
    for (size_t i = 1; i < path.size(); ++i) {
        const ge::Vector3 a = path[i - 1], ab = path[i] - a;
        const float len2 = ge::Vector3::Dot(ab, ab);
        const float t = len2 > 0 ? std::clamp(ge::Vector3::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
        best = std::min(best, ge::Vector3::Distance(p, a + ab * t));
    }
    return best;
}

class AimSceneTest : public LauncherScene {
protected:
    AimSceneTest() {
        world.runtime().screen().width = 540;
        world.runtime().screen().height = 960;
        // The level's content is one canvas in the world, seen by the board's camera.
        auto* canvas = content->gameObject()->AddComponent<ge::Canvas>();
        canvas->SetRenderMode(ge::RenderMode::WorldSpace);
        canvas->SetWorldCamera(camera);
        canvas->SetSortingOrder(10);
        content->gameObject()->AddComponent<ge::GraphicRaycaster>();
        ge::GameObject::Create("EventSystem")->AddComponent<ge::EventSystem>();
        ge::RectTransform* area =
            scenetest::MakeRect("TouchArea", content, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0});
        area->SetAsFirstSibling();
        area->gameObject()->AddComponent<ge::Image>()->SetColor({1, 1, 1, 0});
        touch = area->gameObject()->AddComponent<DragAim>();
        touch->map = map.get();
        touch->camera = camera;
        touch->launcher = launcher.get();
        dots = AddDotLine();
        touch->line = dots.get();

        auto level = scenetest::LevelData::GetLevelData(4);
        map->InitBubbles(level, level->bubbleInfos);
        map->InitChains(level->chainInfos);
        map->RecaculateMaxRow();
        StartLevel(4, 18);
        launcher->ChangeToSuper(*map);
        map->OnEmitBubbleChange(*launcher->GetCurrentEmitBubble());
        world.Step();
    }
    void Picture(const char* name) {
        const std::filesystem::path file = ge::testing::PictureFolder() / name;
        ui.SaveScreenshot(file);
        ASSERT_TRUE(std::filesystem::exists(file));
        std::cout << "[ picture  ] " << std::filesystem::absolute(file).string() << "\n";
    }

    ge::testing::UiDriver ui{world};
    DragAim* touch = nullptr;
    std::shared_ptr<DotPolyLine> dots;
};

TEST_F(AimSceneTest, DragShowsTheDottedPathAndReleaseFires) {
    ui.Press("Content/TouchArea");
    ui.DragBy({-250, -130}, 8);  // low on the left: the path rebounds off the wall
    const Path& path = *map->GetLinePositions();
    ASSERT_GE(path.size(), 3u) << "no rebound";
    EXPECT_TRUE(dots->isShow());
    const float length = dots->lineLength();
    EXPECT_EQ(dots->dots().size(), static_cast<size_t>(std::ceil(length / 100)));
    for (const auto& dot : dots->dots()) {
        EXPECT_TRUE(dot->gameObject()->activeSelf());
        EXPECT_EQ(dot->color(), launcher->GetCurrentEmitBubble()->GetColor());
        EXPECT_LT(DistanceToPath(dot->localPosition(), path), 0.5f);
    }
    EXPECT_TRUE(launcher->GetControllerView().bubbleParticle()->gameObject()->activeSelf());
    world.Step(20);  // the dots run on along the same path
    for (const auto& dot : dots->dots())
        EXPECT_LT(DistanceToPath(dot->localPosition(), path), 0.5f);
    Picture("aim-line-drag.png");

    // The dot colour is on screen where a dot is drawn.
    const ge::FrameImage frame = ge::RenderSystem::Of(world.runtime())->Capture();
    const ge::Vector3 at =
        camera->WorldToScreenPoint(container->TransformPoint(dots->dots()[0]->localPosition()));
    const ge::Color px = frame.At(static_cast<int>(at.x), static_cast<int>(at.y));
    const ge::Color want =
        EmitControllerView::GetColor(launcher->GetCurrentEmitBubble()->GetColor());
    EXPECT_NEAR(px.r, want.r, 0.35f);
    EXPECT_NEAR(px.g, want.g, 0.35f);
    EXPECT_NEAR(px.b, want.b, 0.35f);

    const BubblePtr shot = launcher->GetCurrentEmitBubble();
    Path aimed = path;
    aimed.push_back(map->GetFinalPosition());
    ui.Release();
    ASSERT_EQ(touch->fired.size(), 1u);
    EXPECT_EQ(touch->fired[0], aimed);
    EXPECT_FALSE(dots->isShow());
    EXPECT_FALSE(dots->dots()[0]->gameObject()->activeSelf());
    EXPECT_EQ(launcher->GetCurrentEmitBubble(), nullptr);
    EXPECT_EQ(launcher->GetLeftEmitCount(), 17);
    bubbleFactory->ReleasePubbleEntity(shot->GetBubbleType(), shot->gameObject());
}

TEST_F(AimSceneTest, ARefusedAimFiresNothing) {
    ui.Press("Content/TouchArea");
    ui.DragBy({-300, -470}, 6);  // below the launcher
    EXPECT_FALSE(dots->isShow());
    ui.Release();
    EXPECT_TRUE(touch->fired.empty());
    EXPECT_EQ(launcher->GetLeftEmitCount(), 18);
}

TEST_F(AimSceneTest, TapOnTheLauncherSwapsAndShowsTheQueue) {
    const std::vector<int> before = Slots();
    ASSERT_NE(before[2], 0);
    audio.sounds.clear();
    ui.Tap("Content/EmitContainer");
    EXPECT_EQ(audio.sounds, std::vector<std::string>{"switchBOB"});
    EXPECT_EQ(Slots(), (std::vector<int>{before[1], before[2], before[0]}));
    EXPECT_TRUE(touch->fired.empty());
    Settle();
    EXPECT_EQ(ui.TextOf("Content/EmitContainer/EmitCount"), "18");
    Picture("launcher-queue.png");
}

}  // namespace
