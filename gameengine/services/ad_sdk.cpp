/*
 * Plays the part of an ad SDK: loads succeed or fail as scripted for each unit id, and shown ads
 * are coloured placeholders on their own canvases. Work travels two ways. Drawing is handed to the
 * runtime through OnMain, while news for the game goes through Ad::Notify to one worker thread,
 * which calls the handler under the ad's mutex unless the ad was detached. Settings and request
 * records sit in one State behind its mutex; the placeholder handles have no lock and belong to
 * the main thread.
 */
#include "gameengine/services/ad_sdk.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "gameengine/canvas/button.h"
#include "gameengine/canvas/canvas.h"
#include "gameengine/canvas/canvas_scaler.h"
#include "gameengine/canvas/graphic_raycaster.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace ge::ads {
namespace {

using Clock = std::chrono::steady_clock;

// One thread for every notification, as a phone SDK has its own: callers
// never hear an ad's news on their own stack, and order is kept.
class Worker {
public:
    static Worker& Get() {
        static Worker worker;
        return worker;
    }
    // A negative delay counts as zero. With jobs due at 1, 2 and 3, a new one due at 2 goes third,
    // after its equal. The wake-up makes Loop look at the front again, since the new job may be
    // due before the one it sleeps for.
    void After(double seconds, std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(std::max(0.0, seconds)));
        // Equal times keep their order: insert after every job due no later.
        auto at = std::upper_bound(jobs_.begin(), jobs_.end(), due,
                                   [](Clock::time_point t, const Job& j) { return t < j.due; });
        jobs_.insert(at, Job{due, std::move(fn)});
        wake_.notify_all();
    }
    // Waits for delayed jobs too, so a load still 0.3 seconds away holds the caller that long. It
    // must not be called from a job: running_ stays true until that job returns.
    void Flush() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return jobs_.empty() && !running_; });
    }
    // Jobs still queued are dropped without running, but one already running is finished before
    // the join returns.
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            jobs_.clear();
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    struct Job {
        Clock::time_point due;
        std::function<void()> fn;
    };
    Worker() : thread_([this] { Loop(); }) {}
    // The lock is held except while waiting or running a job. Each wake-up goes back to the top
    // and checks everything again, so an early or needless one does no harm.
    void Loop() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (jobs_.empty()) {
                idle_.notify_all();
                wake_.wait(lock);
                continue;
            }
            if (const Clock::time_point due = jobs_.front().due; due > Clock::now()) {
                // A copy: the queue may grow (and move) while the lock is released.
                wake_.wait_until(lock, due);
                continue;
            }
            // The job is moved out and erased before the unlock, because it may call After itself
            // and shift the queue. running_ tells Flush that an empty queue does not yet mean
            // idle.
            auto fn = std::move(jobs_.front().fn);
            jobs_.erase(jobs_.begin());
            running_ = true;
            lock.unlock();
            fn();
            lock.lock();
            running_ = false;
            if (jobs_.empty())
                idle_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::vector<Job> jobs_;
    bool running_ = false;
    bool stop_ = false;
    // Declared last so that the mutex, conditions and queue exist before the thread starts using
    // them.
    std::thread thread_;
};

// Shared between threads: hold mutex for each access, and do not call an Sdk method that locks it
// meanwhile.
struct State {
    std::mutex mutex;
    bool initialized = false;
    std::string appId;
    double loadDelay = 0.3;
    std::map<std::string, UnitScript> scripts;
    std::vector<RequestRecord> requests;
};

State& S() {
    static State state;
    return state;
}

// Main-thread state of the placeholders.
class Overlay;
Handle<Overlay> g_fullScreen;
std::map<const BannerView*, Handle<GameObject>> g_banners;

// Without a current runtime the work is dropped, as there is nothing to draw on.
void OnMain(std::function<void()> fn) {
    if (Runtime* rt = Runtime::Current())
        rt->Post(std::move(fn));
}

// A root canvas drawn after every other (sorting order near the top of the
// range) so the placeholder covers the whole game.
GameObject* MakeCanvas(const std::string& name) {
    GameObject* root = GameObject::Create(name);
    auto* canvas = root->AddComponent<Canvas>();
    canvas->SetSortingOrder(32000);
    root->AddComponent<CanvasScaler>();
    root->AddComponent<GraphicRaycaster>();
    Runtime::Require().DontDestroyOnLoad(root);
    return root;
}

// The anchors are fractions of the parent and the zero size delta adds nothing to them: {0.1, 0.3}
// to {0.9, 0.7} covers 80% of the width and 40% of the height.
Image* Stretched(GameObject* parent, const std::string& name, Color color, Vector2 min,
                 Vector2 max) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* img = go->AddComponent<Image>();
    img->SetColor(color);
    img->rectTransform()->SetAnchorMin(min);
    img->rectTransform()->SetAnchorMax(max);
    img->rectTransform()->SetSizeDelta({0, 0});
    return img;
}

// A shown full-screen ad: backdrop, close control and, for a rewarded ad,
// the countdown bar. The reward is granted by game time, so a test that
// steps frames controls it exactly.
class Overlay : public Behaviour {
public:
    // Weak, so a placeholder on screen does not keep its ad alive; if the ad is gone, closing
    // sends no news.
    std::weak_ptr<Ad> ad;
    bool rewarded = false;
    // A copy taken when the ad is shown; scripting the unit again does not change a running
    // countdown.
    UnitScript script;
    double elapsed = 0;
    bool granted = false;
    Image* bar = nullptr;

    // With rewardSeconds 4, the bar stands at 0.75 after one second and the reward comes at 4.
    // With closeWithoutReward the ad closes at 2 instead; that test comes first, so even one long
    // frame past 4 gives no reward.
    void Update() override {
        if (!rewarded || granted)
            return;
        elapsed += Time::deltaTime();
        if (bar)
            bar->SetFillAmount(static_cast<float>(
                std::clamp(1.0 - elapsed / std::max(script.rewardSeconds, 1e-6), 0.0, 1.0)));
        if (script.closeWithoutReward && elapsed >= script.rewardSeconds / 2) {
            Close();
            return;
        }
        if (elapsed >= script.rewardSeconds) {
            granted = true;
            // The cast holds because rewarded is set just for ads shown by RewardedAd::Show.
            if (auto a = ad.lock())
                static_cast<RewardedAd&>(*a).GrantReward(script.rewardType, script.rewardAmount);
        }
    }
    void Close() {
        // Taken into a local first, so nothing after Destroy reads this component's members.
        auto a = ad.lock();
        Runtime::Require().Destroy(gameObject());
        g_fullScreen.Reset();
        if (a)
            a->NotifyClosed();
    }
};

void ShowFullScreen(const std::shared_ptr<Ad>& ad, bool rewarded) {
    if (!Runtime::Current())
        return;
    // One full-screen ad at a time: the earlier one closes first, so its closed news is queued
    // before the new ad's opening news.
    if (g_fullScreen)
        g_fullScreen->Close();
    GameObject* root = MakeCanvas("AdOverlay");
    auto* overlay = root->AddComponent<Overlay>();
    overlay->ad = ad;
    overlay->rewarded = rewarded;
    overlay->script = Sdk::ScriptOf(ad->unitId());
    Stretched(root, "Backdrop", Color(0.12f, 0.12f, 0.16f, 0.96f), {0, 0}, {1, 1});
    Stretched(root, "Placeholder", Color(0.85f, 0.55f, 0.15f, 1), {0.1f, 0.3f}, {0.9f, 0.7f});
    if (rewarded) {
        overlay->bar =
            Stretched(root, "Countdown", Color(0.3f, 0.8f, 0.3f, 1), {0.1f, 0.25f}, {0.9f, 0.27f});
        overlay->bar->SetType(Image::Type::Filled);
        overlay->bar->SetFillMethod(Image::FillMethod::Horizontal);
    }
    Image* close =
        Stretched(root, "Close", Color(0.9f, 0.9f, 0.9f, 1), {0.86f, 0.92f}, {0.96f, 0.975f});
    auto* button = close->gameObject()->AddComponent<Button>();
    // The listener holds a handle and tests it, rather than keeping a bare pointer to the overlay.
    Handle<Overlay> handle(overlay);
    button->onClick().AddListener([handle] {
        if (handle)
            handle->Close();
    });
    g_fullScreen = overlay;
}

// Takes what is left of the line without its leading spaces. If nothing but spaces is left, the
// search gives npos and the erase empties the string.
std::string Rest(std::istringstream& in) {
    std::string rest;
    std::getline(in, rest);
    rest.erase(0, rest.find_first_not_of(' '));
    return rest;
}

}  // namespace

// ---- sizes

AdSize AdSize::AnchoredAdaptiveBanner(int widthDp) {
    // 15% of the width, rounded and held within 50 to 90: 360 gives 54, 320 gives 48 and so 50,
    // 800 gives 120 and so 90.
    int h = std::clamp(static_cast<int>(widthDp * 0.15f + 0.5f), 50, 90);
    return AdSize{widthDp, h, true};
}

float AdSize::PixelsPerDp() {
    Runtime* rt = Runtime::Current();
    return rt ? rt->screen().width / 360.0f : 3.0f;
}

// A screen 1440 pixels wide has 4 pixels to the dp, so this gives 360, the same as without a
// runtime. The added half rounds before the cast cuts.
int AdSize::SafeAreaWidthDp() {
    Runtime* rt = Runtime::Current();
    return rt ? static_cast<int>(rt->screen().width / PixelsPerDp() + 0.5f) : 360;
}

AdRequest::Builder& AdRequest::Builder::AddTestDevice(std::string deviceId) {
    request_.testDevices_.push_back(std::move(deviceId));
    return *this;
}

// ---- the SDK object

void Sdk::Initialize(std::string appId) {
    {
        // The block ends the lock before appId and LoadSettings below, which take the same mutex
        // and would otherwise deadlock.
        std::lock_guard lock(S().mutex);
        S().initialized = true;
        S().appId = std::move(appId);
    }
    Log::Info("ads: initialised with application id " + Sdk::appId());
    if (Runtime* rt = Runtime::Current()) {
        auto file = rt->persistentDataPath() / "ads.cfg";
        if (std::filesystem::exists(file))
            LoadSettings(file);
    }
}

bool Sdk::initialized() {
    std::lock_guard lock(S().mutex);
    return S().initialized;
}

std::string Sdk::appId() {
    std::lock_guard lock(S().mutex);
    return S().appId;
}

void Sdk::SetLoadDelay(double seconds) {
    std::lock_guard lock(S().mutex);
    S().loadDelay = seconds;
}

void Sdk::Script(const std::string& unitId, UnitScript script) {
    std::lock_guard lock(S().mutex);
    S().scripts[unitId] = std::move(script);
}

// Returns a copy, so callers read it without the lock. A unit never scripted gets the defaults and
// no entry is added for it.
UnitScript Sdk::ScriptOf(const std::string& unitId) {
    std::lock_guard lock(S().mutex);
    auto it = S().scripts.find(unitId);
    return it == S().scripts.end() ? UnitScript{} : it->second;
}

// One directive a line, with # starting a comment: "delay 1.5", "nofill unit1 no ads today",
// "reward unit1 4 10 coins". The last sets 4 seconds, amount 10 and type coins.
void Sdk::LoadSettings(const std::filesystem::path& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string verb, unit;
        if (!(words >> verb))
            continue;
        if (verb == "delay") {
            double d = 0;
            if (words >> d)
                SetLoadDelay(d);
            continue;
        }
        if (!(words >> unit)) {
            Log::Warning("ads: settings line without a unit id: " + line);
            continue;
        }
        // Starts from the unit's present script, so several lines for one unit add up. An unknown
        // verb skips the store at the end.
        UnitScript s = ScriptOf(unit);
        if (verb == "nofill") {
            s.fill = false;
            // Without a message on the line, the one already in the script stays.
            if (auto m = Rest(words); !m.empty())
                s.noFillMessage = m;
        } else if (verb == "failshow") {
            s.failToShow = true;
            if (auto m = Rest(words); !m.empty())
                s.failToShowMessage = m;
        } else if (verb == "reward") {
            words >> s.rewardSeconds >> s.rewardAmount >> s.rewardType;
        } else if (verb == "noreward") {
            s.closeWithoutReward = true;
        } else {
            Log::Warning("ads: unknown settings directive: " + verb);
            continue;
        }
        Script(unit, s);
    }
}

void Sdk::Reset() {
    // Done before locking: the jobs it waits for may run handlers that call back into Sdk and need
    // this mutex.
    Worker::Get().Flush();
    std::lock_guard lock(S().mutex);
    S().initialized = false;
    S().appId.clear();
    S().loadDelay = 0.3;
    S().scripts.clear();
    S().requests.clear();
}

std::vector<RequestRecord> Sdk::Requests() {
    std::lock_guard lock(S().mutex);
    return S().requests;
}

void Sdk::Flush() {
    Worker::Get().Flush();
}

// Takes the same path as the close button, so the ad hears of it in the same way.
bool Sdk::TapClose() {
    if (!g_fullScreen)
        return false;
    g_fullScreen->Close();
    return true;
}

bool Sdk::FullScreenShown() {
    return static_cast<bool>(g_fullScreen);
}

bool Sdk::BannerShown() {
    // Tests the handles, not the map's size, so an entry with an empty handle does not count as
    // shown.
    return std::any_of(g_banners.begin(), g_banners.end(),
                       [](const auto& kv) { return static_cast<bool>(kv.second); });
}

// ---- ads

void Ad::Detach() {
    // Waits for a handler running on the worker. Jobs still queued then find detached_ set and
    // call nothing.
    std::lock_guard lock(mutex_);
    detached_ = true;
    OnAdLoaded = nullptr;
    OnAdFailedToLoad = nullptr;
    OnAdOpening = nullptr;
    OnAdClosed = nullptr;
    ClearOwnFields();
}

bool Ad::IsLoaded() const {
    return loaded_.load();
}

// The ad must be owned by a shared_ptr, or the weak pointer is empty and the news is lost. A
// queued job does not keep the ad alive.
void Ad::Notify(std::function<void(Ad&)> fire, double delaySeconds) {
    std::weak_ptr<Ad> weak = weak_from_this();
    Worker::Get().After(delaySeconds, [weak, fire = std::move(fire)] {
        auto self = weak.lock();
        if (!self)
            return;
        // Declared after self, so the mutex is released before self lets go of what may be the
        // last reference to the ad.
        std::lock_guard lock(self->mutex_);
        if (!self->detached_)
            fire(*self);
    });
}

void Ad::StartLoad(const AdRequest& request) {
    double delay = 0;
    // Read before the lock below, which ScriptOf takes too. The outcome is fixed now: a script set
    // during the delay affects later loads.
    UnitScript script = Sdk::ScriptOf(unitId_);
    {
        std::lock_guard lock(S().mutex);
        S().requests.push_back({unitId_, request.testDevices()});
        delay = S().loadDelay;
    }
    Notify(
        [script](Ad& ad) {
            if (script.fill) {
                // Set before the handler is called, so a handler that shows the ad at once finds
                // it loaded.
                ad.loaded_ = true;
                if (ad.OnAdLoaded)
                    ad.OnAdLoaded();
            } else if (ad.OnAdFailedToLoad) {
                ad.OnAdFailedToLoad(script.noFillMessage);
            }
        },
        delay);
}

void Ad::NotifyClosed() {
    // Cleared here and not in the job, so a closed ad needs a new load before it can show again.
    loaded_ = false;
    Notify([](Ad& ad) {
        if (ad.OnAdClosed)
            ad.OnAdClosed();
    });
}

void Ad::NotifyOpening() {
    Notify([](Ad& ad) {
        if (ad.OnAdOpening)
            ad.OnAdOpening();
    });
}

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position)
    : Ad(std::move(unitId)), size_(size), position_(position) {}

void BannerView::ClearOwnFields() {
    OnAdLeavingApplication = nullptr;
}

void BannerView::Show() {
    std::weak_ptr<Ad> weak = weak_from_this();
    const BannerView* key = this;
    AdSize size = size_;
    bool bottom = position_ == AdPosition::Bottom;
    OnMain([weak, key, size, bottom] {
        // The key is an address that is not followed; weak tells whether the banner still lives.
        // Testing it first keeps the map lookup from adding an entry for a dead one. A banner
        // already shown is left alone.
        if (weak.expired() || g_banners[key])
            return;
        GameObject* root = MakeCanvas("AdBanner");
        // Design units are 3 to the dp on the 1080-unit-wide design screen.
        float h = size.height * 3.0f;
        Image* bar = Stretched(root, "Banner", Color(0.2f, 0.45f, 0.85f, 1),
                               {0, bottom ? 0.f : 1.f}, {1, bottom ? 0.f : 1.f});
        // Both anchors lie on one screen edge and the pivot on the same edge, so the bar grows
        // inward from it; a height of 50 dp makes it 150 units tall.
        bar->rectTransform()->SetPivot({0.5f, bottom ? 0.f : 1.f});
        bar->rectTransform()->SetSizeDelta({0, h});
        g_banners[key] = root;
    });
}

void BannerView::Hide() {
    // The address alone is enough, which lets the destructor call this when no weak pointer to the
    // ad can be locked any more.
    const BannerView* key = this;
    OnMain([key] {
        auto it = g_banners.find(key);
        if (it == g_banners.end())
            return;
        if (it->second)
            Runtime::Require().Destroy(it->second.get());
        g_banners.erase(it);
    });
}

BannerView::~BannerView() {
    Hide();
}

void InterstitialAd::ClearOwnFields() {
    OnAdLeavingApplication = nullptr;
}

void InterstitialAd::Show() {
    if (!IsLoaded())
        return;
    std::weak_ptr<Ad> weak = weak_from_this();
    // If the ad is released before this runs, nothing is shown and no opening news is sent.
    OnMain([weak] {
        if (auto ad = weak.lock()) {
            ShowFullScreen(ad, false);
            ad->NotifyOpening();
        }
    });
}

void InterstitialAd::Destroy() {
    std::weak_ptr<Ad> weak = weak_from_this();
    loaded_ = false;
    Detach();
    OnMain([weak] {
        // Neither pointer ordering before the other means they share one owner. This still works
        // when the ad has already been freed and lock would give null. The overlay is destroyed
        // directly, without Close, so no closed news is sent.
        if (g_fullScreen && !weak.owner_before(g_fullScreen->ad) &&
            !g_fullScreen->ad.owner_before(weak)) {
            Runtime::Require().Destroy(g_fullScreen->gameObject());
            g_fullScreen.Reset();
        }
    });
}

void RewardedAd::ClearOwnFields() {
    OnAdFailedToShow = nullptr;
    OnUserEarnedReward = nullptr;
}

void RewardedAd::Show() {
    if (!IsLoaded())
        return;
    UnitScript script = Sdk::ScriptOf(unitId_);
    // A scripted failure is reported through the worker and nothing is drawn; loaded_ stays set,
    // so Show can be called again.
    if (script.failToShow) {
        Notify([msg = script.failToShowMessage](Ad& ad) {
            auto& self = static_cast<RewardedAd&>(ad);
            if (self.OnAdFailedToShow)
                self.OnAdFailedToShow(msg);
        });
        return;
    }
    std::weak_ptr<Ad> weak = weak_from_this();
    OnMain([weak] {
        if (auto ad = weak.lock()) {
            ShowFullScreen(ad, true);
            ad->NotifyOpening();
        }
    });
}

void RewardedAd::GrantReward(const std::string& type, double amount) {
    // Type and amount are copied into the job, because the overlay whose script they come from may
    // be gone when it runs.
    Notify([type, amount](Ad& ad) {
        auto& self = static_cast<RewardedAd&>(ad);
        if (self.OnUserEarnedReward)
            self.OnUserEarnedReward(type, amount);
    });
}

}  // namespace ge::ads
