#pragma once
// The desktop stand-in of the mobile advertising SDK: the operations and
// notifications a phone SDK offers (application id, requests naming test
// devices, banner views, interstitials, rewarded ads), with outcomes that a
// settings file or a test scripts per ad unit id.
//
// Threads: every operation may be called from any thread. Notifications
// (the On... fields) arrive on the SDK's own worker thread, one at a time
// and in the order they were caused, never on the caller's thread. The
// placeholder overlays of shown ads live in the scene and are made, driven
// and destroyed only on the main thread (operations post there).
//
// Ownership: ads are shared objects; the worker holds only weak references,
// so an ad that its owner drops receives nothing more. Detach() clears the
// notification fields and returns only once no notification of that ad is
// running, so an owner may detach and then die safely.
//
// Settings for manual play: "ads.cfg" in the persistent data folder, read by
// Initialize. One directive a line, '#' starts a comment:
//   delay <seconds>                  load time of every ad (default 0.3)
//   nofill <unitId> <message...>     loads of this unit fail with the message
//   failshow <unitId> <message...>   a rewarded ad of this unit fails to show
//   reward <unitId> <seconds> <amount> <type>   countdown and reward
//   noreward <unitId>                the shown rewarded ad closes unrewarded

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ge::ads {

enum class AdPosition { Top, Bottom };

// Sizes in density-independent units (dp). The portrait design screen is
// 360 dp wide whatever its pixels, and its safe area is the whole window.
struct AdSize {
    int width = 320;
    int height = 50;
    bool adaptive = false;

    // An anchored adaptive banner for a width in dp: the height grows with
    // the width (about 15 %) between 50 and 90 dp.
    static AdSize AnchoredAdaptiveBanner(int widthDp);
    // The safe-area width of the screen in dp.
    static int SafeAreaWidthDp();
    // Pixels of the current screen per dp.
    static float PixelsPerDp();
};

class AdRequest {
public:
    class Builder;
    const std::vector<std::string>& testDevices() const { return testDevices_; }

private:
    std::vector<std::string> testDevices_;
};

class AdRequest::Builder {
public:
    Builder& AddTestDevice(std::string deviceId);
    AdRequest Build() const { return request_; }

private:
    AdRequest request_;
};

// What a unit id does when it is loaded and shown.
struct UnitScript {
    bool fill = true;
    std::string noFillMessage = "No fill.";
    // Rewarded ads only: Show reports a failure to show instead of opening.
    bool failToShow = false;
    std::string failToShowMessage = "Ad failed to show.";
    // Rewarded ads only: the viewer closes before the countdown ends.
    bool closeWithoutReward = false;
    double rewardSeconds = 5;  // game time of the countdown
    double rewardAmount = 10;
    std::string rewardType = "coins";
};

// One load request as the SDK received it (for tests and the log).
struct RequestRecord {
    std::string unitId;
    std::vector<std::string> testDevices;
};

class Sdk {
public:
    // Reads "ads.cfg" from the running program's data folder when present.
    static void Initialize(std::string appId);
    static bool initialized();
    static std::string appId();

    static void SetLoadDelay(double seconds);
    static void Script(const std::string& unitId, UnitScript script);
    static UnitScript ScriptOf(const std::string& unitId);
    // Reads settings in the format above; unknown directives are logged.
    static void LoadSettings(const std::filesystem::path& file);
    // Forgets scripts, requests, the application id and the delay; waits
    // for the notifications in flight. For tests.
    static void Reset();

    static std::vector<RequestRecord> Requests();
    // Blocks until every notification caused so far has been delivered.
    static void Flush();

    // Main thread: the shown full-screen placeholder's close control, as a
    // tap. Returns false when no full-screen ad is on screen.
    static bool TapClose();
    // Main thread: whether a full-screen placeholder / a banner is on screen.
    static bool FullScreenShown();
    static bool BannerShown();
};

// The notification fields shared by the three kinds.
class Ad : public std::enable_shared_from_this<Ad> {
public:
    explicit Ad(std::string unitId) : unitId_(std::move(unitId)) {}
    virtual ~Ad() = default;
    const std::string& unitId() const { return unitId_; }

    std::function<void()> OnAdLoaded;
    std::function<void(const std::string& message)> OnAdFailedToLoad;
    std::function<void()> OnAdOpening;
    std::function<void()> OnAdClosed;

    // Thread-safe: clears the fields and waits for a running notification.
    void Detach();
    bool IsLoaded() const;

    // Main thread, for the placeholder: the viewer closed it / it appeared.
    void NotifyClosed();
    void NotifyOpening();

protected:
    virtual void ClearOwnFields() {}
    void StartLoad(const AdRequest& request);
    // Delivers on the worker thread unless detached or dropped.
    void Notify(std::function<void(Ad&)> fire, double delaySeconds = 0);

    std::string unitId_;
    mutable std::recursive_mutex mutex_;
    std::atomic<bool> loaded_ = false;
    bool detached_ = false;
};

class BannerView : public Ad {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    ~BannerView() override;
    std::function<void()> OnAdLeavingApplication;
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }

    void LoadAd(const AdRequest& request) { StartLoad(request); }
    // A bar of the banner's size at its edge of the screen.
    void Show();
    void Hide();

private:
    void ClearOwnFields() override;
    AdSize size_;
    AdPosition position_;
};

class InterstitialAd : public Ad {
public:
    explicit InterstitialAd(std::string unitId) : Ad(std::move(unitId)) {}
    std::function<void()> OnAdLeavingApplication;
    void LoadAd(const AdRequest& request) { StartLoad(request); }
    // A full-screen placeholder with a close control; opening is notified
    // when it appears, closed when the control is tapped.
    void Show();
    // Takes the placeholder down without a notification.
    void Destroy();

private:
    void ClearOwnFields() override;
};

class RewardedAd : public Ad {
public:
    explicit RewardedAd(std::string unitId) : Ad(std::move(unitId)) {}
    std::function<void(const std::string& message)> OnAdFailedToShow;
    std::function<void(const std::string& type, double amount)> OnUserEarnedReward;
    void LoadAd(const AdRequest& request) { StartLoad(request); }
    // A full-screen placeholder with a countdown bar; the reward is notified
    // when the countdown ends, closed when the control is tapped.
    void Show();
    // Main thread, for the placeholder: the countdown ended.
    void GrantReward(const std::string& type, double amount);

private:
    void ClearOwnFields() override;
};

}  // namespace ge::ads
