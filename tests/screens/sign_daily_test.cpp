// The seven-day sign-in in the shipped program, by network time: which day
// is offered for each last sign-in, what each day grants (in the profile at
// once, the bar told when the flight ends, then the screen sleeps), the
// "sign.info" flag, and the receive button doing nothing but showing the
// connecting state when no network time is cached.

#include "gameengine/canvas/button.h"
#include "gameengine/core/datetime.h"
#include "gameengine/prefs/player_prefs.h"
#include "shop_fixture.h"

namespace {

using namespace shoptest;

const std::string kSign = kModal + "SignView/Content/";

int64_t At(int y, int mo, int d, int h = 12, int mi = 0) {
    return ge::DateTime(y, mo, d, h, mi, 0).Ticks();
}

class SignIn : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        connections_.push_back(HotfixedObject::Subscribe(
            "sign.info",
            PirnEngine::MessageAction([this](const PirnEngine::EventMessagePtr&) { ++infos_; })));
    }
    static void NetTime(std::optional<int64_t> ticks) {
        HotfixedObject::DequeueCachedData("netTime");
        HotfixedObject::DequeueCachedData("realTime");
        if (!ticks)
            return;
        HotfixedObject::CacheData("netTime", *ticks);
        HotfixedObject::CacheData("realTime", ge::Time::realtimeSinceStartup());
    }
    void Open() {
        Wake("Sign");
        ASSERT_TRUE(world_->StepUntil([&] { return Active(kSign + "Close"); }, 60));
    }
    bool Receivable() {
        return Active(kSign + "ReceiveReward") &&
               ui_->Find(kSign + "ReceiveReward")->GetComponent<ge::Button>()->interactable();
    }
    // The day whose cell carries the next-day marker, 0 for none.
    int MarkedDay() {
        for (int i = 0; i < 7; ++i) {
            const std::string cell = kSign + "Daily" + std::to_string(i) + "/";
            if (Active(cell + (i < 6 ? "1-6Day" : "7Day")))
                return i + 1;
        }
        return 0;
    }
    int ReceivedDays() {
        int n = 0;
        for (int i = 0; i < 7; ++i)
            n += Active(kSign + "Daily" + std::to_string(i) + "/Receive") ? 1 : 0;
        return n;
    }

    int infos_ = 0;
};

TEST_F(SignIn, OffersTheDayTheLastSignInLeadsTo) {
    struct Case {
        const char* name;
        int signTimes;
        int64_t last;
        int64_t now;
        int offered;  // 0: nothing to receive today
        int signTimesAfter;
        int flag;
    };
    const Case cases[] = {
        {"first use", 0, 0, At(2026, 3, 10), 1, 0, 1},
        {"next day over a month's end", 3, At(2026, 1, 31), At(2026, 2, 1), 4, 3, 1},
        {"a day missed", 3, At(2026, 1, 31), At(2026, 2, 2), 1, 0, 1},
        {"23:59 then 00:01 after day 7", 7, At(2026, 5, 4, 23, 59), At(2026, 5, 5, 0, 1), 1, 7, 1},
        {"same day", 2, At(2026, 5, 4, 8), At(2026, 5, 4, 20), 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        User()->SetSignTimes(c.signTimes);
        User()->SetSignTime(c.last);
        NetTime(c.now);
        infos_ = 0;
        Open();
        EXPECT_EQ(Receivable(), c.offered != 0);
        EXPECT_EQ(MarkedDay(), c.offered != 0 ? c.offered : c.signTimes + 1);
        EXPECT_EQ(ReceivedDays(), c.offered != 0 ? c.offered - 1 : c.signTimes);
        EXPECT_EQ(User()->signTimes(), c.signTimesAfter);
        EXPECT_EQ(ge::PlayerPrefs::GetInt("sign.info", -1), c.flag);
        EXPECT_GE(infos_, 1);
        if (c.offered == 0)  // the countdown to midnight
            EXPECT_EQ(ui_->TextOf(kSign + "ReceiveReward/Text").substr(0, 3), "03:");
        if (c.offered == 4)
            ui_->SaveScreenshot(ge::testing::PictureFolder() / "sign.png");
        Sleep("Sign");
    }
}

TEST_F(SignIn, EachDayGrantsItsRewardAndTheScreenSleepsAfterTheFlight) {
    struct Case {
        int day;
        int coins;
        int lives;
        bool infinite;
    };
    const Case cases[] = {{1, 10, 0, false}, {2, 0, 1, false},  {4, 25, 0, false},
                          {5, 0, 2, false},  {6, 50, 0, false}, {7, 100, 0, true}};
    const int64_t now = At(2026, 6, 10, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        User()->SetSignTimes(c.day - 1);
        User()->SetSignTime(c.day == 1 ? 0 : At(2026, 6, 9));
        User()->SetCoin(100);
        User()->SetLife(5);
        // Day 7 with half an hour of infinite life left: an hour more.
        const int64_t infiniteUntil = ge::DateTime::Now().Ticks() + 18'000'000'000;
        User()->SetInfiniteLife(c.infinite);
        User()->SetInfiniteTime(infiniteUntil);
        NetTime(now);
        Open();
        ASSERT_TRUE(Receivable());
        int barTold = 0;
        ge::Action<int> told([&](int) { ++barTold; });
        User()->AddCoinChangeCallback(told);
        User()->AddLifeChangeCallback(told);
        ui_->Tap(kSign + "ReceiveReward");
        world_->Step(2);
        EXPECT_EQ(User()->signTimes(), c.day);
        EXPECT_EQ(User()->coin(), 100 + c.coins);
        EXPECT_EQ(User()->life(), 5 + c.lives);  // no cap at 5
        EXPECT_EQ(User()->signTime() / 10'000'000, now / 10'000'000);
        EXPECT_EQ(ge::PlayerPrefs::GetInt("sign.info", -1), 0);
        EXPECT_FALSE(Receivable());
        EXPECT_EQ(barTold, 0);
        if (c.infinite)
            EXPECT_EQ(User()->infiniteTime(), infiniteUntil + 36'000'000'000);
        world_->StepSeconds(2.2);
        EXPECT_EQ(barTold, 1);
        world_->StepSeconds(0.6);  // the sleep's slide out
        EXPECT_FALSE(Active(kSign + "Close"));
        User()->RemoveCoinChangeCallback(told);
        User()->RemoveLifeChangeCallback(told);
    }
}

TEST_F(SignIn, WithoutNetworkTimeNothingIsReceived) {
    User()->SetSignTimes(2);
    User()->SetSignTime(At(2026, 6, 9));
    NetTime(std::nullopt);
    ge::PlayerPrefs::SetInt("sign.info", 7);
    Open();
    EXPECT_FALSE(Active(kSign + "ReceiveReward"));
    EXPECT_EQ(ReceivedDays(), 2);
    EXPECT_EQ(MarkedDay(), 0);
    EXPECT_EQ(ge::PlayerPrefs::GetInt("sign.info", -1), 7);
    Sleep("Sign");

    // The time goes while the button is live: a press grants nothing and
    // shows the connecting state.
    NetTime(At(2026, 6, 10));
    Open();
    ASSERT_TRUE(Receivable());
    NetTime(std::nullopt);
    const int coins = User()->coin();
    ui_->Tap(kSign + "ReceiveReward");
    world_->Step(2);
    EXPECT_EQ(User()->signTimes(), 2);
    EXPECT_EQ(User()->coin(), coins);
    EXPECT_TRUE(Active(kSign + "Connecting"));
    Sleep("Sign");

    // The answer while asleep, already signed today: the flag drops to 0.
    User()->SetSignTime(At(2026, 6, 10, 9));
    NetTime(At(2026, 6, 10, 18));
    infos_ = 0;
    HotfixedObject::Post(PirnEngine::EventMessage::Get("nettime.success"));
    world_->Step(2);
    EXPECT_EQ(ge::PlayerPrefs::GetInt("sign.info", -1), 0);
    EXPECT_EQ(infos_, 1);
}

}  // namespace
