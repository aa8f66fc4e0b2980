// The reward popup: the coin or life group with its amount, one fly effect
// and one close callback however often confirm is pressed, and the close
// callback at a sleep that comes before the player took the reward.

#include "shop_fixture.h"

namespace {

using namespace shoptest;

const std::string kPopup = kModal + "RewardView/Content/";

class RewardPopup : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        // Stands in for the fly-effects overlay: runs the effect's callback.
        for (const char* name : {"uieffect.coin", "uieffect.life"}) {
            connections_.push_back(HotfixedObject::Subscribe(
                name, PirnEngine::MessageAction([this](const PirnEngine::EventMessagePtr& e) {
                    flights_.push_back(e->eventType());
                    if (e->Check("callback"))
                        std::any_cast<ge::Action<>>(e->current())();
                })));
        }
    }
    void Show(const char* kind, int amount) {
        auto wake = HotfixedObject::CreateModuleWakeUpEvent("Reward", kind);
        wake->intValue = amount;
        (*wake)["closeCallback"] = ge::Action<>([this] { ++closed_; });
        HotfixedObject::Post(wake);
        ASSERT_TRUE(world_->StepUntil([&] { return Active(kPopup + "BtnConfirm"); }, 120));
    }

    std::vector<std::string> flights_;
    int closed_ = 0;
};

TEST_F(RewardPopup, ShowsTheAmountAndClosesOnce) {
    struct Case {
        const char* kind;
        int amount;
        const char* shown;
        const char* hidden;
        const char* text;
        const char* flight;
    };
    const Case cases[] = {
        {"coin", 10, "Coin", "Life", "Congratulations! You got 10 coins!", "uieffect.coin"},
        {"", 2, "Life", "Coin", "Congratulations! You got 2 hearts!", "uieffect.life"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flight);
        flights_.clear();
        closed_ = 0;
        Show(c.kind, c.amount);
        EXPECT_TRUE(Active(kPopup + c.shown));
        EXPECT_FALSE(Active(kPopup + c.hidden));
        EXPECT_EQ(ui_->TextOf(kPopup + c.shown + "/Text"), c.text);
        ui_->Tap(kPopup + "BtnConfirm");
        ui_->Tap(kPopup + "Close");
        world_->Step(3);
        EXPECT_EQ(flights_, std::vector<std::string>{c.flight});
        EXPECT_EQ(closed_, 1);
        Sleep("Reward");
        EXPECT_EQ(closed_, 1);
        EXPECT_FALSE(Active(kPopup + "BtnConfirm"));
    }
    // Slept before the reward was taken: the callback runs at the sleep.
    closed_ = 0;
    Show("coin", 10);
    Sleep("Reward");
    EXPECT_EQ(closed_, 1);
}

}  // namespace
