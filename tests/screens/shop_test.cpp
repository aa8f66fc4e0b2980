// The shop in the shipped program with the billing stand-in: every paid
// product granted once and consumed after the grant, nothing granted on a
// cancel or a failure, a second purchase refused while one is pending, the
// life refill, booster packs as the level buys them, and the free coin
// video behind its hour.

#include "shop_fixture.h"

#include "gameengine/canvas/button.h"
#include "gameengine/core/datetime.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/services/ad_sdk.h"
#include "gameengine/testing/testing.h"
#include "screens/shop/purchase_ledger.h"

namespace {

using namespace shoptest;
using ge::DateTime;
using ge::TimeSpan;

// Ticks are the unit of the profile's infinite life and video times; the hours in the tables are
// multiplied by this.
constexpr int64_t kHour = TimeSpan::TicksPerHour;
// The moment at which the clock stands during each test, so expected end times can be compared to
// the exact tick.
const DateTime kNow(2026, 3, 14, 10, 0, 0);

std::string ProductId(const std::string& key) {
    return HotfixedObject::GetMetaValue(key);
}

// Runs the shop on a pinned clock and adds helpers to set the profile, tap a buy button and wait
// for its outcome.
class Shop : public Program {
protected:
    // The clock is pinned after the base set-up, so the program's start-up and its waits run on
    // the ordinary clock.
    void SetUp() override {
        Program::SetUp();
        clock_ = std::make_unique<ge::ScopedNow>(kNow);
    }
    // The reverse of SetUp: the world goes down while the clock is still pinned, and the clock is
    // released last.
    void TearDown() override {
        Program::TearDown();
        clock_.reset();
    }
    int Consumed(const std::string& productId) {
        return Store().CallStatic<int>("consumedCount", productId);
    }
    // Taps and waits for the store's answer to reach the main thread.
    void Buy(const std::string& button) {
        // The log keeps the lines of earlier purchases, so the search starts at its present end.
        // Otherwise the second purchase of a test would be taken as answered at once by the first
        // one's line.
        const size_t before = world_->log().lines().size();
        ui_->Tap(button);
        ASSERT_TRUE(StepUntilAnswered([&] {
            const auto& lines = world_->log().lines();
            // Either outcome ends the wait: a grant, or one of the messages ending in "nothing
            // granted". Without such a line the wait gives up after 20 seconds and the assertion
            // fails.
            for (size_t i = before; i < lines.size(); ++i) {
                if (lines[i].find("Shop: granted order") != std::string::npos ||
                    lines[i].find("nothing granted") != std::string::npos)
                    return true;
            }
            return false;
        }));
        world_->Step(2);
    }
    // infiniteLeft is in ticks from kNow, and 0 turns infinite life off and clears its end time.
    // Fresh(50, 4, kHour) gives 50 coins, 4 lives and infinite life until 11:00. Removed ads are
    // switched back on, so each purchase has to remove them anew; booster counts and the video
    // time are left as they were.
    void Fresh(int coin, int life, int64_t infiniteLeft) {
        User()->SetCoin(coin);
        User()->SetLife(life);
        User()->SetIsAdRemove(false);
        User()->SetInfiniteLife(infiniteLeft > 0);
        User()->SetInfiniteTime(infiniteLeft > 0 ? kNow.Ticks() + infiniteLeft : 0);
    }

    std::unique_ptr<ge::ScopedNow> clock_;
};

// One purchase with the profile's change: coins and lives are amounts added, while both infinite
// life columns are totals of hours left from kNow.
struct PaidCase {
    const char* page;
    const char* button;  // under the page's content
    const char* productKey;
    int infiniteLeftBefore;  // hours
    int coins;               // added
    int lives;               // added
    int infiniteLeftAfter;   // hours, 0: off
    bool adsRemoved;
};

// Repeated products show that bought hours extend the time still running: the 3000 pack gives 4
// hours from 0 but 5 from 1, and the two-hour product gives 2 or 3. The 600 pack has no hours of
// its own and leaves the running 3 untouched. Coin packs also remove ads, life products do not.
const PaidCase kPaidCases[] = {
    {"coin", "ItemGroup/Content/Item0/Button", "product_id_coin_3000_and", 0, 3000, 0, 4, true},
    {"coin", "ItemGroup/Content/Item0/Button", "product_id_coin_3000_and", 1, 3000, 0, 5, true},
    {"coin", "ItemGroup/Content/Item1/Button", "product_id_coin_200_and", 0, 200, 0, 0, true},
    {"coin", "ItemGroup/Content/Item2/Button", "product_id_coin_600_and", 3, 600, 0, 3, true},
    {"coin", "ItemGroup/Content/Item3/Button", "product_id_coin_1500_and", 0, 1500, 0, 2, true},
    {"coin", "ItemGroup/Content/Item4/Button", "product_id_coin_7500_and", 0, 7500, 0, 7, true},
    {"life", "ItemGroup/Item1/Button", "product_id_lives_5_and", 0, 0, 5, 0, false},
    {"life", "ItemGroup/Item2/Button", "product_id_lives_2hour_and", 0, 0, 0, 2, false},
    {"life", "ItemGroup/Item2/Button", "product_id_lives_2hour_and", 1, 0, 0, 3, false},
};

TEST_F(Shop, EveryPaidProductIsGrantedOnceThenConsumed) {
    // The two-hour life product needs a known network time; without this entry its rows would not
    // start a purchase and Buy would time out.
    HotfixedObject::CacheData("netTime", int64_t{kNow.Ticks()});
    for (const PaidCase& c : kPaidCases) {
        const std::string productId = ProductId(c.productKey);
        SCOPED_TRACE(productId + " with " + std::to_string(c.infiniteLeftBefore) + " h left");
        Fresh(50, 4, c.infiniteLeftBefore * kHour);
        // Two products appear twice in the table, so consumed orders and pay records are compared
        // with their counts before the purchase and not with 1.
        const int consumedBefore = Consumed(productId);
        const size_t paysBefore = AnalyticsLines({"\"__pay\"", productId}).size();
        Wake("Shop", c.page);
        Buy(kModal + (std::string(c.page) == "coin" ? "CoinShopView" : "LifeShopView") +
            "/Content/" + c.button);
        EXPECT_EQ(User()->coin(), 50 + c.coins);
        // Bought lives go on top without stopping at 5, the number the coin refill fills up to:
        // the five-life product takes 4 to 9.
        EXPECT_EQ(User()->life(), 4 + c.lives);
        EXPECT_EQ(User()->infiniteLife(), c.infiniteLeftAfter > 0);
        // For the second row Fresh sets the end to kNow plus 1 hour and the pack adds 4, so the
        // end must be exactly kNow plus 5 hours.
        if (c.infiniteLeftAfter > 0)
            EXPECT_EQ(User()->infiniteTime(), kNow.Ticks() + c.infiniteLeftAfter * kHour);
        EXPECT_EQ(User()->isAdRemove(), c.adsRemoved);
        EXPECT_EQ(Consumed(productId), consumedBefore + 1);
        EXPECT_EQ(Store().CallStatic<std::string>("unconsumedOrder", productId), "");
        EXPECT_EQ(AnalyticsLines({"\"__pay\"", productId}).size(), paysBefore + 1);
        if (c.coins > 0)
            EXPECT_EQ(ui_->TextOf(kCoinPage + "Title/Coin/Value"), std::to_string(50 + c.coins));
        Sleep("Shop");
    }
    // What was granted is in the store: a fresh profile reads it back.
    const int coin = User()->coin();
    // Drops the profile held in memory, so the next User() has to load it. The last row bought
    // lives, so the value expected back is the 50 coins Fresh set.
    Common::UserInfo::ResetInstance();
    EXPECT_EQ(User()->coin(), coin);
}

TEST_F(Shop, CancelledOrFailedPurchasesGrantNothing) {
    for (const char* outcome : {"cancelled", "error"}) {
        SCOPED_TRACE(outcome);
        // The outcome stays set in the store for later purchases, which is why the last part of
        // this test sets it back to "purchased".
        Store().CallStatic("setOutcome", std::string(outcome));
        Fresh(50, 4, 0);
        Wake("Shop", "coin");
        Buy(kCoinPage + "ItemGroup/Content/Item1/Button");
        EXPECT_EQ(User()->coin(), 50);
        EXPECT_FALSE(User()->isAdRemove());
        EXPECT_EQ(Consumed(ProductId("product_id_coin_200_and")), 0);
        EXPECT_TRUE(world_->log().Contains(std::string(outcome) == "cancelled"
                                               ? "was cancelled; nothing granted"
                                               : "failed (billing code 6); nothing granted"));
        Sleep("Shop");
    }
    // No network time: the 2-hour product is not even asked for.
    Store().CallStatic("setOutcome", std::string("purchased"));
    Wake("Shop", "life");
    // Tapped directly and not through Buy, which waits for an outcome line; no purchase is started
    // here, so no such line would come. The outcome is "purchased" again, so a purchase started by
    // mistake would show as a grant.
    ui_->Tap(kLifePage + "ItemGroup/Item2/Button");
    world_->StepSeconds(0.5);
    EXPECT_FALSE(User()->infiniteLife());
    EXPECT_EQ(Store().CallStatic<int>("consumedCount", ProductId("product_id_lives_2hour_and")), 0);
}

TEST_F(Shop, ASecondTapWhileOnePurchaseIsPendingIsRefused) {
    // The fixture sets the delay to 0, and the first purchase could then be answered before the
    // second tap. 300 ms keeps it pending across both taps.
    Store().CallStatic("setDelayMillis", 300);
    // Starting from 0 coins makes the sum tell which order was granted: 200 for the first, 7700
    // had both gone through.
    Fresh(0, 5, 0);
    Wake("Shop", "coin");
    ui_->Tap(kCoinPage + "ItemGroup/Content/Item1/Button");  // 200
    ui_->Tap(kCoinPage + "ItemGroup/Content/Item4/Button");  // 7500
    world_->Step(2);
    EXPECT_TRUE(world_->log().Contains("another purchase is still pending; nothing granted"));
    ASSERT_TRUE(StepUntilAnswered([&] { return world_->log().Contains("Shop: granted order"); }));
    // Steps on past the first grant, so that a wrongly accepted second order has frames in which
    // to show itself.
    world_->StepSeconds(0.5);
    EXPECT_EQ(User()->coin(), 200);
    // The 7500 pack would have brought 7 hours of infinite life, so this is a second sign that it
    // was not granted.
    EXPECT_FALSE(User()->infiniteLife());
    EXPECT_EQ(Consumed(ProductId("product_id_coin_7500_and")), 0);
}

TEST_F(Shop, CoinPageEventsAndTheLifeRefill) {
    int called = 0;
    Wake("Shop", "coin", ge::Action<>([&] { ++called; }));
    EXPECT_EQ(events_, (std::vector<std::string>{"coinshop.show"}));
    fs::create_directories(ge::testing::PictureFolder());
    ui_->SaveScreenshot(ge::testing::PictureFolder() / "shop-coin.png");
    ui_->Tap(kCoinPage + "Close");
    world_->StepSeconds(0.6);
    EXPECT_EQ(events_, (std::vector<std::string>{"coinshop.show", "coinshop.hide"}));
    EXPECT_FALSE(Active(kCoinPage + "Close"));
    EXPECT_EQ(called, 1);
    // The page is already closed; another tap on the same button must not run the opener's
    // callback again.
    ui_->Tap(kCoinPage + "Close");
    world_->StepSeconds(0.6);
    EXPECT_EQ(called, 1);

    // 99 coins: the coin page opens over the life page and closes alone.
    events_.clear();
    // The refill costs 100 coins, so 99 is the highest balance that still leads to the coin page.
    Fresh(99, 3, 0);
    Wake("Shop", "life");
    ui_->Tap(kLifePage + "ItemGroup/Item0/Button");
    world_->Step(2);
    EXPECT_TRUE(Active(kCoinPage + "Close"));
    ui_->Tap(kCoinPage + "Close");
    world_->StepSeconds(0.6);
    // One pair of events, though two pages were opened: the coin page posts them and the life page
    // does not.
    EXPECT_EQ(events_, (std::vector<std::string>{"coinshop.show", "coinshop.hide"}));
    EXPECT_TRUE(Active(kLifePage + "Close"));
    EXPECT_EQ(User()->life(), 3);

    // 100 coins: refilled, and the item greys out.
    User()->SetCoin(100);
    ui_->Tap(kLifePage + "ItemGroup/Item0/Button");
    world_->Step(2);
    EXPECT_EQ(User()->coin(), 0);
    EXPECT_EQ(User()->life(), 5);
    User()->SetCoin(100);
    // With 3 lives and 100 coins the refill would be affordable again, so it is the greyed item
    // that refuses the tap and leaves the coins at 100.
    User()->SetLife(3);
    ui_->Tap(kLifePage + "ItemGroup/Item0/Button");
    world_->Step(2);
    EXPECT_EQ(User()->coin(), 100);
    ui_->Tap(kLifePage + "Close");
    world_->StepSeconds(0.6);
    EXPECT_FALSE(Active(kLifePage + "Close"));
}

// One booster's shop page. packCosts follows Item0 to Item2, item is the name looked for in the
// analytics record, and count points to the profile getter, so that one loop can serve three
// counters.
struct BoosterCase {
    const char* page;
    const char* widget;
    const char* item;
    int packCosts[3];
    int (Common::UserInfo::*count)() const;
};

const BoosterCase kBoosters[] = {
    {"fireBubble",
     "FireBubbleShopView",
     "item_firebubble",
     {90, 240, 640},
     &Common::UserInfo::fireBubbleCount},
    {"lightningBubble",
     "LightningBubbleShopView",
     "item_lightningbubble",
     {80, 210, 560},
     &Common::UserInfo::lightningBubbleCount},
    {"rainbowBubble",
     "ColorBubbleShopView",
     "item_rainbowbubble",
     {70, 180, 500},
     &Common::UserInfo::rainbowBubbleCount},
};

TEST_F(Shop, BoosterPacksBoughtFromALevel) {
    bool shot = false;
    for (const BoosterCase& b : kBoosters) {
        SCOPED_TRACE(b.page);
        const std::string page = kModal + b.widget + "/Content/";
        int called = 0;
        // Too few coins for the 3-pack: the coin page, no shop events.
        events_.clear();
        // One coin below the middle pack's price, 239 for the fire bubble's 240, so the tap must
        // lead to the coin page and buy nothing.
        Fresh(b.packCosts[1] - 1, 5, 0);
        Wake("Shop", b.page, ge::Action<>([&] { ++called; }));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ui_->TextOf(page + "ItemGroup/Item" + std::to_string(i) + "/Button/Text"),
                      std::to_string(b.packCosts[i]));
        EXPECT_TRUE(Active(kBar + "CoinItem"));
        // The bar shows the coins beside the booster page, but its coin item must not react to
        // taps there.
        EXPECT_FALSE(ui_->Find(kBar + "CoinItem")->GetComponent<ge::Button>()->interactable());
        if (!shot) {
            world_->StepSeconds(0.5);
            fs::create_directories(ge::testing::PictureFolder());
            ui_->SaveScreenshot(ge::testing::PictureFolder() / "shop-booster.png");
            shot = true;
        }
        ui_->Tap(page + "ItemGroup/Item1/Button");
        world_->Step(2);
        EXPECT_TRUE(Active(kCoinPage + "Close"));
        ui_->Tap(kCoinPage + "Close");
        world_->StepSeconds(0.6);
        // Opened from a booster page the coin page stays silent on the bus, unlike when it is
        // opened from the life page.
        EXPECT_TRUE(events_.empty());
        EXPECT_TRUE(Active(page + "Close"));
        // Closing the coin page leaves the booster page open, so the level must not be called back
        // yet.
        EXPECT_EQ(called, 0);
        // Enough: bought, and the shop sleeps with the level's callback and
        // the bar.
        const int before = (User().get()->*b.count)();
        // Exactly the price, so the purchase has to leave 0 coins.
        User()->SetCoin(b.packCosts[1]);
        ui_->Tap(page + "ItemGroup/Item1/Button");
        world_->StepSeconds(0.6);
        EXPECT_EQ(User()->coin(), 0);
        // Fresh does not set booster counts, so the 3 bought are measured against the count read
        // just before.
        EXPECT_EQ((User().get()->*b.count)(), before + 3);
        EXPECT_EQ(called, 1);
        EXPECT_FALSE(Active(page + "Close"));
        EXPECT_FALSE(Active(kBar + "CoinItem"));
        EXPECT_EQ(AnalyticsLines({"\"__buy\"", b.item}).size(), 1u);
    }
}

TEST_F(Shop, FreeVideoCoinsReachThePlayerOnceAndStartTheHour) {
    ge::ads::UnitScript quick;
    // The reward falls due after half a second, well within the 1.0 second stepped below. The
    // script is in place before the ad units are initialised.
    quick.rewardSeconds = 0.5;
    ge::ads::Sdk::Script(HotfixedObject::GetMetaValue("ad_id_video_gift_and"), quick);
    Common::AdMerger::Instance().Init();
    auto video = Common::AdMerger::Instance().GetAdsVideo("gift");
    // A time of 0 lies more than an hour before the pinned now, so the free item shows its active
    // button.
    User()->SetShopVideoTime(0);
    User()->SetCoin(5);
    // The reward popup is already up with someone else's reward: its
    // wake-up from the shop is dropped, the coins must still come.
    auto other = HotfixedObject::CreateModuleWakeUpEvent("Reward", "life");
    other->intValue = 2;
    HotfixedObject::Post(other);
    world_->Step(3);
    Wake("Shop", "coin");
    ASSERT_TRUE(Active(kCoinPage + "ItemGroup/Content/Item5/Button"));
    // Loading is answered in real time and not by stepped frames, hence the helper that also
    // sleeps between steps.
    ASSERT_TRUE(StepUntilAnswered([&] { return video->IsLoad(); }));
    ui_->Tap(kCoinPage + "ItemGroup/Content/Item5/Button");
    // The stand-in's video: rewarded when its countdown ends, then closed.
    world_->StepSeconds(1.0);
    ASSERT_TRUE(ge::ads::Sdk::TapClose());
    ASSERT_TRUE(StepUntilAnswered([&] { return User()->coin() != 5; }));
    world_->StepSeconds(0.5);
    // The 5 coins set above plus the video's 10. The exact sum also shows that they were not added
    // twice.
    EXPECT_EQ(User()->coin(), 15);
    // The clock stands still during the countdown, so the hour starts at exactly kNow.
    EXPECT_EQ(User()->shopVideoTime(), kNow.Ticks());
    EXPECT_TRUE(Active(kCoinPage + "ItemGroup/Content/Item5/ButtonGray"));
    EXPECT_FALSE(Active(kCoinPage + "ItemGroup/Content/Item5/Button"));
    EXPECT_EQ(ui_->TextOf(kCoinPage + "Title/Coin/Value"), "15");
    // Closing the popup that held the other reward must not pay the video's coins a second time.
    Sleep("Reward");
    EXPECT_EQ(User()->coin(), 15);
    Common::UserInfo::ResetInstance();
    EXPECT_EQ(User()->coin(), 15);
}

}  // namespace
