// The free rewards' clock gates: the shop video's hour and its "mm:ss"
// countdown, the gift's five minutes, a clock set back, and today's sign-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/modules/hotfixed_object.h"
#include "game/common/reward_gates.h"
#include "game/common/user_info.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/game_object.h"
#include "gameengine/testing/testing.h"

namespace {

using namespace RareDaros::Quillory::Common;

// An empty behaviour, needed only as the component that HotfixedObject::gbehavior points at while
// a test runs.
class Host : public PirnEngine::GBehavior {};

// Times here are in ticks of 100 ns, the unit of DateTime::Ticks(), so a saved start can be
// written as now minus a number of minutes.
constexpr int64_t kSecond = 10'000'000;
constexpr int64_t kMinute = 60 * kSecond;

class RewardGates : public ::testing::Test {
protected:
    // Both counters and the profile are singletons that outlive a test. They are dropped here and
    // again in TearDown, so no saved start time or running countdown reaches the next test.
    void SetUp() override {
        world.WriteContent("Resources/LevelData/playerInfo.xml",
                           "<p><player><life>5</life></player></p>");
        UserInfo::ResetInstance();
        ShopVideoTimeCounter::DestroyInstance();
        VideoGiftChecker::DestroyInstance();
        PirnEngine::HotfixedObject::gbehavior =
            ge::GameObject::Create("Engine")->AddComponent<Host>();
        shop = ShopVideoTimeCounter::instance().OnCountDown.Connect(
            [this](const std::string& text) { texts.push_back(text); });
        over = ShopVideoTimeCounter::instance().OnCountDownOver.Connect([this] { ++overs; });
        gift = VideoGiftChecker::instance().OnVideoGiftCount.Connect(
            [this](int64_t left) { gifts.push_back(left); });
    }
    void TearDown() override {
        ShopVideoTimeCounter::DestroyInstance();
        VideoGiftChecker::DestroyInstance();
        // The host belongs to the world, which is destroyed with the fixture after TearDown. The
        // static pointer has to be cleared first or it would dangle.
        PirnEngine::HotfixedObject::gbehavior = nullptr;
        UserInfo::ResetInstance();
    }
    UserInfo& profile() { return *UserInfo::GetInstance(); }

    ge::testing::World world;
    // Stepping the world runs frames but leaves this clock where it is. Tests move it with Advance
    // or Set and then step, so that a countdown can notice the change.
    ge::ScopedNow clock{ge::DateTime(2026, 12, 27, 10, 0, 0)};
    // Stays at the starting instant even after a test has moved the clock.
    const int64_t now = ge::DateTime(2026, 12, 27, 10, 0, 0).Ticks();
    std::vector<std::string> texts;
    std::vector<int64_t> gifts;
    int overs = 0;
    // Declared after the vectors and the counter that the slots write to, so the connections are
    // destroyed before them.
    ge::Connection shop, over, gift;
};

TEST_F(RewardGates, TheShopVideoCountsDownItsHourAsMinutesAndSeconds) {
    struct Case {
        int64_t ago;
        bool locked;
        // The time left is one hour minus ago: 59 min 30 s ago leaves 30 s, shown as "00:30".
        const char* firstText;
    } cases[] = {
        {59 * kMinute + 30 * kSecond, true, "00:30"},
        {0, true, "00:00"},  // a whole hour left: the hours are dropped
        {1 * kSecond, true, "59:59"},
        {60 * kMinute, false, "00:00"},  // unlocked, but the countdown ends only after the hour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstText);
        texts.clear();
        profile().SetShopVideoTime(now - c.ago);
        EXPECT_EQ(ShopVideoTimeCounter::instance().CheckCount(), c.locked);
        // The first text is sent inside this call, before any frame runs, which is why the list is
        // emptied at the top of each row.
        ShopVideoTimeCounter::instance().StartCountDown();
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts[0], c.firstText);
        EXPECT_TRUE(ShopVideoTimeCounter::instance().IsCounting());
        ShopVideoTimeCounter::instance().StopCountDown();
        EXPECT_FALSE(ShopVideoTimeCounter::instance().IsCounting());
    }

    // Past the hour: the end is told once and the countdown stops.
    texts.clear();
    // One second is left, so the start sends "00:01". Two seconds later the time left is below
    // zero, and the next step raises the end without sending another text.
    profile().SetShopVideoTime(now - 59 * kMinute - 59 * kSecond);
    ShopVideoTimeCounter::instance().StartCountDown();
    clock.Advance(ge::TimeSpan::FromSeconds(2));
    world.StepSeconds(1);
    // The total also covers the four rows above, so neither starting nor stopping a countdown
    // raised the end event there.
    EXPECT_EQ(overs, 1);
    EXPECT_FALSE(ShopVideoTimeCounter::instance().IsCounting());
    EXPECT_EQ(texts, std::vector<std::string>{"00:01"});
}

TEST_F(RewardGates, AClockSetBackRewritesTheStartAndShowsNoTimePassed) {
    profile().SetShopVideoTime(now);
    ShopVideoTimeCounter::instance().StartCountDown();
    // The saved start now lies one hour in the future. The next update moves it to the current
    // time, which leaves the full hour, again shown as "00:00".
    clock.Set(ge::DateTime(now - 60 * kMinute));
    texts.clear();
    world.StepSeconds(0.35);
    // Asks for at least three updates in 0.35 s, so the text must hold over repeated updates and
    // not just on the one that rewrites the start.
    ASSERT_GE(texts.size(), 3u);
    for (const std::string& t : texts)
        EXPECT_EQ(t, "00:00");
    EXPECT_EQ(profile().shopVideoTime(), now - 60 * kMinute);
    // Started again, it measures from the rewritten time.
    clock.Advance(ge::TimeSpan::FromMinutes(1));
    texts.clear();
    ShopVideoTimeCounter::instance().StartCountDown();
    EXPECT_EQ(texts.at(0), "59:00");

    // The gift does the same.
    profile().SetGiftTime(now);
    // The clock stands at now minus 59 minutes, so this gift time is in the future too. The start
    // call itself rewrites it and reports the whole interval.
    VideoGiftChecker::instance().StartGiftCountDown();
    EXPECT_EQ(gifts.at(0), VideoGiftChecker::kIntervalTicks);
    EXPECT_EQ(profile().giftTime(), ge::DateTime::Now().Ticks());
}

TEST_F(RewardGates, TheGiftSwitchesAtExactlyFiveMinutes) {
    profile().SetGiftTime(now - 6 * kMinute);
    EXPECT_FALSE(VideoGiftChecker::instance().NeedCount());
    VideoGiftChecker::instance().StartGiftCountDown();
    world.StepSeconds(0.5);
    // The gift is a minute overdue, yet the value reported is 0 and not a negative number.
    EXPECT_EQ(gifts, std::vector<int64_t>{0});  // once, on its first step
    EXPECT_FALSE(VideoGiftChecker::instance().IsCounting());

    gifts.clear();
    profile().SetGiftTime(now - 4 * kMinute);
    EXPECT_TRUE(VideoGiftChecker::instance().NeedCount());
    VideoGiftChecker::instance().StartGiftCountDown();
    EXPECT_EQ(gifts.at(0), 1 * kMinute);
    clock.Advance(ge::TimeSpan::FromMinutes(1));
    // Exactly five minutes have passed now, and that already counts as ready.
    EXPECT_FALSE(VideoGiftChecker::instance().NeedCount());
    world.StepSeconds(0.2);
    EXPECT_EQ(gifts.back(), 0);
    EXPECT_FALSE(VideoGiftChecker::instance().IsCounting());
}

// Whole dates are compared, not elapsed time: two minutes across midnight is another day, while
// almost 24 hours within one date is the same day. The year counts as well. The last row pairs a
// sign time of 0 with the calendar's first day and still expects false, so 0 means not signed and
// not a date.
TEST_F(RewardGates, SignedTodayIsTheSameLocalDate) {
    struct Case {
        const char* name;
        int64_t signTime;
        ge::DateTime at;
        bool today;
    } cases[] = {
        {"yesterday 23:59 at 00:01", ge::DateTime(2026, 12, 26, 23, 59, 0).Ticks(),
         ge::DateTime(2026, 12, 27, 0, 1, 0), false},
        {"this morning", ge::DateTime(2026, 12, 27, 0, 0, 1).Ticks(),
         ge::DateTime(2026, 12, 27, 23, 59, 0), true},
        {"a year ago today", ge::DateTime(2025, 12, 27, 9, 0, 0).Ticks(),
         ge::DateTime(2026, 12, 27, 10, 0, 0), false},
        {"never", 0, ge::DateTime(1, 1, 1, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.Set(c.at);
        profile().SetSignTime(c.signTime);
        EXPECT_EQ(SignChecker::instance().IsTodaySigned(), c.today);
    }
}

}  // namespace
