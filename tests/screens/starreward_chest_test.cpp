// The star chest in the shipped program: 20 stars open it for 5 to 10
// coins and, from level 20, a booster of another kind than the previous
// chest; the star total is lowered before "user.starcount" arrives; the
// rewards are revealed in a centred row; the opener's callback runs once on
// every way out.

#include "screens/starreward/star_reward_module.h"
#include "shop_fixture.h"

namespace {

using namespace shoptest;
using RareDaros::Quillory::StarReward::StarRewardModule;

// Plays the star chest from wake-up to close through the shared fixture: each test sets stars and
// level in the profile, opens the chest, taps its confirm button and compares the profile, the
// posted events and the reveal's layout. Two records are filled by callbacks while the world
// steps: the star total seen at each event, and the number of times the opener's callback ran. A
// chest that opens must be finished with the reveal's own button before the next one is woken.
const std::string kChest = kModal + "StarRewardView/Content/";
const std::string kReveal = kModal + "StarRewardGetView/Content/";
const char* const kItems[] = {"Coin", "Lightning", "Fire", "Rainbow"};

class StarChest : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        connections_.push_back(HotfixedObject::Subscribe(
            "user.starcount", PirnEngine::MessageAction([this](const auto&) {
                // Reads the profile inside the handler, so an event posted ahead of the deduction
                // would record 45 instead of 25.
                starsAtEvent_.push_back(User()->starCount());
            })));
    }
    void Open() {
        Wake("StarReward", {}, ge::Action<>([this] { ++closed_; }));
        // A failed ASSERT here only leaves this helper; the calling test carries on.
        ASSERT_TRUE(world_->StepUntil([&] { return Active(kChest + "Close"); }, 120));
        world_->StepSeconds(0.5);
    }
    int Boosters() {
        return User()->lightningBubbleCount() + User()->fireBubbleCount() +
               User()->rainbowBubbleCount();
    }
    // The booster item shown in the reveal, or none.
    std::string ShownBooster() {
        // Starts at 1 because entry 0 is the coin, which is no booster.
        for (int i = 1; i < 4; ++i)
            if (Active(kReveal + "Root/" + kItems[i]))
                return kItems[i];
        return {};
    }

    std::vector<int> starsAtEvent_;
    int closed_ = 0;
};

TEST_F(StarChest, OpensForTwentyStarsWithCoinsAndFromLevelTwentyABooster) {
    struct Case {
        int stars, level;
        int left;
        // Coin first, then the booster if there is one, so the size less one is also the number of
        // boosters expected.
        std::vector<float> itemX;  // the revealed items' row
        bool hadGotStarReward;
    };
    const Case cases[] = {
        {20, 19, 0, {0.0f}, true},
        {45, 30, 25, {-100.0f, 100.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        User()->SetStarCount(c.stars);
        User()->SetCurrentLevel(c.level);
        User()->SetHadGotStarReward(false);
        // From an empty purse the balance afterwards is the grant itself, which the range checks
        // and the "x N" text rely on.
        User()->SetCoin(0);
        const int boosters = Boosters();
        starsAtEvent_.clear();
        closed_ = 0;
        Open();
        EXPECT_TRUE(Active(kChest + "BtnConfirm/Has"));
        EXPECT_FALSE(Active(kChest + "BtnConfirm/HasNo"));
        ui_->Tap(kChest + "BtnConfirm");
        world_->Step(3);
        EXPECT_EQ(User()->starCount(), c.left);
        EXPECT_EQ(starsAtEvent_, std::vector<int>{c.left});
        EXPECT_GE(User()->coin(), 5);
        EXPECT_LE(User()->coin(), 10);
        EXPECT_EQ(Boosters(), boosters + (c.itemX.size() - 1));
        EXPECT_EQ(User()->hadGotStarReward(), c.hadGotStarReward);
        world_->StepSeconds(4.0);  // the reveal ends with its button
        ASSERT_TRUE(Active(kReveal + "BtnConfirm"));
        EXPECT_EQ(ui_->TextOf(kReveal + "Root/Coin/Text"), "x " + std::to_string(User()->coin()));
        const float coinX = ui_->Find(kReveal + "Root/Coin")->transform()->localPosition().x;
        EXPECT_NEAR(coinX, c.itemX[0], 0.5f);
        if (c.itemX.size() > 1) {
            const std::string booster = ShownBooster();
            ASSERT_FALSE(booster.empty());
            EXPECT_NEAR(ui_->Find(kReveal + "Root/" + booster)->transform()->localPosition().x,
                        c.itemX[1], 0.5f);
            ui_->SaveScreenshot(ge::testing::PictureFolder() / "star-chest.png");
        }
        ui_->Tap(kReveal + "BtnConfirm");
        world_->StepSeconds(0.8);
        EXPECT_FALSE(Active(kReveal + "BtnConfirm"));
        EXPECT_EQ(closed_, 1);
    }
    // 25 stars left: the chest shows it can open again.
    Open();
    EXPECT_TRUE(Active(kChest + "BtnConfirm/Has"));
    Sleep("StarReward");
}

TEST_F(StarChest, TooFewStarsOnlyCloseAndTheNextBoosterIsAnotherKind) {
    // One star short of the price, so the confirm button only closes the chest and the callback
    // still runs.
    User()->SetStarCount(19);
    Open();
    EXPECT_TRUE(Active(kChest + "BtnConfirm/HasNo"));
    ui_->Tap(kChest + "BtnConfirm");
    world_->StepSeconds(0.6);
    EXPECT_EQ(User()->starCount(), 19);
    EXPECT_TRUE(starsAtEvent_.empty());
    EXPECT_EQ(closed_, 1);
    EXPECT_FALSE(Active(kChest + "Close"));

    User()->SetCurrentLevel(40);
    // If boosters were drawn evenly and independently, one seed's two comparisons would pass by
    // luck 4 times in 9, all six seeds under 1 time in 100.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        StarRewardModule::random().InitState(seed);
        // Empty at first, so the first comparison checks that a booster was shown at all.
        std::string previous;
        for (int chest = 0; chest < 3; ++chest) {
            // Every chest uses up its 20 stars, so they are refilled each round.
            User()->SetStarCount(20);
            Open();
            ui_->Tap(kChest + "BtnConfirm");
            world_->StepSeconds(4.0);
            const std::string booster = ShownBooster();
            EXPECT_NE(booster, previous);
            previous = booster;
            ui_->Tap(kReveal + "BtnConfirm");
            world_->StepSeconds(0.8);
        }
    }
}

}  // namespace
