// The player profile over a real preference store: the first start, the
// repairs of the load, bad stored values, durable changes read back by a
// fresh profile and by the file itself, the stored JSON, and listeners.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/common/user_info.h"
#include "gameengine/core/datetime.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/prefs/preference_store.h"
#include "gameengine/testing/testing.h"

namespace {

using RareDaros::Quillory::Common::LevelGiftInfo;
using RareDaros::Quillory::Common::LevelInfo;
using RareDaros::Quillory::Common::UserInfo;

constexpr const char* kProfile =
    "<playerInfo><player><life>5</life><coin>100</coin><rainbowBubble>2</rainbowBubble>"
    "<lightningBubble>3</lightningBubble><fireBubble>4</fireBubble><extra>9</extra></player>"
    "<other><coin>7</coin></other></playerInfo>";

class ProfileTest : public ::testing::Test {
protected:
    ProfileTest() : now(ge::DateTime(2024, 6, 1, 12, 0, 0)) {
        UserInfo::ResetInstance();
        world.WriteContent("Resources/LevelData/playerInfo.xml", kProfile);
    }
    ~ProfileTest() override { UserInfo::ResetInstance(); }

    ge::PreferenceStore& store() { return ge::PlayerPrefs::Store(); }
    std::shared_ptr<UserInfo> Fresh() {
        UserInfo::ResetInstance();
        return UserInfo::GetInstance();
    }
    static std::string Levels(int count, int passedUpTo = 0) {
        std::vector<LevelInfo> infos;
        for (int level = 1; level <= count; ++level)
            infos.push_back({level <= passedUpTo, level, level <= passedUpTo ? 100 : 0,
                             level <= passedUpTo ? 2 : 0});
        return UserInfo::LevelInfosToJson(infos);
    }
    static std::string GiftsWithout(int missing) {
        std::vector<LevelGiftInfo> gifts;
        for (int level = 10; level <= 260; level += 10) {
            if (level != missing)
                gifts.push_back({level, level == 10, level == 10});
        }
        return UserInfo::LevelGiftInfosToJson(gifts);
    }
    // The level table stays whole whatever was stored: the record of level
    // n at n - 1, so the win's lookup is always in range.
    static void ExpectWholeLevelTable(const UserInfo& p) {
        ASSERT_EQ(p.levelInfos.size(), 260u);
        for (size_t i = 0; i < p.levelInfos.size(); ++i)
            ASSERT_EQ(p.levelInfos[i].level, static_cast<int>(i) + 1);
    }

    ge::testing::World world;
    ge::ScopedNow now;
};

TEST_F(ProfileTest, FirstStartTakesTheDefaultProfileAndWritesOnlyTheTextKeys) {
    const int64_t t = ge::DateTime(2024, 6, 1, 12, 0, 0).Ticks();
    auto p = UserInfo::GetInstance();
    EXPECT_EQ(p, UserInfo::GetInstance());
    EXPECT_EQ(p->life(), 5);
    EXPECT_EQ(p->coin(), 100);
    EXPECT_EQ(p->rainbowBubbleCount(), 2);
    EXPECT_EQ(p->lightningBubbleCount(), 3);
    EXPECT_EQ(p->fireBubbleCount(), 4);
    EXPECT_EQ(p->currentLevel(), 1);
    EXPECT_TRUE(p->infiniteLife());
    EXPECT_EQ(p->infiniteTime(), t + 18'000'000'000);
    EXPECT_EQ(p->lifeTime(), t);
    ExpectWholeLevelTable(*p);
    ASSERT_EQ(p->levelGiftInfos.size(), 26u);
    EXPECT_EQ(p->levelGiftInfos.front().level, 10);
    EXPECT_EQ(p->levelGiftInfos.back().level, 260);

    const std::vector<std::pair<std::string_view, std::string>> texts = {
        {UserInfo::KEY_USERINFO_IS_REMOVE_AD, "False"},
        {UserInfo::KEY_USERINFO_HASBORROWLIFE, "False"},
        {UserInfo::KEY_USERINFO_HADGOTSTARREWARD, "False"},
        {UserInfo::KEY_USERINFO_INFINITE_LIFE, "True"},
        {UserInfo::KEY_USERINFO_INFINITE_TIME, std::to_string(t + 18'000'000'000)},
        {UserInfo::KEY_USERINFO_SIGNTIME, "0"},
        {UserInfo::KEY_USERINFO_LIFE_TIME, std::to_string(t)},
        {UserInfo::KEY_USERINFO_SHOP_VIDEO_TIME, "0"},
        {UserInfo::KEY_USERINFO_GIFT_TIME, "0"},
    };
    for (const auto& [key, text] : texts)
        EXPECT_EQ(store().GetString(key, "(none)"), text) << key;
    // Integer fields follow the installed default profile until changed.
    for (std::string_view key :
         {UserInfo::KEY_USERINFO_COIN, UserInfo::KEY_USERINFO_LIVE,
          UserInfo::KEY_USERINFO_CURRENTLEVEL, UserInfo::KEY_USERINFO_BUBBLE_COUNT_LIGHTNING,
          UserInfo::KEY_USERINFO_STARCOUNT, UserInfo::KEY_USERINFO_LEVELINFOS})
        EXPECT_FALSE(store().HasKey(key)) << key;
    // The 30 minutes of infinite life are granted once: a second start keeps
    // the stored end.
    now.Advance(ge::TimeSpan::FromHours(2));
    EXPECT_EQ(Fresh()->infiniteTime(), t + 18'000'000'000);
}

TEST_F(ProfileTest, LoadChargesABorrowedLifeAndRepairsLevelsAndGifts) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> ints;
        std::vector<std::pair<std::string, std::string>> texts;
        int life, currentLevel;
        size_t giftCount;
        int lastGift;
    } cases[] = {
        {"borrowed",
         {{"KEY_USERINFO_LIVE", 3}},
         {{"KEY_USERINFO_HASBORROWLIFE", "TRUE"}},
         2,
         1,
         26,
         260},
        {"borrowed at 0 lives",
         {{"KEY_USERINFO_LIVE", 0}},
         {{"KEY_USERINFO_HASBORROWLIFE", "true"}},
         0,
         1,
         26,
         260},
        {"stopped between win and unlock",
         {{"KEY_USERINFO_CURRENTLEVEL", 7}},
         {{"KEY_USERINFO_LEVELINFOS", Levels(7, 7)}},
         5,
         8,
         26,
         260},
        {"last level passed",
         {{"KEY_USERINFO_CURRENTLEVEL", 260}},
         {{"KEY_USERINFO_LEVELINFOS", Levels(260, 260)}},
         5,
         260,
         26,
         260},
        {"short level list", {}, {{"KEY_USERINFO_LEVELINFOS", Levels(100, 3)}}, 5, 2, 26, 260},
        {"short level list, current level passed",
         {{"KEY_USERINFO_CURRENTLEVEL", 3}},
         {{"KEY_USERINFO_LEVELINFOS", Levels(100, 3)}},
         5,
         4,
         26,
         260},
        {"gift 130 missing",
         {},
         {{"KEY_USERINFO_LEVELGIFTINFOS", GiftsWithout(130)}},
         5,
         1,
         26,
         130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store().DeleteAll();
        store().SetString("KEY_USERINFO", "old");
        for (const auto& [k, v] : c.ints)
            store().SetInt(k, v);
        for (const auto& [k, v] : c.texts)
            store().SetString(k, v);
        auto p = Fresh();
        EXPECT_EQ(p->life(), c.life);
        EXPECT_FALSE(p->hasBorrowLife());
        EXPECT_EQ(p->currentLevel(), c.currentLevel);
        ExpectWholeLevelTable(*p);
        ASSERT_EQ(p->levelGiftInfos.size(), c.giftCount);
        EXPECT_EQ(p->levelGiftInfos.back().level, c.lastGift);
        EXPECT_FALSE(store().HasKey("KEY_USERINFO"));
        // What the load changed is already stored.
        EXPECT_EQ(store().GetString(UserInfo::KEY_USERINFO_HASBORROWLIFE), "False");
        if (!c.ints.empty() && c.ints[0].first == "KEY_USERINFO_LIVE")
            EXPECT_EQ(store().GetInt(UserInfo::KEY_USERINFO_LIVE, -1), c.life);
        if (c.currentLevel != 1)
            EXPECT_EQ(store().GetInt(UserInfo::KEY_USERINFO_CURRENTLEVEL, -1), c.currentLevel);
    }
    // Stored records survive the extension: level 3 of the short list stays passed.
    store().DeleteAll();
    store().SetString("KEY_USERINFO_LEVELINFOS", Levels(100, 3));
    auto p = Fresh();
    EXPECT_TRUE(p->levelInfos[2].isPass);
    EXPECT_EQ(p->levelInfos[2].score, 100);
    EXPECT_FALSE(p->levelInfos[150].isPass);
    EXPECT_EQ(p->levelGiftInfos[0].level, 10);
}

// A damaged or hand-edited store never crashes the load: each bad value is
// logged as an error naming its key and the field takes its default.
TEST_F(ProfileTest, BadStoredValuesAreLoggedAndTakeTheirDefaults) {
    struct Case {
        const char* key;
        std::string text;  // stored as text unless number is set
        std::optional<int> number;
        std::function<void(const UserInfo&)> check;
    } cases[] = {
        {"KEY_USERINFO_COIN", "lots", {}, [](const UserInfo& p) { EXPECT_EQ(p.coin(), 100); }},
        {"KEY_USERINFO_LIVE", "", -3, [](const UserInfo& p) { EXPECT_EQ(p.life(), 5); }},
        {"KEY_USERINFO_CURRENTLEVEL", "", 0,
         [](const UserInfo& p) { EXPECT_EQ(p.currentLevel(), 1); }},
        {"KEY_USERINFO_CURRENTLEVEL", "", 999,
         [](const UserInfo& p) { EXPECT_EQ(p.currentLevel(), 1); }},
        {"KEY_USERINFO_INFINITE_LIFE",
         "yes",
         {},
         [](const UserInfo& p) { EXPECT_TRUE(p.infiniteLife()); }},
        {"KEY_USERINFO_IS_REMOVE_AD", "", 1,
         [](const UserInfo& p) { EXPECT_FALSE(p.isAdRemove()); }},
        {"KEY_USERINFO_SIGNTIME", "12x", {}, [](const UserInfo& p) { EXPECT_EQ(p.signTime(), 0); }},
        {"KEY_USERINFO_GIFT_TIME", "-5", {}, [](const UserInfo& p) { EXPECT_EQ(p.giftTime(), 0); }},
        {"KEY_USERINFO_SHOP_VIDEO_TIME",
         "99999999999999999999",
         {},
         [](const UserInfo& p) { EXPECT_EQ(p.shopVideoTime(), 0); }},
        {"KEY_USERINFO_LEVELINFOS",
         "{\"isPass\":true",
         {},
         [](const UserInfo& p) { EXPECT_FALSE(p.levelInfos[0].isPass); }},
        {"KEY_USERINFO_LEVELGIFTINFOS",
         "{\"level\":10}",
         {},
         [](const UserInfo& p) { EXPECT_EQ(p.levelGiftInfos.size(), 26u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text);
        store().DeleteAll();
        if (c.number)
            store().SetInt(c.key, *c.number);
        else
            store().SetString(c.key, c.text);
        world.log().Clear();
        std::shared_ptr<UserInfo> p;
        ASSERT_NO_THROW(p = Fresh());
        c.check(*p);
        ExpectWholeLevelTable(*p);
        EXPECT_GE(world.log().Count(ge::LogLevel::Error), 1u);
        EXPECT_TRUE(world.log().Contains(c.key));
        // A record list that does not parse is not lost with the defaults.
        if (std::string(c.key).find("INFOS") != std::string::npos) {
            EXPECT_EQ(store().GetString(std::string(c.key) + ".damaged", ""), c.text);
        }
    }
}

TEST_F(ProfileTest, BadRecordsAreDroppedAndTheGoodOnesKept) {
    store().SetString(UserInfo::KEY_USERINFO_LEVELINFOS,
                      R"([{"isPass":true,"level":1,"score":50,"starCount":1},)"
                      R"({"isPass":true,"level":0,"score":1,"starCount":1},)"
                      R"({"isPass":true,"level":2,"score":"x","starCount":1},)"
                      R"({"isPass":true,"level":3,"score":9,"starCount":7},)"
                      R"({"isPass":false,"level":1,"score":0,"starCount":0},)"
                      R"(42,{"level":4,"isPass":true,"starCount":3}])");
    store().SetString(
        UserInfo::KEY_USERINFO_LEVELGIFTINFOS,
        R"([{"level":15,"isUnlock":true},{"level":20,"isUnlock":true,"hasReceive":true}])");
    auto p = UserInfo::GetInstance();
    ExpectWholeLevelTable(*p);
    EXPECT_TRUE(p->levelInfos[0].isPass);  // the first of the repeated level 1 wins
    EXPECT_EQ(p->levelInfos[0].score, 50);
    EXPECT_FALSE(p->levelInfos[1].isPass);
    EXPECT_FALSE(p->levelInfos[2].isPass);
    EXPECT_TRUE(p->levelInfos[3].isPass);  // members match by name; a missing one is 0
    EXPECT_EQ(p->levelInfos[3].starCount, 3);
    EXPECT_EQ(p->levelInfos[3].score, 0);
    ASSERT_EQ(p->levelGiftInfos.size(), 26u);
    EXPECT_EQ(p->levelGiftInfos[0].level, 20);
    EXPECT_TRUE(p->levelGiftInfos[0].hasReceive);
    EXPECT_EQ(world.log().Count(ge::LogLevel::Error), 6u);
}

TEST_F(ProfileTest, MissingDefaultProfileIsLoggedAndCountsStartAtZero) {
    std::filesystem::remove(world.contentDir() / "Resources/LevelData/playerInfo.xml");
    EXPECT_EQ(UserInfo::GetDefaultUserInfo(), nullptr);
    std::shared_ptr<UserInfo> p;
    ASSERT_NO_THROW(p = UserInfo::GetInstance());
    EXPECT_EQ(p->coin(), 0);
    EXPECT_EQ(p->life(), 0);
    EXPECT_TRUE(p->infiniteLife());
    ExpectWholeLevelTable(*p);
    EXPECT_TRUE(world.log().Contains("LevelData/playerInfo"));
}

// Each change is committed when it returns: another store opened on the
// same file (without any save) sees it, and so does a fresh profile.
TEST_F(ProfileTest, EveryChangeIsInTheFileWhenItReturns) {
    auto p = UserInfo::GetInstance();
    p->SetCoin(321);
    p->SetLife(2);
    p->SetLightningBubbleCount(7);
    p->SetFireBubbleCount(8);
    p->SetRainbowBubbleCount(9);
    p->SetSignTimes(3);
    p->SetSignTime(1234567890123);
    p->SetLifeTime(42);
    p->SetGiftTime(43);
    p->SetShopVideoTime(44);
    p->SetCurrentLevel(12);
    p->SetInfiniteLife(false);
    p->SetInfiniteTime(45);
    p->SetIsAdRemove(true);
    p->SetStarCount(30);
    p->SetHasBorrowLife(true);
    p->SetHadGotStarReward(true);
    p->levelInfos[10] = {true, 11, 900, 3};
    p->SaveLevelInfos();
    p->levelGiftInfos[0].isUnlock = true;
    p->SaveLevelGiftInfos();

    {
        ge::PreferenceStore file(store().path());
        EXPECT_EQ(file.GetInt(UserInfo::KEY_USERINFO_COIN), 321);
        EXPECT_EQ(file.GetInt(UserInfo::KEY_USERINFO_BUBBLE_COUNT_LIGHTNING), 7);
        EXPECT_EQ(file.GetString(UserInfo::KEY_USERINFO_IS_REMOVE_AD), "True");
        EXPECT_EQ(file.GetString(UserInfo::KEY_USERINFO_SIGNTIME), "1234567890123");
        EXPECT_EQ(file.GetString(UserInfo::KEY_USERINFO_HADGOTSTARREWARD), "True");
        EXPECT_NE(file.GetString(UserInfo::KEY_USERINFO_LEVELINFOS)
                      .find(R"({"isPass":true,"level":11,"score":900,"starCount":3})"),
                  std::string::npos);
    }

    auto q = Fresh();
    EXPECT_NE(p, q);
    EXPECT_EQ(q->coin(), 321);
    EXPECT_EQ(q->life(), 1);  // the borrowed life is charged at the next start
    EXPECT_FALSE(q->hasBorrowLife());
    EXPECT_EQ(q->lightningBubbleCount(), 7);
    EXPECT_EQ(q->fireBubbleCount(), 8);
    EXPECT_EQ(q->rainbowBubbleCount(), 9);
    EXPECT_EQ(q->signTimes(), 3);
    EXPECT_EQ(q->signTime(), 1234567890123);
    EXPECT_EQ(q->lifeTime(), 42);
    EXPECT_EQ(q->giftTime(), 43);
    EXPECT_EQ(q->shopVideoTime(), 44);
    EXPECT_EQ(q->currentLevel(), 12);
    EXPECT_FALSE(q->infiniteLife());
    EXPECT_EQ(q->infiniteTime(), 45);
    EXPECT_TRUE(q->isAdRemove());
    EXPECT_EQ(q->starCount(), 30);
    EXPECT_TRUE(q->hadGotStarReward());
    EXPECT_TRUE(q->levelInfos[10].isPass);
    EXPECT_EQ(q->levelInfos[10].score, 900);
    EXPECT_TRUE(q->levelGiftInfos[0].isUnlock);
}

TEST_F(ProfileTest, ABatchThatThrowsPutsBackTheFieldsAndTheFile) {
    auto p = UserInfo::GetInstance();
    p->SetCoin(10);
    p->SetStarCount(4);
    const LevelInfo before = p->levelInfos[0];
    EXPECT_THROW(p->Batch([&] {
        p->SetCoin(20);
        p->SetCurrentLevel(2);
        p->levelInfos[0] = {true, 1, 500, 3};
        p->SaveLevelInfos();
        p->SetStarCount(7);
        EXPECT_EQ(store().GetInt(UserInfo::KEY_USERINFO_STARCOUNT), 7);
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    auto expectBefore = [&](const UserInfo& u, const char* who) {
        SCOPED_TRACE(who);
        EXPECT_EQ(u.coin(), 10);
        EXPECT_EQ(u.currentLevel(), 1);
        EXPECT_EQ(u.starCount(), 4);
        EXPECT_EQ(u.levelInfos[0].isPass, before.isPass);
        EXPECT_EQ(u.levelInfos[0].score, before.score);
    };
    expectBefore(*p, "the profile");
    expectBefore(*Fresh(), "a fresh profile");

    // One that returns is in the file whole.
    p = UserInfo::GetInstance();
    p->Batch([&] {
        p->SetCoin(30);
        p->SetStarCount(9);
    });
    ge::PreferenceStore file(store().path());
    EXPECT_EQ(file.GetInt(UserInfo::KEY_USERINFO_COIN), 30);
    EXPECT_EQ(file.GetInt(UserInfo::KEY_USERINFO_STARCOUNT), 9);
}

TEST_F(ProfileTest, ListsAreStoredAsCompactJsonInFieldOrder) {
    EXPECT_EQ(UserInfo::LevelInfosToJson({{false, 1, 0, 0}}),
              R"([{"isPass":false,"level":1,"score":0,"starCount":0}])");
    EXPECT_EQ(UserInfo::LevelGiftInfosToJson({{10, false, false}}),
              R"([{"level":10,"isUnlock":false,"hasReceive":false}])");
    auto p = UserInfo::GetInstance();
    p->SaveLevelInfos();
    p->SaveLevelGiftInfos();
    EXPECT_EQ(store().GetString(UserInfo::KEY_USERINFO_LEVELINFOS), Levels(260));
    std::vector<std::string> errors;
    auto gifts = UserInfo::LevelGiftInfosFromJson(
        store().GetString(UserInfo::KEY_USERINFO_LEVELGIFTINFOS), errors);
    ASSERT_TRUE(gifts);
    EXPECT_EQ(gifts->size(), 26u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ProfileTest, EveryFieldHasAKeyOfItsOwn) {
    const std::vector<std::string_view> keys = {
        UserInfo::KEY_USERINFO,
        UserInfo::KEY_USERINFO_COIN,
        UserInfo::KEY_USERINFO_LIVE,
        UserInfo::KEY_USERINFO_IS_REMOVE_AD,
        UserInfo::KEY_USERINFO_BUBBLE_COUNT_LIGHTNING,
        UserInfo::KEY_USERINFO_BUBBLE_COUNT_FIRE,
        UserInfo::KEY_USERINFO_BUBBLE_COUNT_RAINBOW,
        UserInfo::KEY_USERINFO_SIGNTIMES,
        UserInfo::KEY_USERINFO_SIGNTIME,
        UserInfo::KEY_USERINFO_INFINITE_LIFE,
        UserInfo::KEY_USERINFO_INFINITE_TIME,
        UserInfo::KEY_USERINFO_LIFE_TIME,
        UserInfo::KEY_USERINFO_GIFT_TIME,
        UserInfo::KEY_USERINFO_SHOP_VIDEO_TIME,
        UserInfo::KEY_USERINFO_CURRENTLEVEL,
        UserInfo::KEY_USERINFO_LEVELINFOS,
        UserInfo::KEY_USERINFO_LEVELGIFTINFOS,
        UserInfo::KEY_USERINFO_STARCOUNT,
        UserInfo::KEY_USERINFO_HASBORROWLIFE,
        UserInfo::KEY_USERINFO_HADGOTSTARREWARD,
    };
    std::vector<std::string_view> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());

    // And a change of one never shows in another.
    auto p = UserInfo::GetInstance();
    p->SetLightningBubbleCount(6);
    EXPECT_FALSE(Fresh()->isAdRemove());
    UserInfo::GetInstance()->SetIsAdRemove(true);
    EXPECT_EQ(Fresh()->lightningBubbleCount(), 6);
}

struct Listener {
    std::vector<std::string>* calls;
    void OnCoin(int v) { calls->push_back("coin " + std::to_string(v)); }
    void OnOther(int v) { calls->push_back("other " + std::to_string(v)); }
};

TEST_F(ProfileTest, ListenersAreToldOncePerNotifyInOrderWithTheCurrentValue) {
    auto p = UserInfo::GetInstance();
    std::vector<std::string> calls;
    Listener a{&calls};
    Listener b{&calls};
    p->AddCoinChangeCallback(ge::Action<int>(&a, &Listener::OnCoin));
    p->AddCoinChangeCallback(ge::Action<int>(&a, &Listener::OnCoin));  // listed once
    p->AddCoinChangeCallback(ge::Action<int>(&b, &Listener::OnOther));
    p->AddCoinChangeCallback(nullptr);
    p->SetCoin(150);
    EXPECT_TRUE(calls.empty());  // a write tells nobody
    p->NotifyCoinChange();
    EXPECT_EQ(calls, (std::vector<std::string>{"coin 150", "other 150"}));

    // A listener may take itself out while it is told; the others still hear.
    calls.clear();
    ge::Action<int> once;
    once = ge::Action<int>([&](int v) {
        calls.push_back("once " + std::to_string(v));
        p->RemoveCoinChangeCallback(once);
    });
    p->AddCoinChangeCallback(once);
    p->RemoveCoinChangeCallback(ge::Action<int>(&a, &Listener::OnCoin));
    p->NotifyCoinChange();
    p->NotifyCoinChange();
    EXPECT_EQ(calls, (std::vector<std::string>{"other 150", "once 150", "other 150"}));

    // Each list hears only its own notifier, with its own field.
    std::vector<std::string> seen;
    p->AddLifeChangeCallback([&](int v) { seen.push_back("life " + std::to_string(v)); });
    p->AddLightningBubbleCountChangeCallback(
        [&](int v) { seen.push_back("lightning " + std::to_string(v)); });
    p->AddFireBubbleCountChangeCallback(
        [&](int v) { seen.push_back("fire " + std::to_string(v)); });
    p->AddRainbowBubbleCountChangeCallback(
        [&](int v) { seen.push_back("rainbow " + std::to_string(v)); });
    p->AddInfiniteLifeChangeCallback([&](bool v) { seen.push_back(v ? "infinite" : "finite"); });
    p->AddShopVideoTimeChangeCallback([&] { seen.push_back("video"); });
    p->NotifyLifeChange();
    p->NotifyLightningBubbleCountChange();
    p->NotifyFireBubbleCountChange();
    p->NotifyRainbowBubbleCountChange();
    p->NotifyInfiniteLifeChange();
    p->NotifyShopVideoTimeChange();
    EXPECT_EQ(seen, (std::vector<std::string>{"life 5", "lightning 3", "fire 4", "rainbow 2",
                                              "infinite", "video"}));
}

}  // namespace
