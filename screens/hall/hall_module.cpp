/*
 * Runs the level map screen. Onload builds the map, offer and level reward views and ties their
 * buttons to methods here or to events that wake other modules; OnUnload undoes it. OnWakeUp
 * closes the input gate and starts DoWakeUp, which places the map, dismisses the loading screen
 * and picks one follow-up, such as the unlock sequence after a win. That sequence hands control to
 * other popups and waits for numbered completions from StageDone, while the gate flag keeps
 * switching input off and on in pairs. OnSleep stops the wake-up's routines and voids a waiting
 * stage. Progress, coins and gifts are read from and written to the shared UserInfo.
 */
#include "screens/hall/hall_module.h"

#include "game/common/development_switch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <utility>

#include "game/common/ad_merger.h"
#include "game/common/game_constant.h"
#include "game/common/level_data.h"
#include "game/common/net_timer.h"
#include "game/common/reward_gates.h"
#include "game/common/user_info.h"
#include "gameengine/assets/resources.h"
#include "gameengine/audio/audio_clip.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"
#include "gameengine/input/key_code.h"
#include "gameengine/prefs/player_prefs.h"
#include "platform/iap/in_app_purchasing.h"
#include "ui/i18n/i18n.h"
#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Hall {

GE_REGISTER(HallModule, "RareDaros.Quillory.Hall.HallModule").Implements("PirnEngine.IModule");

using Common::UserInfo;

namespace {

// The map is whole from the frame that starts the loading screen's fade-out.
// The end of that frame, once per run, is logged with the time since the
// runtime started and the wall clock, so a start-up measurement can read it.
struct MapFrameLogged {
    bool logged = false;
};

void LogFirstMapFrame() {
    ge::Runtime* rt = ge::Runtime::Current();
    // The exchange sets the flag and returns its old value, so a second call leaves here. The flag
    // is a service of the runtime, and without a runtime nothing is marked or logged.
    if (!rt || std::exchange(rt->Service<MapFrameLogged>().logged, true))
        return;
    // The system removes itself by its id, which is known only after AddSystem has returned. The
    // shared integer lets the lambda read the id later, when the frame ends.
    auto token = std::make_shared<int>(0);
    *token = rt->AddSystem(ge::FramePhase::EndOfFrame, [rt, token] {
        const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        char line[160];
        std::snprintf(line, sizeof line,
                      "Hall: the map's first frame is drawn, %.3f s after the runtime started "
                      "(wall clock %lld ms)",
                      rt->realtimeSinceStartup(), static_cast<long long>(wall.count()));
        ge::Log::Info(line);
        rt->RemoveSystem(*token);
    });
}

constexpr int kLastLevel = Common::GameConstant::LEVEL_COUNT;

// The profile's current level, kept inside the map's range whatever is stored.
int CurrentLevel() {
    return std::clamp(UserInfo::GetInstance()->currentLevel(), 1, kLastLevel);
}

int StarsOf(int level) {
    auto user = UserInfo::GetInstance();
    // Levels count from 1 and the list from 0. Level 0 would pass the size test and then index the
    // entry before the first, so it is refused up front; a level beyond the stored list has no
    // stars.
    if (level < 1 || static_cast<size_t>(level) > user->levelInfos.size())
        return 0;
    return std::clamp(user->levelInfos[static_cast<size_t>(level) - 1].starCount, 0, 3);
}

}  // namespace

ge::Routine HallModule::Onload(const PirnEngine::EventMessagePtr&) {
    m_umengAppPlugin = std::dynamic_pointer_cast<PirnEngine::Native::UMengAppPlugin>(
        GetNativeComponent("UMengAppPlugin"));
    Common::AdMerger::Instance().Init();
    Travik::InAppPurchasing::InAppPurchasing::Instance().Create(
        GetMetaValue("iab_v3_liscense_key"));
    co_await LoadWidgetAsync(kWidgetName);
    m_hallView = PirnEngine::HotFixedBaseView::Create<HallView>(LoadWidget(kWidgetName));
    HallView& view = *m_hallView;
    view.OnLevelChoose = ge::Action<int>([this](int level) { OnLevelChoose(level); });
    view.OnLevelItemInit = ge::Action<int>([this](int level) { OnLevelItemInit(level); });
    view.OnOpenSign = ge::Action<>([] { Post(CreateModuleWakeUpEvent("Sign")); });
    view.OnOpenCoinShop = ge::Action<>([] { Post(CreateModuleWakeUpEvent("Shop", "coin")); });
    view.OnOpenStarReward = ge::Action<>([this] { OnOpenStarReward(); });
    view.OnOpenSetting = ge::Action<>([] { Post(CreateModuleWakeUpEvent("Setting")); });
    view.OnOpenEvaluate = ge::Action<>([] { Post(CreateModuleWakeUpEvent("Evaluate")); });
    view.OnReceiveGift = ge::Action<>([this] { OnReceiveGift(); });
    view.OnLevelGiftChoose = ge::Action<int>([this](int level) { OnLevelGiftChoose(level); });
    co_await LoadWidgetAsync("TimeLimitedProductView");
    m_timeLimitedView = PirnEngine::HotFixedBaseView::Create<TimeLimitedProductView>(
        LoadWidget("TimeLimitedProductView"));
    m_timeLimitedView->OnBuy = ge::Action<>([this] { OnBuyTimeLimitedProduct(); });
    view.OnOpenTimeLimitedProduct = ge::Action<>([this] { m_timeLimitedView->Show(); });
    co_await LoadWidgetAsync(kRewardWidgetName);
    m_levelRewardView =
        PirnEngine::HotFixedBaseView::Create<LevelRewardView>(LoadWidget(kRewardWidgetName));
    if (auto video = Common::AdMerger::Instance().GetAdsVideo("gift")) {
        // The callback is moved out and cleared before it runs, so one that sets up another video
        // is not wiped afterwards. A video closed with nothing pending, for instance one started
        // by another screen, changes nothing here.
        auto finish = [this](bool rewarded) {
            ge::Action<bool> pending = std::move(m_videoPlayCallback);
            m_videoPlayCallback = nullptr;
            if (pending)
                pending(rewarded);
        };
        // The actions are kept in members because OnUnload has to hand the same ones to Remove.
        onVideoReward_ = ge::Action<>([finish] { finish(true); });
        onVideoNoReward_ = ge::Action<>([finish] { finish(false); });
        video->OnAdClosedWithReward.Add(onVideoReward_);
        video->OnAdClosedWithoutReward.Add(onVideoNoReward_);
        onVideoLoaded_ = ge::Action<>([this] { OnAdLoaded(); });
        onVideoFailed_ = ge::Action<>([this] { OnAdFailedToLoad(); });
        video->OnAdLoaded.Add(onVideoLoaded_);
        video->OnAdFailedToLoad.Add(onVideoFailed_);
    }
    if (Common::DevelopmentAidsOn()) {
        view.ShowDevelopmentAids(
            ge::Action<>([] { ge::PlayerPrefs::DeleteAll(); }),
            ge::Action<>([] { UserInfo::GetInstance()->SetCurrentLevel(kDevelopmentLevel); }));
    }
    UserInfo::GetInstance();
    signInfoConnection_ = Subscribe(
        kSignInfoKey, PirnEngine::MessageAction([this](const auto&) { OnSignInfoChange(); }));
    co_await ge::NextFrame{};
    coinShopHide_ = Subscribe("coinshop.hide", PirnEngine::MessageAction([this](const auto&) {
                                  CheckBannerWhenCoinShopHide();
                              }));
    coinShopShow_ = Subscribe("coinshop.show", PirnEngine::MessageAction([this](const auto&) {
                                  CheckBannerWhenCoinShopShow();
                              }));
    starCountConnection_ = Subscribe(
        "user.starcount", PirnEngine::MessageAction([this](const auto&) { RefreshStars(); }));
    // The checker is a shared instance and these actions capture this module, so OnUnload must
    // take them off again before the module goes.
    onGiftCount_ = ge::Action<int64_t>([this](int64_t left) { OnVidowGiftCount(left); });
    onGiftCountReset_ = ge::Action<>([this] { OnVideoGiftCountReset(); });
    Common::VideoGiftChecker::instance().OnVideoGiftCount.Add(onGiftCount_);
    Common::VideoGiftChecker::instance().OnVideoGiftCountReset.Add(onGiftCountReset_);
    // A clip already cached under its name is left as it is, so loading this module again does not
    // load the clip again.
    for (const CachedClip& clip : kCachedClips) {
        if (!FindAudioClip(clip.name))
            CacheAudioClip(clip.name, ge::Resources::Load<ge::AudioClip>(clip.path));
    }
}

void HallModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    // Routines, callbacks and subscriptions go first, because they reach the views that are reset
    // further down.
    StopCoroutine(wakeUpRoutine_);
    StopCoroutine(m_waitToLoadAdVideoRoutine);
    m_waitToLoadAdVideoRoutine = {};
    {
        Common::VideoGiftChecker& gate = Common::VideoGiftChecker::instance();
        if (gate.IsCounting())
            gate.StopGiftCountDown();
        gate.OnVideoGiftCount.Remove(onGiftCount_);
        gate.OnVideoGiftCountReset.Remove(onGiftCountReset_);
    }
    signInfoConnection_.Disconnect();
    starCountConnection_.Disconnect();
    coinShopHide_.Disconnect();
    coinShopShow_.Disconnect();
    // Loading suspends before the view is built, so an unload may find none. The clouds are
    // stopped while the view still exists.
    if (m_hallView)
        m_hallView->StopCloud();
    if (auto video = Common::AdMerger::Instance().GetAdsVideo("gift")) {
        video->OnAdClosedWithReward.Remove(onVideoReward_);
        video->OnAdClosedWithoutReward.Remove(onVideoNoReward_);
        video->OnAdLoaded.Remove(onVideoLoaded_);
        video->OnAdFailedToLoad.Remove(onVideoFailed_);
    }
    m_hallView.reset();
    m_levelRewardView.reset();
    m_timeLimitedView.reset();
    // Only the widgets this module loaded: "RewardView" belongs to the reward
    // popup's module, which may hold a live view on it, and the map builds
    // no video confirmation.
    UnloadWidget(kWidgetName);
    UnloadWidget("TimeLimitedProductView");
    UnloadWidget(kRewardWidgetName);
}

void HallModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void HallModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    OnSignInfoChange();
    // The gate stays closed until DoWakeUp opens it, or until a stage of its sequence waits for
    // the player. OnSleep opens it if the wake-up is cut short.
    CloseGate();
    isWakeUp_ = true;
    {
        auto user = UserInfo::GetInstance();
        const int current = CurrentLevel();
        // Winning level 14 brings the player to 15 with a "pass": the banner
        // waits for a later wake-up or the coin shop's closing.
        if (!user->isAdRemove() && current > 14 &&
            !(current == 15 && evt && evt->stringValue == "pass")) {
            // Two checks running side by side could both see the banner loaded and lift the
            // buttons twice.
            StopCoroutine(m_bannerShowCheck);
            m_bannerShowCheck = StartCoroutine(CheckToShowBanner());
        }
    }
    Post(CreateModuleWakeUpEvent("User"));
    PlayBgm(kMusic, true);
    m_hallView->HideTimeLimitedProduct();
    // The member still holds the action of an earlier wake-up. Removing it before it is replaced
    // leaves one registration even when two wake-ups come without a sleep between them; the shop
    // video callbacks below follow the same order.
    UnRegisterKeyDownEvent(ge::KeyCode::Escape, backKey_);
    backKey_ = ge::Action<>([this] { OnKeyBackClick(); });
    RegisterKeyDownEvent(ge::KeyCode::Escape, backKey_);
    // A requested start level is read and reset to 0 in one step, so it serves a single wake-up.
    // Zero means that none was asked for.
    int startLevel = 0;
    if (ge::Runtime* runtime = ge::Runtime::Current())
        startLevel = std::exchange(runtime->Service<HallStartLevel>().level, 0);
    StopCoroutine(wakeUpRoutine_);
    wakeUpRoutine_ = StartCoroutine(DoWakeUp(evt, startLevel));
    {
        auto& shopVideo = Common::ShopVideoTimeCounter::instance();
        shopVideo.OnCountDownOver.Remove(onShopVideoOver_);
        onShopVideoOver_ = ge::Action<>([this] { OnShopVideoCountDownOver(); });
        shopVideo.OnCountDownOver.Add(onShopVideoOver_);
        auto user = UserInfo::GetInstance();
        user->RemoveShopVideoTimeChangeCallback(onShopVideoTimeChange_);
        onShopVideoTimeChange_ = ge::Action<>([this] { OnOnShopVideoTimeChange(); });
        user->AddShopVideoTimeChangeCallback(onShopVideoTimeChange_);
    }
    StopCoroutine(delayToInitAd_);
    delayToInitAd_ = StartCoroutine(DelayToInitAd());
}

ge::Routine HallModule::DelayToInitAd() {
    // This routine loads the banner and CheckToShowBanner shows it. The latter polls IsLoad, so it
    // does not matter which of them gets going first.
    co_await ge::WaitForSeconds{2.0f};
    if (auto banner = Common::AdMerger::Instance().GetAdsBanner("banner"))
        banner->Load();
}

ge::Routine HallModule::CheckToShowBanner() {
    auto banner = Common::AdMerger::Instance().GetAdsBanner("banner");
    if (!banner)
        co_return;
    co_await ge::WaitUntil{[banner] { return banner->IsLoad(); }};
    ge::Log::Info(" ====================banner成功加载=================");
    // With the coin shop open the banner stays hidden; CheckBannerWhenCoinShopHide shows it once
    // the shop closes. Showing the banner and lifting the buttons belong together, as do hiding it
    // and lowering them.
    if (!IsWidgetActive("CoinShopView")) {
        banner->Show();
        m_hallView->MoveSettingUp();
        co_await ge::NextFrame{};
    }
}

namespace {
// A tick is 100 nanoseconds: 864,000,000,000 / 10,000,000 gives 86,400 seconds.
constexpr int64_t kOfferWindow = 864'000'000'000;     // 24 hours in ticks
constexpr int64_t kOfferRestart = 1'728'000'000'000;  // 48 hours
constexpr int64_t kOfferLife = 36'000'000'000;        // 1 hour
constexpr const char* kLimitTimeKey = "LIMIT_TIME";
}  // namespace

void HallModule::StartTimeLimitedProductCountDown() {
    StopCoroutine(m_timeLimitedProcess);
    m_timeLimitedProcess = StartCoroutine(DoTimeLimitedProductCountDown());
}

ge::Routine HallModule::DoTimeLimitedProductCountDown() {
    const int64_t now = ge::DateTime::Now().Ticks();
    int64_t start = now;
    const std::string stored = ge::PlayerPrefs::GetString(kLimitTimeKey, "");
    // The conversion throws for text that does not begin with a number and for a number out of
    // range. Empty text, as on the first run, skips it and keeps the present time.
    try {
        if (!stored.empty())
            start = std::stoll(stored);
    } catch (const std::exception&) {
        start = now;  // an unreadable start opens a new window
    }
    // The offer is open for 24 hours and then rests until 48 hours after its start. A start 30
    // hours back is kept, and the loop hides the button at once; one 49 hours back opens a new
    // window. A start in the future, as after the clock was set back, does so too.
    if (now - start > kOfferRestart || start > now)
        start = now;
    // Stored before the loop, so leaving the map or the game does not prolong a window that is
    // running.
    ge::PlayerPrefs::SetString(kLimitTimeKey, std::to_string(start));
    while (true) {
        const int64_t t = ge::DateTime::Now().Ticks();
        if (t - start > kOfferWindow) {
            m_hallView->HideTimeLimitedProduct();
            co_return;
        }
        m_hallView->ShowTimeLimitedProduct();
        // The remaining ticks are formatted as a time of day: an hour and a half left reads
        // 01:30:00.
        m_hallView->SetText("Content/BtnTimeLimitedProduct/Time/time",
                            ge::Format("{0:HH:mm:ss}", ge::DateTime(start + kOfferWindow - t)));
        // The text counts whole seconds, and ten passes a second keep it from visibly skipping
        // one.
        co_await ge::WaitForSeconds{0.1f};
    }
}

void HallModule::OnBuyTimeLimitedProduct() {
    const std::string productId = GetMetaValue("product_id_timelimit_and");
    if (productId.empty())
        return;
    // The purchase may outlast this module. The handle is tested inside the posted action, on the
    // main thread, and the result is dropped here when the module is gone.
    ge::Handle<HallModule> self(this);
    // The answer comes on the billing thread; the profile is main-thread work.
    Travik::InAppPurchasing::InAppPurchasing::Instance().Purchase(
        productId,
        [self, productId](const Travik::InAppPurchasing::PurchaseReceipt&) {
            Post(ge::Action<>([self, productId] {
                if (HallModule* hall = self.get())
                    hall->OnTimeLimitedProductPurchased(productId);
            }));
        },
        [productId](int code) {
            ge::Log::Info(ge::Format("Hall: the offer {0} was not bought ({1})", productId, code));
        });
}

void HallModule::OnTimeLimitedProductPurchased(const std::string& productId) {
    Travik::InAppPurchasing::InAppPurchasing::Instance().Consume(productId);
    if (m_umengAppPlugin) {
        m_umengAppPlugin->Pay(0.99, 100, 1);
        m_umengAppPlugin->Pay(0.99, productId, 1, 0.99, 1);
    }
    auto user = UserInfo::GetInstance();
    user->SetCoin(user->coin() + 100);
    user->SetFireBubbleCount(user->fireBubbleCount() + 3);
    user->NotifyCoinChange();
    user->SetIsAdRemove(true);
    // infiniteTime is an end time in ticks. A period still running is extended from its end, so 20
    // minutes left become 80; otherwise the hour counts from now.
    if (user->infiniteLife()) {
        user->SetInfiniteTime(user->infiniteTime() + kOfferLife);
    } else {
        user->SetInfiniteLife(true);
        user->SetInfiniteTime(ge::DateTime::Now().Ticks() + kOfferLife);
    }
    user->NotifyInfiniteLifeChange();
    // The countdown has to stop before the button is hidden, or its next pass, a tenth of a second
    // later, would show it again.
    StopCoroutine(m_timeLimitedProcess);
    ge::PlayerPrefs::SetInt("SHOW_TIME_LIMITED_PRODUCT", 1);
    m_hallView->HideTimeLimitedProduct();
    m_timeLimitedView->CloseUpwards();
}

void HallModule::CheckBannerWhenCoinShopHide() {
    ge::Log::Info("check");
    auto banner = Common::AdMerger::Instance().GetAdsBanner("banner");
    // A banner already on screen is left alone, since a second MoveSettingUp would lift the
    // buttons further.
    if (!banner || !m_hallView || !banner->IsLoad() || banner->IsShow())
        return;
    // The level rule of OnWakeUp without its exception for a fresh pass: a player who has just
    // reached level 15 gets the banner here.
    if (UserInfo::GetInstance()->isAdRemove() || CurrentLevel() <= 14)
        return;
    banner->Show();
    m_hallView->MoveSettingUp();
}

void HallModule::CheckBannerWhenCoinShopShow() {
    ge::Log::Info("check");
    auto banner = Common::AdMerger::Instance().GetAdsBanner("banner");
    // The buttons are lowered only if the banner was up, which keeps each lowering matched to a
    // lift.
    if (!banner || !m_hallView || !banner->IsShow())
        return;
    banner->Hide();
    m_hallView->MoveSettingDown();
}

void HallModule::OnSleep(const PirnEngine::EventMessagePtr&) {
    if (m_hallView) {
        m_hallView->Close();
        m_hallView->SaveContentPosition();
    }
    Post(CreateModuleSleepEvent("User"));
    isWakeUp_ = false;
    if (auto banner = Common::AdMerger::Instance().GetAdsBanner("banner");
        banner && !UserInfo::GetInstance()->isAdRemove() && banner->IsShow())
        banner->Hide();
    // The banner is gone, so are the buttons' reasons to stand higher; left
    // up, every wake-up's banner would lift them further.
    if (m_hallView)
        m_hallView->MoveSettingDown();
    {
        // The next wake-up registers both callbacks again and restarts the countdown if CheckCount
        // still asks for one.
        auto& shopVideo = Common::ShopVideoTimeCounter::instance();
        shopVideo.StopCountDown();
        shopVideo.OnCountDownOver.Remove(onShopVideoOver_);
        UserInfo::GetInstance()->RemoveShopVideoTimeChangeCallback(onShopVideoTimeChange_);
    }
    StopCoroutine(m_bannerShowCheck);
    StopCoroutine(delayToInitAd_);
    StopCoroutine(m_timeLimitedProcess);
    UnRegisterKeyDownEvent(ge::KeyCode::Escape, backKey_);
    Common::NetTimer::instance().StopGetNetTime();
    // A stage still waiting would open a popup or move the input gate over
    // whatever screen came next: the sequence stops, its stage's completion
    // is voided and the gate goes back as it was before the wake-up (a stage
    // waiting for the player holds it open already).
    StopCoroutine(wakeUpRoutine_);
    ++stageSerial_;
    OpenGate();
    m_starGuideCallback = nullptr;
}

void HallModule::OnSignInfoChange() {
    if (m_hallView)
        m_hallView->SetReceiveSign(ge::PlayerPrefs::GetInt(kSignInfoKey, 0) == 1);
}

void HallModule::RefreshStars() {
    if (m_hallView)
        m_hallView->SetStarCount(UserInfo::GetInstance()->starCount(), kStarGoal);
}

bool HallModule::HasGift(int level) const {
    for (const Common::LevelGiftInfo& gift : UserInfo::GetInstance()->levelGiftInfos) {
        if (gift.level == level)
            return gift.isUnlock || !gift.hasReceive;
    }
    return false;
}

void HallModule::OnLevelItemInit(int level) {
    if (level < 1 || level > kLastLevel)
        return;
    auto user = UserInfo::GetInstance();
    const int current = CurrentLevel();
    // A level below the current one counts as passed, and so does one whose stored record says so.
    // The record matters for the last level, which no current level can lie beyond. With current
    // level 7, level 6 is open and passed, 7 is open and 8 is locked.
    bool isPass = level < current;
    if (static_cast<size_t>(level) <= user->levelInfos.size())
        isPass = isPass || user->levelInfos[static_cast<size_t>(level) - 1].isPass;
    m_hallView->SetLevelInfo(level, Common::LevelData::GetPassType(level), current >= level, isPass,
                             StarsOf(level));
    for (const Common::LevelGiftInfo& gift : user->levelGiftInfos) {
        if (gift.level == level)
            m_hallView->InitLevelGiftInfo(level, gift.isUnlock, gift.hasReceive);
    }
}

void HallModule::OnLevelGiftChoose(int level) {
    auto user = UserInfo::GetInstance();
    for (Common::LevelGiftInfo& gift : user->levelGiftInfos) {
        if (gift.level != level)
            continue;
        // A gift that is locked or already collected ignores the tap.
        if (!gift.isUnlock || gift.hasReceive)
            return;
        // Marked and saved before the popup opens, so a second tap finds the gift taken. The coins
        // themselves are added later, in OnReceiveLevelGift, once or multiplied depending on the
        // button chosen.
        gift.hasReceive = true;
        user->SaveLevelGiftInfos();
        m_levelRewardView->ShowCoinReward(kLevelGiftCoins, kLevelGiftAdMultiple,
                                          ge::Action<>([this] { OnReceiveLevelGift(1); }),
                                          ge::Action<>([this] { OnLevelGiftAdClick(); }));
        m_hallView->UpdateLevelGiftInfo(level, gift.isUnlock, gift.hasReceive);
        return;
    }
}

void HallModule::OnReceiveLevelGift(int multiple) {
    m_levelRewardView->Close(PirnEngine::WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f,
                             nullptr, 26, 0.0f);
    // The arrival grants once, however often the fly effect reports it.
    auto granted = std::make_shared<bool>(false);
    m_levelRewardView->DoCoinReceive(ge::Action<>([this, multiple, granted] {
        if (std::exchange(*granted, true))
            return;
        auto user = UserInfo::GetInstance();
        user->SetCoin(user->coin() + kLevelGiftCoins * multiple);
        user->NotifyCoinChange();
        // During the gift guide this holds the completion of the waiting stage. It is cleared
        // before it runs, so a later gift does not report to a stage that is over.
        ge::Action<> guide = std::move(m_levelGiftGuideCallback);
        m_levelGiftGuideCallback = nullptr;
        if (guide)
            guide();
    }));
}

void HallModule::OnLevelGiftAdClick() {
    auto video = Common::AdMerger::Instance().GetAdsVideo("gift");
    if (!video)
        return;
    // Without a loaded video the tap just starts loading one. The popup stays open, and the player
    // can tap again or take the plain amount.
    if (!video->IsLoad()) {
        video->Load();
        return;
    }
    // Set before the video is shown, because the closing handlers from Onload look for it. Without
    // a reward nothing is granted and the popup stays open.
    m_videoPlayCallback = ge::Action<bool>([this](bool rewarded) {
        if (rewarded)
            OnReceiveLevelGift(kLevelGiftAdMultiple);
    });
    video->Show();
}

// The event is taken by value: the coroutine lives on after OnWakeUp has returned, and a reference
// to the caller's pointer could dangle after the first wait.
ge::Routine HallModule::DoWakeUp(PirnEngine::EventMessagePtr evt, int startLevel) {
    HallView& view = *m_hallView;
    view.Show();
    RefreshStars();
    Common::NetTimer::instance().StartGetNetTime();
    InitGift();
    if (Common::ShopVideoTimeCounter::instance().CheckCount()) {
        Common::ShopVideoTimeCounter::instance().StartCountDown();
        view.SetReceiveShopVideoReady(false);
    } else {
        OnShopVideoCountDownOver();
    }
    auto user = UserInfo::GetInstance();
    const int current = CurrentLevel();
    // A gift unlocks when the player has moved past its level: at current level 11 the gift of
    // level 10 opens. The last level has no successor, so its gift opens as soon as that level is
    // the current one. This precedes the HasGift call below, which reads the flag.
    for (Common::LevelGiftInfo& gift : user->levelGiftInfos) {
        if (gift.level < current || (current == kLastLevel && gift.level == kLastLevel))
            gift.isUnlock = true;
    }
    const std::string text = evt ? evt->stringValue : std::string();
    // A wake-up without an event is treated as a plain opening of the map, with no win and no
    // loss.
    const int won = evt ? std::clamp(evt->intValue, 0, kLastLevel) : 0;
    const bool passCurrent = evt && evt->Check("isPassCurrentLast") && evt->asBool();
    int pointer = current;
    if (text == "pass" && won == kLastLevel) {
        view.SetPosition(current);
    } else if (text == "pass" && passCurrent) {
        // A first win of level 7 makes 8 the current level. The view goes to 8 but the pointer is
        // left on 7, drawn as passed, so that NextLevelSequence can later move it from 7 to 8.
        view.SetPosition(won + 1);
        pointer = std::max(won, 1);
        view.SetLevelInfo(won, Common::LevelData::GetPassType(won), true, true, StarsOf(won));
    } else if (text == "pass" || text == "lose") {
        // A loss or the replay of an older level does not jump to the current level; the view goes
        // back to its last position.
        view.SetLastPosition();
    } else {
        view.SetPosition(current);
    }
    view.SetPointerPosition(pointer, HasGift(pointer));
    // Awaited before the loading screen is put to sleep, so the backgrounds are ready when the map
    // comes into sight.
    co_await view.InitBgs();

    Post(CreateModuleSleepEvent("Loading"));
    LogFirstMapFrame();
    co_await ge::WaitForSeconds{kChooseDelay};
    // One follow-up is chosen, and a requested start level goes before all others. Winning level 5
    // again with 12 as the current level offers level 6; a loss or a win of the last level offers
    // nothing. A plain opening wakes the sign-in screen if today is not signed yet.
    if (startLevel > 0) {
        StartLevel(startLevel);
    } else if (text == "pass" && won != kLastLevel && passCurrent) {
        co_await NextLevelSequence();
    } else if (text == "pass" && won != kLastLevel) {
        OnLevelChoose(won + 1);
    } else if (text != "pass" && text != "lose") {
        if (!Common::SignChecker::instance().IsTodaySigned())
            Post(CreateModuleWakeUpEvent("Sign"));
    }
    co_await ge::NextFrame{};
    // Each player stage of the sequence closes the gate when it completes, so the gate is closed
    // here on every path and this call is its counterpart.
    OpenGate();
}

void HallModule::CloseGate() {
    // Input is switched off only when the flag changes, and OpenGate mirrors this. Repeated calls
    // therefore do not pile up, and OnSleep can open the gate without knowing its state.
    if (std::exchange(gateClosed_, true))
        return;
    UnActiveInteractable();
}

void HallModule::OpenGate() {
    if (!std::exchange(gateClosed_, false))
        return;
    ActiveInteractable();
}

// Prepares a stage and returns the action that ends it. Each call takes a new serial, which voids
// the actions handed out before: if stage 3 reports after stage 4 has begun, 3 differs from 4 and
// nothing happens. OnSleep raises the serial for the same reason. closesGate is set for stages in
// which the player had input.
ge::Action<> HallModule::StageDone(bool closesGate) {
    const int serial = ++stageSerial_;
    stageDone_ = false;
    return ge::Action<>([this, serial, closesGate] {
        // Only the stage that is waiting may end it, and only once, so the
        // gate's count stays balanced.
        if (serial != stageSerial_ || stageDone_)
            return;
        stageDone_ = true;
        if (closesGate)
            CloseGate();
    });
}

// StageDone must have been called before, since it clears stageDone_; a value left true by the
// previous stage would end this wait at once.
ge::Routine HallModule::WaitForStage() {
    co_await ge::NextFrame{};
    OpenGate();
    co_await ge::WaitUntil{[this] { return stageDone_; }};
}

ge::Routine HallModule::NextLevelSequence() {
    HallView& view = *m_hallView;
    auto user = UserInfo::GetInstance();
    const int current = CurrentLevel();
    // The new level is drawn locked at first, although it is already the current one, so that the
    // unlock effect at the end starts from a closed level.
    view.SetLevelInfo(current, Common::LevelData::GetPassType(current), false, false,
                      StarsOf(current));

    // The presence of the key marks the guide as shown, whatever its value. It is set before the
    // guide starts, so an interrupted guide is not repeated.
    if (user->starCount() >= kStarGoal && !ge::PlayerPrefs::HasKey(kStarGuideKey)) {
        ge::PlayerPrefs::SetString(kStarGuideKey, "");
        ge::Action<> done = StageDone(true);
        // OnOpenStarReward finds this callback when the player taps the star and passes it on with
        // the star reward's event. The stage ends when it is called.
        m_starGuideCallback = ge::Action<>([this, done] {
            m_starGuideCallback = nullptr;
            done();
        });
        view.ShowStarToGuide();
        PirnEngine::EventMessagePtr guide = CreateModuleWakeUpEvent("Guide", "star");
        guide->emplace("position", view.GetStarWorldPosition());
        Post(guide);
        co_await WaitForStage();
    }
    // The gift belongs to the level just won: at current level 11 it is the gift of level 10, at
    // 21 that of level 20.
    if (current == 11 || current == 21) {
        const int giftLevel = current - 1;
        ge::Action<> done = StageDone(true);
        view.ShowLevelGiftToGuide(giftLevel);
        PirnEngine::EventMessagePtr guide = CreateModuleWakeUpEvent("Guide", "levelGift");
        guide->emplace("giftPosition", view.GetLevelGiftWorldPosition(giftLevel));
        // The completion takes the long way round: the guide's callback opens the gift popup, and
        // OnReceiveLevelGift ends the stage when the coins arrive. It has to be stored before
        // OnLevelGiftChoose, which opens that popup.
        guide->emplace("callback", ge::Action<>([this, done, giftLevel] {
                           m_levelGiftGuideCallback = done;
                           OnLevelGiftChoose(giftLevel);
                       }));
        Post(guide);
        co_await WaitForStage();
    }
    if (current == 11) {
        // A wake-up reaches only a sleeping module: were the rating panel
        // already open, the request and its completion would be dropped and
        // the sequence would wait for ever. A sleep first (dropped in turn
        // when the panel is closed) makes sure this wake-up is delivered.
        Post(CreateModuleSleepEvent("Evaluate"));
        PirnEngine::EventMessagePtr rate = CreateModuleWakeUpEvent("Evaluate", "guide");
        rate->emplace("callback", StageDone(true));
        Post(rate);
        co_await WaitForStage();
    }

    // Reaching level 16, 18 or 20 shows one reward popup each: rainbow, fire and lightning.
    if (current == 20 || current == 18 || current == 16) {
        ge::Action<> done = StageDone(true);
        // The completion comes first and closes the gate, so no further tap gets through while the
        // popup moves away.
        ge::Action<> receive([this, done] {
            done();
            m_levelRewardView->Close(PirnEngine::WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER,
                                     0.4f, nullptr, 26, 0.0f);
        });
        if (current == 20)
            m_levelRewardView->ShowLightningReward(receive);
        else if (current == 18)
            m_levelRewardView->ShowFireReward(receive);
        else
            m_levelRewardView->ShowRainbowReward(receive);
        co_await WaitForStage();
    }

    // The gate stays closed through the effect: nothing here waits for the player.
    ge::Action<> unlocked = StageDone(false);
    PlaySfx("jiesuo");
    // Three steps follow one another: the opening effect, the level redrawn as open, and the
    // pointer's move from the previous level. The end of that move completes the stage.
    // WaitForStage is not used here, as it would open the gate.
    view.DoLevelOpen(current, ge::Action<>([this, current, unlocked] {
                         m_hallView->SetLevelInfo(current, Common::LevelData::GetPassType(current),
                                                  true, false, StarsOf(current));
                         m_hallView->DoPointerMove(current - 1, current, HasGift(current),
                                                   unlocked);
                     }));
    co_await ge::WaitUntil{[this] { return stageDone_; }};
    // Ends by offering the new level, just as a tap on it would.
    OnLevelChoose(current);
}

// ---- the "gift" video, the wheel's button and the coin shop's flag

void HallModule::OnAdLoaded() {
    // A successful load ends the series of retries. A ready video alone does not enable the
    // buttons: each also needs its own countdown to be over.
    m_loadAdCount = 0;
    if (!m_hallView)
        return;
    if (!Common::VideoGiftChecker::instance().NeedCount())
        m_hallView->SetReceiveGiftReady(true);
    if (!Common::ShopVideoTimeCounter::instance().CheckCount())
        m_hallView->SetReceiveShopVideoReady(true);
}

void HallModule::OnAdFailedToLoad() {
    // Another failure restarts the wait, so at most one retry is pending.
    StopCoroutine(m_waitToLoadAdVideoRoutine);
    m_waitToLoadAdVideoRoutine = StartCoroutine(WaitToLoadAdVideo());
}

ge::Routine HallModule::WaitToLoadAdVideo() {
    co_await ge::WaitForSeconds{kAdRetryWait};
    // The counter rises with each retry until kAdRetries is reached. The failure after that clears
    // it without loading again.
    if (m_loadAdCount < kAdRetries) {
        ++m_loadAdCount;
        if (auto video = Common::AdMerger::Instance().GetAdsVideo("gift"))
            video->Load();
    } else {
        // The series is over; the next load any screen asks for starts another.
        m_loadAdCount = 0;
    }
    m_waitToLoadAdVideoRoutine = {};
}

void HallModule::InitGift() {
    Common::VideoGiftChecker& gate = Common::VideoGiftChecker::instance();
    // While the countdown is on, the button shows the time and is not ready; the checker then
    // reports through OnVidowGiftCount.
    if (gate.NeedCount()) {
        m_hallView->SetGiftCountDown(true);
        m_hallView->SetReceiveGiftReady(false);
        gate.StartGiftCountDown();
    } else {
        EnterGiftReady();
    }
}

void HallModule::EnterGiftReady() {
    if (!m_hallView)
        return;
    m_hallView->SetGiftCountDown(false);
    m_hallView->SetText("Content/BtnGift/Time/time", RareDaros::I18n::I18n::GetValue("免费礼物"));
    // The end of the countdown is not enough, a loaded video is needed too. If it is missing, a
    // load is requested and OnAdLoaded enables the button later.
    auto video = Common::AdMerger::Instance().GetAdsVideo("gift");
    if (video && video->IsLoad()) {
        m_hallView->SetReceiveGiftReady(true);
    } else {
        m_hallView->SetReceiveGiftReady(false);
        if (video)
            video->Load();
    }
}

void HallModule::OnVidowGiftCount(int64_t leftTime) {
    // Zero left means the countdown is over, so the ready state replaces the time text.
    if (leftTime == 0) {
        EnterGiftReady();
        return;
    }
    // The ticks left are formatted as minutes and seconds: 900,000,000 ticks are 90 seconds and
    // read 01:30. Whole hours would not appear.
    if (m_hallView)
        m_hallView->SetText("Content/BtnGift/Time/time",
                            ge::Format("{0:mm:ss}", ge::DateTime(leftTime)));
}

void HallModule::OnVideoGiftCountReset() {
    if (!m_hallView)
        return;
    m_hallView->SetGiftCountDown(true);
    m_hallView->SetReceiveGiftReady(false);
    Common::VideoGiftChecker::instance().StartGiftCountDown();
}

void HallModule::OnReceiveGift() {
    auto video = Common::AdMerger::Instance().GetAdsVideo("gift");
    if (video && !video->IsLoad())
        video->Load();
    // The wheel keeps its own gate: it is woken whether the countdown runs or not.
    Post(CreateModuleWakeUpEvent("Turntable"));
}

void HallModule::OnShopVideoCountDownOver() {
    if (!m_hallView)
        return;
    // Reached when the shop's countdown ends and also from DoWakeUp when none is running. As with
    // the gift, a missing video leaves the flag off until OnAdLoaded sets it.
    auto video = Common::AdMerger::Instance().GetAdsVideo("gift");
    if (video && video->IsLoad()) {
        m_hallView->SetReceiveShopVideoReady(true);
    } else {
        m_hallView->SetReceiveShopVideoReady(false);
        if (video)
            video->Load();
    }
}

void HallModule::OnOnShopVideoTimeChange() {
    if (m_hallView)
        m_hallView->SetReceiveShopVideoReady(false);
}

void HallModule::OnOpenStarReward() {
    PirnEngine::EventMessagePtr evt = CreateModuleWakeUpEvent("StarReward");
    // During the star guide the star is put back and the guide is sent to sleep before the popup
    // opens, and the stage's completion travels with the event. At other times the popup opens
    // without a callback.
    if (m_starGuideCallback) {
        if (m_hallView)
            m_hallView->RevertStarFromGuide();
        Post(CreateModuleSleepEvent("Guide"));
        evt->emplace("callback", m_starGuideCallback);
    }
    Post(evt);
}

void HallModule::OnKeyBackClick() {
    ge::Log::Info("key escape");
    // One key press closes one thing. The rows are tried from the top and the first active widget
    // wins, so their order is the priority; two different shop widgets lead to the same module.
    struct Row {
        const char* widget;
        const char* module;
        const char* text;
    };
    static constexpr Row kRows[] = {
        {"GuideView", nullptr, nullptr},
        {"PropsDescriptionView", "Props", nullptr},
        {"CoinShopView", "Shop", nullptr},
        {"StartClearView", "StartClear", "key_escape"},
        {"StartBossView", "StartBoss", "key_escape"},
        {"StartDragonView", "StartDragon", "key_escape"},
        {"SignView", "Sign", nullptr},
        {"LifeShopView", "Shop", nullptr},
        {"SettingView", "Setting", nullptr},
        {"EvaluateView", "Evaluate", nullptr},
    };
    for (const Row& row : kRows) {
        if (!IsWidgetActive(row.widget))
            continue;
        // A row without a module swallows the key: while the guide is on screen, Escape neither
        // closes it nor reaches what lies below.
        if (row.module)
            Post(row.text ? CreateModuleSleepEvent(row.module, row.text)
                          : CreateModuleSleepEvent(row.module));
        return;
    }
    // None of the listed widgets is active, so the map itself is in front and Escape leaves the
    // game. The sign-off is reported before quitting.
    ge::Log::Info("application quit");
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnProfileSignOff();
    ge::Application::Quit();
}

void HallModule::OnLevelChoose(int level) {
    // Taps on levels not yet reached are ignored. StartLevel lacks this test and just clamps, so a
    // start level requested from outside may lie beyond the current one.
    if (level < 1 || level > kLastLevel || level > CurrentLevel())
        return;
    StartLevel(level);
}

void HallModule::StartLevel(int level) {
    level = std::clamp(level, 1, kLastLevel);
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    // Without a life left and without infinite life, the life shop opens instead and the chosen
    // level is not remembered. A life is only checked for here, not taken.
    if (!user->infiniteLife() && user->life() <= 0) {
        Post(CreateModuleWakeUpEvent("Shop", "life"));
        return;
    }
    const int passType = Common::LevelData::GetPassType(level);
    // Two pass types have popups of their own; every other type falls through to the dragon popup.
    const char* popup = passType == Common::PassType::ClearAllBubble ? "StartClear"
                        : passType == Common::PassType::KillBoss     ? "StartBoss"
                                                                     : "StartDragon";
    ge::Log::Info(ge::Format("Hall: level {0} chosen, waking {1}", level, popup));
    PirnEngine::EventMessagePtr evt = CreateModuleWakeUpEvent(popup);
    evt->emplace("level", level);
    evt->emplace("starsCount", StarsOf(level));
    Post(evt);
}

}  // namespace RareDaros::Quillory::Hall
