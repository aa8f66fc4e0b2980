// The map's buttons and what they announce, on the shipped program: the
// "gift" video's reload series, the wheel button's countdown and flag, the
// coin shop's free-video flag, the settings and rating buttons making room
// for the banner over many wake-ups and sleeps, and what the guides raise
// above their overlay.

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <string>
#include <vector>

#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "game/common/ad_merger.h"
#include "game/common/reward_gates.h"
#include "game/common/user_info.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/scope_exit.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/services/ad_sdk.h"
#include "map_fixture.h"
#include "screens/hall/hall_module.h"
#include "screens/hall/hall_view.h"
#include "ui/i18n/i18n.h"

namespace flowtest {
namespace {

using PirnEngine::HotfixedObject;
using PirnEngine::ModuleEventType;
using RareDaros::Quillory::Common::AdMerger;
using RareDaros::Quillory::Common::UserInfo;
using RareDaros::Quillory::Hall::CloudController;
using RareDaros::Quillory::Hall::HallModule;
using RareDaros::Quillory::Hall::HallView;

constexpr const char* kGiftUnit = "ca-app-pub-3940256099942544/5224354917";
constexpr int64_t kSecond = 10'000'000;

class MapButtons : public MapWorld {
protected:
    void Wake(const char* text, int won = 0, bool passCurrent = false) {
        PostWake(text, won, passCurrent);
        world.Step(3);
    }
    std::shared_ptr<RareDaros::Quillory::Common::AdsVideo> Video() {
        return AdMerger::Instance().GetAdsVideo("gift");
    }
};

// ---- the "gift" video's reloads

TEST_F(MapButtons, SixFailedReloadsThreeSecondsApartThenTheSeriesEndsAndALoadEndsItEarly) {
    // Every reload fails at once and its news is in before the next frame:
    // the SDK's answers come on its own thread in real time, and a fill
    // landing somewhere in the frames stepped here would end the series.
    ge::ads::Sdk::SetLoadDelay(0);
    ge::ads::Sdk::Script(kGiftUnit, {.fill = false});
    ge::OnScopeExit reset("the ad SDK's script", [] { ge::ads::Sdk::Reset(); });
    auto step = [&](double seconds) {
        // The map's world runs at the test default of 60 frames a second.
        for (int frame = 0; frame < static_cast<int>(std::lround(seconds * 60)); ++frame) {
            ge::ads::Sdk::Flush();
            world.Step();
        }
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    // The map's own load at its wake-up failed too: its series is under way.
    step(25);
    ASSERT_EQ(hall->loadAdCount(), 0);
    std::vector<int> counts;
    for (int failure = 1; failure <= 7; ++failure) {
        hall->OnAdFailedToLoad();
        step(2.9);
        EXPECT_EQ(hall->loadAdCount(), failure - 1) << "reloaded before 3 s";
        step(0.2);
        counts.push_back(hall->loadAdCount());
        // A reload's own failure waits for the next; the series' end does not.
        EXPECT_EQ(hall->isRetryingAdLoad(), failure < 7);
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5, 6, 0}));

    hall->OnAdFailedToLoad();
    step(3.1);
    hall->OnAdFailedToLoad();
    step(3.1);
    ASSERT_EQ(hall->loadAdCount(), 2);
    hall->OnAdLoaded();
    EXPECT_EQ(hall->loadAdCount(), 0) << "a load starts the next series afresh";
}

TEST_F(MapButtons, AVideoThatFindsNoFillIsAskedForAgainByTheMap) {
    ge::ads::Sdk::Script(kGiftUnit, {.fill = false});
    ASSERT_NO_FATAL_FAILURE(Start());
    // The map asks for the video at its wake-up; each failure brings a reload.
    ASSERT_TRUE(world.StepUntil([&] { return hall->loadAdCount() >= 2; }, 1200));
    ge::ads::Sdk::Script(kGiftUnit, {});
    ASSERT_TRUE(world.StepUntil([&] { return Video()->IsLoad(); }, 1200));
    world.Step(2);
    EXPECT_EQ(hall->loadAdCount(), 0);
}

// ---- the wheel button and the coin shop's flag

struct GateCase {
    const char* name;
    int64_t secondsSinceSpin;
    bool videoFills;
    bool countdown;     // "Content/BtnGift/Time" shows
    bool flag;          // "Content/BtnGift/Sign" shows
    const char* label;  // null: the localised "free gift"
};
void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.name;
}
class MapGiftGate : public MapButtons, public ::testing::WithParamInterface<GateCase> {};

TEST_P(MapGiftGate, CountsDownFiveMinutesThenOffersTheWheelWhenAVideoIsThere) {
    const GateCase& c = GetParam();
    const ge::DateTime now(ge::DateTime::UnixEpochTicks + 1'700'000'000LL * kSecond);
    ge::ScopedNow clock(now);
    if (!c.videoFills)
        ge::ads::Sdk::Script(kGiftUnit, {.fill = false});
    ASSERT_NO_FATAL_FAILURE(Start());
    if (c.videoFills)
        ASSERT_TRUE(world.StepUntil([&] { return Video()->IsLoad(); }, 1200));
    UserInfo::GetInstance()->SetGiftTime(now.Ticks() - c.secondsSinceSpin * kSecond);
    Wake("login");
    world.Step(2);
    EXPECT_EQ(ui.IsActive(MapNode("Content/BtnGift/Time")), c.countdown);
    EXPECT_EQ(ui.IsActive(MapNode("Content/BtnGift/Sign")), c.flag);
    EXPECT_EQ(ui.TextOf(MapNode("Content/BtnGift/Time/time")),
              c.label ? std::string(c.label) : RareDaros::I18n::I18n::GetValue("免费礼物"));
    if (!c.countdown)
        return;
    // The gate opens while the map is up: the countdown gives way to the flag.
    ge::Clock::SetNowOverride(ge::DateTime(now.Ticks() + (301 - c.secondsSinceSpin) * kSecond));
    world.StepSeconds(0.3);
    EXPECT_FALSE(ui.IsActive(MapNode("Content/BtnGift/Time")));
    EXPECT_EQ(ui.IsActive(MapNode("Content/BtnGift/Sign")), c.videoFills);
}

INSTANTIATE_TEST_SUITE_P(
    Hall, MapGiftGate,
    ::testing::Values(GateCase{"OneSecondLeft", 299, true, true, false, "00:01"},
                      GateCase{"FourMinutesLeft", 60, false, true, false, "04:00"},
                      GateCase{"OpenWithAVideo", 300, true, false, true, nullptr},
                      GateCase{"OpenWithoutAVideo", 3600, false, false, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapButtons, TheCoinShopFlagShowsAfterItsHourWhileAVideoIsLoadedAndGoesWhenItIsUsed) {
    const ge::DateTime now(ge::DateTime::UnixEpochTicks + 1'700'000'000LL * kSecond);
    ge::ScopedNow clock(now);
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(world.StepUntil([&] { return Video()->IsLoad(); }, 1200));
    const std::string flag = MapNode("Content/BtnCoinShop/Sign");
    const struct {
        int64_t minutesAgo;
        bool shown;
    } cases[] = {{30, false}, {59, false}, {61, true}, {600, true}};
    auto user = UserInfo::GetInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutesAgo);
        user->SetShopVideoTime(now.Ticks() - c.minutesAgo * 60 * kSecond);
        Wake("login");
        EXPECT_EQ(ui.IsActive(flag), c.shown);
    }
    // The shop spends its video: the flag goes at once.
    user->SetShopVideoTime(now.Ticks());
    user->NotifyShopVideoTimeChange();
    EXPECT_FALSE(ui.IsActive(flag));
    // Asleep, the map no longer listens.
    Sleep();
    ui.Find(flag)->SetActive(true);
    user->NotifyShopVideoTimeChange();
    EXPECT_TRUE(ui.Find(flag)->activeSelf());
}

// ---- the settings and rating buttons over wake-ups and sleeps

TEST_F(MapButtons, TheSettingsButtonsStandAtMostOneBannerHigherOverManyWakeUpsAndSleeps) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto user = UserInfo::GetInstance();
    user->SetCurrentLevel(30);
    user->SetIsAdRemove(false);
    ge::Transform* setting = ui.Find(MapNode("Content/BtnSetting"))->transform();
    ge::Transform* evaluate = ui.Find(MapNode("Content/BtnEvaluate"))->transform();
    ge::Transform* front = ui.Find(MapNode("Scroll View/Viewport/Content/Front"))->transform();
    const float settingDown = setting->localPosition().y;
    const float evaluateDown = evaluate->localPosition().y;
    auto banner = AdMerger::Instance().GetAdsBanner("banner");
    ASSERT_TRUE(banner);
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        Wake("login");
        ASSERT_TRUE(world.StepUntil([&] { return banner->IsShow(); }, 900));
        world.StepSeconds(1.6);
        EXPECT_FLOAT_EQ(setting->localPosition().y, settingDown + HallView::kSettingLift);
        EXPECT_FLOAT_EQ(evaluate->localPosition().y, evaluateDown + HallView::kSettingLift);
        // A second showing reason (the coin shop closing) lifts nothing more.
        Post(PirnEngine::EventMessage::Get("coinshop.hide"));
        world.StepSeconds(1.6);
        EXPECT_FLOAT_EQ(setting->localPosition().y, settingDown + HallView::kSettingLift);
        Post(PirnEngine::EventMessage::Get("coinshop.show"));
        world.StepSeconds(1.6);
        EXPECT_FLOAT_EQ(setting->localPosition().y, settingDown);
        Post(PirnEngine::EventMessage::Get("coinshop.hide"));
        world.StepSeconds(1.6);
        EXPECT_FLOAT_EQ(setting->localPosition().y, settingDown + HallView::kSettingLift);
        Sleep();
        world.StepSeconds(1.6);
        EXPECT_FALSE(banner->IsShow());
        EXPECT_FLOAT_EQ(setting->localPosition().y, settingDown) << "the banner went at the sleep";
        EXPECT_FLOAT_EQ(evaluate->localPosition().y, evaluateDown);
        // Each placement gives back the clouds of the last one before it
        // takes its own: the pool never holds more than one cloud a slot
        // (Front holds the template and the pool's clouds), and every cloud
        // out of the pool sits in a slot.
        CloudController* clouds = view().cloudController();
        EXPECT_LE(front->childCount() - 1, clouds->slotCount()) << "no clouds pile up";
        int held = 0;
        for (int i = 0; i < clouds->slotCount(); ++i)
            held += clouds->CloudOf(i) != nullptr;
        EXPECT_EQ(view().cloudController()->activeClouds(), held) << "no orphaned clouds";
    }
}

// ---- guide raises

bool RaisedAboveTheGuide(ge::GameObject* go) {
    const ge::Canvas* canvas = go->GetComponent<ge::Canvas>();
    return canvas && canvas->overrideSorting() &&
           canvas->sortingOrder() == HallView::kGuideSortingOrder &&
           go->GetComponent<ge::GraphicRaycaster>();
}

TEST_F(MapButtons, TheStarGuideRaisesTheStarButtonUntilTheChestOpens) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto user = UserInfo::GetInstance();
    user->SetCurrentLevel(7);
    user->SetStarCount(20);
    user->SetLife(5);
    ge::PlayerPrefs::DeleteKey(HallModule::kStarGuideKey);
    ge::GameObject* star = ui.Find(MapNode("Content/BtnStar"));
    EXPECT_FALSE(RaisedAboveTheGuide(star));
    Wake("pass", 6, true);
    world.StepSeconds(2.5);
    ASSERT_EQ(SentTo("Guide", ModuleEventType::WAKEUP).size(), 1u);
    EXPECT_TRUE(RaisedAboveTheGuide(star));
    ui.Tap(MapNode("Content/BtnStar"));
    world.Step(2);
    EXPECT_FALSE(star->GetComponent<ge::Canvas>());
    EXPECT_FALSE(star->GetComponent<ge::GraphicRaycaster>());
}

TEST_F(MapButtons, TheGiftGuideRaisesTheBoxAndTheBoxStaysRaised) {
    ASSERT_NO_FATAL_FAILURE(Start());
    auto user = UserInfo::GetInstance();
    user->SetCurrentLevel(11);
    user->SetLife(5);
    Wake("pass", 10, true);
    world.StepSeconds(2.5);
    std::vector<Sent> guide = SentTo("Guide", ModuleEventType::WAKEUP);
    ASSERT_EQ(guide.size(), 1u);
    ASSERT_TRUE(view().GiftOf(10));
    ge::GameObject* box = view().GiftOf(10)->root->gameObject();
    EXPECT_TRUE(RaisedAboveTheGuide(box));
    ASSERT_TRUE(guide[0].message->Check("giftPosition"));
    const auto* at = std::any_cast<ge::Vector3>(&guide[0].message->current());
    ASSERT_TRUE(at);
    EXPECT_FLOAT_EQ(at->x, box->transform()->position().x);
    EXPECT_FLOAT_EQ(at->y, box->transform()->position().y);
    world.StepSeconds(5);
    EXPECT_TRUE(RaisedAboveTheGuide(box)) << "nothing in the map's flow lowers it";
}

}  // namespace
}  // namespace flowtest
