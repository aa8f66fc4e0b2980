// The prize wheel in the shipped program: the weighted pick's boundaries
// and weights, each prize kind credited at once with the gate started, the
// spin onto the drawn slot, the prize shown and the wheel closed by
// itself, and the UI input gate back where it was after every prize kind.

#include <map>

#include "framework/core/internal_gobal_define.h"
#include "screens/turntable/hundred_random.h"
#include "screens/turntable/turntable_module.h"
#include "shop_fixture.h"
#include "ui/manager/ui_manager.h"

namespace {

using namespace shoptest;
using RareDaros::Quillory::Turntable::HundredRandom;
using RareDaros::Quillory::Turntable::TurntableModule;

// Checks the weighted pick by itself, then the whole wheel around it. The wheel tests fire the ad
// video's close events directly, so no video has to play, and steer the result by seeding the
// module's generator with a seed searched for beforehand. That search uses these weights, so they
// must match the module's own for the wheel to stop on the wanted slot. The input gate's count is
// read after opening and serves as the baseline for the later checks.
const std::vector<float> kWeights = {5, 5, 20, 5, 10, 20, 15, 20};
const std::string kWheel = kModal + "TurntableView/Content/";

TEST(TurntableDraw, BoundariesGoToTheLowerSlotAndWeightsHold) {
    const HundredRandom pick(kWeights);
    // The weights add up to 5, 10, 30, 35, 45, 65, 80 and 100. A draw takes the first slot whose
    // running sum is not below it, so 30.0 stays in slot 2 and 30.01 moves on to slot 3.
    const std::pair<float, int> draws[] = {{0.0f, 0},  {5.0f, 0},   {5.0001f, 1}, {10.0f, 1},
                                           {30.0f, 2}, {30.01f, 3}, {65.0f, 5},   {100.0f, 7}};
    for (const auto& [r, index] : draws)
        EXPECT_EQ(pick.IndexOf(r), index) << r;
    // Weights below 100: a draw past them falls back to slot 0.
    EXPECT_EQ(HundredRandom({10, 10}).IndexOf(50.0f), 0);

    ge::Random a(7), b(7);
    std::map<int, int> counts;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const int index = pick.GetRandomIndex(a);
        ASSERT_EQ(index, pick.GetRandomIndex(b));  // seeded: the same sequence
        ++counts[index];
    }
    // For a weight of 20 the standard deviation over 100000 draws is about 0.13 points, so 0.6
    // leaves ample room while still catching a wrong weight.
    for (size_t i = 0; i < kWeights.size(); ++i)
        EXPECT_NEAR(100.0 * counts[static_cast<int>(i)] / n, kWeights[i], 0.6) << i;
}

class Wheel : public Program {
protected:
    static PirnEngine::UIManager* Manager() {
        return dynamic_cast<PirnEngine::UIManager*>(
            PirnEngine::InternalGobalDefine::uimanager.load());
    }
    // A seed whose first draw lands on the slot.
    static uint32_t SeedFor(int slot) {
        const HundredRandom pick(kWeights);
        // The search has no upper limit: the slot must be 0 to 7, or it never returns. The rarest
        // slots weigh 5, so about 20 seeds are tried on average.
        for (uint32_t seed = 1;; ++seed) {
            ge::Random r(seed);
            if (pick.GetRandomIndex(r) == slot)
                return seed;
        }
    }
    void Open() {
        Common::AdMerger::Instance().Init();
        Wake("Turntable");
        ASSERT_TRUE(world_->StepUntil([&] { return Active(kWheel + "Close"); }, 120));
        world_->StepSeconds(0.5);
    }
    void Reward() {
        Common::AdMerger::Instance().GetAdsVideo("gift")->OnAdClosedWithReward.Invoke();
        world_->Step(1);
    }
};

TEST_F(Wheel, EveryPrizeIsCreditedShownAndLeavesTheInputGateBalanced) {
    struct Case {
        int slot;
        int coins, lives, boosters;
        const char* flight;  // none for the box
    };
    const Case cases[] = {
        {0, 0, 3, 0, "uieffect.life"},
        {1, 0, 0, 1, nullptr},
        {5, 15, 0, 0, "uieffect.coin"},
    };
    std::vector<std::string> flights;
    // Both kinds of flight go into one list, so a case also fails when the wrong kind, or a second
    // flight, is posted.
    connections_.push_back(HotfixedObject::Subscribe(
        "uieffect.coin",
        PirnEngine::MessageAction([&](const auto& e) { flights.push_back(e->eventType()); })));
    connections_.push_back(HotfixedObject::Subscribe(
        "uieffect.life",
        PirnEngine::MessageAction([&](const auto& e) { flights.push_back(e->eventType()); })));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        // The previous case's prize started the gate; zero clears it so the wheel can be used
        // again.
        User()->SetGiftTime(0);
        User()->SetCoin(10);
        User()->SetLife(5);
        const int boosters = User()->lightningBubbleCount() + User()->rainbowBubbleCount() +
                             User()->fireBubbleCount();
        flights.clear();
        events_.clear();
        Open();
        EXPECT_EQ(events_, std::vector<std::string>{"coinshop.show"});
        // Taken once the wheel is open, so that the spin shows as one less and a balanced finish
        // as the same number.
        const int gate = Manager()->interactableCount();
        // Seeded right before the reward, because the seed is only known to be right for the first
        // draw after it.
        TurntableModule::random().InitState(SeedFor(c.slot));
        Reward();
        // Credited before the spin; the gate starts; input is off.
        EXPECT_EQ(User()->coin(), 10 + c.coins);
        EXPECT_EQ(User()->life(), 5 + c.lives);  // no cap at 5
        EXPECT_EQ(User()->lightningBubbleCount() + User()->rainbowBubbleCount() +
                      User()->fireBubbleCount(),
                  boosters + c.boosters);
        EXPECT_NE(User()->giftTime(), 0);
        EXPECT_TRUE(Active(kWheel + "BtnConfirmGray"));
        EXPECT_EQ(Manager()->interactableCount(), gate - 1);
        // Slot 5 needs (1125 + 225) / 540 = 2.5 s and even slot 7 only 2.67 s, so the wheel is at
        // rest by now.
        world_->StepSeconds(2.8);  // the spin lasts (1125 + 45 i) / 540 s
        if (c.slot == 5)
            ui_->SaveScreenshot(ge::testing::PictureFolder() / "turntable.png");
        const float angle = ui_->Find(kWheel + "Table")->transform()->localEulerAngles().z;
        // Slots are 45 degrees wide and the wheel stops at their middle: slot 5 at 22.5 + 225 =
        // 247.5. Adding 360 before fmod brings a negative angle into range.
        EXPECT_NEAR(std::fmod(angle + 360.0f, 360.0f), 22.5f + 45.0f * c.slot, 0.5f);
        if (c.flight) {
            EXPECT_EQ(flights, std::vector<std::string>{c.flight});
            world_->StepSeconds(2.0);  // the flight, then the wheel's sleep
        } else {
            world_->StepSeconds(0.6);  // the box grows, the popup shows one icon
            EXPECT_TRUE(Active(kWheel + "GiftReceive"));
            const int shown = Active(kWheel + "GiftReceive/Lightning") +
                              Active(kWheel + "GiftReceive/Rainbow") +
                              Active(kWheel + "GiftReceive/Fire");
            EXPECT_EQ(shown, 1);
            // Input is already back on here, before the popup's button is tapped.
            EXPECT_EQ(Manager()->interactableCount(), gate);
            ui_->Tap(kWheel + "GiftReceive/BtnConfirm");
            world_->Step(2);
            EXPECT_FALSE(Active(kWheel + "GiftReceive"));
            EXPECT_TRUE(flights.empty());
        }
        world_->StepSeconds(0.6);
        EXPECT_FALSE(Active(kWheel + "Close"));
        EXPECT_EQ(Manager()->interactableCount(), gate);
        EXPECT_EQ(events_.back(), "coinshop.hide");
    }
}

TEST_F(Wheel, TheGateShowsTheTimeLeftAndAVideoWithoutRewardGrantsNothing) {
    User()->SetGiftTime(ge::DateTime::Now().Ticks() - 10'000'000);  // a second ago
    Open();
    EXPECT_TRUE(Active(kWheel + "BtnConfirmGray"));
    EXPECT_FALSE(Active(kWheel + "BtnConfirm"));
    EXPECT_FALSE(Active(kWheel + "BtnReconnect"));
    Common::VideoGiftChecker::instance().StartGiftCountDown();
    world_->StepSeconds(0.3);
    // The text depends on elapsed time: the stamp is a second old before Open, which steps at
    // least 0.5 s itself, and 0.3 s follow. Changing these waits can move it off 04:58.
    EXPECT_EQ(ui_->TextOf(kWheel + "BtnConfirmGray/Text"), "04:58");
    Sleep("Turntable");

    User()->SetGiftTime(0);
    User()->SetCoin(10);
    Open();
    EXPECT_FALSE(Active(kWheel + "BtnConfirmGray"));
    const int gate = Manager()->interactableCount();
    Common::AdMerger::Instance().GetAdsVideo("gift")->OnAdClosedWithoutReward.Invoke();
    world_->Step(2);
    EXPECT_EQ(User()->coin(), 10);
    // Still zero, so a video closed without reward does not start the gate.
    EXPECT_EQ(User()->giftTime(), 0);
    EXPECT_EQ(Manager()->interactableCount(), gate);
    Sleep("Turntable");
}

}  // namespace
