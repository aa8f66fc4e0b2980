// The fly-effects overlay in the shipped program: five coins scattered
// round the start that land on the end and vanish, or one heart; the
// overlay closes before the poster's callback runs, once, at the flight's
// end (1.9 s for coins, 1.5 s for the heart), and a flight without a
// callback still closes it. Overlapping flights each run their own callback.

#include "shop_fixture.h"

namespace {

using namespace shoptest;

const std::string kContent = kModal + "UIEffectView/Content/";

class FlyEffects : public Program {
protected:
    void Fly(const char* name, ge::Vector3 start, ge::Vector3 end, bool withCallback = true) {
        auto evt = PirnEngine::EventMessage::Get(name);
        (*evt)["startPosition"] = start;
        (*evt)["endPosition"] = end;
        if (withCallback) {
            (*evt)["callback"] = ge::Action<>([this] {
                ++callbacks_;
                overlayOpenAtCallback_ = HotfixedObject::IsWidgetActive("UIEffectView");
            });
        }
        HotfixedObject::Post(evt);
        world_->Step(1);
    }
    ge::Vector3 Local(const std::string& path) {
        return ui_->Find(path)->transform()->localPosition();
    }
    int ActiveCoins() {
        int n = 0;
        for (int i = 0; i < 5; ++i)
            n += Active(kContent + "Coin" + std::to_string(i)) ? 1 : 0;
        return n;
    }

    int callbacks_ = 0;
    bool overlayOpenAtCallback_ = true;
};

TEST_F(FlyEffects, FlightsEndAtTheirCounterAndRunTheCallbackOnceAfterClosing) {
    struct Case {
        const char* event;
        double duration;
        const char* node;
    };
    const Case cases[] = {{"uieffect.coin", 1.9, "Coin0"}, {"uieffect.life", 1.5, "Life"}};
    const ge::Vector3 start{-100, -200, 0};
    const ge::Vector3 end{300, 800, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        callbacks_ = 0;
        overlayOpenAtCallback_ = true;
        Fly(c.event, start, end);
        world_->StepSeconds(0.05);
        EXPECT_TRUE(HotfixedObject::IsWidgetActive("UIEffectView"));
        const ge::Vector3 at = Local(kContent + c.node);
        EXPECT_LE(std::abs(at.x - start.x), 50.0f);
        EXPECT_LE(std::abs(at.y - start.y), 50.0f);
        if (std::string(c.node) == "Coin0") {
            world_->StepSeconds(0.4);  // every coin is out by 0.4 s
            EXPECT_EQ(ActiveCoins(), 5);
            world_->StepSeconds(0.4);
            ui_->SaveScreenshot(ge::testing::PictureFolder() / "fly-coins.png");
        }
        world_->StepSeconds(c.duration - 0.3 - (std::string(c.node) == "Coin0" ? 0.8 : 0.0));
        EXPECT_EQ(callbacks_, 0);
        world_->StepSeconds(0.4);
        EXPECT_EQ(callbacks_, 1);
        EXPECT_FALSE(overlayOpenAtCallback_);
        EXPECT_FALSE(HotfixedObject::IsWidgetActive("UIEffectView"));
        EXPECT_EQ(ActiveCoins(), 0);
        EXPECT_FALSE(Active(kContent + "Life"));
        world_->StepSeconds(1.0);
        EXPECT_EQ(callbacks_, 1);
    }
}

TEST_F(FlyEffects, NoCallbackStillClosesAndOverlappingFlightsEachEnd) {
    Fly("uieffect.coin", {}, {}, false);
    world_->StepSeconds(2.1);
    EXPECT_FALSE(HotfixedObject::IsWidgetActive("UIEffectView"));
    EXPECT_EQ(ActiveCoins(), 0);

    Fly("uieffect.coin", {}, {0, 500, 0});
    world_->StepSeconds(0.3);
    Fly("uieffect.life", {}, {0, 500, 0});
    Fly("uieffect.coin", {}, {0, 500, 0});
    world_->StepSeconds(2.2);
    EXPECT_EQ(callbacks_, 3);
    EXPECT_FALSE(HotfixedObject::IsWidgetActive("UIEffectView"));
    EXPECT_EQ(world_->log().Count(ge::LogLevel::Error), 0u) << [&] {
        std::string all;
        for (const std::string& line : world_->log().lines())
            all += line + "\n";
        return all;
    }();
}

}  // namespace
