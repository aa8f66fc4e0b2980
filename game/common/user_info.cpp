/*
 * Builds the single player profile from the preference store and writes its changes back there.
 * The first GetInstance makes a set of defaults from the default profile, then Load takes each
 * field from the store and falls back to its default where the stored value is absent or bad. Load
 * also settles what an interrupted run left behind: a borrowed life, or a win whose next level was
 * not opened. After that the setters write one key and then the field, while the two record lists
 * are changed in memory and stored by their Save methods. Listeners hear of a change when the
 * matching Notify method is called.
 */
#include "game/common/user_info.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <set>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "game/common/game_constant.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/datetime.h"
#include "gameengine/core/log.h"
#include "gameengine/prefs/player_prefs.h"

namespace RareDaros::Quillory::Common {

namespace {

using ge::PlayerPrefs;
using Json = nlohmann::ordered_json;

// Sizes the level list and bounds the level numbers read from the store. If it grows, Load fills
// the new levels with default records; if it shrinks, stored records above it are dropped with an
// error.
constexpr int kLevelCount = GameConstant::LEVEL_COUNT;
// Gift records exist at multiples of this step: 10, 20, 30 and so on up to the level count.
constexpr int kGiftStep = 10;

// Reports and nothing more: the caller applies the fallback itself.
void BadValue(std::string_view key, std::string_view value, std::string_view fallback) {
    ge::Log::Error("UserInfo: bad stored value under " + std::string(key) + ": \"" +
                   std::string(value) + "\"; using the default " + std::string(fallback));
}

// The capital letter is part of the stored form. ParseBool ignores letter case, so these texts
// read back as the same values.
std::string BoolText(bool value) {
    return value ? "True" : "False";
}

// Letter case is ignored but spaces are not: "TRUE" gives true, while " true" and "1" give none.
std::optional<bool> ParseBool(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "true")
        return true;
    if (lower == "false")
        return false;
    return std::nullopt;
}

// The whole text must be one decimal number. Empty text, a leading space or plus sign, trailing
// characters as in "12x", and a number too large for 64 bits give none, as does a value outside
// the calendar.
std::optional<int64_t> ParseTicks(std::string_view text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    if (value < 0 || value > ge::DateTime::MaxTicks)
        return std::nullopt;
    return value;
}

// Unlike ParseTicks, allows white space around the number, as an XML element's text may hold line
// breaks and indentation: "\n 5 " gives 5. A minus sign is accepted, so the caller checks the
// range.
std::optional<int> ParseDecimal(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The integer under the key, or the fallback (not written back). A value of
// another type, or outside [min, max], is reported.
int ReadInt(std::string_view key, int fallback, int min, int max) {
    if (!PlayerPrefs::HasKey(key))
        return fallback;
    // The store returns the given default when the key holds no integer, so two reads with
    // different defaults reveal it. A stored 7 gives 7 and 7; a stored text gives 0 and 1.
    const int a = PlayerPrefs::GetInt(key, 0);
    const int b = PlayerPrefs::GetInt(key, 1);
    if (a != b) {  // only the defaults differ: the key holds no integer
        BadValue(key, PlayerPrefs::GetString(key, "(not an integer)"), std::to_string(fallback));
        return fallback;
    }
    if (a < min || a > max) {
        BadValue(key, std::to_string(a), std::to_string(fallback));
        return fallback;
    }
    return a;
}

// The stored text, none when absent or empty. A key that holds a number is
// not a text the game wrote: reported, and absent.
std::optional<std::string> ReadText(std::string_view key) {
    if (!PlayerPrefs::HasKey(key))
        return std::nullopt;
    std::string text = PlayerPrefs::GetString(key, "");
    if (!text.empty())
        return text;
    // Tells a stored empty text from a number. The empty text comes back as it is, whatever the
    // default, while a key that holds a number returns the default "?". A stored "?" cannot reach
    // this line, because it was returned above as a text.
    if (PlayerPrefs::GetString(key, "?") == "?")
        BadValue(key, std::to_string(PlayerPrefs::GetInt(key, 0)) + " (a number)", "value");
    return std::nullopt;
}

// Reads one field of a JSON record as bool or int. An absent field gives none and leaves `bad`
// alone, so the caller can supply a default; a field of the wrong type sets `bad`. `bad` is never
// cleared here, so one flag can gather the result of several calls.
template <class T>
std::optional<T> Member(const Json& object, const char* name, bool& bad) {
    auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean())
            return it->template get<bool>();
    } else {
        if (it->is_number_integer()) {
            // Read as 64 bits first so that the range can be tested before narrowing: 3000000000
            // is refused instead of turning into some other int. A number written as 3.0 is not an
            // integer to the JSON library and is refused too.
            const auto v = it->template get<int64_t>();
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                return static_cast<int>(v);
        }
    }
    bad = true;
    return std::nullopt;
}

std::optional<Json> ParseArray(std::string_view json) {
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value
    // and damaged text cannot end the load.
    Json parsed = Json::parse(json.begin(), json.end(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        return std::nullopt;
    return parsed;
}

// Levels start at 1 and are added in order, which puts level n at index n - 1. Load and its users
// of the list rely on that position.
std::vector<LevelInfo> DefaultLevelInfos() {
    std::vector<LevelInfo> infos;
    for (int level = 1; level <= kLevelCount; ++level)
        infos.push_back({false, level, 0, 0});
    return infos;
}

// One locked, unreceived gift for each multiple of the step. With 260 levels that makes 26
// records, for levels 10 to 260.
std::vector<LevelGiftInfo> DefaultLevelGiftInfos() {
    std::vector<LevelGiftInfo> infos;
    for (int level = kGiftStep; level <= kLevelCount; level += kGiftStep)
        infos.push_back({level, false, false});
    return infos;
}

}  // namespace

std::shared_ptr<UserInfo> UserInfo::m_userInfo;

UserInfo::UserInfo() : m_currentLevel(1) {}

// Later calls return the same object without touching the store. The first call needs the defaults
// even when the store is full, because Load chooses between stored value and default key by key.
std::shared_ptr<UserInfo> UserInfo::GetInstance() {
    if (m_userInfo)
        return m_userInfo;
    std::shared_ptr<UserInfo> defaults = GetDefaultUserInfo();
    if (!defaults) {
        ge::Log::Error(std::string("UserInfo: no default profile at ") + kDefaultProfilePath +
                       "; counts start at 0");
        defaults = std::make_shared<UserInfo>();
        const int64_t now = ge::DateTime::Now().Ticks();
        defaults->m_lifeTime = now;
        defaults->m_infiniteLife = true;
        // Counts from now, but Load writes this end time to the store when none is there. Later
        // starts read the stored time and do not get a new period.
        defaults->m_infiniteTime = now + kFirstInfiniteTicks;
        defaults->levelInfos = DefaultLevelInfos();
        defaults->levelGiftInfos = DefaultLevelGiftInfos();
    }
    // Made the single instance before anything is read, so that writes
    // during the load act on it.
    m_userInfo = std::make_shared<UserInfo>();
    std::shared_ptr<UserInfo> profile = m_userInfo;
    try {
        // One batch: a program killed while loading must not have charged the
        // borrowed life yet kept its flag, to be charged again next time.
        PlayerPrefs::Batch([&] { profile->Load(*defaults); });
    } catch (...) {
        m_userInfo.reset();  // a store that refuses writes: the next call tries again
        throw;
    }
    return profile;
}

// Code that still holds the old pointer keeps a working object with its own fields, and its
// setters write the same keys as the next instance.
void UserInfo::ResetInstance() {
    m_userInfo.reset();
}

// Fills a separate object directly through its fields, not its setters, so asking for the defaults
// writes nothing to the store.
std::shared_ptr<UserInfo> UserInfo::GetDefaultUserInfo() {
    auto text = ge::Resources::Load<ge::TextAsset>(kDefaultProfilePath);
    if (!text)
        return nullptr;
    pugi::xml_document doc;
    const std::string_view xml = text->text();
    if (!doc.load_buffer(xml.data(), xml.size())) {
        ge::Log::Error(std::string(kDefaultProfilePath) + ": not XML");
        return nullptr;
    }
    // The element is looked for below the document's root element; a root that is itself named
    // player does not count.
    pugi::xml_node player = doc.document_element().child("player");
    if (!player) {
        ge::Log::Error(std::string(kDefaultProfilePath) + ": no element player");
        return nullptr;
    }
    // An absent element is a silent 0, while one that is there but empty, not a number or negative
    // is logged and also becomes 0. One bad count therefore does not cost the other values of the
    // profile.
    auto count = [&](const char* tag) {
        pugi::xml_node node = player.child(tag);
        if (!node)
            return 0;
        std::optional<int> v = ParseDecimal(node.text().get());
        if (!v || *v < 0) {
            ge::Log::Error(std::string(kDefaultProfilePath) + ": " + tag + " is not a count: \"" +
                           node.text().get() + "\"; using 0");
            return 0;
        }
        return *v;
    };
    auto info = std::make_shared<UserInfo>();
    info->m_life = count("life");
    info->m_coin = count("coin");
    info->m_rainbowBubbleCount = count("rainbowBubble");
    info->m_lightningBubbleCount = count("lightningBubble");
    info->m_fireBubbleCount = count("fireBubble");
    const int64_t now = ge::DateTime::Now().Ticks();
    info->m_currentLevel = 1;
    info->m_lifeTime = now;
    info->m_infiniteLife = true;
    info->m_infiniteTime = now + kFirstInfiniteTicks;
    info->levelInfos = DefaultLevelInfos();
    info->levelGiftInfos = DefaultLevelGiftInfos();
    return info;
}

// Runs inside the batch opened by GetInstance, and its order matters. The life count and the
// borrow flag are read before the life is charged, and the level list is complete before the
// current level's record is looked up. The level moves on by at most one step per load. Damaged
// integers are replaced in memory and their keys stay as they are, unlike the text fields below.
void UserInfo::Load(const UserInfo& d) {
    constexpr int kMax = std::numeric_limits<int>::max();
    m_coin = ReadInt(KEY_USERINFO_COIN, d.m_coin, 0, kMax);
    m_life = ReadInt(KEY_USERINFO_LIVE, d.m_life, 0, kMax);
    // The range is more than a plausibility check: this value minus 1 is used below as an index
    // into levelInfos.
    m_currentLevel = ReadInt(KEY_USERINFO_CURRENTLEVEL, d.m_currentLevel, 1, kLevelCount);
    m_fireBubbleCount = ReadInt(KEY_USERINFO_BUBBLE_COUNT_FIRE, d.m_fireBubbleCount, 0, kMax);
    m_lightningBubbleCount =
        ReadInt(KEY_USERINFO_BUBBLE_COUNT_LIGHTNING, d.m_lightningBubbleCount, 0, kMax);
    m_rainbowBubbleCount =
        ReadInt(KEY_USERINFO_BUBBLE_COUNT_RAINBOW, d.m_rainbowBubbleCount, 0, kMax);
    m_starCount = ReadInt(KEY_USERINFO_STARCOUNT, d.m_starCount, 0, kMax);

    // A text value absent (or bad) takes its default through its setter,
    // which writes it; a good one is only read.
    auto flag = [](std::string_view key, bool fallback, bool& field, auto set) {
        std::optional<std::string> text = ReadText(key);
        if (text) {
            if (std::optional<bool> v = ParseBool(*text)) {
                field = *v;
                return;
            }
            BadValue(key, *text, BoolText(fallback));
        }
        set(fallback);
    };
    // Tick counts go through text because they do not fit the int that the store's integer calls
    // use.
    auto ticks = [](std::string_view key, int64_t fallback, int64_t& field, auto set) {
        std::optional<std::string> text = ReadText(key);
        if (text) {
            if (std::optional<int64_t> v = ParseTicks(*text)) {
                field = *v;
                return;
            }
            BadValue(key, *text, std::to_string(fallback));
        }
        set(fallback);
    };
    flag(KEY_USERINFO_IS_REMOVE_AD, d.m_isAdRemove, m_isAdRemove,
         [this](bool v) { SetIsAdRemove(v); });
    flag(KEY_USERINFO_HASBORROWLIFE, d.m_hasBorrowLift, m_hasBorrowLift,
         [this](bool v) { SetHasBorrowLife(v); });
    flag(KEY_USERINFO_HADGOTSTARREWARD, d.m_hadGotStarReward, m_hadGotStarReward,
         [this](bool v) { SetHadGotStarReward(v); });
    flag(KEY_USERINFO_INFINITE_LIFE, d.m_infiniteLife, m_infiniteLife,
         [this](bool v) { SetInfiniteLife(v); });
    ticks(KEY_USERINFO_INFINITE_TIME, d.m_infiniteTime, m_infiniteTime,
          [this](int64_t v) { SetInfiniteTime(v); });
    m_signTimes = ReadInt(KEY_USERINFO_SIGNTIMES, d.m_signTimes, 0, kMax);
    ticks(KEY_USERINFO_SIGNTIME, d.m_signTime, m_signTime, [this](int64_t v) { SetSignTime(v); });
    ticks(KEY_USERINFO_LIFE_TIME, d.m_lifeTime, m_lifeTime, [this](int64_t v) { SetLifeTime(v); });
    ticks(KEY_USERINFO_SHOP_VIDEO_TIME, d.m_shopVideoTime, m_shopVideoTime,
          [this](int64_t v) { SetShopVideoTime(v); });
    ticks(KEY_USERINFO_GIFT_TIME, d.m_giftTime, m_giftTime, [this](int64_t v) { SetGiftTime(v); });

    // The game stopped during a level: the life it borrowed is charged now.
    // Never below 0, so a damaged store cannot make the lives negative.
    if (m_hasBorrowLift) {
        // With 5 lives stored and the flag set, the player starts with 4; with 0 lives the count
        // stays 0. Clearing the flag next keeps the following load from charging again.
        SetLife(std::max(0, m_life - 1));
        SetHasBorrowLife(false);
    }

    // Shared by both lists, so readList empties it after logging; otherwise the errors of the
    // first list would be reported again under the second key.
    std::vector<std::string> errors;
    // Gives none both when nothing is stored and when the text is not a list, and the caller then
    // keeps its defaults. Good records of a partly bad list are still returned. Nothing is written
    // back under the list's own key here; the repaired list reaches it with the next Save call.
    auto readList = [&errors](std::string_view key, auto parse) {
        using List = typename decltype(parse(std::string_view(), errors))::value_type;
        std::optional<std::string> text = ReadText(key);
        if (!text)
            return std::optional<List>();
        auto list = parse(*text, errors);
        if (!list) {
            // The records are a player's whole progress: the damaged text is
            // kept aside, where a person can still recover it, before the
            // defaults are written over it.
            const std::string aside = std::string(key) + std::string(kDamagedSuffix);
            PlayerPrefs::SetString(aside, *text);
            ge::Log::Error("UserInfo: the stored " + std::string(key) +
                           " is not a JSON list; starting from the default records (" +
                           std::to_string(text->size()) + " bytes kept under " + aside + ")");
        }
        for (const std::string& e : errors)
            ge::Log::Error("UserInfo: " + std::string(key) + ": " + e);
        errors.clear();
        return list;
    };

    // Level records by level: a record for each level 1..260, the stored
    // ones where they are good, so the record of level n is always at n - 1.
    std::vector<LevelInfo> levels = d.levelInfos;
    // Both ways of building the defaults give a full list. The check guards the indexing below,
    // which has no bounds test of its own.
    if (levels.size() != static_cast<size_t>(kLevelCount))
        levels = DefaultLevelInfos();
    if (auto stored = readList(KEY_USERINFO_LEVELINFOS, &UserInfo::LevelInfosFromJson)) {
        levels = DefaultLevelInfos();
        // The parser has already limited the level to 1..kLevelCount and removed repeats, so each
        // index is in range and is written at most once. A stored list with just levels 2 and 5
        // replaces indexes 1 and 4 and leaves the rest at their defaults.
        for (const LevelInfo& info : *stored)
            levels[static_cast<size_t>(info.level - 1)] = info;
    }
    levelInfos = std::move(levels);

    std::vector<LevelGiftInfo> gifts = d.levelGiftInfos;
    if (auto stored = readList(KEY_USERINFO_LEVELGIFTINFOS, &UserInfo::LevelGiftInfosFromJson))
        gifts = std::move(*stored);
    // Missing gifts are appended, not inserted in order: stored levels 10 and 30 become 10, 30,
    // 20, 40 and so on. Find a gift by its level, not by its position.
    for (int level = kGiftStep; level <= kLevelCount; level += kGiftStep) {
        const bool listed =
            std::any_of(gifts.begin(), gifts.end(),
                        [level](const LevelGiftInfo& g) { return g.level == level; });
        if (!listed)
            gifts.push_back({level, false, false});
    }
    levelGiftInfos = std::move(gifts);

    // The game stopped between a win and its unlock: open the next level.
    if (levelInfos[static_cast<size_t>(m_currentLevel - 1)].isPass && m_currentLevel < kLevelCount)
        SetCurrentLevel(m_currentLevel + 1);

    // Load takes no value from this key. The removal is part of the same batch as the writes
    // above.
    PlayerPrefs::DeleteKey(KEY_USERINFO);
}

// Protects the fields as well as the store: a body that throws halfway, or a batch that fails at
// its end, restores both. Listener lists are not part of this, and notifications sent from inside
// the body cannot be taken back, so notify after Batch returns.
void UserInfo::Batch(const std::function<void()>& body) {
    // StoredFields returns references, and make_tuple turns them into copies. Keeping the
    // references would make the restore below assign each field to itself. A new stored field must
    // be added to StoredFields or it will not be restored.
    auto saved =
        std::apply([](const auto&... field) { return std::make_tuple(field...); }, StoredFields());
    try {
        PlayerPrefs::Batch(body);
    } catch (...) {
        // Assigning to a tuple of references writes through to the members. The record lists are
        // replaced as well, so references to single records taken before the batch are no longer
        // valid.
        StoredFields() = std::move(saved);
        throw;
    }
}

// ---- properties: the store first, so a refused write leaves the field

void UserInfo::SetHadGotStarReward(bool value) {
    // The key's text ends in ISFIRSTGETSTARREWARD, unlike the constant's name, but the flag is
    // stored as it is, not negated. Changing the text would lose the flag of existing players.
    PlayerPrefs::SetString(KEY_USERINFO_HADGOTSTARREWARD, BoolText(value));
    m_hadGotStarReward = value;
}
// Like the other setters, does not check the value. Keep it at 0 or above: a stored -5 would be
// reported at the next load and replaced by the default.
void UserInfo::SetCoin(int value) {
    PlayerPrefs::SetInt(KEY_USERINFO_COIN, value);
    m_coin = value;
}
void UserInfo::SetLife(int value) {
    PlayerPrefs::SetInt(KEY_USERINFO_LIVE, value);
    m_life = value;
}
void UserInfo::SetLightningBubbleCount(int value) {
    PlayerPrefs::SetInt(KEY_USERINFO_BUBBLE_COUNT_LIGHTNING, value);
    m_lightningBubbleCount = value;
}
void UserInfo::SetFireBubbleCount(int value) {
    PlayerPrefs::SetInt(KEY_USERINFO_BUBBLE_COUNT_FIRE, value);
    m_fireBubbleCount = value;
}
void UserInfo::SetRainbowBubbleCount(int value) {
    PlayerPrefs::SetInt(KEY_USERINFO_BUBBLE_COUNT_RAINBOW, value);
    m_rainbowBubbleCount = value;
}
void UserInfo::SetSignTimes(int value) {
    PlayerPrefs::SetInt(KEY_USERINFO_SIGNTIMES, value);
    m_signTimes = value;
}
// Keep the value within 0..MaxTicks, the range ParseTicks accepts; the other tick setters share
// this rule.
void UserInfo::SetSignTime(int64_t value) {
    PlayerPrefs::SetString(KEY_USERINFO_SIGNTIME, std::to_string(value));
    m_signTime = value;
}
void UserInfo::SetLifeTime(int64_t value) {
    PlayerPrefs::SetString(KEY_USERINFO_LIFE_TIME, std::to_string(value));
    m_lifeTime = value;
}
void UserInfo::SetGiftTime(int64_t value) {
    PlayerPrefs::SetString(KEY_USERINFO_GIFT_TIME, std::to_string(value));
    m_giftTime = value;
}
void UserInfo::SetShopVideoTime(int64_t value) {
    PlayerPrefs::SetString(KEY_USERINFO_SHOP_VIDEO_TIME, std::to_string(value));
    m_shopVideoTime = value;
}
// The value must be in 1..kLevelCount. Anything else is stored without complaint, but the next
// load rejects it and the player is back at the default level.
void UserInfo::SetCurrentLevel(int value) {
    PlayerPrefs::SetInt(KEY_USERINFO_CURRENTLEVEL, value);
    m_currentLevel = value;
}
void UserInfo::SetInfiniteLife(bool value) {
    PlayerPrefs::SetString(KEY_USERINFO_INFINITE_LIFE, BoolText(value));
    m_infiniteLife = value;
}
void UserInfo::SetInfiniteTime(int64_t value) {
    PlayerPrefs::SetString(KEY_USERINFO_INFINITE_TIME, std::to_string(value));
    m_infiniteTime = value;
}
void UserInfo::SetIsAdRemove(bool value) {
    PlayerPrefs::SetString(KEY_USERINFO_IS_REMOVE_AD, BoolText(value));
    m_isAdRemove = value;
}
void UserInfo::SetStarCount(int value) {
    PlayerPrefs::SetInt(KEY_USERINFO_STARCOUNT, value);
    m_starCount = value;
}
// While true is in the store, the next load takes one life. Clear it once the borrowed life has
// been settled during play.
void UserInfo::SetHasBorrowLife(bool value) {
    PlayerPrefs::SetString(KEY_USERINFO_HASBORROWLIFE, BoolText(value));
    m_hasBorrowLift = value;
}

// ---- record lists

std::string UserInfo::LevelInfosToJson(const std::vector<LevelInfo>& infos) {
    // Starts as an array so that an empty list is stored as "[]". A plain Json value would be
    // written as "null", which the reader does not accept as a list.
    Json list = Json::array();
    for (const LevelInfo& i : infos) {
        // Each inner pair begins with a text, which makes the library build an object and not
        // nested arrays. The names must match those used in LevelInfosFromJson.
        list.push_back({{"isPass", i.isPass},
                        {"level", i.level},
                        {"score", i.score},
                        {"starCount", i.starCount}});
    }
    return list.dump();
}

std::string UserInfo::LevelGiftInfosToJson(const std::vector<LevelGiftInfo>& infos) {
    Json list = Json::array();
    for (const LevelGiftInfo& g : infos)
        list.push_back(
            {{"level", g.level}, {"isUnlock", g.isUnlock}, {"hasReceive", g.hasReceive}});
    return list.dump();
}

// None means the text as a whole is unusable; an empty list means it was an array without a usable
// record. Load treats the two differently, since only the first puts the text aside. Kept records
// stay in stored order and need not cover each level.
std::optional<std::vector<LevelInfo>> UserInfo::LevelInfosFromJson(
    std::string_view json, std::vector<std::string>& errors) {
    std::optional<Json> list = ParseArray(json);
    if (!list)
        return std::nullopt;
    std::vector<LevelInfo> infos;
    std::set<int> seen;
    for (size_t n = 0; n < list->size(); ++n) {
        const Json& item = (*list)[n];
        const std::string where = "record " + std::to_string(n) + " " + item.dump();
        if (!item.is_object()) {
            errors.push_back(where + " is not an object; dropped");
            continue;
        }
        bool bad = false;
        LevelInfo info;
        // Absent fields take plain defaults: {"level":12} is a valid record, not passed, with
        // score 0 and no stars. An absent level becomes 0, which the range check below refuses.
        info.isPass = Member<bool>(item, "isPass", bad).value_or(false);
        info.level = Member<int>(item, "level", bad).value_or(0);
        info.score = Member<int>(item, "score", bad).value_or(0);
        info.starCount = Member<int>(item, "starCount", bad).value_or(0);
        if (bad || info.level < 1 || info.level > kLevelCount || info.score < 0 ||
            info.starCount < 0 || info.starCount > 3) {
            errors.push_back(where + " is not a level record; dropped");
            continue;
        }
        // Tested after the range check, so a malformed record does not use up its level: a later
        // good one for the same level is still accepted. Of two good ones, the first wins.
        if (!seen.insert(info.level).second) {
            errors.push_back(where + " repeats its level; dropped");
            continue;
        }
        infos.push_back(info);
    }
    return infos;
}

// Works as LevelInfosFromJson does, with the same rules for absent fields and repeats.
std::optional<std::vector<LevelGiftInfo>> UserInfo::LevelGiftInfosFromJson(
    std::string_view json, std::vector<std::string>& errors) {
    std::optional<Json> list = ParseArray(json);
    if (!list)
        return std::nullopt;
    std::vector<LevelGiftInfo> infos;
    std::set<int> seen;
    for (size_t n = 0; n < list->size(); ++n) {
        const Json& item = (*list)[n];
        const std::string where = "record " + std::to_string(n) + " " + item.dump();
        if (!item.is_object()) {
            errors.push_back(where + " is not an object; dropped");
            continue;
        }
        bool bad = false;
        LevelGiftInfo gift;
        gift.level = Member<int>(item, "level", bad).value_or(0);
        gift.isUnlock = Member<bool>(item, "isUnlock", bad).value_or(false);
        gift.hasReceive = Member<bool>(item, "hasReceive", bad).value_or(false);
        // The level must be a multiple of the step: 20 is accepted, 25 is dropped because 25 % 10
        // is 5. An absent level reads as 0 and fails the lower bound.
        if (bad || gift.level < kGiftStep || gift.level > kLevelCount ||
            gift.level % kGiftStep != 0) {
            errors.push_back(where + " is not a gift record; dropped");
            continue;
        }
        if (!seen.insert(gift.level).second) {
            errors.push_back(where + " repeats its level; dropped");
            continue;
        }
        infos.push_back(gift);
    }
    return infos;
}

// levelInfos is a public list changed in place, so edits to records are lost at exit unless this
// is called. If the store refuses the write, the edits stay in memory; make them inside Batch when
// they must be undone together.
void UserInfo::SaveLevelInfos() {
    const std::string json = LevelInfosToJson(levelInfos);
    if (!json.empty())
        PlayerPrefs::SetString(KEY_USERINFO_LEVELINFOS, json);
}

// Writes the list in its present order, including gifts that Load appended, so that order returns
// at the next load.
void UserInfo::SaveLevelGiftInfos() {
    const std::string json = LevelGiftInfosToJson(levelGiftInfos);
    if (!json.empty())
        PlayerPrefs::SetString(KEY_USERINFO_LEVELGIFTINFOS, json);
}

// ---- listeners

void UserInfo::AddCoinChangeCallback(ge::Action<int> c) {
    m_coinChangeCallbacks.Add(std::move(c));
}
// Pass a callback equal to the one added. One that is not listed is ignored.
void UserInfo::RemoveCoinChangeCallback(const ge::Action<int>& c) {
    m_coinChangeCallbacks.Remove(c);
}
// Sends the present total, not the difference: after SetCoin(30) and SetCoin(20), one call sends
// 20. The number is fixed when the call starts, so if a listener changes the coins, the listeners
// after it still receive the old total.
void UserInfo::NotifyCoinChange() {
    m_coinChangeCallbacks.Notify(m_coin);
}
void UserInfo::AddLifeChangeCallback(ge::Action<int> c) {
    m_lifeChangeCallbacks.Add(std::move(c));
}
void UserInfo::RemoveLifeChangeCallback(const ge::Action<int>& c) {
    m_lifeChangeCallbacks.Remove(c);
}
// A life charged during Load is not announced, so a new screen should read life() once when it
// opens.
void UserInfo::NotifyLifeChange() {
    m_lifeChangeCallbacks.Notify(m_life);
}
void UserInfo::AddShopVideoTimeChangeCallback(ge::Action<> c) {
    m_shopVideoTimeChangeCallbacks.Add(std::move(c));
}
void UserInfo::RemoveShopVideoTimeChangeCallback(const ge::Action<>& c) {
    m_shopVideoTimeChangeCallbacks.Remove(c);
}
// Carries no value; listeners read shopVideoTime() themselves, so set the time before calling
// this.
void UserInfo::NotifyShopVideoTimeChange() {
    m_shopVideoTimeChangeCallbacks.Notify();
}
void UserInfo::AddLightningBubbleCountChangeCallback(ge::Action<int> c) {
    m_lightningBubbleCountChangeCallbacks.Add(std::move(c));
}
void UserInfo::RemoveLightningBubbleCountChangeCallback(const ge::Action<int>& c) {
    m_lightningBubbleCountChangeCallbacks.Remove(c);
}
void UserInfo::NotifyLightningBubbleCountChange() {
    m_lightningBubbleCountChangeCallbacks.Notify(m_lightningBubbleCount);
}
void UserInfo::AddFireBubbleCountChangeCallback(ge::Action<int> c) {
    m_fireBubbleCountChangeCallbacks.Add(std::move(c));
}
void UserInfo::RemoveFireBubbleCountChangeCallback(const ge::Action<int>& c) {
    m_fireBubbleCountChangeCallbacks.Remove(c);
}
void UserInfo::NotifyFireBubbleCountChange() {
    m_fireBubbleCountChangeCallbacks.Notify(m_fireBubbleCount);
}
void UserInfo::AddRainbowBubbleCountChangeCallback(ge::Action<int> c) {
    m_rainbowBubbleCountChangeCallbacks.Add(std::move(c));
}
void UserInfo::RemoveRainbowBubbleCountChangeCallback(const ge::Action<int>& c) {
    m_rainbowBubbleCountChangeCallbacks.Remove(c);
}
void UserInfo::NotifyRainbowBubbleCountChange() {
    m_rainbowBubbleCountChangeCallbacks.Notify(m_rainbowBubbleCount);
}
void UserInfo::AddInfiniteLifeChangeCallback(ge::Action<bool> c) {
    m_infiniteLifeChangeCallbacks.Add(std::move(c));
}
void UserInfo::RemoveInfiniteLifeChangeCallback(const ge::Action<bool>& c) {
    m_infiniteLifeChangeCallbacks.Remove(c);
}
// Sends the flag without the end time. When both change, set both before this call, or a listener
// that reads infiniteTime() will see the old one.
void UserInfo::NotifyInfiniteLifeChange() {
    m_infiniteLifeChangeCallbacks.Notify(m_infiniteLife);
}

}  // namespace RareDaros::Quillory::Common
