#pragma once
// AdMerger: the game's single advert orchestrator over the platform's advert
// wrapper (platform/ad/ad.h), and the game-side slots it hands out by name
// ("banner", "interstitial" and the rewarded video "gift").
//
// A game-side slot binds to the wrapper slot of its name when it is made
// (before or after Init) and re-raises every wrapper notification on the
// main thread: the wrapper reports on the advertising SDK's thread, and the
// only work done there is posting an action on the event bus
// (HotfixedObject::Post). The action, at the bus's next update, writes the
// slot's log line and raises the slot's event, so listeners may touch game
// state. A post that finds no bus is logged and dropped on the reporting
// thread, never thrown into the SDK.
//
// Load, Show and IsLoad need Init to have bound the wrapper slot; before it
// IsLoad is false and Load and Show are refused with a logged error. A slot
// lives as long as the orchestrator and keeps only weak references in the
// notifications it posts, so one that is gone receives nothing.
//
// Callbacks are multicast (ge::Event<>): a listener adds its handler and
// removes it when it goes. Main thread only, except the bound handlers.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "platform/ad/ad.h"

namespace RareDaros::Quillory::Common {

class AdsBanner : public PirnEngine::HotfixedObject,
                  public std::enable_shared_from_this<AdsBanner> {
public:
    // Makes the slot and sets the wrapper slot's five callbacks to its own.
    static std::shared_ptr<AdsBanner> Create(const std::string& name);

    ge::Event<> OnAdLoaded, OnAdFailedToLoad, OnAdOpened, OnAdClosed, OnAdLeavingApplication;

    bool IsShow() const { return isShow_; }
    void SetIsShow(bool value) { isShow_ = value; }
    bool IsLoad() const;
    void Load();
    // Only a loaded banner is shown (and only then IsShow is set).
    void Show();
    // Always clears IsShow.
    void Hide();
    const std::string& name() const { return m_name; }

private:
    explicit AdsBanner(std::string name) : m_name(std::move(name)) {}
    Travik::Ad::AdsBanner* Bound() const;

    std::string m_name;
    bool isShow_ = false;
    ge::Handle<Travik::Ad::AdManager> manager_;
    Travik::Ad::AdsBanner* slot_ = nullptr;
};

class AdsIntersitial : public PirnEngine::HotfixedObject,
                       public std::enable_shared_from_this<AdsIntersitial> {
public:
    // Makes the slot and adds its handlers to the wrapper slot's callbacks.
    static std::shared_ptr<AdsIntersitial> Create(const std::string& name);

    // OnAdOpened and OnAdLeavingApplication are never raised: the wrapper's
    // interstitial does not report them.
    ge::Event<> OnAdLoaded, OnAdFailedToLoad, OnAdOpened, OnAdClosed, OnAdLeavingApplication;

    bool IsLoad() const;
    void Load();
    void Show();
    const std::string& name() const { return m_name; }

private:
    explicit AdsIntersitial(std::string name) : m_name(std::move(name)) {}
    Travik::Ad::AdsIntersitial* Bound() const;

    std::string m_name;
    ge::Handle<Travik::Ad::AdManager> manager_;
    Travik::Ad::AdsIntersitial* slot_ = nullptr;
};

class AdsVideo : public PirnEngine::HotfixedObject, public std::enable_shared_from_this<AdsVideo> {
public:
    static std::shared_ptr<AdsVideo> Create(const std::string& name);

    ge::Event<> OnAdLoaded, OnAdFailedToLoad, OnAdClosedWithReward, OnAdClosedWithoutReward;

    bool IsLoad() const;
    void Load();
    // Callers test IsLoad first; an unloaded video is refused by the wrapper.
    void Show();
    const std::string& name() const { return m_name; }

private:
    explicit AdsVideo(std::string name) : m_name(std::move(name)) {}
    Travik::Ad::AdsVideo* Bound() const;

    std::string m_name;
    ge::Handle<Travik::Ad::AdManager> manager_;
    Travik::Ad::AdsVideo* slot_ = nullptr;
};

class AdMerger : public PirnEngine::HotfixedObject {
public:
    // The app-meta keys Init reads.
    static constexpr const char* kAppIdKey = "ad_appid_and";
    static constexpr const char* kBannerKey = "ad_id_banner_and";
    static constexpr const char* kInterstitialKey = "ad_id_interstitial_and";
    static constexpr const char* kVideoKey = "ad_id_video_gift_and";

    static AdMerger& Instance();
    // Forgets the single orchestrator and its slots. Tests only.
    static void DestroyInstance();

    // Initialises the wrapper from the app meta: the application id, the
    // test devices, then the "banner", "interstitial" and "gift" slots with
    // their unit ids. A key without a value logs an error naming it and
    // leaves its part uninitialised (its slot refuses loads); the rest goes on.
    void Init();

    std::shared_ptr<AdsBanner> GetAdsBanner(const std::string& bannerName);
    std::shared_ptr<AdsIntersitial> GetAdsInterstitial(const std::string& interstitialName);
    std::shared_ptr<AdsVideo> GetAdsVideo(const std::string& videoName);

private:
    static std::unique_ptr<AdMerger> m_instance;
    std::map<std::string, std::shared_ptr<AdsBanner>> m_adsBannerDict;
    std::map<std::string, std::shared_ptr<AdsIntersitial>> m_adsInterstitialDict;
    std::map<std::string, std::shared_ptr<AdsVideo>> m_adsVideoDict;
};

// The advert score and the rule that decides when an interstitial follows
// the end of a level, with their two preference keys. Main thread only.
class InterstitialRule {
public:
    static constexpr std::string_view KEY_AD_SCORE = "KEY_AD_SCORE";
    static constexpr std::string_view KEY_INTERSTITIAL_AD_TIME = "KEY_INTERSTITIAL_AD_TIME";
    static constexpr int kWinScore = 50;
    static constexpr int kLossScore = 25;
    static constexpr int kDueScore = 100;
    static constexpr int kFirstLevel = 15;

    // Adds to the stored advert score.
    static void AddScore(int points);
    // The bookkeeping of the rule: the time key is written when empty (and
    // a stored time that is not a tick count is logged and replaced); an
    // interstitial is due on the first win of level 15 as the current level
    // (isPassCurrentLast) or from level 15 on once the score reached 100.
    // When due, the time is written and the score set to 0 (adverts removed
    // or not). Returns whether it was due.
    static bool CheckDue(int level, bool isPassCurrentLast);
    // The whole rule: when due and adverts are not removed, logs "play
    // interstitial" and shows the "interstitial" slot if it is loaded.
    // `callback` runs exactly once: when the shown interstitial reports
    // closed, else at once.
    static void CheckPlayInterstial(int level, bool isPassCurrentLast, ge::Action<> callback);
};

}  // namespace RareDaros::Quillory::Common
