#pragma once
// The module "Hall", the level map between levels. It is woken with "login"
// by the login screen, with "pass" (intValue: the level won; dictionary
// "isPassCurrentLast": that level was the current one) after a win and with
// "lose" after a level left without a win; any other text counts as "login".
//
// Each wake-up closes the input gate, shows the map placed by the wake-up
// (centred on the current level, or back where the player left it after a
// replayed win or a loss), loads the background pictures around it, then puts
// the loading curtain to sleep and 0.2 s later, by the wake-up: after the
// current level was won, the next-level sequence (the star guide once 20
// stars are reached, the rating request at level 11, the unlock effect and
// the pointer's move) and the next level's start popup; after a replayed
// win, the popup of the level after it; after a login, the sign-in when today
// is not signed. The gate opens again at the end, and while a stage waits for
// the player. The first wake-up of a run opens the level of HallStartLevel
// instead when one is set (the program's --level switch).
//
// A sleep stores the map's position (restored across runs), hides the bar of
// coins and lives and stops the wake-up sequence, so nothing it still waits
// for starts a level over the next screen.
//
// Main thread only, like every module.

#include <memory>

#include "framework/modules/module.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"
#include "net/plugin/net_hotfixed_object.h"
#include "platform/native/umeng_app_plugin.h"
#include "screens/hall/hall_view.h"
#include "screens/hall/level_reward_view.h"
#include "screens/hall/time_limited_product_view.h"

namespace RareDaros::Quillory::Hall {

// Per runtime (ge::Runtime::Service): a level the map's first wake-up
// opens instead of the current one, whether or not it is unlocked.
// 0: none. The map clears it when it uses it.
struct HallStartLevel {
    int level = 0;
};

class HallModule : public ge::Object,
                   public PirnEngine::NetHotfixedObject,
                   public PirnEngine::IModule {
public:
    static constexpr const char* kWidgetName = "HallView";
    static constexpr float kChooseDelay = 0.2f;
    static constexpr int kStarGoal = 20;
    static constexpr int kDevelopmentLevel = 120;
    static constexpr const char* kStarGuideKey = "STAR_GUIDE";
    static constexpr const char* kSignInfoKey = "sign.info";
    static constexpr const char* kRewardWidgetName = "LevelRewardView";
    static constexpr int kLevelGiftCoins = 10;
    static constexpr int kLevelGiftAdMultiple = 2;
    // A failed load of the "gift" video starts a series of reloads this far
    // apart, at most this many; any successful load ends the series.
    static constexpr float kAdRetryWait = 3.0f;
    static constexpr int kAdRetries = 6;
    // Cached at load unless cached already; the map plays "jiesuo" itself,
    // the fly effects and the chest the others.
    struct CachedClip {
        const char* name;
        const char* path;
    };
    static constexpr CachedClip kCachedClips[] = {
        {"jiesuo", "Audios/hall/jiesuo"},           {"coin_get", "Audios/hall/coin_get"},
        {"item_active", "Audios/hall/item_active"}, {"life_get", "Audios/hall/life_get"},
        {"reward_get", "Audios/hall/reward_get"},
    };
    static constexpr const char* kMusic = "musicWai";

    ge::Routine Onload(const PirnEngine::EventMessagePtr& evt) override;
    void OnUnload(const PirnEngine::EventMessagePtr& evt) override;
    void OnAwake(const PirnEngine::EventMessagePtr& evt) override;
    void OnWakeUp(const PirnEngine::EventMessagePtr& evt) override;
    void OnSleep(const PirnEngine::EventMessagePtr& evt) override;

    // Starts a level from the map: nothing for a level above the profile's
    // current one or outside 1..260; without a life (and no infinite life) it
    // wakes "Shop" with "life"; otherwise it wakes "StartClear" (pass type 1),
    // "StartBoss" (2) or "StartDragon" (any other) with "level" and
    // "starsCount" (ints).
    void OnLevelChoose(int level);
    // True when the profile has a gift record for the level that is unlocked
    // or not yet received.
    bool HasGift(int level) const;
    // The back key: closes the first open popup of the map's list, else quits.
    void OnKeyBackClick();
    void OnOpenStarReward();
    // Opens the gift over a level: nothing for a missing, locked or received
    // gift; otherwise the gift is stored as received at once (a kill with the
    // popup open cannot give it twice) and the popup offers 10 coins, or 20
    // after a video.
    void OnLevelGiftChoose(int level);
    void OnReceiveLevelGift(int multiple);
    void OnLevelGiftAdClick();
    // The banner: shown over the map from level 15 on unless ads are removed,
    // hidden while the coin shop is open ("coinshop.show" / "coinshop.hide").
    // The time-limited offer: a window of 24 hours from its start
    // ("LIMIT_TIME", ticks), a new window only after 48; nothing in the map's
    // own flow starts it. Buying it gives 100 coins, 3 fire boosters, no more
    // ads and one hour of infinite life.
    void StartTimeLimitedProductCountDown();
    void OnBuyTimeLimitedProduct();
    TimeLimitedProductView* timeLimitedView() const { return m_timeLimitedView.get(); }
    void CheckBannerWhenCoinShopHide();
    void CheckBannerWhenCoinShopShow();

    // The "gift" video's notifications (added at load, removed at unload).
    void OnAdLoaded();
    void OnAdFailedToLoad();
    int loadAdCount() const { return m_loadAdCount; }
    bool isRetryingAdLoad() const { return m_waitToLoadAdVideoRoutine.running(); }
    // The free-gift button (the wheel) and its five-minute gate: a
    // countdown while the gate runs, else the flag when a video is loaded.
    void InitGift();
    void OnVidowGiftCount(int64_t leftTime);
    void OnVideoGiftCountReset();
    void OnReceiveGift();
    // The coin shop's flag for its free video behind its hour gate.
    void OnShopVideoCountDownOver();
    void OnOnShopVideoTimeChange();

    bool isWakeUp() const { return isWakeUp_; }
    HallView* hallView() const { return m_hallView.get(); }
    LevelRewardView* levelRewardView() const { return m_levelRewardView.get(); }

private:
    void StartLevel(int level);
    void OnLevelItemInit(int level);
    void OnSignInfoChange();
    void RefreshStars();
    ge::Routine DoWakeUp(PirnEngine::EventMessagePtr evt, int startLevel);
    ge::Routine NextLevelSequence();
    // Opens the gate and waits until the stage's completion action has run.
    ge::Routine WaitForStage();
    // The completion action of a new stage; one that waited for the player
    // closes the gate again.
    ge::Action<> StageDone(bool closesGate);

    bool isWakeUp_ = false;
    std::unique_ptr<HallView> m_hallView;
    std::unique_ptr<LevelRewardView> m_levelRewardView;
    std::unique_ptr<TimeLimitedProductView> m_timeLimitedView;
    ge::RoutineHandle m_timeLimitedProcess;
    ge::Routine DoTimeLimitedProductCountDown();
    void OnTimeLimitedProductPurchased(const std::string& productId);
    ge::Action<> m_levelGiftGuideCallback;
    ge::Action<bool> m_videoPlayCallback;
    ge::Action<> onVideoReward_, onVideoNoReward_, onVideoLoaded_, onVideoFailed_;
    ge::Action<int64_t> onGiftCount_;
    ge::Action<> onGiftCountReset_, onShopVideoOver_, onShopVideoTimeChange_;
    int m_loadAdCount = 0;
    ge::RoutineHandle m_waitToLoadAdVideoRoutine;
    ge::Routine WaitToLoadAdVideo();
    void EnterGiftReady();
    ge::RoutineHandle m_bannerShowCheck, delayToInitAd_;
    ge::Connection coinShopShow_, coinShopHide_;
    ge::Routine CheckToShowBanner();
    ge::Routine DelayToInitAd();
    std::shared_ptr<PirnEngine::Native::UMengAppPlugin> m_umengAppPlugin;
    ge::Action<> m_starGuideCallback;
    ge::Action<> backKey_;
    ge::RoutineHandle wakeUpRoutine_;
    // The input gate as this module holds it: closed once per wake-up at
    // most, so a sleep can give back exactly what the sequence still holds.
    void CloseGate();
    void OpenGate();
    bool gateClosed_ = false;
    int stageSerial_ = 0;
    bool stageDone_ = false;
    ge::Connection signInfoConnection_, starCountConnection_;
};

}  // namespace RareDaros::Quillory::Hall
