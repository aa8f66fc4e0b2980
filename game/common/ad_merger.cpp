/*
 * Connects the game's advert slots to those of the ad SDK and decides when an interstitial is due.
 * AdMerger::Init gives the SDK slots their ids, while the getters create one game slot per name
 * and keep it. A game slot forwards load and show requests to its SDK slot and raises the SDK's
 * notifications as its own events, after Relay has moved them to the main thread. Load and show
 * requests made before Init has bound a slot are logged and refused, so Init comes first.
 * InterstitialRule builds on these slots and keeps its score and time in PlayerPrefs.
 */
#include "game/common/ad_merger.h"

#include <charconv>
#include <exception>
#include <vector>

#include "game/common/user_info.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/log.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/services/ad_sdk.h"

namespace RareDaros::Quillory::Common {

namespace {

using Travik::Ad::AdManager;

// Devices whose requests are marked as tests; identifiers, not secrets.
constexpr const char* kTestDevices[] = {
    "5A1C0E9F3B7D4C21A8E6F0B2D4C6E8A1",
    "C3D5E7F9A1B3C5D7E9F1A3B5C7D9E1F3",
    "0F1E2D3C4B5A69788796A5B4C3D2E1F0",
};

// The handler bound to a wrapper callback: on the reporting thread it only
// posts; on the main thread the slot, if it still exists, logs and raises.
template <class Slot>
ge::Action<> Relay(const std::shared_ptr<Slot>& slot, const char* line, ge::Event<> Slot::*event) {
    // The weak pointer means that neither the SDK's callback nor a queued post keeps a slot alive.
    // The log line is held as a bare pointer and read later, so callers have to pass string
    // literals.
    std::weak_ptr<Slot> weak = slot;
    return ge::Action<>([weak, line, event] {
        try {
            PirnEngine::HotfixedObject::Post(ge::Action<>([weak, line, event] {
                // Holding the slot through Invoke keeps it alive even if a listener drops the last
                // other reference to it.
                std::shared_ptr<Slot> s = weak.lock();
                if (!s)
                    return;
                ge::Log::Info(line);
                ((*s).*event).Invoke();
            }));
        } catch (const std::exception& e) {
            // Catching here keeps a failed post from throwing into the SDK's reporting thread;
            // only this one notification is lost.
            ge::Log::Error(std::string("advert notification dropped (") + line + "): " + e.what());
        }
    });
}

void RefuseUnbound(const char* kind, const std::string& name, const char* what) {
    ge::Log::Error(std::string(kind) + " \"" + name + "\": " + what +
                   " before AdMerger.Init bound it; refused");
}

template <class WrapperSlot>
WrapperSlot* Live(const ge::Handle<AdManager>& manager, WrapperSlot* slot) {
    // The order matters: the manager's handle is tested before the raw slot pointer is
    // dereferenced. A slot without a driver counts as unbound.
    return manager && slot != nullptr && slot->driver() != nullptr ? slot : nullptr;
}

}  // namespace

// ---- banner

std::shared_ptr<AdsBanner> AdsBanner::Create(const std::string& name) {
    std::shared_ptr<AdsBanner> s(new AdsBanner(name));
    AdManager* manager = AdManager::Instance();
    s->manager_ = manager;
    s->slot_ = manager->GetAdsBanner(name);
    auto& w = *s->slot_;
    // Set, not added: this slot is the wrapper slot's one listener.
    w.OnAdLoaded.Clear();
    // Clearing removes every earlier listener, so a second Create for the same name leaves one
    // relay per event and not two.
    w.OnAdFailedToLoad.Clear();
    w.OnAdOpened.Clear();
    w.OnAdClosed.Clear();
    w.OnAdLeavingApplication.Clear();
    w.OnAdLoaded += Relay(s, "HandleAdLoaded event received", &AdsBanner::OnAdLoaded);
    w.OnAdFailedToLoad +=
        Relay(s, "HandleFailedToReceiveAd event received", &AdsBanner::OnAdFailedToLoad);
    w.OnAdOpened += Relay(s, "HandleAdOpened event received", &AdsBanner::OnAdOpened);
    w.OnAdClosed += Relay(s, "HandleAdClosed event received", &AdsBanner::OnAdClosed);
    w.OnAdLeavingApplication +=
        Relay(s, "HandleAdLeavingApplication event received", &AdsBanner::OnAdLeavingApplication);
    return s;
}

Travik::Ad::AdsBanner* AdsBanner::Bound() const {
    return Live(manager_, slot_);
}

bool AdsBanner::IsLoad() const {
    Travik::Ad::AdsBanner* w = Bound();
    return w != nullptr && w->IsLoad();
}

void AdsBanner::Load() {
    Travik::Ad::AdsBanner* w = Bound();
    if (!w) {
        RefuseUnbound("banner", m_name, "Load");
        return;
    }
    // A banner that is already loaded is not requested again.
    if (!IsLoad())
        w->Load();
}

void AdsBanner::Show() {
    // IsLoad is also false for an unbound slot, so Show before Init ends here with the "not
    // loaded" line and not with a refusal.
    if (!IsLoad()) {
        ge::Log::Info("ad banner is not loaded,can not show");
        return;
    }
    ge::Log::Info("ad banner show");
    isShow_ = true;
    // Needs no null check: IsLoad is true only when Bound returned a slot.
    Bound()->Show();
}

void AdsBanner::Hide() {
    if (Travik::Ad::AdsBanner* w = Bound())
        w->Hide();
    // Cleared even when nothing is bound, so the flag does not stay set after the manager has
    // gone.
    isShow_ = false;
}

// ---- interstitial

std::shared_ptr<AdsIntersitial> AdsIntersitial::Create(const std::string& name) {
    std::shared_ptr<AdsIntersitial> s(new AdsIntersitial(name));
    AdManager* manager = AdManager::Instance();
    s->manager_ = manager;
    s->slot_ = manager->GetAdsInterstitial(name);
    auto& w = *s->slot_;
    // Added without a Clear, unlike the banner's, so listeners already on the wrapper slot stay. A
    // relay whose game slot is gone does nothing.
    w.OnAdLoaded += Relay(s, "HandleAdLoaded event ", &AdsIntersitial::OnAdLoaded);
    w.OnAdFailedToLoad +=
        Relay(s, "HandleFailedToReceiveAd event", &AdsIntersitial::OnAdFailedToLoad);
    w.OnAdLeavingApplication +=
        Relay(s, "HandleAdLeavingApplication event", &AdsIntersitial::OnAdLeavingApplication);
    w.OnAdOpened += Relay(s, "HandleAdOpened event", &AdsIntersitial::OnAdOpened);
    w.OnAdClosed += Relay(s, "HandleAdClosed event received", &AdsIntersitial::OnAdClosed);
    return s;
}

Travik::Ad::AdsIntersitial* AdsIntersitial::Bound() const {
    return Live(manager_, slot_);
}

bool AdsIntersitial::IsLoad() const {
    Travik::Ad::AdsIntersitial* w = Bound();
    return w != nullptr && w->IsLoad();
}

void AdsIntersitial::Load() {
    Travik::Ad::AdsIntersitial* w = Bound();
    if (!w) {
        RefuseUnbound("interstitial", m_name, "Load");
        return;
    }
    if (!w->IsLoad())
        w->Load();
}

void AdsIntersitial::Show() {
    Travik::Ad::AdsIntersitial* w = Bound();
    if (!w) {
        RefuseUnbound("interstitial", m_name, "Show");
        return;
    }
    // Whether an advert is loaded is not checked here; CheckPlayInterstial asks IsLoad first.
    w->Show();
}

// ---- rewarded video

std::shared_ptr<AdsVideo> AdsVideo::Create(const std::string& name) {
    std::shared_ptr<AdsVideo> s(new AdsVideo(name));
    AdManager* manager = AdManager::Instance();
    s->manager_ = manager;
    s->slot_ = manager->GetAdsVideo(name);
    auto& w = *s->slot_;
    w.OnAdLoaded += Relay(s, "HandleOnAdLoaded event", &AdsVideo::OnAdLoaded);
    w.OnAdFailedToLoad += Relay(s, "HandleOnAdFailedToLoad event", &AdsVideo::OnAdFailedToLoad);
    // A close arrives as one of two events, with or without the reward, so a listener that must
    // run after either has to take both.
    w.OnAdClosedWithReward +=
        Relay(s, "HandleOnAdClosedWithReward event ", &AdsVideo::OnAdClosedWithReward);
    w.OnAdClosedWithoutReward +=
        Relay(s, "HandleOnAdClosedWithoutReward event", &AdsVideo::OnAdClosedWithoutReward);
    return s;
}

Travik::Ad::AdsVideo* AdsVideo::Bound() const {
    return Live(manager_, slot_);
}

bool AdsVideo::IsLoad() const {
    Travik::Ad::AdsVideo* w = Bound();
    return w != nullptr && w->IsLoad();
}

void AdsVideo::Load() {
    Travik::Ad::AdsVideo* w = Bound();
    if (!w) {
        RefuseUnbound("video", m_name, "Load");
        return;
    }
    if (!w->IsLoad())
        w->Load();
}

void AdsVideo::Show() {
    Travik::Ad::AdsVideo* w = Bound();
    if (!w) {
        RefuseUnbound("video", m_name, "Show");
        return;
    }
    // Passed on even when IsLoad is false, so the caller should ask first.
    w->Show();
}

// ---- orchestrator

std::unique_ptr<AdMerger> AdMerger::m_instance;

AdMerger& AdMerger::Instance() {
    // Built at first use without a lock, so first calls must not race.
    if (!m_instance)
        m_instance = std::make_unique<AdMerger>();
    return *m_instance;
}

void AdMerger::DestroyInstance() {
    // References taken from Instance() dangle after this, while slots held elsewhere by shared
    // pointer live on. The next Instance() call builds a new object.
    m_instance.reset();
}

void AdMerger::Init() {
    auto value = [](const char* key) {
        // A missing value switches off only its own part: without a banner id, the interstitial
        // and the video are still set up.
        std::string v = GetMetaValue(key);
        if (v.empty())
            ge::Log::Error(std::string("AdMerger: no value for ") + key + "; that part stays off");
        return v;
    };
    AdManager* manager = AdManager::Instance();
    const std::string appId = value(kAppIdKey);
    if (!appId.empty())
        manager->InitGoogleAds(appId);
    for (const char* device : kTestDevices)
        manager->AddGoogleTestDevice(device);
    const std::string banner = value(kBannerKey);
    if (!banner.empty()) {
        manager->GetAdsBanner("banner")->InitGoogleIds(
            {banner}, ge::ads::AdSize::AnchoredAdaptiveBanner(ge::ads::AdSize::SafeAreaWidthDp()),
            ge::ads::AdPosition::Bottom);
    }
    const std::string interstitial = value(kInterstitialKey);
    // Only the slot names used in this function receive ids. InterstitialRule asks for
    // "interstitial", so the two spellings have to stay the same.
    if (!interstitial.empty())
        manager->GetAdsInterstitial("interstitial")->InitGoogleIds({interstitial});
    const std::string video = value(kVideoKey);
    if (!video.empty())
        manager->GetAdsVideo("gift")->InitGoogleIds({video});
}

template <class Slot>
static std::shared_ptr<Slot> SlotNamed(std::map<std::string, std::shared_ptr<Slot>>& dict,
                                       const std::string& name) {
    // For a new name operator[] adds a null entry, which Create then fills, so later calls return
    // the same slot. The map's shared pointer also keeps the slot alive for Relay, which holds it
    // only weakly.
    std::shared_ptr<Slot>& slot = dict[name];
    if (!slot)
        slot = Slot::Create(name);
    return slot;
}

std::shared_ptr<AdsBanner> AdMerger::GetAdsBanner(const std::string& bannerName) {
    return SlotNamed(m_adsBannerDict, bannerName);
}
std::shared_ptr<AdsIntersitial> AdMerger::GetAdsInterstitial(const std::string& interstitialName) {
    return SlotNamed(m_adsInterstitialDict, interstitialName);
}
std::shared_ptr<AdsVideo> AdMerger::GetAdsVideo(const std::string& videoName) {
    return SlotNamed(m_adsVideoDict, videoName);
}

// ---- interstitial rule

void InterstitialRule::AddScore(int points) {
    // A missing score counts as 0, so the first call stores just its points.
    ge::PlayerPrefs::SetInt(KEY_AD_SCORE, ge::PlayerPrefs::GetInt(KEY_AD_SCORE, 0) + points);
}

// Answering also spends the score: a true result sets it back to 0, so a second call straight
// after may say false. Ask once for each decision.
bool InterstitialRule::CheckDue(int level, bool isPassCurrentLast) {
    const std::string now = std::to_string(ge::DateTime::Now().Ticks());
    const std::string stored = ge::PlayerPrefs::GetString(KEY_INTERSTITIAL_AD_TIME, "");
    if (stored.empty()) {
        ge::PlayerPrefs::SetString(KEY_INTERSTITIAL_AD_TIME, now);
    } else {
        // Read only to check it: a damaged time must not stop the level's end.
        int64_t ticks = 0;
        auto [end, ec] = std::from_chars(stored.data(), stored.data() + stored.size(), ticks);
        // The whole text must be one number that fits int64_t. "12x" stops before the end and an
        // overlong number sets ec; both are replaced.
        if (ec != std::errc() || end != stored.data() + stored.size()) {
            ge::Log::Error("InterstitialRule: bad stored value under KEY_INTERSTITIAL_AD_TIME: \"" +
                           stored + "\"; replaced by now");
            ge::PlayerPrefs::SetString(KEY_INTERSTITIAL_AD_TIME, now);
        }
    }
    const int score = ge::PlayerPrefs::GetInt(KEY_AD_SCORE, 0);
    // With isPassCurrentLast set, kFirstLevel is due whatever the score. Otherwise the score must
    // have reached kDueScore, at kFirstLevel or later; a lower level is not due at any score. The
    // stored time plays no part in the choice.
    const bool due =
        (isPassCurrentLast && level == kFirstLevel) || (score >= kDueScore && level >= kFirstLevel);
    if (due) {
        ge::PlayerPrefs::SetString(KEY_INTERSTITIAL_AD_TIME, now);
        ge::PlayerPrefs::SetInt(KEY_AD_SCORE, 0);
    }
    return due;
}

void InterstitialRule::CheckPlayInterstial(int level, bool isPassCurrentLast,
                                           ge::Action<> callback) {
    // CheckDue is evaluated first, so a due advert resets the score and stores the time even when
    // adverts are removed or, further down, none is loaded. The callback then runs at once, so the
    // caller can go on.
    if (!CheckDue(level, isPassCurrentLast) || UserInfo::GetInstance()->isAdRemove()) {
        callback();
        return;
    }
    ge::Log::Info("play interstitial");
    std::shared_ptr<AdsIntersitial> slot = AdMerger::Instance().GetAdsInterstitial("interstitial");
    // True also implies a bound slot, so the Show below is not refused and the close handler is
    // not left waiting for that reason.
    if (!slot->IsLoad()) {
        callback();
        return;
    }
    // One-shot: the handler disconnects itself before it runs the callback.
    // The handler owns its connection, never the reverse, so nothing cycles.
    auto connection = std::make_shared<ge::Connection>();
    *connection = slot->OnAdClosed.Connect(ge::Action<>([connection, callback] {
        connection->Disconnect();
        callback();
    }));
    // Called after the handler is connected, so a close cannot be raised before anyone listens.
    slot->Show();
}

}  // namespace RareDaros::Quillory::Common
