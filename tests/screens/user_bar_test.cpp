// The coins and lives bar on an injected device clock: the catch-up of
// lives after the program was closed, the refill while it runs, infinite
// life and its end, and the two halves opening the shop unless woken with
// "showUser".

#include "shop_fixture.h"

#include "gameengine/core/datetime.h"
#include "gameengine/testing/testing.h"

namespace {

using namespace shoptest;
using ge::DateTime;
using ge::TimeSpan;

constexpr int64_t kMinute = TimeSpan::TicksPerMinute;
const DateTime kNow(2026, 3, 14, 10, 0, 0);

class UserBar : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        clock_ = std::make_unique<ge::ScopedNow>(kNow);
    }
    void TearDown() override {
        Program::TearDown();
        clock_.reset();
    }
    // The catch-up runs on every network time, as after the first load.
    void CatchUp() {
        HotfixedObject::Post(PirnEngine::EventMessage::Get("nettime.success"));
        world_->Step(2);
    }
    std::string Count() { return ui_->TextOf(kBar + "LifeItem/TextCount"); }
    std::string Time() { return ui_->TextOf(kBar + "LifeItem/TextTime"); }
    bool Full() {
        return Active(kBar + "LifeItem/TextFull") && !Active(kBar + "LifeItem/TextTime");
    }

    std::unique_ptr<ge::ScopedNow> clock_;
};

TEST_F(UserBar, CatchesUpWholeIntervalsAfterTheProgramWasClosed) {
    Wake("User");
    ASSERT_TRUE(Active(kBar + "CoinItem"));
    struct Case {
        const char* what;
        int life;
        int64_t lifeTimeAgo;  // ticks before now
        int lives;
        int64_t lifeTimeAfterAgo;
        const char* time;  // empty: the full sign
    };
    const Case cases[] = {
        {"75 min with 2", 2, 75 * kMinute, 4, 15 * kMinute, "15:00"},
        {"31 min with 1", 1, 31 * kMinute, 2, 1 * kMinute, "29:00"},
        {"29 min with 3", 3, 29 * kMinute, 3, 29 * kMinute, "01:00"},
        {"exactly 30 min with 4", 4, 30 * kMinute, 5, 30 * kMinute, ""},
        {"three hours with 3", 3, 180 * kMinute, 5, 180 * kMinute, ""},
        {"two and a half hours with 0", 0, 150 * kMinute, 5, 150 * kMinute, ""},
        {"clock set back", 2, -20 * kMinute, 2, 0, "30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        User()->SetLife(c.life);
        User()->SetLifeTime(kNow.Ticks() - c.lifeTimeAgo);
        CatchUp();
        EXPECT_EQ(User()->life(), c.lives);
        EXPECT_EQ(Count(), std::to_string(c.lives));
        EXPECT_EQ(User()->lifeTime(), kNow.Ticks() - c.lifeTimeAfterAgo);
        if (*c.time) {
            EXPECT_EQ(Time(), c.time);
            EXPECT_FALSE(Active(kBar + "LifeItem/TextFull"));
        } else {
            EXPECT_TRUE(Full());
        }
    }
    // What was caught up is in the store, not only on the bar.
    Common::UserInfo::ResetInstance();
    EXPECT_EQ(User()->life(), 2);
}

TEST_F(UserBar, RefillsOneLifeEveryThirtyMinutesWhileRunning) {
    User()->SetLife(5);
    Wake("User");
    CatchUp();  // the bar was loaded by the map at the start-up
    ASSERT_TRUE(Full());
    // The first life spent from a full bar starts a fresh interval; another
    // spent ten minutes later does not restart it.
    User()->SetLife(4);
    User()->NotifyLifeChange();
    world_->Step(1);
    EXPECT_EQ(User()->lifeTime(), kNow.Ticks());
    EXPECT_EQ(Time(), "30:00");
    clock_->Advance(TimeSpan::FromMinutes(10));
    User()->SetLife(3);
    User()->NotifyLifeChange();
    world_->StepSeconds(0.2);
    EXPECT_EQ(User()->lifeTime(), kNow.Ticks());
    EXPECT_EQ(Time(), "20:00");

    clock_->Advance(TimeSpan::FromMinutes(20) + TimeSpan::FromSeconds(1));
    world_->StepSeconds(0.2);
    EXPECT_EQ(User()->life(), 4);
    EXPECT_EQ(Count(), "4");
    EXPECT_EQ(Time(), "29:59");
    // A long pause: one life per step until full, then the sign.
    clock_->Advance(TimeSpan::FromHours(3));
    world_->StepSeconds(0.5);
    EXPECT_EQ(User()->life(), 5);
    EXPECT_TRUE(Full());
}

TEST_F(UserBar, InfiniteLifeCountsDownInHoursAndEndsTopUp) {
    struct Case {
        int life;
        int lifeAfter;
    };
    for (const Case c : {Case{2, 5}, Case{7, 7}}) {
        SCOPED_TRACE(c.life);
        User()->SetLife(c.life);
        User()->SetInfiniteLife(true);
        User()->SetInfiniteTime(kNow.Ticks() + 30 * 60 * kMinute);
        Wake("User");
        CatchUp();
        EXPECT_EQ(Time(), "30:00:00");
        EXPECT_TRUE(Active(kBar + "LifeItem/CountFull"));
        EXPECT_FALSE(Active(kBar + "LifeItem/TextCount"));
        // A life change does not touch the infinite display.
        User()->SetLife(c.life);
        User()->NotifyLifeChange();
        EXPECT_TRUE(Active(kBar + "LifeItem/CountFull"));

        clock_->Advance(TimeSpan::FromHours(30) + TimeSpan::FromSeconds(1));
        world_->StepSeconds(0.2);
        EXPECT_FALSE(User()->infiniteLife());
        EXPECT_EQ(User()->life(), c.lifeAfter);
        EXPECT_EQ(Count(), std::to_string(c.lifeAfter));
        EXPECT_TRUE(Full());
        clock_->Set(kNow);
    }
}

TEST_F(UserBar, OpensTheShopPagesUnlessWokenToShowOnly) {
    User()->SetCoin(1234);
    User()->NotifyCoinChange();  // the bar was loaded by the map at the start-up
    Wake("User", "showUser");
    EXPECT_EQ(ui_->TextOf(kBar + "CoinItem/Text"), "1234");
    ui_->Tap(kBar + "CoinItem");
    ui_->Tap(kBar + "LifeItem");
    world_->Step(3);
    EXPECT_FALSE(Active(kCoinPage + "Close"));
    EXPECT_FALSE(Active(kLifePage + "Close"));

    Sleep("User");
    User()->SetLife(3);
    User()->SetLifeTime(kNow.Ticks() - 12 * kMinute);
    Wake("User");
    CatchUp();
    fs::create_directories(ge::testing::PictureFolder());
    ui_->SaveScreenshot(ge::testing::PictureFolder() / "user-bar.png");
    ui_->Tap(kBar + "LifeItem");
    world_->Step(3);
    EXPECT_TRUE(Active(kLifePage + "Close"));
    EXPECT_FALSE(Active(kCoinPage + "Close"));
    // A coin change reaches the bar through the profile's notification.
    User()->SetCoin(7);
    User()->NotifyCoinChange();
    EXPECT_EQ(ui_->TextOf(kBar + "CoinItem/Text"), "7");
}

}  // namespace
