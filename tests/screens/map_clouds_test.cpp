// The map's drifting clouds on a bare area: how many height slots an area
// holds, which slots count as near the view, the wrap of a cloud that leaves
// on the right, a placement repeated without an unload, and a cloud drawn
// in a window.

#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/gobject.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/camera.h"
#include "gameengine/render/render_system.h"
#include "gameengine/testing/testing.h"
#include "screens/hall/cloud_controller.h"

namespace {

using RareDaros::Quillory::Hall::CloudController;

class RoutineHost : public PirnEngine::GBehavior {};

class MapClouds : public ::testing::Test {
protected:
    MapClouds() {
        PirnEngine::HotfixedObject::gbehavior =
            ge::GameObject::Create("Engine")->AddComponent<RoutineHost>();
    }
    ~MapClouds() override { PirnEngine::HotfixedObject::gbehavior.Reset(); }
    // A cloud template under an area of the given size.
    std::unique_ptr<CloudController> Make(float width, float height) {
        ge::GameObject* area = ge::GameObject::Create("Front");
        area->AddComponent<ge::RectTransform>()->SetSizeDelta({width, height});
        ge::GameObject* cloud = ge::GameObject::Create("Cloud", area->transform());
        cloud->AddComponent<ge::RectTransform>();
        return std::make_unique<CloudController>(cloud->transform());
    }
    ge::testing::World world;
};

TEST_F(MapClouds, AnAreaHoldsOneSlotPerWholeFifteenHundredUnits) {
    const struct {
        float height;
        int slots;
    } cases[] = {{1499, 0}, {2999, 1}, {3000, 2}, {43200, 28}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        EXPECT_EQ(Make(1080, c.height)->slotCount(), c.slots);
    }
}

TEST_F(MapClouds, OnlySlotsWithinAViewHeightHoldCloudsAndScrollsTradeThem) {
    auto clouds = Make(1080, 15000);
    const float centre = -7500;
    clouds->Start({0, centre, 0}, 1920);
    int held = 0;
    for (int i = 0; i < clouds->slotCount(); ++i) {
        const float y = clouds->PositionOf(i).y;
        const bool near = y <= centre + 1920 && y >= centre - 1920;
        EXPECT_EQ(clouds->IsNearView(i), near) << i;
        EXPECT_EQ(clouds->CloudOf(i) != nullptr, near) << i;
        held += near;
    }
    EXPECT_GT(held, 0);
    EXPECT_EQ(clouds->activeClouds(), held);

    clouds->OnViewScroll({0, -14000, 0});
    for (int i = 0; i < clouds->slotCount(); ++i)
        EXPECT_EQ(clouds->CloudOf(i) != nullptr, clouds->IsNearView(i)) << i;
    // A repeated placement gives back what it held before taking anew.
    clouds->Start({0, centre, 0}, 1920);
    clouds->Start({0, centre, 0}, 1920);
    int nowHeld = 0;
    for (int i = 0; i < clouds->slotCount(); ++i)
        nowHeld += clouds->CloudOf(i) != nullptr;
    EXPECT_EQ(clouds->activeClouds(), nowHeld) << "no cloud is left behind, still, on screen";
    clouds->Stop();
    EXPECT_EQ(clouds->activeClouds(), 0);
}

TEST_F(MapClouds, ACloudLeavingOnTheRightComesBackOnTheLeftWithinItsBand) {
    auto clouds = Make(1080, 6000);
    clouds->Start({0, -3000, 0}, 6000);  // every slot near the view
    for (int frame = 0; frame < 4000; ++frame) {
        for (int i = 0; i < clouds->slotCount(); ++i) {
            const float x = clouds->PositionOf(i).x;
            const float speed = clouds->SpeedOf(i);
            EXPECT_GE(speed, 40);
            EXPECT_LE(speed, 59);
            if (x > 1080 / 2 + CloudController::kOffArea) {
                clouds->Drift(0.5f);
                const ge::Vector3 back = clouds->PositionOf(i);
                EXPECT_FLOAT_EQ(back.x, -1080 / 2 - CloudController::kOffArea);
                EXPECT_GE(back.y, 1500.0f * i - 6000);
                EXPECT_LE(back.y, 1500.0f * (i + 1) - 6000);
                ASSERT_TRUE(clouds->CloudOf(i));
                EXPECT_FLOAT_EQ(clouds->CloudOf(i)->localPosition().x, back.x);
                return;
            }
        }
        clouds->Drift(0.5f);
    }
    FAIL() << "no cloud ever left the area";
}

// A cloud drifts under a pixel a frame in the window the game opens on this
// machine (518 x 921, a design unit 0.48 px). Were it drawn between pixels,
// its two edges would round to the next pixel in frames of their own: two
// changed frames to draw and show for every pixel it moves. On whole
// pixels, one.
TEST_F(MapClouds, ADriftingCloudChangesThePictureOncePerPixelItMoves) {
    constexpr int kWidth = 518, kHeight = 921;
    ge::RenderSystem& rs = ge::RenderSystem::Open(
        world.runtime(), {.headless = true, .width = kWidth, .height = kHeight});
    ge::GameObject* camNode = ge::GameObject::Create("UICamera");
    camNode->transform()->SetPosition({0, 0, -100});
    auto* cam = camNode->AddComponent<ge::Camera>();
    cam->SetOrthographicSize(9.6f);
    ge::GameObject* root = ge::GameObject::Create("UIRoot");
    auto* canvas = root->AddComponent<ge::Canvas>();
    canvas->SetRenderMode(ge::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    const float pixelsPerUnit = kWidth / 1080.0f;
    canvas->SetScaleFactor(pixelsPerUnit);
    ge::GameObject* area = ge::GameObject::Create("Front", root->transform());
    auto* areaRect = area->AddComponent<ge::RectTransform>();
    areaRect->SetAnchorMin({0.5f, 1});
    areaRect->SetAnchorMax({0.5f, 1});
    areaRect->SetPivot({0.5f, 1});
    areaRect->SetSizeDelta({1080, 1500});
    ge::GameObject* cloud = ge::GameObject::Create("Cloud", area->transform());
    auto* cloudRect = cloud->AddComponent<ge::RectTransform>();
    cloudRect->SetAnchorMin({0.5f, 1});
    cloudRect->SetAnchorMax({0.5f, 1});
    cloudRect->SetSizeDelta({420, 160});
    cloud->AddComponent<ge::Image>();
    CloudController clouds(cloud->transform());
    ASSERT_EQ(clouds.slotCount(), 1);
    clouds.Start({0, -750, 0}, 1920);
    ASSERT_TRUE(clouds.CloudOf(0));
    world.Step(2);

    const uint64_t shown = rs.framesPresented();
    const float from = clouds.PositionOf(0).x;
    for (int frame = 0; frame < 120; ++frame) {
        world.Step();
        const ge::Vector2 at =
            ge::RectTransformUtility::WorldToScreenPoint(cam, clouds.CloudOf(0)->position());
        ASSERT_NEAR(at.x, std::round(at.x), 1e-2f) << "frame " << frame;
        const ge::Vector3 own = clouds.PositionOf(0);
        EXPECT_NEAR(clouds.CloudOf(0)->localPosition().x, own.x, 0.5f / pixelsPerUnit)
            << "within half a pixel of where it drifted to";
    }
    const float pixels = (clouds.PositionOf(0).x - from) * pixelsPerUnit;
    ASSERT_GT(pixels, 30) << "40 to 59 units a second for two seconds";
    const auto frames = static_cast<float>(rs.framesPresented() - shown);
    EXPECT_LE(frames, pixels + 2);
    EXPECT_GE(frames, pixels - 2);
}

}  // namespace
