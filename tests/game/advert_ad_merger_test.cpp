// The advert orchestration over the scripted SDK stand-in: Init from the app
// meta, one game-side slot per name, every notification re-raised on the
// main thread one bus update after the SDK's thread reported it, the banner's
// shown flag, refusals before Init, and the interstitial rule with its keys.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/core/i_app.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/events/event_dispatcher.h"
#include "framework/meta/app_meta.h"
#include "framework/modules/hotfixed_object.h"
#include "game/common/ad_merger.h"
#include "game/common/user_info.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/game_object.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/services/ad_sdk.h"
#include "gameengine/testing/testing.h"

namespace {

using namespace RareDaros::Quillory::Common;
namespace sdk = ge::ads;
using PirnEngine::InternalGobalDefine;

// Adds nothing to its base; it gives the rig a concrete component to attach to the game object and
// to hand out as the framework's host.
class Host : public PirnEngine::GBehavior {};

// Answers with fixed values except for the meta, which the rig must fill in before anything asks
// for it.
class MetaApp final : public PirnEngine::IApp {
public:
    std::shared_ptr<PirnEngine::AppMeta> meta() const override { return appMeta; }
    std::string AppName() const override { return "test"; }
    int AppId() const override { return 1; }
    std::string AppVersion() const override { return "1.0.0"; }
    std::string EngineVersion() const override { return "1.0.0"; }
    std::shared_ptr<PirnEngine::AppMeta> appMeta;
};

const char* const kAllKeys = R"(<value key="ad_appid_and" value="app-1"/>)"
                             R"(<value key="ad_id_banner_and" value="unit-banner"/>)"
                             R"(<value key="ad_id_interstitial_and" value="unit-inter"/>)"
                             R"(<value key="ad_id_video_gift_and" value="unit-gift"/>)";

// A runtime with a started bus on the framework's host, an app meta with
// the advert keys, a default profile, and a fresh SDK stand-in.
class Rig {
public:
    // Static state outlives a rig, so it is reset before anything is built. The content files must
    // be written before the meta that reads them is loaded, and the global pointers are set last,
    // when their targets exist.
    explicit Rig(const std::string& values = kAllKeys) {
        sdk::Sdk::Reset();
        sdk::Sdk::SetLoadDelay(0);
        Travik::Ad::GoogleAds::testDeviceIds.clear();
        AdMerger::DestroyInstance();
        UserInfo::ResetInstance();
        world.WriteContent("Resources/LevelData/playerInfo.xml",
                           "<p><player><life>5</life></player></p>");
        // The path here must match the m_valueMetasAsset field of the asset below, which names it
        // without folder root or extension.
        world.WriteContent("Resources/AdTest/values.xml", "<values>" + values + "</values>");
        world.WriteContent("Resources/AdTest/AppMeta.asset.xml",
                           "<asset type=\"PirnEngine.AppMeta\">"
                           "<field name=\"m_valueMetasAsset\">AdTest/values</field></asset>");
        app.appMeta = ge::Resources::Load<PirnEngine::AppMeta>("AdTest/AppMeta");
        app.appMeta->Init();
        ge::GameObject* go = ge::GameObject::Create("Engine");
        host = go->AddComponent<Host>();
        bus = go->AddComponent<PirnEngine::EventDispatcher>();
        bus->Load(bus, {std::any(true)});
        // These globals hold plain pointers into this rig, so only one rig may be alive at a time;
        // the destructor sets them back to null.
        PirnEngine::HotfixedObject::gbehavior = host;
        InternalGobalDefine::eventDispatcher = bus;
        InternalGobalDefine::app = &app;
        mainThread = std::this_thread::get_id();
    }
    // Waits for the SDK's thread first, because handlers made by Mark point into this object. The
    // globals are cleared here in the body, before the members they point to are destroyed.
    ~Rig() {
        sdk::Sdk::Flush();
        AdMerger::DestroyInstance();
        UserInfo::ResetInstance();
        PirnEngine::HotfixedObject::gbehavior = nullptr;
        InternalGobalDefine::eventDispatcher = nullptr;
        InternalGobalDefine::app = nullptr;
        PirnEngine::AppMeta::UnLoad();
        sdk::Sdk::Reset();
    }

    // A handler that records its name, the thread and whether the bus had
    // been updated since the SDK delivered (Deliver sets `delivered`).
    ge::Action<> Mark(const std::string& name) {
        // The handler keeps a pointer to the rig, so it must not run after the rig is gone. It
        // takes the lock because a wrongly routed notification would run it on the SDK's thread;
        // the thread is recorded and judged later in Take.
        return ge::Action<>([this, name] {
            std::lock_guard lock(mutex);
            events.push_back(name);
            onMain.push_back(std::this_thread::get_id() == mainThread);
            afterUpdate.push_back(!delivered);
        });
    }
    // Waits for the SDK's thread, then runs one frame: what it reported is
    // posted but not raised before the frame, and raised in it.
    void Deliver() {
        // Flush runs without the lock held: a handler called on the SDK's thread would need the
        // same mutex, and waiting for that thread would then never end.
        sdk::Sdk::Flush();
        {
            std::lock_guard lock(mutex);
            delivered = true;
        }
    }
    // Clears the flag before stepping, so a handler raised during the step counts as coming after
    // the update.
    void Frame() {
        {
            std::lock_guard lock(mutex);
            delivered = false;
        }
        world.Step();
    }
    // Several rounds, because what a frame raises can start new work on the SDK, and its report
    // then needs another delivery and frame.
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            Deliver();
            Frame();
        }
    }
    // Checks the thread and the timing of each recorded event, then empties the lists, so the next
    // call returns only what came later.
    std::vector<std::string> Take() {
        std::lock_guard lock(mutex);
        for (bool main : onMain)
            EXPECT_TRUE(main);
        for (bool after : afterUpdate)
            EXPECT_TRUE(after);
        onMain.clear();
        afterUpdate.clear();
        return std::exchange(events, {});
    }

    // Declared first, so it is destroyed last, after the app and the recorded events.
    ge::testing::World world;
    MetaApp app;
    // Not owned here: this and the bus are components of the game object made in the constructor.
    Host* host = nullptr;
    PirnEngine::EventDispatcher* bus = nullptr;
    std::thread::id mainThread;
    // Guards the flag and the three lists below, which handlers may touch from another thread.
    std::mutex mutex;
    // True from Deliver until the next Frame, the span in which reports are posted and no handler
    // should run.
    bool delivered = false;
    std::vector<std::string> events;
    // One entry per event, at the same index as in events.
    std::vector<bool> onMain, afterUpdate;
};

using Lines = std::vector<std::string>;

TEST(AdvertTest, InitBindsTheThreeSlotsFromTheAppMetaAndEachNameHasOneSlot) {
    Rig rig;
    auto* wrapper = Travik::Ad::AdManager::Instance();
    // Listeners of the wrapper slots that were there first: the banner
    // replaces them, the full-screen slots keep them.
    wrapper->GetAdsBanner("banner")->OnAdLoaded += [] {};
    wrapper->GetAdsInterstitial("interstitial")->OnAdLoaded += [] {};
    AdMerger& ads = AdMerger::Instance();
    auto gift = ads.GetAdsVideo("gift");  // before Init: bound at once
    ads.GetAdsInterstitial("interstitial");
    ads.GetAdsBanner("banner");
    ads.Init();
    EXPECT_EQ(&ads, &AdMerger::Instance());
    // Init keeps the slot handed out earlier, so listeners attached before Init stay connected.
    EXPECT_EQ(ads.GetAdsVideo("gift"), gift);
    EXPECT_EQ(ads.GetAdsBanner("banner"), ads.GetAdsBanner("banner"));
    // The two kinds are different types, so their addresses are compared as void pointers.
    EXPECT_NE(static_cast<void*>(ads.GetAdsInterstitial("gift").get()),
              static_cast<void*>(gift.get()));  // kinds keep separate names

    auto* video = wrapper->GetAdsVideo("gift");
    // One listener of each sort, although the slot was asked for before, during and after Init; a
    // second binding would raise each notification twice.
    EXPECT_EQ(video->OnAdLoaded.size(), 1u);
    EXPECT_EQ(video->OnAdFailedToLoad.size(), 1u);
    EXPECT_EQ(video->OnAdClosedWithReward.size(), 1u);
    EXPECT_EQ(video->OnAdClosedWithoutReward.size(), 1u);
    // The banner has one because the earlier listener was replaced; the interstitial has two, the
    // earlier one and the game-side slot's own.
    EXPECT_EQ(wrapper->GetAdsBanner("banner")->OnAdLoaded.size(), 1u);
    EXPECT_EQ(wrapper->GetAdsInterstitial("interstitial")->OnAdLoaded.size(), 2u);

    EXPECT_TRUE(sdk::Sdk::initialized());
    EXPECT_EQ(sdk::Sdk::appId(), "app-1");
    const auto& devices = Travik::Ad::GoogleAds::testDeviceIds;
    ASSERT_EQ(devices.size(), 3u);
    // Only the form of the ids is checked: 32 hexadecimal characters each. A failure prints the id
    // at fault.
    for (const std::string& d : devices)
        EXPECT_EQ(d.find_first_not_of("0123456789ABCDEFabcdef"), std::string::npos) << d;
    for (const std::string& d : devices)
        EXPECT_EQ(d.size(), 32u);

    gift->Load();
    ads.GetAdsBanner("banner")->Load();
    ads.GetAdsInterstitial("interstitial")->Load();
    rig.Settle();
    std::vector<std::string> units;
    for (const auto& r : sdk::Sdk::Requests()) {
        units.push_back(r.unitId);
        EXPECT_EQ(r.testDevices, devices);
    }
    // Sorted because the order in which the three kinds send their requests is not part of the
    // check.
    std::sort(units.begin(), units.end());
    EXPECT_EQ(units, (Lines{"unit-banner", "unit-gift", "unit-inter"}));
    EXPECT_TRUE(gift->IsLoad());
    EXPECT_TRUE(ads.GetAdsBanner("banner")->IsLoad());
}

// What each scripted outcome raises, in order, always on the main thread
// and only after the bus's next update.
TEST(AdvertTest, NotificationsReachListenersOnTheMainThreadInOrder) {
    struct Case {
        const char* name;
        const char* kind;  // "banner", "interstitial" or "gift"
        sdk::UnitScript script;
        bool show, waitReward;
        Lines expected;
    };
    // Left at its defaults, which load and show normally; the other scripts each change one
    // setting.
    sdk::UnitScript fill;
    sdk::UnitScript noFill;
    noFill.fill = false;
    sdk::UnitScript failShow;
    // The advert loads but cannot be shown. The video row expects this to end as "without reward",
    // so a waiting listener still hears an end.
    failShow.failToShow = true;
    sdk::UnitScript early;
    early.closeWithoutReward = true;
    sdk::UnitScript quick;
    // Shorter than the 0.6 s that waitReward rows let pass below, so the reward is earned before
    // the advert is closed.
    quick.rewardSeconds = 0.5;
    const Case cases[] = {
        {"banner fills", "banner", fill, false, false, {"loaded"}},
        {"banner no fill", "banner", noFill, false, false, {"failed"}},
        {"interstitial shown and closed", "interstitial", fill, true, false, {"loaded", "closed"}},
        {"interstitial no fill", "interstitial", noFill, false, false, {"failed"}},
        {"video watched", "gift", quick, true, true, {"loaded", "with reward"}},
        {"video closed early", "gift", early, true, false, {"loaded", "without reward"}},
        {"video fails to show", "gift", failShow, true, false, {"loaded", "without reward"}},
        {"video no fill", "gift", noFill, false, false, {"failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // Turns the kind into its unit name; they differ for the interstitial, whose unit is
        // "unit-inter". The script is in place before the slot loads.
        sdk::Sdk::Script(std::string("unit-") + (std::string(c.kind) == "gift"     ? "gift"
                                                 : std::string(c.kind) == "banner" ? "banner"
                                                                                   : "inter"),
                         c.script);
        AdMerger& ads = AdMerger::Instance();
        ads.Init();
        // The three slot types have no common type used here, so each branch wraps its own in
        // these functions. Each lambda holds a copy of the slot pointer, which keeps the slot
        // alive after the branch ends.
        std::function<void()> load, show;
        std::function<bool()> loaded;
        if (std::string(c.kind) == "banner") {
            auto s = ads.GetAdsBanner("banner");
            s->OnAdLoaded += rig.Mark("loaded");
            s->OnAdFailedToLoad += rig.Mark("failed");
            load = [s] { s->Load(); };
            show = [s] { s->Show(); };
            loaded = [s] { return s->IsLoad(); };
        } else if (std::string(c.kind) == "interstitial") {
            auto s = ads.GetAdsInterstitial("interstitial");
            s->OnAdLoaded += rig.Mark("loaded");
            s->OnAdFailedToLoad += rig.Mark("failed");
            s->OnAdClosed += rig.Mark("closed");
            load = [s] { s->Load(); };
            show = [s] { s->Show(); };
            loaded = [s] { return s->IsLoad(); };
        } else {
            auto s = ads.GetAdsVideo("gift");
            s->OnAdLoaded += rig.Mark("loaded");
            s->OnAdFailedToLoad += rig.Mark("failed");
            s->OnAdClosedWithReward += rig.Mark("with reward");
            s->OnAdClosedWithoutReward += rig.Mark("without reward");
            load = [s] { s->Load(); };
            show = [s] { s->Show(); };
            loaded = [s] { return s->IsLoad(); };
        }
        load();
        // Delivers without a frame, so the SDK has reported but the bus has not yet been updated.
        rig.Deliver();
        {
            std::lock_guard lock(rig.mutex);
            EXPECT_TRUE(rig.events.empty());  // reported, posted, not yet raised
        }
        rig.Settle();
        // Banner rows stop after loading; showing and hiding a banner has its own test.
        if (c.show) {
            ASSERT_TRUE(loaded());
            show();
            rig.Settle();
            if (c.waitReward) {
                rig.world.StepSeconds(0.6);
                rig.Settle();
            }
            // An advert that failed to show leaves nothing on screen to close, so the tap is
            // conditional.
            if (sdk::Sdk::FullScreenShown())
                sdk::Sdk::TapClose();
            rig.Settle();
        }
        // Compares the whole list, so an extra or repeated notification fails as well as a missing
        // one.
        EXPECT_EQ(rig.Take(), c.expected);
    }
}

TEST(AdvertTest, BannerIsShownOnlyWhenLoadedAndHideAlwaysClearsTheFlag) {
    {
        Rig rig;
        sdk::UnitScript noFill;
        noFill.fill = false;
        sdk::Sdk::Script("unit-banner", noFill);
        AdMerger& ads = AdMerger::Instance();
        auto banner = ads.GetAdsBanner("banner");
        ads.Init();
        banner->Load();
        rig.Settle();
        // Cleared so that the message found below can only come from Show.
        rig.world.log().Clear();
        banner->Show();
        EXPECT_FALSE(banner->IsShow());
        EXPECT_TRUE(rig.world.log().Contains("ad banner is not loaded,can not show"));
        // Show has refused, so the flag is raised by hand; Hide must lower it even with no banner
        // loaded.
        banner->SetIsShow(true);
        banner->Hide();
        EXPECT_FALSE(banner->IsShow());
    }

    // Built only after the first rig's scope has ended, since its destructor would null the
    // globals this one sets.
    Rig filled;
    AdMerger& again = AdMerger::Instance();
    again.Init();
    auto b = again.GetAdsBanner("banner");
    b->Load();
    filled.Settle();
    ASSERT_TRUE(b->IsLoad());
    b->Show();
    filled.Settle();
    // Two separate states: the slot's own flag here, and what the SDK has on screen in the next
    // check.
    EXPECT_TRUE(b->IsShow());
    EXPECT_TRUE(sdk::Sdk::BannerShown());
    b->Hide();
    filled.Settle();
    EXPECT_FALSE(b->IsShow());
    EXPECT_FALSE(sdk::Sdk::BannerShown());
}

// Slots used before Init, or whose key has no value, refuse with a logged
// error instead of reaching an unbound wrapper slot.
TEST(AdvertTest, UnboundSlotsRefuseAndAMissingKeyIsNamed) {
    // Gives the app id and the video unit only, leaving the banner and the interstitial without a
    // value.
    Rig rig(R"(<value key="ad_appid_and" value="app-1"/>)"
            R"(<value key="ad_id_video_gift_and" value="unit-gift"/>)");
    AdMerger& ads = AdMerger::Instance();
    auto inter = ads.GetAdsInterstitial("interstitial");
    auto banner = ads.GetAdsBanner("banner");
    auto gift = ads.GetAdsVideo("gift");
    rig.world.log().Clear();
    EXPECT_FALSE(gift->IsLoad());
    gift->Load();
    gift->Show();
    // One error each from Load and Show. IsLoad just answers false without logging an error.
    EXPECT_EQ(rig.world.log().Count(ge::LogLevel::Error), 2u);

    ads.Init();
    // The log must name the key itself, so that a gap in the app meta can be found.
    EXPECT_TRUE(rig.world.log().Contains("ad_id_banner_and"));
    EXPECT_TRUE(rig.world.log().Contains("ad_id_interstitial_and"));
    rig.world.log().Clear();
    inter->Load();
    inter->Show();
    banner->Load();
    banner->Show();
    banner->Hide();
    EXPECT_FALSE(inter->IsLoad());
    EXPECT_FALSE(banner->IsShow());
    // Five commands and two queries give exactly three errors, so not each refusal is logged at
    // this level. Changing what one of them logs shows up in this count.
    EXPECT_EQ(rig.world.log().Count(ge::LogLevel::Error), 3u);
    // The same slot that refused before Init now works, with no need to fetch it again.
    gift->OnAdLoaded += rig.Mark("loaded");
    gift->Load();
    rig.Settle();
    EXPECT_EQ(rig.Take(), Lines{"loaded"});
}

// The rule at the end of a level: which ends bring an interstitial, what
// the two keys hold after, and that the level's callback runs exactly once,
// at once or when the shown interstitial closes.
TEST(AdvertTest, InterstitialRuleDecidesByLevelAndScoreAndCallsBackOnce) {
    // due means the rule asks for an advert, shown that one reaches the screen. They differ when
    // adverts are removed or none is loaded; the score still drops to 0 in both, as 125 and 100 do
    // in the last two rows.
    struct Case {
        const char* name;
        int level;
        bool passCurrent;
        int score;
        bool adRemove, loaded;
        bool due, shown;
        int scoreAfter;
    } cases[] = {
        {"level 14, first win", 14, true, 0, false, true, false, false, 0},
        {"level 14, score 150", 14, false, 150, false, true, false, false, 150},
        {"first win of 15", 15, true, 0, false, true, true, true, 0},
        {"replay of 15, score 50", 15, false, 50, false, true, false, false, 50},
        {"score 100 at 16", 16, false, 100, false, true, true, true, 0},
        {"score 99 at 200", 200, false, 99, false, true, false, false, 99},
        {"first win of 16 is not enough", 16, true, 75, false, true, false, false, 75},
        {"adverts removed: score reset, nothing shown", 20, false, 125, true, true, true, false, 0},
        {"nothing loaded", 20, false, 100, false, false, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // A fixed clock makes the stored tick count exact, so the time the rule writes can be
        // compared as text.
        ge::ScopedNow now(ge::DateTime(2024, 6, 1, 9, 0, 0));
        AdMerger::Instance().Init();
        auto inter = AdMerger::Instance().GetAdsInterstitial("interstitial");
        if (c.loaded) {
            inter->Load();
            rig.Settle();
            ASSERT_TRUE(inter->IsLoad());
        }
        ge::PlayerPrefs::SetInt(InterstitialRule::KEY_AD_SCORE, c.score);
        UserInfo::GetInstance()->SetIsAdRemove(c.adRemove);
        // Listens beside the rule, so the test sees the close as well as the callback it leads to.
        inter->OnAdClosed += rig.Mark("closed");
        int calls = 0;
        rig.world.log().Clear();
        InterstitialRule::CheckPlayInterstial(c.level, c.passCurrent, [&] { ++calls; });
        // The default of -1 tells a stored 0 from a key that is missing.
        EXPECT_EQ(ge::PlayerPrefs::GetInt(InterstitialRule::KEY_AD_SCORE, -1), c.scoreAfter);
        EXPECT_EQ(ge::PlayerPrefs::GetString(InterstitialRule::KEY_INTERSTITIAL_AD_TIME),
                  std::to_string(ge::DateTime(2024, 6, 1, 9, 0, 0).Ticks()));
        // The message follows the decision, not the screen: the row with nothing loaded logs it
        // although no advert appears.
        EXPECT_EQ(rig.world.log().Contains("play interstitial"), c.due && !c.adRemove);
        rig.Settle();
        EXPECT_EQ(sdk::Sdk::FullScreenShown(), c.shown);
        // Checked after the frames have settled, so a row without an advert has had its one call
        // and no second.
        EXPECT_EQ(calls, c.shown ? 0 : 1);  // a shown advert holds the level until it closes
        if (c.shown) {
            // Closing the advert releases the level: the count goes from 0 to 1 once the
            // notification has come through the bus.
            ASSERT_TRUE(sdk::Sdk::TapClose());
            rig.Settle();
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(rig.Take(), Lines{"closed"});
            // A later close of another interstitial does not call back again.
            inter->Load();
            rig.Settle();
            inter->Show();
            rig.Settle();
            sdk::Sdk::TapClose();
            rig.Settle();
            EXPECT_EQ(calls, 1);
        }
    }
}

TEST(AdvertTest, InterstitialRuleKeepsAStoredTimeAndReplacesADamagedOne) {
    Rig rig;
    ge::ScopedNow now(ge::DateTime(2024, 6, 1, 9, 0, 0));
    const std::string nowText = std::to_string(ge::DateTime(2024, 6, 1, 9, 0, 0).Ticks());
    ge::PlayerPrefs::SetString(InterstitialRule::KEY_INTERSTITIAL_AD_TIME, "12345");
    // Level 10 with no score is not due, yet the call still looks at the stored time. "12345" is a
    // readable number, so it is left as it is.
    EXPECT_FALSE(InterstitialRule::CheckDue(10, false));
    EXPECT_EQ(ge::PlayerPrefs::GetString(InterstitialRule::KEY_INTERSTITIAL_AD_TIME), "12345");

    // Starts with digits on purpose: a parser that stops at the first bad character would accept
    // 12 and keep the damaged text. It must be replaced by the current time without throwing.
    ge::PlayerPrefs::SetString(InterstitialRule::KEY_INTERSTITIAL_AD_TIME, "12:30 yesterday");
    ASSERT_NO_THROW(InterstitialRule::CheckDue(10, false));
    EXPECT_EQ(ge::PlayerPrefs::GetString(InterstitialRule::KEY_INTERSTITIAL_AD_TIME), nowText);
    EXPECT_TRUE(rig.world.log().Contains("KEY_INTERSTITIAL_AD_TIME"));

    // Two wins, one win and two losses, or four losses make an advert due.
    ge::PlayerPrefs::SetInt(InterstitialRule::KEY_AD_SCORE, 0);
    InterstitialRule::AddScore(InterstitialRule::kWinScore);
    InterstitialRule::AddScore(InterstitialRule::kLossScore);
    // A win and one loss stay below the 100 points that the table above needs; the second loss
    // reaches them.
    EXPECT_FALSE(InterstitialRule::CheckDue(30, false));
    InterstitialRule::AddScore(InterstitialRule::kLossScore);
    // CheckDue is not a plain query: when it answers true it also sets the score back to 0, so
    // asking again would give false.
    EXPECT_TRUE(InterstitialRule::CheckDue(30, false));
    EXPECT_EQ(ge::PlayerPrefs::GetInt(InterstitialRule::KEY_AD_SCORE, -1), 0);
}

}  // namespace
