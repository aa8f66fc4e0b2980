// Advert slots over the scripted SDK stand-in: each kind's load pass, show,
// close and reward, the once-only bind, and the notification thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>

#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/image.h"
#include "gameengine/core/game_object.h"
#include "gameengine/render/render_system.h"
#include "gameengine/services/ad_sdk.h"
#include "gameengine/testing/testing.h"
#include "platform/ad/ad.h"

namespace {

using namespace Travik::Ad;
namespace sdk = ge::ads;

// What the slot callbacks reported, and on which threads.
class Recorder {
public:
    // The returned callback owns a copy of the name but points at this Recorder, which must
    // outlive every slot that may still call it. Name and thread id are added under one lock, so
    // equal indexes in the two lists belong to the same call.
    std::function<void()> Mark(std::string name) {
        return [this, name] {
            std::lock_guard lock(mutex_);
            events_.push_back(name);
            threads_.push_back(std::this_thread::get_id());
        };
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    int Count(const std::string& name) const {
        // Works on the copy from events(), which takes the lock itself; locking here as well would
        // deadlock, as the mutex is not recursive.
        auto e = events();
        return static_cast<int>(std::count(e.begin(), e.end(), name));
    }
    std::vector<std::thread::id> threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::thread::id> threads_;
};

class AdTest : public ::testing::Test {
protected:
    AdTest() {
        sdk::Sdk::Reset();
        sdk::Sdk::SetLoadDelay(0);
        GoogleAds::testDeviceIds.clear();
        ads = AdManager::Instance();
    }
    // The body runs before the members are destroyed. rec goes before world, and slots may still
    // hold callbacks into rec, so pending notifications are flushed while it exists.
    ~AdTest() override { sdk::Sdk::Flush(); }

    // Lets posted overlay work and the notifications it causes land.
    void Settle() {
        // A flush can leave work for the next step and a step can cause new notifications, so the
        // two alternate for four rounds. The last flush picks up what the final step caused.
        for (int i = 0; i < 4; ++i) {
            sdk::Sdk::Flush();
            world.Step();
        }
        sdk::Sdk::Flush();
    }
    // Entry i of fills decides whether ids[i] gets an ad, so fills needs at least as many entries
    // as ids. A refused unit gets a message containing its own id.
    void ScriptUnits(const std::vector<std::string>& ids, const std::vector<bool>& fills) {
        for (size_t i = 0; i < ids.size(); ++i) {
            sdk::UnitScript s;
            s.fill = fills[i];
            s.noFillMessage = "no fill " + ids[i];
            s.rewardSeconds = 0.5;
            sdk::Sdk::Script(ids[i], s);
        }
    }
    int RequestsFor(const std::string& unit) {
        auto r = sdk::Sdk::Requests();
        return static_cast<int>(
            std::count_if(r.begin(), r.end(), [&](const auto& x) { return x.unitId == unit; }));
    }
    template <class Slot>
    void Watch(Slot* slot) {
        slot->OnAdLoaded += rec.Mark("loaded");
        slot->OnAdFailedToLoad += rec.Mark("failed");
    }

    ge::testing::World world;
    AdManager* ads = nullptr;
    Recorder rec;
};

const std::vector<std::string> kTwoUnits = {"unit-a", "unit-b"};

TEST_F(AdTest, BannerFallsThroughItsUnitIdsAndLoadsOncePerRun) {
    // shownIndex is the position of the unit that loaded, or -1 for none. With {false, true}
    // unit-a is refused and unit-b loads, giving two requests and index 1; with {true, false} the
    // pass stops at unit-a after one request.
    struct Case {
        std::vector<bool> fills;
        int loaded, failed, shownIndex, requests;
    } cases[] = {
        {{false, true}, 1, 0, 1, 2},
        {{true, false}, 1, 0, 0, 1},
        {{false, false}, 0, 1, -1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fills[0] << c.fills[1]);
        sdk::Sdk::Reset();
        sdk::Sdk::SetLoadDelay(0);
        // Declared before the banner, so it is still there when the banner is destroyed.
        Recorder local;
        AdsBanner banner;
        ScriptUnits(kTwoUnits, c.fills);
        banner.InitGoogleIds(kTwoUnits, sdk::AdSize::AnchoredAdaptiveBanner(360),
                             sdk::AdPosition::Bottom);
        banner.OnAdLoaded += local.Mark("loaded");
        banner.OnAdFailedToLoad += local.Mark("failed");
        banner.Load();
        Settle();
        banner.Load();  // after success the slot never asks; after failure the driver ignores it
        Settle();
        EXPECT_EQ(local.Count("loaded"), c.loaded);
        EXPECT_EQ(local.Count("failed"), c.failed);
        // Counted after both Load calls, so it also proves that the second one sent no request.
        EXPECT_EQ(static_cast<int>(sdk::Sdk::Requests().size()), c.requests);
        // Cleared so that the message looked for below can only come from Show.
        world.log().Clear();
        banner.Show();
        Settle();
        if (c.shownIndex < 0) {
            EXPECT_TRUE(world.log().Contains("ad banner is not loaded,can not show"));
            EXPECT_FALSE(banner.driver()->HasShownView());
        } else {
            EXPECT_EQ(banner.driver()->requestIdIndex(), c.shownIndex);
            EXPECT_TRUE(sdk::Sdk::BannerShown());
            banner.Hide();
            Settle();
            EXPECT_FALSE(sdk::Sdk::BannerShown());
        }
    }
}

TEST_F(AdTest, BannerIsAnchoredAdaptiveAtTheSafeWidth) {
    auto size = sdk::AdSize::AnchoredAdaptiveBanner(sdk::AdSize::SafeAreaWidthDp());
    EXPECT_EQ(size.width, 360);
    EXPECT_TRUE(size.adaptive);
    // The height is only held to a range, while the width must match exactly.
    EXPECT_GE(size.height, 50);
    EXPECT_LE(size.height, 90);
}

// Maps a slot type to its accessor on the manager, because the accessors have different names. The
// primary template has no body, so a type without a specialization does not compile.
template <class Slot>
struct SlotOf;
template <>
struct SlotOf<AdsIntersitial> {
    static AdsIntersitial* Get(AdManager* m) { return m->GetAdsInterstitial("interstitial"); }
};
template <>
struct SlotOf<AdsVideo> {
    static AdsVideo* Get(AdManager* m) { return m->GetAdsVideo("gift"); }
};

// The typed tests below run once for each slot type. They reach fixture members through this->
// because their base class depends on the type parameter.
template <class Slot>
class AdLoadPassTest : public AdTest {};
using FullScreenSlots = ::testing::Types<AdsIntersitial, AdsVideo>;
TYPED_TEST_SUITE(AdLoadPassTest, FullScreenSlots);

// One report a pass: loaded at the first unit that loads, failed only when
// every unit failed; a Load during a pass starts nothing.
TYPED_TEST(AdLoadPassTest, ReportsOncePerPass) {
    // loadDuringPass adds a second Load while the first pass is still running; the expected counts
    // are the same as without it.
    struct Case {
        std::vector<bool> fills;
        bool loadDuringPass;
        int loaded, failed;
    } cases[] = {
        {{false, true}, false, 1, 0}, {{true, false}, false, 1, 0}, {{false, false}, false, 0, 1},
        {{true, true}, true, 1, 0},   {{false, false}, true, 0, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        sdk::Sdk::Reset();
        // The delay keeps the first pass unfinished when the second Load is called; with no delay
        // it might already be over.
        sdk::Sdk::SetLoadDelay(0.2);
        // Every case uses its own ids, u0a and u0b, then u1a and u1b, so its script and request
        // counts cannot mix with another case.
        std::vector<std::string> ids = {"u" + std::to_string(n) + "a",
                                        "u" + std::to_string(n) + "b"};
        ++n;
        this->ScriptUnits(ids, c.fills);
        TypeParam slot;
        Recorder local;
        slot.InitGoogleIds(ids);
        slot.OnAdLoaded += local.Mark("loaded");
        slot.OnAdFailedToLoad += local.Mark("failed");
        slot.Load();
        if (c.loadDuringPass)
            slot.Load();
        this->Settle();
        EXPECT_EQ(local.Count("loaded"), c.loaded);
        EXPECT_EQ(local.Count("failed"), c.failed);
        // Both units are requested exactly once in every case, even when the first one fills. A
        // banner instead stops at the first unit that loads.
        EXPECT_EQ(this->RequestsFor(ids[0]), 1);
        EXPECT_EQ(this->RequestsFor(ids[1]), 1);
        EXPECT_EQ(slot.IsLoad(), c.loaded > 0);
        // A failed pass is retried by the next Load.
        if (c.failed) {
            // The retry is a complete new pass: requests for the first unit go from 1 to 2, and
            // the failure is reported a second time.
            slot.Load();
            this->Settle();
            EXPECT_EQ(this->RequestsFor(ids[0]), 2);
            EXPECT_EQ(local.Count("failed"), 2);
        }
    }
}

TYPED_TEST(AdLoadPassTest, SecondBindIsRefusedAndKeepsTheFirstUnits) {
    auto* slot = SlotOf<TypeParam>::Get(this->ads);
    // Asking again for the same name gives the same slot, not a new one.
    EXPECT_EQ(slot, SlotOf<TypeParam>::Get(this->ads));
    slot->InitGoogleIds({"first"});
    // Kept to show that the refused bind does not replace the driver behind the slot.
    auto* driver = slot->driver();
    slot->InitGoogleIds({"second"});
    EXPECT_TRUE(this->world.log().Contains("Googleads is inited ,can not init again."));
    EXPECT_EQ(slot->driver(), driver);
    slot->Load();
    this->Settle();
    // The log line alone would not prove the refusal; the requests show which unit is really in
    // use.
    EXPECT_EQ(this->RequestsFor("first"), 1);
    EXPECT_EQ(this->RequestsFor("second"), 0);
}

TEST_F(AdTest, InterstitialShowsTheFirstLoadedAndIsMadeAnewAfterClosing) {
    ScriptUnits(kTwoUnits, {true, true});
    auto* slot = ads->GetAdsInterstitial("interstitial");
    slot->InitGoogleIds(kTwoUnits);
    Watch(slot);
    slot->OnAdClosed += rec.Mark("closed");
    slot->OnAdOpened += rec.Mark("opened");
    slot->Load();
    Settle();
    slot->Show();
    Settle();
    // Both units are loaded, and the lowest index, unit-a, is the one shown.
    EXPECT_EQ(slot->driver()->showingIndex(), 0);
    EXPECT_TRUE(sdk::Sdk::FullScreenShown());
    // A second Show while an ad is up is turned away with a log line.
    slot->Show();
    EXPECT_TRUE(world.log().Contains("there has one video been shown."));

    ASSERT_TRUE(sdk::Sdk::TapClose());
    Settle();
    EXPECT_EQ(rec.Count("closed"), 1);
    EXPECT_EQ(rec.Count("opened"), 0);  // the driver only logs the opening
    EXPECT_TRUE(world.log().Contains("HandleInterstitialAdOpened event received"));
    EXPECT_EQ(slot->driver()->showingIndex(), -1);
    EXPECT_FALSE(sdk::Sdk::FullScreenShown());
    // Unit b is still loaded, so the slot does not ask; the driver itself
    // makes a fresh ad for the closed unit a.
    EXPECT_TRUE(slot->IsLoad());
    // Called on the driver to get past the slot's own check. Only the closed unit is requested
    // again, so unit-a reaches two requests and unit-b stays at one.
    slot->driver()->Load();
    Settle();
    EXPECT_EQ(RequestsFor("unit-a"), 2);
    EXPECT_EQ(RequestsFor("unit-b"), 1);
}

TEST_F(AdTest, VideoClosesWithOrWithoutReward) {
    // closeEarly and failToShow go into the unit's script. tapAfterReward makes the test wait past
    // the reward time before it taps close; expected is the one event that must arrive.
    struct Case {
        const char* name;
        bool closeEarly, failToShow, tapAfterReward;
        const char* expected;
    } cases[] = {
        {"watched", false, false, true, "with"},
        {"closed early", true, false, false, "without"},
        {"tapped close before the end", false, false, false, "without"},
        {"failed to show", false, true, false, "without"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh unit id per case, video-0, video-1 and so on, keeps the scripts apart.
        std::string unit = "video-" + std::to_string(n++);
        sdk::UnitScript s;
        s.rewardSeconds = 0.5;
        s.rewardAmount = 25;
        s.rewardType = "lives";
        s.closeWithoutReward = c.closeEarly;
        s.failToShow = c.failToShow;
        sdk::Sdk::Script(unit, s);
        AdsVideo slot;
        Recorder local;
        slot.InitGoogleIds({unit});
        slot.OnAdClosedWithReward += local.Mark("with");
        slot.OnAdClosedWithoutReward += local.Mark("without");
        slot.Load();
        Settle();
        ASSERT_TRUE(slot.IsLoad());
        world.log().Clear();
        slot.Show();
        Settle();
        if (c.tapAfterReward) {
            // The reward is scripted at 0.5 seconds, so 0.6 is past it and the later tap closes
            // with the reward.
            world.StepSeconds(0.6);
            Settle();
            EXPECT_TRUE(
                world.log().Contains("HandleRewardedAdRewarded event received for 25 lives"));
        } else if (c.closeEarly) {
            // 0.3 seconds is short of the 0.5 needed for the reward.
            world.StepSeconds(0.3);
            Settle();
        }
        // The ad may already be gone, having failed to show or closed itself, so close is tapped
        // only when one is up.
        if (sdk::Sdk::FullScreenShown())
            sdk::Sdk::TapClose();
        Settle();
        // Comparing the whole list also rules out a second event or both kinds together.
        EXPECT_EQ(local.events(), std::vector<std::string>{c.expected});
        EXPECT_EQ(slot.driver()->showingIndex(), -1);
        if (c.failToShow) {
            // The entry is kept, so the next Show tries it again.
            world.log().Clear();
            // Being tried again, not refused as already showing, proves that the failure released
            // the showing state.
            slot.Show();
            EXPECT_TRUE(world.log().Contains("ad video show"));
            EXPECT_FALSE(world.log().Contains("there has one video been shown."));
            Settle();
        }
    }
}

// The placeholder covers the game, whatever the game's canvases sort at.
TEST_F(AdTest, ShownInterstitialPlaceholderIsDrawnAboveTheGame) {
    // The fixed size makes the pixel positions below meaningful: (135, 240) is the centre of 270
    // by 480, and (10, 470) lies near a corner.
    world.runtime().screen().width = 270;
    world.runtime().screen().height = 480;
    ge::GameObject* game = ge::GameObject::Create("GameCanvas");
    // A high sorting order, so the test would fail if the placeholder were drawn among or below
    // ordinary canvases.
    game->AddComponent<ge::Canvas>()->SetSortingOrder(100);
    auto* fill = ge::GameObject::Create("Fill", game->transform())->AddComponent<ge::Image>();
    fill->SetColor(ge::Color::red());
    // Anchors from 0 to 1 with a zero size delta stretch the red image over its whole parent, so
    // any uncovered pixel shows red.
    fill->rectTransform()->SetAnchorMin({0, 0});
    fill->rectTransform()->SetAnchorMax({1, 1});
    fill->rectTransform()->SetSizeDelta({0, 0});

    auto* slot = ads->GetAdsInterstitial("interstitial");
    slot->InitGoogleIds({"shot"});
    slot->Load();
    Settle();
    slot->Show();
    Settle();
    ASSERT_TRUE(sdk::Sdk::FullScreenShown());

    auto file = ge::testing::PictureFolder() / "ad_interstitial_placeholder.png";
    ge::testing::SaveScreenshot(world.runtime(), file);
    SDL_Surface* raw = IMG_Load(file.c_str());
    ASSERT_NE(raw, nullptr) << file;
    // Converted to RGBA32 so the bytes lie in the order red, green, blue, alpha, whatever format
    // the file was loaded in.
    SDL_Surface* img = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    auto pixel = [&](int x, int y) {
        // Rows are stepped by pitch, which is in bytes and may include padding; a pixel takes four
        // bytes.
        const auto* p = static_cast<const uint8_t*>(img->pixels) + y * img->pitch + x * 4;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // Both colours are copied out before the surface is freed.
    auto centre = pixel(135, 240), corner = pixel(10, 470);
    SDL_FreeSurface(img);
    EXPECT_GT(centre[0], 180);  // the orange placeholder
    EXPECT_LT(centre[2], 80);
    EXPECT_LT(corner[0], 90);  // the dark backdrop, not the red game
    sdk::Sdk::TapClose();
    Settle();
}

TEST_F(AdTest, SlotNamesAreSeparatePerKindAndTestDevicesAreNamedOnce) {
    // The two slot types are different classes, so their addresses are compared as void pointers.
    // The same name under two kinds must give two objects.
    EXPECT_NE(static_cast<void*>(ads->GetAdsBanner("gift")),
              static_cast<void*>(ads->GetAdsVideo("gift")));
    EXPECT_EQ(ads->GetAdsBanner("gift"), ads->GetAdsBanner("gift"));
    const std::string a(32, 'a'), b(32, 'b');
    ads->AddGoogleTestDevice(a);
    ads->AddGoogleTestDevice(b);
    // Repeating the first id must neither add an entry nor change the order.
    ads->AddGoogleTestDevice(a);
    EXPECT_EQ(GoogleAds::testDeviceIds, (std::vector<std::string>{a, b}));
    auto* video = ads->GetAdsVideo("gift");
    video->InitGoogleIds({"gift-unit"});
    video->Load();
    Settle();
    auto requests = sdk::Sdk::Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The devices were added before the load, and the request must carry both of them.
    EXPECT_EQ(requests[0].testDevices, (std::vector<std::string>{a, b}));
}

TEST_F(AdTest, CallbacksArriveOnTheSdkThreadNotTheCaller) {
    auto* slot = ads->GetAdsInterstitial("interstitial");
    slot->InitGoogleIds({"u"});
    Watch(slot);
    slot->OnAdClosed += rec.Mark("closed");
    slot->Load();
    Settle();
    slot->Show();
    Settle();
    sdk::Sdk::TapClose();
    Settle();
    // Checked with ASSERT because the loop below would pass without testing anything if no
    // callback had arrived.
    ASSERT_EQ(rec.events(), (std::vector<std::string>{"loaded", "closed"}));
    for (auto id : rec.threads())
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(AdTest, SettingsFileScriptsNoFillForManualPlay) {
    // Written before InitGoogleAds, which applies it; the temporary stream closes at the end of
    // the statement. The nofill line names a unit, and the rest of the line, spaces included, is
    // the failure message. The last line is an unknown directive, which must be logged without
    // stopping the start.
    std::ofstream(world.runtime().persistentDataPath() / "ads.cfg")
        << "# manual play\ndelay 0\nnofill banner-unit Publisher has no ads\nbogus x\n";
    ads->InitGoogleAds("app-1");
    EXPECT_EQ(sdk::Sdk::appId(), "app-1");
    EXPECT_TRUE(world.log().Contains("unknown settings directive: bogus"));
    auto* banner = ads->GetAdsBanner("banner");
    banner->InitGoogleIds({"banner-unit"}, sdk::AdSize::AnchoredAdaptiveBanner(360),
                          sdk::AdPosition::Bottom);
    Watch(banner);
    banner->Load();
    Settle();
    EXPECT_EQ(rec.events(), std::vector<std::string>{"failed"});
    EXPECT_TRUE(world.log().Contains(
        "HandleAdFailedToLoad event received with message: Publisher has no ads"));
}

TEST_F(AdTest, DestroyedManagerHearsNothingInFlightAndIsRemade) {
    // Keeps the load in flight until after the manager has been destroyed.
    sdk::Sdk::SetLoadDelay(0.2);
    auto* slot = ads->GetAdsVideo("gift");
    slot->InitGoogleIds({"late"});
    Watch(slot);
    slot->Load();
    // From here on ads and slot refer to destroyed objects and must not be used; the test fetches
    // a new manager instead.
    ge::Runtime::Require().DestroyImmediate(ads->gameObject());
    Settle();
    // The load was still pending at destruction, so neither loaded nor failed may be reported
    // afterwards.
    EXPECT_TRUE(rec.events().empty());
    AdManager* again = AdManager::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->gameObject()->name(), "AdManager");
}

}  // namespace
