/*
 * Loads and shows banner, interstitial and rewarded-video ads through three layers. AdManager
 * keeps named slots; a slot gets its driver from InitGoogleIds, which has to run before the slot
 * is loaded or shown; the driver holds one SDK ad or view per unit id. Calls go down from slot to
 * driver to SDK, and events come back up through lambdas. Drivers change their load and show state
 * under mutex_ and raise callbacks after letting it go. Banner units are tried one after another,
 * while the other kinds request their units together and show the first one ready.
 */
#include "platform/ad/ad.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace Travik::Ad {

using ge::Log;
namespace sdk = ge::ads;

std::vector<std::string> GoogleAds::testDeviceIds;

void GoogleAdsExtension::AddTestDeviceIds(sdk::AdRequest::Builder& builder,
                                          const std::vector<std::string>& testDeviceIds) {
    for (const auto& id : testDeviceIds)
        builder.AddTestDevice(id);
}

namespace {

// Built afresh for each LoadAd from the list as it stands, so a test device added later counts
// only for requests made after it.
sdk::AdRequest NewRequest() {
    sdk::AdRequest::Builder builder;
    GoogleAdsExtension::AddTestDeviceIds(builder, GoogleAds::testDeviceIds);
    return builder.Build();
}

// Raised after the driver's lock is released, so a handler may call back
// into the driver or wait on another thread that does.
void Raise(const Callback& cb) {
    cb.Invoke();
}

}  // namespace

// ---- banner driver

GoogleAdsBanner::GoogleAdsBanner(std::vector<std::string> adUnitIds, sdk::AdSize size,
                                 sdk::AdPosition position)
    : m_adUnitIds(std::move(adUnitIds)), m_position(position), m_size(size) {
    // Reads the member, since the parameter has been moved from. Each unit gets its view now, and
    // loading is left to Load. The lambdas hold a bare this, so the driver must stay at one
    // address until its destructor detaches the views.
    for (const auto& id : m_adUnitIds) {
        auto view = std::make_shared<sdk::BannerView>(id, m_size, m_position);
        view->OnAdLoaded = [this] {
            Log::Info("HandleAdLoaded event received");
            Raise(OnAdLoaded);
        };
        view->OnAdFailedToLoad = [this](const std::string& m) { HandleFailedToLoad(m); };
        view->OnAdOpening = [this] {
            Log::Info("HandleAdOpened event received");
            Raise(OnAdOpened);
        };
        view->OnAdClosed = [this] {
            Log::Info("HandleAdClosed event received");
            Raise(OnAdClosed);
        };
        view->OnAdLeavingApplication = [this] {
            Log::Info("HandleAdLeavingApplication event received");
            Raise(OnAdLeavingApplication);
        };
        m_bannerViews.push_back(view);
        view->Hide();
    }
}

GoogleAdsBanner::~GoogleAdsBanner() {
    for (auto& v : m_bannerViews)
        v->Detach();
}

// Asks the first unit only; HandleFailedToLoad moves on to the next. The view is copied out so
// that LoadAd runs without the lock, which HandleFailedToLoad also takes.
void GoogleAdsBanner::Load() {
    std::shared_ptr<sdk::BannerView> first;
    {
        std::lock_guard lock(mutex_);
        // Never cleared: a banner loads once per run, by design.
        if (m_isLoading || m_bannerViews.empty())
            return;
        m_requestIdIndex = 0;
        m_isLoading = true;
        first = m_bannerViews[0];
    }
    first->LoadAd(NewRequest());
}

// Walks down the unit list one failure at a time. With three units, a failure at index 0 loads
// unit 1, a failure at 1 loads unit 2, and a failure at 2 finds 3 < 3 false and raises
// OnAdFailedToLoad, leaving the index on the last unit.
void GoogleAdsBanner::HandleFailedToLoad(const std::string& message) {
    Log::Info("HandleAdFailedToLoad event received with message: " + message);
    std::shared_ptr<sdk::BannerView> next;
    {
        std::lock_guard lock(mutex_);
        if (m_requestIdIndex + 1 < static_cast<int>(m_bannerViews.size()))
            next = m_bannerViews[static_cast<size_t>(++m_requestIdIndex)];
    }
    if (next)
        next->LoadAd(NewRequest());
    else
        Raise(OnAdFailedToLoad);
}

void GoogleAdsBanner::Show() {
    std::lock_guard lock(mutex_);
    if (m_showBannerView || m_bannerViews.empty())
        return;
    // The index names the unit asked last, which is the one that loaded if earlier ones failed.
    // Keeping the pointer lets Hide act on the same view and makes a second Show do nothing until
    // then.
    m_showBannerView = m_bannerViews[static_cast<size_t>(m_requestIdIndex)];
    m_showBannerView->Show();
}

void GoogleAdsBanner::Hide() {
    std::lock_guard lock(mutex_);
    if (!m_showBannerView)
        return;
    m_showBannerView->Hide();
    m_showBannerView.reset();
}

bool GoogleAdsBanner::HasShownView() const {
    std::lock_guard lock(mutex_);
    return m_showBannerView != nullptr;
}

int GoogleAdsBanner::requestIdIndex() const {
    std::lock_guard lock(mutex_);
    return m_requestIdIndex;
}

// ---- interstitial driver

namespace {

// The load pass the interstitial and rewarded drivers share: a unit that
// loads reports once a pass; a failure reports only when it ends the pass.
// Both are called under the driver's lock and return whether to report.
bool CountLoaded(int& loadOverCount, bool& isLoading, bool& needLoadCallback, size_t units) {
    // With three units that all load, the first takes the flag and reports, the second finds it
    // false, and the third brings the count to 3 and ends the pass. Failures advance the same
    // count, so the pass ends when each requested unit has answered.
    if (++loadOverCount == static_cast<int>(units))
        isLoading = false;
    return std::exchange(needLoadCallback, false);
}

// Only the last answer of a pass can report failure. Three failures return false, false, true; if
// one unit loaded instead, CountLoaded has cleared the flag and the last failure stays quiet,
// unless Load was called again in between.
bool CountFailed(int& loadOverCount, bool& isLoading, bool needLoadCallback, size_t units) {
    if (++loadOverCount != static_cast<int>(units))
        return false;
    isLoading = false;
    return needLoadCallback;
}

// Slots can be null: before the first load, and after a shown ad has closed.
template <class AdPtr>
bool AnyLoaded(const std::vector<AdPtr>& ads) {
    return std::any_of(ads.begin(), ads.end(), [](const auto& ad) { return ad && ad->IsLoaded(); });
}

// A driver that dies before its ads tells them to stop calling it.
template <class AdPtr>
void DetachAll(std::vector<AdPtr>& ads) {
    for (auto& ad : ads)
        if (ad)
            ad->Detach();
}

// Opens a load pass under the driver's lock: units already loaded count as
// over at once, the others are made (by `make`, which wires their events)
// when missing and asked to load. Returns how many units were loaded
// already, to be reported after the lock is let go; a pass already under
// way only asks for its report and returns 0.
template <class AdPtr, class Make>
int OpenLoadPass(const std::vector<std::string>& unitIds, std::vector<AdPtr>& ads, bool& isLoading,
                 bool& needLoadCallback, int& loadOverCount, Make make) {
    if (isLoading) {
        // Sets the flag again even if this pass has already reported, so the next unit to load
        // reports for this call too.
        needLoadCallback = true;
        return 0;
    }
    isLoading = true;
    needLoadCallback = true;
    loadOverCount = 0;
    int loadedNow = 0;
    for (size_t i = 0; i < unitIds.size(); ++i) {
        auto& ad = ads[i];
        if (ad && ad->IsLoaded()) {
            // The caller reports this unit itself, so units that finish later in the pass stay
            // quiet.
            needLoadCallback = false;
            ++loadOverCount;
            ++loadedNow;
            continue;
        }
        // An ad that failed earlier is kept and asked again with its events still wired; only an
        // empty slot gets a new one. make runs before LoadAd, so the events are wired before a
        // result can arrive.
        if (!ad)
            ad = make(unitIds[i]);
        ad->LoadAd(NewRequest());
    }
    return loadedNow;
}

// Shows the first loaded ad unless one of the driver's ads is on screen.
template <class AdPtr>
void ShowFirstLoaded(const std::vector<AdPtr>& ads, int& showingIndex) {
    // -1 means nothing is on screen. The close handlers, and for rewarded ads the failed-to-show
    // handler, set it back; until then Show only logs.
    if (showingIndex != -1) {
        Log::Info("there has one video been shown.");
        return;
    }
    // Unit order is the priority: if units 1 and 2 are ready, unit 1 is shown. With none ready the
    // index stays -1.
    for (size_t i = 0; i < ads.size(); ++i) {
        if (ads[i] && ads[i]->IsLoaded()) {
            showingIndex = static_cast<int>(i);
            ads[i]->Show();
            return;
        }
    }
}

}  // namespace

// The ad vector is sized from the member because the parameter is already moved from, so
// m_adUnitIds must be declared before m_interstitialAds. Its slots start null and match the unit
// ids by position; Load fills them.
GoogleAdsInterstitial::GoogleAdsInterstitial(std::vector<std::string> adUnitIds)
    : m_adUnitIds(std::move(adUnitIds)), m_interstitialAds(m_adUnitIds.size()) {}

GoogleAdsInterstitial::~GoogleAdsInterstitial() {
    DetachAll(m_interstitialAds);
}

bool GoogleAdsInterstitial::IsLoad() const {
    std::lock_guard lock(mutex_);
    return AnyLoaded(m_interstitialAds);
}

int GoogleAdsInterstitial::showingIndex() const {
    std::lock_guard lock(mutex_);
    return m_showingAdUnitIdIndex;
}

void GoogleAdsInterstitial::Load() {
    int loadedNow = 0;
    {
        std::lock_guard lock(mutex_);
        loadedNow = OpenLoadPass(
            m_adUnitIds, m_interstitialAds, m_isLoading, m_needLoadCallback, m_loadOverCount,
            [this](const std::string& unitId) {
                auto ad = std::make_shared<sdk::InterstitialAd>(unitId);
                ad->OnAdLoaded = [this] { HandleLoaded(); };
                ad->OnAdFailedToLoad = [this](const std::string& m) { HandleFailedToLoad(m); };
                ad->OnAdOpening = [] { Log::Info("HandleInterstitialAdOpened event received"); };
                ad->OnAdClosed = [this] { HandleClosed(); };
                ad->OnAdLeavingApplication = [] {
                    Log::Info("HandleInterstitialAdLeavingApplication event received");
                };
                return ad;
            });
    }
    for (int i = 0; i < loadedNow; ++i)
        Raise(OnAdLoaded);
}

void GoogleAdsInterstitial::HandleLoaded() {
    Log::Info("HandleInterstitialAdLoaded event received");
    bool report;
    {
        std::lock_guard lock(mutex_);
        report = CountLoaded(m_loadOverCount, m_isLoading, m_needLoadCallback, m_adUnitIds.size());
    }
    if (report)
        Raise(OnAdLoaded);
}

void GoogleAdsInterstitial::HandleFailedToLoad(const std::string& message) {
    Log::Info("HandleInterstitialAdFailedToReceiveAd event received with message: " + message);
    bool report;
    {
        std::lock_guard lock(mutex_);
        report = CountFailed(m_loadOverCount, m_isLoading, m_needLoadCallback, m_adUnitIds.size());
    }
    if (report)
        Raise(OnAdFailedToLoad);
}

void GoogleAdsInterstitial::Show() {
    std::lock_guard lock(mutex_);
    ShowFirstLoaded(m_interstitialAds, m_showingAdUnitIdIndex);
}

// A shown interstitial is not reused: it leaves its slot, so the next Load makes a new one there.
// Slot and index are cleared before OnAdClosed is raised, so a handler that calls Load or Show
// does not meet the old ad.
void GoogleAdsInterstitial::HandleClosed() {
    Log::Info("HandleInterstitialAdClosed event received");
    // Keeps the ad alive while its own event is still running, and lets Destroy wait until the
    // handlers are done.
    std::shared_ptr<sdk::InterstitialAd> closed;
    {
        std::lock_guard lock(mutex_);
        if (m_showingAdUnitIdIndex >= 0) {
            closed = std::move(m_interstitialAds[static_cast<size_t>(m_showingAdUnitIdIndex)]);
            m_interstitialAds[static_cast<size_t>(m_showingAdUnitIdIndex)].reset();
        }
        m_showingAdUnitIdIndex = -1;
    }
    Raise(OnAdClosed);
    if (closed)
        closed->Destroy();
}

// ---- rewarded-video driver

GoogleAdsVideo::GoogleAdsVideo(std::vector<std::string> adUnitIds)
    : m_adUnitIds(std::move(adUnitIds)), m_rewardedAds(m_adUnitIds.size()) {}

GoogleAdsVideo::~GoogleAdsVideo() {
    DetachAll(m_rewardedAds);
}

bool GoogleAdsVideo::IsLoad() const {
    std::lock_guard lock(mutex_);
    return AnyLoaded(m_rewardedAds);
}

int GoogleAdsVideo::showingIndex() const {
    std::lock_guard lock(mutex_);
    return m_showingAdUnitIdIndex;
}

void GoogleAdsVideo::Load() {
    int loadedNow = 0;
    {
        std::lock_guard lock(mutex_);
        loadedNow = OpenLoadPass(
            m_adUnitIds, m_rewardedAds, m_isLoading, m_needLoadCallback, m_loadOverCount,
            [this](const std::string& unitId) {
                auto ad = std::make_shared<sdk::RewardedAd>(unitId);
                ad->OnAdLoaded = [this] { HandleLoaded(); };
                ad->OnAdFailedToLoad = [this](const std::string& m) { HandleFailedToLoad(m); };
                ad->OnAdOpening = [this] { HandleOpening(); };
                ad->OnAdFailedToShow = [this](const std::string& m) { HandleFailedToShow(m); };
                ad->OnUserEarnedReward = [this](const std::string& type, double amount) {
                    HandleRewarded(type, amount);
                };
                ad->OnAdClosed = [this] { HandleClosed(); };
                return ad;
            });
    }
    for (int i = 0; i < loadedNow; ++i)
        Raise(OnAdLoaded);
}

void GoogleAdsVideo::HandleLoaded() {
    Log::Info("HandleRewardedAdLoaded event received");
    bool report;
    {
        std::lock_guard lock(mutex_);
        report = CountLoaded(m_loadOverCount, m_isLoading, m_needLoadCallback, m_adUnitIds.size());
    }
    if (report)
        Raise(OnAdLoaded);
}

void GoogleAdsVideo::HandleFailedToLoad(const std::string& message) {
    Log::Info("HandleRewardedAdFailedToLoad event received with message: " + message);
    bool report;
    {
        std::lock_guard lock(mutex_);
        report = CountFailed(m_loadOverCount, m_isLoading, m_needLoadCallback, m_adUnitIds.size());
    }
    if (report)
        Raise(OnAdFailedToLoad);
}

void GoogleAdsVideo::Show() {
    std::lock_guard lock(mutex_);
    ShowFirstLoaded(m_rewardedAds, m_showingAdUnitIdIndex);
}

// Clears what an earlier show left, since HandleClosed reads the flag without resetting it.
// Opening, reward, close raises OnAdClosedWithReward; opening, close raises
// OnAdClosedWithoutReward.
void GoogleAdsVideo::HandleOpening() {
    Log::Info("HandleRewardedAdOpening event received");
    std::lock_guard lock(mutex_);
    m_hasReward = false;
}

// Only remembers that a reward came; type and amount go to the log alone. The callback waits for
// HandleClosed.
void GoogleAdsVideo::HandleRewarded(const std::string& type, double amount) {
    std::ostringstream line;
    line << "HandleRewardedAdRewarded event received for " << amount << " " << type;
    Log::Info(line.str());
    std::lock_guard lock(mutex_);
    m_hasReward = true;
}

// A show that failed still ends for the caller, as a close without reward. The index must go back
// to -1 here, or each later Show would be refused. The ad keeps its slot.
void GoogleAdsVideo::HandleFailedToShow(const std::string& message) {
    Log::Info("HandleRewardedAdFailedToShow event received with message: " + message);
    {
        std::lock_guard lock(mutex_);
        m_showingAdUnitIdIndex = -1;
    }
    Raise(OnAdClosedWithoutReward);
}

void GoogleAdsVideo::HandleClosed() {
    Log::Info("HandleRewardedAdClosed event received");
    bool rewarded = false;
    {
        std::lock_guard lock(mutex_);
        if (m_showingAdUnitIdIndex >= 0)
            m_rewardedAds[static_cast<size_t>(m_showingAdUnitIdIndex)].reset();
        m_showingAdUnitIdIndex = -1;
        rewarded = m_hasReward;
    }
    Raise(rewarded ? OnAdClosedWithReward : OnAdClosedWithoutReward);
}

// ---- slots

namespace {
constexpr const char* kInitedTwice = "Googleads is inited ,can not init again.";

// The slot's handler: its log line, then its own callback.
template <class F>
ge::Action<> Handler(const char* line, F raise) {
    // Captures the pointer, not the text, so line must outlive the action, as string literals do.
    // A null line only skips the log.
    return ge::Action<>([line, raise] {
        if (line)
            Log::Info(line);
        raise();
    });
}
}  // namespace

void AdsBanner::InitGoogleIds(const std::vector<std::string>& adUnitIds, sdk::AdSize adsize,
                              sdk::AdPosition adPosition) {
    // A driver is made and wired once. A second call keeps the first driver with its ids, so other
    // ids need another slot.
    if (m_googleAdsBanner) {
        Log::Info(kInitedTwice);
        return;
    }
    m_googleAdsBanner = std::make_unique<GoogleAdsBanner>(adUnitIds, adsize, adPosition);
    auto& d = *m_googleAdsBanner;
    d.OnAdLoaded += Handler("HandleAdLoaded event received", [this] {
        isLoad_ = true;
        OnAdLoaded.Invoke();
    });
    d.OnAdFailedToLoad +=
        Handler("HandleFailedToReceiveAd event received", [this] { OnAdFailedToLoad.Invoke(); });
    d.OnAdOpened += Handler("HandleAdOpened event received", [this] { OnAdOpened.Invoke(); });
    d.OnAdClosed += Handler("HandleAdClosed event received", [this] { OnAdClosed.Invoke(); });
    d.OnAdLeavingApplication += Handler("HandleAdLeavingApplication event received",
                                        [this] { OnAdLeavingApplication.Invoke(); });
}

void AdsBanner::Load() {
    if (!IsLoad())
        m_googleAdsBanner->Load();
}

void AdsBanner::Show() {
    if (IsLoad()) {
        Log::Info("ad banner show");
        m_googleAdsBanner->Show();
    } else {
        Log::Info("ad banner is not loaded,can not show");
    }
}

void AdsBanner::Hide() {
    if (m_googleAdsBanner->HasShownView())
        m_googleAdsBanner->Hide();
}

void AdsIntersitial::InitGoogleIds(const std::vector<std::string>& adUnitIds) {
    if (m_googleAdsInterstitial) {
        Log::Info(kInitedTwice);
        return;
    }
    m_googleAdsInterstitial = std::make_unique<GoogleAdsInterstitial>(adUnitIds);
    auto& d = *m_googleAdsInterstitial;
    d.OnAdLoaded += Handler("HandleAdLoaded event received", [this] { OnAdLoaded.Invoke(); });
    d.OnAdFailedToLoad +=
        Handler("HandleFailedToReceiveAd event received", [this] { OnAdFailedToLoad.Invoke(); });
    d.OnAdOpened += Handler("HandleAdOpened event received", [this] { OnAdOpened.Invoke(); });
    d.OnAdClosed += Handler("HandleAdClosed event received", [this] { OnAdClosed.Invoke(); });
    d.OnAdLeavingApplication += Handler(nullptr, [] {});
}

bool AdsIntersitial::IsLoad() const {
    return m_googleAdsInterstitial->IsLoad();
}

void AdsIntersitial::Load() {
    // Each of the two calls takes the driver's lock by itself, so a unit may become ready between
    // them; OpenLoadPass then counts it as loaded.
    if (!IsLoad())
        m_googleAdsInterstitial->Load();
}

void AdsIntersitial::Show() {
    if (IsLoad()) {
        Log::Info("ad interstitial show");
        m_googleAdsInterstitial->Show();
    } else {
        Log::Info("ad interstitial is not loaded,can not show");
    }
}

void AdsVideo::InitGoogleIds(const std::vector<std::string>& adUnitIds) {
    if (m_googleAdsVideo) {
        Log::Info(kInitedTwice);
        return;
    }
    m_googleAdsVideo = std::make_unique<GoogleAdsVideo>(adUnitIds);
    auto& d = *m_googleAdsVideo;
    d.OnAdLoaded += Handler("HandleAdLoaded event received", [this] { OnAdLoaded.Invoke(); });
    d.OnAdFailedToLoad +=
        Handler("HandleFailedToReceiveAd event received", [this] { OnAdFailedToLoad.Invoke(); });
    // The driver raises one of these two for each close, chosen by whether a reward came; a failed
    // show arrives through the second.
    d.OnAdClosedWithReward +=
        Handler("HandleAdClosed event received", [this] { OnAdClosedWithReward.Invoke(); });
    d.OnAdClosedWithoutReward +=
        Handler("HandleAdClosed event received", [this] { OnAdClosedWithoutReward.Invoke(); });
}

bool AdsVideo::IsLoad() const {
    return m_googleAdsVideo->IsLoad();
}

void AdsVideo::Load() {
    if (!IsLoad())
        m_googleAdsVideo->Load();
}

void AdsVideo::Show() {
    if (IsLoad()) {
        Log::Info("ad video show");
        m_googleAdsVideo->Show();
    } else {
        Log::Info("ad video is not loaded,can not show");
    }
}

// ---- manager

ge::Handle<AdManager> AdManager::m_instance;

// DontDestroyOnLoad keeps the object through scene changes, and with it the slots whose pointers
// callers hold. After OnDestroy has reset the handle, the next call makes a new manager with empty
// maps.
AdManager* AdManager::Instance() {
    if (!m_instance) {
        ge::GameObject* go = ge::GameObject::Create("AdManager");
        m_instance = go->AddComponent<AdManager>();
        ge::Runtime::Require().DontDestroyOnLoad(go);
    }
    return m_instance.get();
}

void AdManager::InitGoogleAds(const std::string& appId) {
    sdk::Sdk::Initialize(appId);
}

void AdManager::AddGoogleTestDevice(const std::string& deviceId) {
    auto& ids = GoogleAds::testDeviceIds;
    if (std::find(ids.begin(), ids.end(), deviceId) == ids.end())
        ids.push_back(deviceId);
}

// Indexing the map adds a null entry for a new name, which is then filled, so a misspelt name
// yields a fresh slot without a driver. The map owns the slot on the heap, so its address stays
// the same while other names are added.
template <class Map>
static auto* SlotOf(Map& map, const std::string& name) {
    auto& slot = map[name];
    if (!slot)
        slot = std::make_unique<typename Map::mapped_type::element_type>();
    return slot.get();
}

// Each kind has its own map, so one name can stand for a banner, an interstitial and a video at
// once.
AdsBanner* AdManager::GetAdsBanner(const std::string& n) {
    return SlotOf(m_adsBannerDict, n);
}
AdsIntersitial* AdManager::GetAdsInterstitial(const std::string& n) {
    return SlotOf(m_adsInterstitialDict, n);
}
AdsVideo* AdManager::GetAdsVideo(const std::string& n) {
    return SlotOf(m_adsVideoDict, n);
}

void AdManager::OnDestroy() {
    // Only the registered manager clears the handle; the end of a second AdManager must leave it
    // alone.
    if (m_instance.Is(this))
        m_instance.Reset();
    // Drivers detach their ads as they go, so nothing in flight lands here.
    m_adsBannerDict.clear();
    // Slot pointers handed out by the Get methods become invalid as these maps are cleared.
    m_adsInterstitialDict.clear();
    m_adsVideoDict.clear();
}

}  // namespace Travik::Ad
