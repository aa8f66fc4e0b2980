#pragma once
// Named advert slots over the advertising SDK (gameengine/services/ad_sdk.h):
// banners, interstitials and rewarded videos.
//
//   auto* ads = Travik::Ad::AdManager::Instance();
//   ads->InitGoogleAds(appId);
//   auto* gift = ads->GetAdsVideo("gift");
//   gift->InitGoogleIds({unitId});
//   gift->OnAdClosedWithReward += [] { runtime.Post([] { GrantGift(); }); };
//   gift->Load();
//
// Threads: Load, Show, Hide, IsLoad and InitGoogleIds may be called from any
// thread. The callback fields are raised on the SDK's notification thread,
// never on the main thread: a handler that touches the scene or the
// profile must post its work to the main thread (ge::Runtime::Post). The
// drivers guard their bookkeeping with a lock that is never held while a
// callback runs. Add handlers before the first Load; the fields themselves
// are not guarded. A handler must not block waiting for the main thread:
// destroying the manager waits for a handler that is running.
//
// Ownership: the manager owns its slots, a slot its driver, a driver its SDK
// ads; destroying the manager detaches every ad first, so no notification
// reaches a dead slot.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gameengine/core/component.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "gameengine/services/ad_sdk.h"

namespace Travik::Ad {

using Callback = ge::Event<>;

class GoogleAds {
public:
    // Every request built after an id is added names it.
    static std::vector<std::string> testDeviceIds;
};

class GoogleAdsExtension {
public:
    static void AddTestDeviceIds(ge::ads::AdRequest::Builder& builder,
                                 const std::vector<std::string>& testDeviceIds);
};

class GoogleAdsBanner {
public:
    GoogleAdsBanner(std::vector<std::string> adUnitIds, ge::ads::AdSize size,
                    ge::ads::AdPosition position);
    ~GoogleAdsBanner();
    GoogleAdsBanner(const GoogleAdsBanner&) = delete;
    GoogleAdsBanner& operator=(const GoogleAdsBanner&) = delete;

    Callback OnAdLoaded, OnAdFailedToLoad, OnAdOpened, OnAdClosed, OnAdLeavingApplication;

    // Loads once per run: a later Load, after success or after every unit id
    // failed, does nothing.
    void Load();
    void Show();
    void Hide();
    bool HasShownView() const;
    int requestIdIndex() const;

private:
    void HandleFailedToLoad(const std::string& message);

    mutable std::recursive_mutex mutex_;
    std::vector<std::string> m_adUnitIds;
    std::vector<std::shared_ptr<ge::ads::BannerView>> m_bannerViews;
    int m_requestIdIndex = 0;
    ge::ads::AdPosition m_position;
    ge::ads::AdSize m_size;
    std::shared_ptr<ge::ads::BannerView> m_showBannerView;
    bool m_isLoading = false;
};

// The interstitial and rewarded drivers share the load pass over their unit
// ids: one report a pass, loaded at the first unit that loads, failed when
// every unit finished without one.
class GoogleAdsInterstitial {
public:
    explicit GoogleAdsInterstitial(std::vector<std::string> adUnitIds);
    ~GoogleAdsInterstitial();
    GoogleAdsInterstitial(const GoogleAdsInterstitial&) = delete;
    GoogleAdsInterstitial& operator=(const GoogleAdsInterstitial&) = delete;

    Callback OnAdLoaded, OnAdFailedToLoad, OnAdOpened, OnAdClosed, OnAdLeavingApplication;

    bool IsLoad() const;
    void Load();
    void Show();
    // -1 when no ad of this driver is on screen.
    int showingIndex() const;

private:
    void HandleLoaded();
    void HandleFailedToLoad(const std::string& message);
    void HandleClosed();

    mutable std::recursive_mutex mutex_;
    std::vector<std::string> m_adUnitIds;
    int m_showingAdUnitIdIndex = -1;
    std::vector<std::shared_ptr<ge::ads::InterstitialAd>> m_interstitialAds;
    bool m_isLoading = false;
    int m_loadOverCount = 0;
    bool m_needLoadCallback = false;
};

class GoogleAdsVideo {
public:
    explicit GoogleAdsVideo(std::vector<std::string> adUnitIds);
    ~GoogleAdsVideo();
    GoogleAdsVideo(const GoogleAdsVideo&) = delete;
    GoogleAdsVideo& operator=(const GoogleAdsVideo&) = delete;

    Callback OnAdLoaded, OnAdFailedToLoad, OnAdClosedWithReward, OnAdClosedWithoutReward;

    bool IsLoad() const;
    void Load();
    void Show();
    int showingIndex() const;

private:
    void HandleLoaded();
    void HandleFailedToLoad(const std::string& message);
    void HandleOpening();
    void HandleRewarded(const std::string& type, double amount);
    void HandleFailedToShow(const std::string& message);
    void HandleClosed();

    mutable std::recursive_mutex mutex_;
    std::vector<std::string> m_adUnitIds;
    int m_showingAdUnitIdIndex = -1;
    std::vector<std::shared_ptr<ge::ads::RewardedAd>> m_rewardedAds;
    bool m_isLoading = false;
    int m_loadOverCount = 0;
    bool m_needLoadCallback = false;
    bool m_hasReward = false;
};

class AdsBanner {
public:
    Callback OnAdLoaded, OnAdFailedToLoad, OnAdOpened, OnAdClosed, OnAdLeavingApplication;

    // Once only: a second call logs "Googleads is inited ,can not init again."
    // and keeps the first driver.
    void InitGoogleIds(const std::vector<std::string>& adUnitIds, ge::ads::AdSize adsize,
                       ge::ads::AdPosition adPosition);
    // Set for good by the first loaded notification.
    bool IsLoad() const { return isLoad_.load(); }
    // The calls below need a bound slot.
    void Load();
    void Show();
    void Hide();
    GoogleAdsBanner* driver() const { return m_googleAdsBanner.get(); }

private:
    std::unique_ptr<GoogleAdsBanner> m_googleAdsBanner;
    std::atomic<bool> isLoad_ = false;
};

class AdsIntersitial {
public:
    // OnAdOpened and OnAdLeavingApplication are never raised: the driver
    // only logs those SDK notifications.
    Callback OnAdLoaded, OnAdFailedToLoad, OnAdOpened, OnAdClosed, OnAdLeavingApplication;

    void InitGoogleIds(const std::vector<std::string>& adUnitIds);
    bool IsLoad() const;
    void Load();
    void Show();
    GoogleAdsInterstitial* driver() const { return m_googleAdsInterstitial.get(); }

private:
    std::unique_ptr<GoogleAdsInterstitial> m_googleAdsInterstitial;
};

class AdsVideo {
public:
    Callback OnAdLoaded, OnAdFailedToLoad, OnAdClosedWithReward, OnAdClosedWithoutReward;

    void InitGoogleIds(const std::vector<std::string>& adUnitIds);
    bool IsLoad() const;
    void Load();
    void Show();
    GoogleAdsVideo* driver() const { return m_googleAdsVideo.get(); }

private:
    std::unique_ptr<GoogleAdsVideo> m_googleAdsVideo;
};

// Main thread only (Instance makes a scene object).
class AdManager : public ge::Behaviour {
public:
    // The live manager, made on an object "AdManager" that survives scene
    // changes when there is none (or it was destroyed).
    static AdManager* Instance();

    void InitGoogleAds(const std::string& appId);
    void AddGoogleTestDevice(const std::string& deviceId);
    // A name seen the first time gets a new unbound slot; the kinds have
    // separate names.
    AdsBanner* GetAdsBanner(const std::string& bannerName);
    AdsIntersitial* GetAdsInterstitial(const std::string& interstitialName);
    AdsVideo* GetAdsVideo(const std::string& videoName);

    void OnDestroy() override;

private:
    static ge::Handle<AdManager> m_instance;
    std::map<std::string, std::unique_ptr<AdsBanner>> m_adsBannerDict;
    std::map<std::string, std::unique_ptr<AdsIntersitial>> m_adsInterstitialDict;
    std::map<std::string, std::unique_ptr<AdsVideo>> m_adsVideoDict;
};

}  // namespace Travik::Ad
