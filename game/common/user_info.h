#pragma once
// UserInfo: the single player profile (coins, lives and their refill clock,
// infinite life, booster counts, current level, sign-in state, video timers,
// the remove-ads flag, stars, the borrowed-life flag, one record per level
// and per level gift), kept in the current runtime's preference store.
//
// Durability: every Set... writes its field's key before it returns, and the
// store commits each write on its own (synchronous FULL), so a change that
// returned survives the process being killed at any later moment. There is
// no save step, except for the two record lists, which SaveLevelInfos /
// SaveLevelGiftInfos write the same way. A write the store refuses (disk
// full, I/O error) throws ge::SystemException and leaves the field as it
// was, so memory never runs ahead of the file. Changes a reader relies on
// together go through Batch: all of them reach the file or none does, and
// when the batch throws, the fields (the record lists included) are put
// back with the store. Loading is one batch, so the borrowed life is
// charged together with clearing its flag. A grant of several goods outside
// a batch is durable good by good, in the order written.
//
// Stored forms: integers in the store's integer slot, booleans as "True" /
// "False", tick counts (100 ns since 0001-01-01, local clock) as decimal
// text, the record lists as JSON arrays of objects with the records'
// fields by name.
//
// Stored values are input. A value of the wrong type or out of its range
// (a count below 0, a level outside 1..260, a flag other than true/false
// in any letter case, a tick count that is not a decimal integer within
// the calendar) logs an error naming the key and the value, and the
// field takes its default; a text field's default is then written back.
// A record list that is not a JSON array logs an error and starts from the
// default records; single records that are malformed, out of range or
// repeated are dropped with an error, and the missing ones are supplied.
// A missing or broken default profile ("LevelData/playerInfo") logs an
// error and counts as all counts 0.
//
// Listeners: the profile does not announce its own changes; the screen that
// changes a value calls the matching Notify... afterwards. A callback is
// listed once (same target and operation); Notify calls a snapshot of the
// list in the order of registration, so a listener may add or remove
// callbacks while it runs (changes apply from the next Notify).
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/delegate.h"

namespace RareDaros::Quillory::Common {

struct LevelInfo {
    bool isPass = false;
    int level = 0;
    int score = 0;
    int starCount = 0;
};

struct LevelGiftInfo {
    int level = 0;
    bool isUnlock = false;
    bool hasReceive = false;
};

// A callback list with the profile's rules: no duplicates, snapshot calls.
template <class... Args>
class ChangeCallbacks {
public:
    using Callback = ge::Action<Args...>;
    void Add(Callback callback) {
        if (!callback)
            return;
        for (const Callback& c : callbacks_) {
            if (c == callback)
                return;
        }
        callbacks_.push_back(std::move(callback));
    }
    void Remove(const Callback& callback) {
        for (auto it = callbacks_.begin(); it != callbacks_.end(); ++it) {
            if (*it == callback) {
                callbacks_.erase(it);
                return;
            }
        }
    }
    void Notify(Args... args) const {
        const std::vector<Callback> snapshot = callbacks_;
        for (const Callback& c : snapshot)
            c(args...);
    }
    size_t size() const { return callbacks_.size(); }

private:
    std::vector<Callback> callbacks_;
};

class UserInfo : public PirnEngine::HotfixedObject {
public:
    static constexpr std::string_view KEY_USERINFO = "KEY_USERINFO";
    // A stored record list that does not parse is kept under its key with
    // this suffix ("KEY_USERINFO_LEVELINFOS.damaged"); a later damaged text
    // replaces it.
    static constexpr std::string_view kDamagedSuffix = ".damaged";
    static constexpr std::string_view KEY_USERINFO_COIN = "KEY_USERINFO_COIN";
    static constexpr std::string_view KEY_USERINFO_LIVE = "KEY_USERINFO_LIVE";
    static constexpr std::string_view KEY_USERINFO_IS_REMOVE_AD = "KEY_USERINFO_IS_REMOVE_AD";
    static constexpr std::string_view KEY_USERINFO_BUBBLE_COUNT_LIGHTNING =
        "KEY_USERINFO_BUBBLE_COUNT_LIGHTNING";
    static constexpr std::string_view KEY_USERINFO_BUBBLE_COUNT_FIRE =
        "KEY_USERINFO_BUBBLE_COUNT_FIRE";
    static constexpr std::string_view KEY_USERINFO_BUBBLE_COUNT_RAINBOW =
        "KEY_USERINFO_BUBBLE_COUNT_RAINBOW";
    static constexpr std::string_view KEY_USERINFO_SIGNTIMES = "KEY_USERINFO_SIGNTIMES";
    static constexpr std::string_view KEY_USERINFO_SIGNTIME = "KEY_USERINFO_SIGNTIME";
    static constexpr std::string_view KEY_USERINFO_INFINITE_LIFE = "KEY_USERINFO_INFINITE_LIFE";
    static constexpr std::string_view KEY_USERINFO_INFINITE_TIME = "KEY_USERINFO_INFINITE_TIME";
    static constexpr std::string_view KEY_USERINFO_LIFE_TIME = "KEY_USERINFO_LIFE_TIME";
    static constexpr std::string_view KEY_USERINFO_GIFT_TIME = "KEY_USERINFO_GIFT_TIME";
    static constexpr std::string_view KEY_USERINFO_SHOP_VIDEO_TIME = "KEY_USERINFO_SHOP_VIDEO_TIME";
    static constexpr std::string_view KEY_USERINFO_CURRENTLEVEL = "KEY_USERINFO_CURRENTLEVEL";
    static constexpr std::string_view KEY_USERINFO_LEVELINFOS = "KEY_USERINFO_LEVELINFOS";
    static constexpr std::string_view KEY_USERINFO_LEVELGIFTINFOS = "KEY_USERINFO_LEVELGIFTINFOS";
    static constexpr std::string_view KEY_USERINFO_STARCOUNT = "KEY_USERINFO_STARCOUNT";
    static constexpr std::string_view KEY_USERINFO_HASBORROWLIFE = "KEY_USERINFO_HASBORROWLIFE";
    static constexpr std::string_view KEY_USERINFO_HADGOTSTARREWARD =
        "KEY_USERINFO_ISFIRSTGETSTARREWARD";

    static constexpr const char* kDefaultProfilePath = "LevelData/playerInfo";
    // The infinite life of a first start: 30 minutes.
    static constexpr int64_t kFirstInfiniteTicks = 18'000'000'000;

    // The single profile, built from the store on the first call.
    static std::shared_ptr<UserInfo> GetInstance();
    // A new profile holding the defaults; none when "LevelData/playerInfo"
    // is missing or not a readable profile (logged).
    static std::shared_ptr<UserInfo> GetDefaultUserInfo();
    // Forgets the single profile, so the next GetInstance reads the store
    // again. Tests only; nothing calls it during a run.
    static void ResetInstance();

    UserInfo();

    bool hadGotStarReward() const { return m_hadGotStarReward; }
    void SetHadGotStarReward(bool value);
    int coin() const { return m_coin; }
    void SetCoin(int value);
    int life() const { return m_life; }
    void SetLife(int value);
    int lightningBubbleCount() const { return m_lightningBubbleCount; }
    void SetLightningBubbleCount(int value);
    int fireBubbleCount() const { return m_fireBubbleCount; }
    void SetFireBubbleCount(int value);
    int rainbowBubbleCount() const { return m_rainbowBubbleCount; }
    void SetRainbowBubbleCount(int value);
    int signTimes() const { return m_signTimes; }
    void SetSignTimes(int value);
    int64_t signTime() const { return m_signTime; }
    void SetSignTime(int64_t value);
    int64_t lifeTime() const { return m_lifeTime; }
    void SetLifeTime(int64_t value);
    int64_t giftTime() const { return m_giftTime; }
    void SetGiftTime(int64_t value);
    int64_t shopVideoTime() const { return m_shopVideoTime; }
    void SetShopVideoTime(int64_t value);
    int currentLevel() const { return m_currentLevel; }
    void SetCurrentLevel(int value);
    bool infiniteLife() const { return m_infiniteLife; }
    void SetInfiniteLife(bool value);
    int64_t infiniteTime() const { return m_infiniteTime; }
    void SetInfiniteTime(int64_t value);
    bool isAdRemove() const { return m_isAdRemove; }
    void SetIsAdRemove(bool value);
    int starCount() const { return m_starCount; }
    void SetStarCount(int value);
    bool hasBorrowLife() const { return m_hasBorrowLift; }
    void SetHasBorrowLife(bool value);

    // One record per level (index = level - 1) and per gift level.
    std::vector<LevelInfo> levelInfos;
    std::vector<LevelGiftInfo> levelGiftInfos;

    // Runs `body` as one preference batch (ge::PlayerPrefs::Batch); an
    // exception puts the profile's fields back as they were and goes on.
    void Batch(const std::function<void()>& body);

    // Write the lists as JSON; durable when they return (outside a batch).
    void SaveLevelInfos();
    void SaveLevelGiftInfos();

    // The JSON texts the lists are stored as, and their readers: none when
    // the text is not a JSON array; `errors` gets one line per dropped record.
    static std::string LevelInfosToJson(const std::vector<LevelInfo>& infos);
    static std::string LevelGiftInfosToJson(const std::vector<LevelGiftInfo>& infos);
    static std::optional<std::vector<LevelInfo>> LevelInfosFromJson(
        std::string_view json, std::vector<std::string>& errors);
    static std::optional<std::vector<LevelGiftInfo>> LevelGiftInfosFromJson(
        std::string_view json, std::vector<std::string>& errors);

    void AddCoinChangeCallback(ge::Action<int> callback);
    void RemoveCoinChangeCallback(const ge::Action<int>& callback);
    void NotifyCoinChange();
    void AddLifeChangeCallback(ge::Action<int> callback);
    void RemoveLifeChangeCallback(const ge::Action<int>& callback);
    void NotifyLifeChange();
    void AddShopVideoTimeChangeCallback(ge::Action<> callback);
    void RemoveShopVideoTimeChangeCallback(const ge::Action<>& callback);
    void NotifyShopVideoTimeChange();
    void AddLightningBubbleCountChangeCallback(ge::Action<int> callback);
    void RemoveLightningBubbleCountChangeCallback(const ge::Action<int>& callback);
    void NotifyLightningBubbleCountChange();
    void AddFireBubbleCountChangeCallback(ge::Action<int> callback);
    void RemoveFireBubbleCountChangeCallback(const ge::Action<int>& callback);
    void NotifyFireBubbleCountChange();
    void AddRainbowBubbleCountChangeCallback(ge::Action<int> callback);
    void RemoveRainbowBubbleCountChangeCallback(const ge::Action<int>& callback);
    void NotifyRainbowBubbleCountChange();
    void AddInfiniteLifeChangeCallback(ge::Action<bool> callback);
    void RemoveInfiniteLifeChangeCallback(const ge::Action<bool>& callback);
    void NotifyInfiniteLifeChange();

private:
    void Load(const UserInfo& defaults);
    // Every stored field, for Batch to save and put back.
    auto StoredFields() {
        return std::tie(m_hadGotStarReward, m_coin, m_life, m_lightningBubbleCount,
                        m_fireBubbleCount, m_rainbowBubbleCount, m_signTimes, m_signTime,
                        m_lifeTime, m_giftTime, m_shopVideoTime, m_currentLevel, m_infiniteLife,
                        m_infiniteTime, m_isAdRemove, m_starCount, m_hasBorrowLift, levelInfos,
                        levelGiftInfos);
    }

    static std::shared_ptr<UserInfo> m_userInfo;

    bool m_hadGotStarReward = false;
    int m_coin = 0;
    int m_life = 0;
    int m_lightningBubbleCount = 0;
    int m_fireBubbleCount = 0;
    int m_rainbowBubbleCount = 0;
    int m_signTimes = 0;
    int64_t m_signTime = 0;
    int64_t m_lifeTime = 0;
    int64_t m_giftTime = 0;
    int64_t m_shopVideoTime = 0;
    int m_currentLevel = 1;
    bool m_infiniteLife = false;
    int64_t m_infiniteTime = 0;
    bool m_isAdRemove = false;
    int m_starCount = 0;
    bool m_hasBorrowLift = false;

    ChangeCallbacks<int> m_coinChangeCallbacks;
    ChangeCallbacks<int> m_lifeChangeCallbacks;
    ChangeCallbacks<> m_shopVideoTimeChangeCallbacks;
    ChangeCallbacks<int> m_lightningBubbleCountChangeCallbacks;
    ChangeCallbacks<int> m_fireBubbleCountChangeCallbacks;
    ChangeCallbacks<int> m_rainbowBubbleCountChangeCallbacks;
    ChangeCallbacks<bool> m_infiniteLifeChangeCallbacks;
};

}  // namespace RareDaros::Quillory::Common
