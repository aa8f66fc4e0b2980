// The map's drifting clouds on a bare area: how many height slots an area
// holds, which slots count as near the view, the wrap of a cloud that leaves
// on the right, and a placement repeated without an unload.

#include <gtest/gtest.h>

#include "framework/core/gobject.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/game_object.h"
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

}  // namespace
