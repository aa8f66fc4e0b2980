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
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"
#include "gameengine/input/key_code.h"
#include "gameengine/prefs/player_prefs.h"
#include "platform/iap/in_app_purchasing.h"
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
    if (!rt || std::exchange(rt->Service<MapFrameLogged>().logged, true))
        return;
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
    view.OnReceiveGift = ge::Action<>([] {
        auto video = Common::AdMerger::Instance().GetAdsVideo("gift");
        if (video && !video->IsLoad())
            video->Load();
        Post(CreateModuleWakeUpEvent("Turntable"));
    });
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
        auto finish = [this](bool rewarded) {
            ge::Action<bool> pending = std::move(m_videoPlayCallback);
            m_videoPlayCallback = nullptr;
            if (pending)
                pending(rewarded);
        };
        onVideoReward_ = ge::Action<>([finish] { finish(true); });
        onVideoNoReward_ = ge::Action<>([finish] { finish(false); });
        video->OnAdClosedWithReward.Add(onVideoReward_);
        video->OnAdClosedWithoutReward.Add(onVideoNoReward_);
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
}

void HallModule::OnUnload(const PirnEngine::EventMessagePtr&) {
    StopCoroutine(wakeUpRoutine_);
    signInfoConnection_.Disconnect();
    starCountConnection_.Disconnect();
    coinShopHide_.Disconnect();
    coinShopShow_.Disconnect();
    if (m_hallView)
        m_hallView->StopCloud();
    if (auto video = Common::AdMerger::Instance().GetAdsVideo("gift")) {
        video->OnAdClosedWithReward.Remove(onVideoReward_);
        video->OnAdClosedWithoutReward.Remove(onVideoNoReward_);
    }
    m_hallView.reset();
    m_levelRewardView.reset();
    m_timeLimitedView.reset();
    UnloadWidget(kWidgetName);
    UnloadWidget("TimeLimitedProductView");
    UnloadWidget(kRewardWidgetName);
}

void HallModule::OnAwake(const PirnEngine::EventMessagePtr&) {}

void HallModule::OnWakeUp(const PirnEngine::EventMessagePtr& evt) {
    OnSignInfoChange();
    UnActiveInteractable();
    isWakeUp_ = true;
    {
        auto user = UserInfo::GetInstance();
        const int current = CurrentLevel();
        // Winning level 14 brings the player to 15 with a "pass": the banner
        // waits for a later wake-up or the coin shop's closing.
        if (!user->isAdRemove() && current > 14 &&
            !(current == 15 && evt && evt->stringValue == "pass")) {
            StopCoroutine(m_bannerShowCheck);
            m_bannerShowCheck = StartCoroutine(CheckToShowBanner());
        }
    }
    Post(CreateModuleWakeUpEvent("User"));
    m_hallView->HideTimeLimitedProduct();
    UnRegisterKeyDownEvent(ge::KeyCode::Escape, backKey_);
    backKey_ = ge::Action<>([this] { OnKeyBackClick(); });
    RegisterKeyDownEvent(ge::KeyCode::Escape, backKey_);
    int startLevel = 0;
    if (ge::Runtime* runtime = ge::Runtime::Current())
        startLevel = std::exchange(runtime->Service<HallStartLevel>().level, 0);
    StopCoroutine(wakeUpRoutine_);
    wakeUpRoutine_ = StartCoroutine(DoWakeUp(evt, startLevel));
    StopCoroutine(delayToInitAd_);
    delayToInitAd_ = StartCoroutine(DelayToInitAd());
}

ge::Routine HallModule::DelayToInitAd() {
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
    if (!IsWidgetActive("CoinShopView")) {
        banner->Show();
        m_hallView->MoveSettingUp();
        co_await ge::NextFrame{};
    }
}

namespace {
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
    try {
        if (!stored.empty())
            start = std::stoll(stored);
    } catch (const std::exception&) {
        start = now;  // an unreadable start opens a new window
    }
    if (now - start > kOfferRestart || start > now)
        start = now;
    ge::PlayerPrefs::SetString(kLimitTimeKey, std::to_string(start));
    while (true) {
        const int64_t t = ge::DateTime::Now().Ticks();
        if (t - start > kOfferWindow) {
            m_hallView->HideTimeLimitedProduct();
            co_return;
        }
        m_hallView->ShowTimeLimitedProduct();
        m_hallView->SetText("Content/BtnTimeLimitedProduct/Time/time",
                            ge::Format("{0:HH:mm:ss}", ge::DateTime(start + kOfferWindow - t)));
        co_await ge::WaitForSeconds{0.1f};
    }
}

void HallModule::OnBuyTimeLimitedProduct() {
    const std::string productId = GetMetaValue("product_id_timelimit_and");
    if (productId.empty())
        return;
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
    if (user->infiniteLife()) {
        user->SetInfiniteTime(user->infiniteTime() + kOfferLife);
    } else {
        user->SetInfiniteLife(true);
        user->SetInfiniteTime(ge::DateTime::Now().Ticks() + kOfferLife);
    }
    user->NotifyInfiniteLifeChange();
    StopCoroutine(m_timeLimitedProcess);
    ge::PlayerPrefs::SetInt("SHOW_TIME_LIMITED_PRODUCT", 1);
    m_hallView->HideTimeLimitedProduct();
    m_timeLimitedView->CloseUpwards();
}

void HallModule::CheckBannerWhenCoinShopHide() {
    ge::Log::Info("check");
    auto banner = Common::AdMerger::Instance().GetAdsBanner("banner");
    if (!banner || !m_hallView || !banner->IsLoad() || banner->IsShow())
        return;
    if (UserInfo::GetInstance()->isAdRemove() || CurrentLevel() <= 14)
        return;
    banner->Show();
    m_hallView->MoveSettingUp();
}

void HallModule::CheckBannerWhenCoinShopShow() {
    ge::Log::Info("check");
    auto banner = Common::AdMerger::Instance().GetAdsBanner("banner");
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
    StopCoroutine(m_bannerShowCheck);
    StopCoroutine(delayToInitAd_);
    StopCoroutine(m_timeLimitedProcess);
    UnRegisterKeyDownEvent(ge::KeyCode::Escape, backKey_);
    Common::NetTimer::instance().StopGetNetTime();
    // A stage still waiting would open a popup or move the input gate over
    // whatever screen came next.
    if (wakeUpRoutine_.running()) {
        StopCoroutine(wakeUpRoutine_);
        ActiveInteractable();
    }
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
        if (!gift.isUnlock || gift.hasReceive)
            return;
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
    if (!video->IsLoad()) {
        video->Load();
        return;
    }
    m_videoPlayCallback = ge::Action<bool>([this](bool rewarded) {
        if (rewarded)
            OnReceiveLevelGift(kLevelGiftAdMultiple);
    });
    video->Show();
}

ge::Routine HallModule::DoWakeUp(PirnEngine::EventMessagePtr evt, int startLevel) {
    HallView& view = *m_hallView;
    view.Show();
    RefreshStars();
    Common::NetTimer::instance().StartGetNetTime();
    auto user = UserInfo::GetInstance();
    const int current = CurrentLevel();
    for (Common::LevelGiftInfo& gift : user->levelGiftInfos) {
        if (gift.level < current || (current == kLastLevel && gift.level == kLastLevel))
            gift.isUnlock = true;
    }
    const std::string text = evt ? evt->stringValue : std::string();
    const int won = evt ? std::clamp(evt->intValue, 0, kLastLevel) : 0;
    const bool passCurrent = evt && evt->Check("isPassCurrentLast") && evt->asBool();
    int pointer = current;
    if (text == "pass" && won == kLastLevel) {
        view.SetPosition(current);
    } else if (text == "pass" && passCurrent) {
        view.SetPosition(won + 1);
        pointer = std::max(won, 1);
        view.SetLevelInfo(won, Common::LevelData::GetPassType(won), true, true, StarsOf(won));
    } else if (text == "pass" || text == "lose") {
        view.SetLastPosition();
    } else {
        view.SetPosition(current);
    }
    view.SetPointerPosition(pointer, HasGift(pointer));
    co_await view.InitBgs();

    Post(CreateModuleSleepEvent("Loading"));
    LogFirstMapFrame();
    co_await ge::WaitForSeconds{kChooseDelay};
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
    ActiveInteractable();
}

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
            UnActiveInteractable();
    });
}

ge::Routine HallModule::WaitForStage() {
    co_await ge::NextFrame{};
    ActiveInteractable();
    co_await ge::WaitUntil{[this] { return stageDone_; }};
}

ge::Routine HallModule::NextLevelSequence() {
    HallView& view = *m_hallView;
    auto user = UserInfo::GetInstance();
    const int current = CurrentLevel();
    view.SetLevelInfo(current, Common::LevelData::GetPassType(current), false, false,
                      StarsOf(current));

    if (user->starCount() >= kStarGoal && !ge::PlayerPrefs::HasKey(kStarGuideKey)) {
        ge::PlayerPrefs::SetString(kStarGuideKey, "");
        ge::Action<> done = StageDone(true);
        m_starGuideCallback = ge::Action<>([this, done] {
            m_starGuideCallback = nullptr;
            done();
        });
        PirnEngine::EventMessagePtr guide = CreateModuleWakeUpEvent("Guide", "star");
        guide->emplace("position", view.GetStarWorldPosition());
        Post(guide);
        co_await WaitForStage();
    }
    if (current == 11 || current == 21) {
        const int giftLevel = current - 1;
        ge::Action<> done = StageDone(true);
        PirnEngine::EventMessagePtr guide = CreateModuleWakeUpEvent("Guide", "levelGift");
        const ge::Vector3 a = view.AnchorOf(giftLevel);
        guide->emplace("giftPosition", view.content()->transform()->Find("Levels")->TransformPoint(
                                           {a.x, a.y + HallView::kPointerGiftLift, a.z}));
        guide->emplace("callback", ge::Action<>([this, done, giftLevel] {
                           m_levelGiftGuideCallback = done;
                           OnLevelGiftChoose(giftLevel);
                       }));
        Post(guide);
        co_await WaitForStage();
    }
    if (current == 11) {
        PirnEngine::EventMessagePtr rate = CreateModuleWakeUpEvent("Evaluate", "guide");
        rate->emplace("callback", StageDone(true));
        Post(rate);
        co_await WaitForStage();
    }

    if (current == 20 || current == 18 || current == 16) {
        ge::Action<> done = StageDone(true);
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
    view.DoLevelOpen(current, ge::Action<>([this, current, unlocked] {
                         m_hallView->SetLevelInfo(current, Common::LevelData::GetPassType(current),
                                                  true, false, StarsOf(current));
                         m_hallView->DoPointerMove(current - 1, current, HasGift(current),
                                                   unlocked);
                     }));
    co_await ge::WaitUntil{[this] { return stageDone_; }};
    OnLevelChoose(current);
}

void HallModule::OnOpenStarReward() {
    PirnEngine::EventMessagePtr evt = CreateModuleWakeUpEvent("StarReward");
    if (m_starGuideCallback) {
        Post(CreateModuleSleepEvent("Guide"));
        evt->emplace("callback", m_starGuideCallback);
    }
    Post(evt);
}

void HallModule::OnKeyBackClick() {
    ge::Log::Info("key escape");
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
        if (row.module)
            Post(row.text ? CreateModuleSleepEvent(row.module, row.text)
                          : CreateModuleSleepEvent(row.module));
        return;
    }
    ge::Log::Info("application quit");
    if (m_umengAppPlugin)
        m_umengAppPlugin->OnProfileSignOff();
    ge::Application::Quit();
}

void HallModule::OnLevelChoose(int level) {
    if (level < 1 || level > kLastLevel || level > CurrentLevel())
        return;
    StartLevel(level);
}

void HallModule::StartLevel(int level) {
    level = std::clamp(level, 1, kLastLevel);
    std::shared_ptr<UserInfo> user = UserInfo::GetInstance();
    if (!user->infiniteLife() && user->life() <= 0) {
        Post(CreateModuleWakeUpEvent("Shop", "life"));
        return;
    }
    const int passType = Common::LevelData::GetPassType(level);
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
