/*
 * Loads the text, fonts and sprites of one language and refreshes the components that show them.
 * I18n::Awake copies the language table into the shared State, picks a language and calls
 * UpdateSystemLanguage, which loads the asset and then calls OnLanguageChange on each registered
 * component. Those components read back through the static I18n getters, so the new asset must be
 * in place before the walk. Components whose own node is inactive mark themselves dirty and catch
 * up when enabled. Reset drops the whole State when the runtime shuts down.
 */
#include "ui/i18n/i18n.h"

#include <algorithm>
#include <exception>

#include "framework/core/data_asset.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/prefs/player_prefs.h"

namespace RareDaros::I18n {

namespace {

bool RegisterClasses() {
    GE_REGISTER(LanguageInfo, "RareDaros.I18n.LanguageInfo")
        .Field("m_language", &LanguageInfo::m_language)
        .Field("m_languagePath", &LanguageInfo::m_languagePath);
    GE_REGISTER(I18nLanguage, "RareDaros.I18n.I18nLanguage")
        .Field("m_language", &I18nLanguage::m_language)
        .Field("m_textAsset", &I18nLanguage::m_textAsset)
        .Field("m_fonts", &I18nLanguage::m_fonts)
        .Field("m_sprites", &I18nLanguage::m_sprites);
    PirnEngine::RegisterDataAsset<I18nLanguage>();
    GE_REGISTER(I18n, "RareDaros.I18n.I18n").Field("m_languageInfos", &I18n::m_languageInfos);
    GE_REGISTER(BaseI18nComponent, "RareDaros.I18n.BaseI18nComponent")
        .Field("id", &BaseI18nComponent::id);
    GE_REGISTER(I18nText, "RareDaros.I18n.I18nText").Base<BaseI18nComponent>();
    GE_REGISTER(I18nBitmapFontText, "RareDaros.I18n.I18nBitmapFontText")
        .Base<I18nText>()
        .Field("m_fontName", &I18nBitmapFontText::m_fontName);
    GE_REGISTER(I18nImage, "RareDaros.I18n.I18nImage").Base<BaseI18nComponent>();
    return true;
}
// Runs the registrations during static initialisation.
const bool registered = RegisterClasses();

// The table is a vector so that its row order survives: GetI18nLanguage falls back to the first
// row. Components are held as handles, so the list does not keep them alive.
struct State {
    std::vector<std::pair<int, std::string>> languageDict;
    std::vector<ge::Handle<BaseI18nComponent>> components;
    std::shared_ptr<I18nLanguage> language;
    int currentLanguage = kLanguageUnknown;
};

// A local static is built on first use, so it does not depend on the initialisation order of other
// files.
State& S() {
    static State state;
    return state;
}

// The pointer aims into the table and holds only until a row is added or Reset runs.
const std::string* PathOf(int language) {
    for (const auto& [lang, path] : S().languageDict) {
        if (lang == language)
            return &path;
    }
    return nullptr;
}

// Checks for a space starting at byte i and reports its length in bytes. `width` is written only
// when the result is true, and i must be inside the text.
bool IsSpaceAt(std::string_view s, size_t i, size_t& width) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || (c >= '\t' && c <= '\r')) {
        width = 1;
        return true;
    }
    // The no-break and ideographic spaces, which Chinese texts carry.
    if (s.substr(i, 2) == "\xC2\xA0") {
        width = 2;
        return true;
    }
    if (s.substr(i, 3) == "\xE3\x80\x80") {
        width = 3;
        return true;
    }
    return false;
}

std::string_view Trim(std::string_view s) {
    size_t w = 0;
    while (!s.empty() && IsSpaceAt(s, 0, w))
        s.remove_prefix(w);
    // UTF-8 cannot simply be read backwards, so each pass tries the last one, two and three bytes
    // as a single space and starts over after a cut.
    for (bool again = true; again && !s.empty();) {
        again = false;
        for (size_t width : {size_t{1}, size_t{2}, size_t{3}}) {
            // The width check keeps real text: in "b a" the second-last byte is a space of width
            // 1, so the two-byte try must not cut " a".
            if (s.size() >= width && IsSpaceAt(s, s.size() - width, w) && w == width) {
                s.remove_suffix(width);
                again = true;
                break;
            }
        }
    }
    return s;
}

}  // namespace

int DeviceLanguage() {
    return static_cast<int>(ge::Application::systemLanguage());
}

// Adds to `values` without clearing it, and a repeated key takes the later text. Carriage returns
// are dropped first, so both Windows and Unix line ends work.
void ParseLanguageFile(std::string_view text, std::map<std::string, std::string>& values) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c != '\r')
            clean.push_back(c);
    }
    std::string_view rest = clean;
    while (true) {
        const size_t feed = rest.find('\n');
        const std::string_view line = rest.substr(0, feed);
        // The marker counts anywhere in the line, not just at its start, so a value cannot contain
        // it.
        if (line.find("//") == std::string_view::npos) {
            const size_t eq = line.find('=');
            // Only the first '=' splits: " title = a=b " gives the key "title" and the value
            // "a=b". A line starting with '=' is skipped.
            if (eq != std::string_view::npos && eq > 0)
                values[std::string(Trim(line.substr(0, eq)))] =
                    std::string(Trim(line.substr(eq + 1)));
        }
        // Checked after the line is handled, so a last line without a line feed still counts.
        if (feed == std::string_view::npos)
            break;
        rest.remove_prefix(feed + 1);
    }
}

// ---- I18nLanguage

void I18nLanguage::Init() {
    if (m_textAsset) {
        // Entries parsed before an exception stay, and the fonts and sprites below are still
        // indexed.
        try {
            ParseLanguageFile(m_textAsset->text(), mValueDict);
        } catch (const std::exception& e) {
            ge::Log::Error(std::string("I18nLanguage: ") + m_textAsset->name() + ": " + e.what());
        }
    }
    for (const auto& font : m_fonts) {
        // Indexed by asset name; of two with the same name the later one wins.
        if (font)
            mFontDict[font->name()] = font;
    }
    for (const auto& sprite : m_sprites) {
        if (sprite)
            mSpriteDict[sprite->name()] = sprite;
    }
}

const std::string* I18nLanguage::GetValue(const std::string& key) const {
    auto it = mValueDict.find(key);
    return it == mValueDict.end() ? nullptr : &it->second;
}

std::shared_ptr<ge::Font> I18nLanguage::GetFont(const std::string& name) const {
    auto it = mFontDict.find(name);
    return it == mFontDict.end() ? nullptr : it->second;
}

std::shared_ptr<ge::Sprite> I18nLanguage::GetSprite(const std::string& name) const {
    auto it = mSpriteDict.find(name);
    return it == mSpriteDict.end() ? nullptr : it->second;
}

// ---- I18n

void I18n::Awake() {
    // The assets and components belong to this runtime.
    runtime().AtShutdown([] { Reset(); });
    for (const LanguageInfo& info : m_languageInfos) {
        // The first row for a language is kept. As the table outlives this component, a second
        // I18n waking before a Reset reports the languages it repeats.
        if (const std::string* known = PathOf(info.language())) {
            ge::Log::Error(ge::Format(
                "I18n: language {0} is listed twice in the language table ('{1}' and '{2}'); "
                "the second row is skipped",
                info.language(), *known, info.languagePath()));
            continue;
        }
        S().languageDict.emplace_back(info.language(), info.languagePath());
    }
    // A saved choice goes before the device language, which is used but not saved. The table must
    // be filled by now, because the update looks up its path there.
    S().currentLanguage = ge::PlayerPrefs::GetInt(KEY_LANGUAGE, DeviceLanguage());
    UpdateSystemLanguage();
}

std::string I18n::GetValue(const std::string& key) {
    // Without any language the key itself is shown; with one loaded, an unknown key gives an empty
    // string.
    const std::shared_ptr<I18nLanguage>& language = S().language;
    if (!language)
        return key;
    const std::string* value = language->GetValue(key);
    return value ? *value : std::string();
}

std::shared_ptr<ge::Font> I18n::GetFont(const std::string& name) {
    return S().language ? S().language->GetFont(name) : nullptr;
}

std::shared_ptr<ge::Sprite> I18n::GetSprite(const std::string& name) {
    return S().language ? S().language->GetSprite(name) : nullptr;
}

int I18n::CurrentLanguage() {
    return S().currentLanguage;
}

void I18n::SetCurrentLanguage(int language) {
    if (language == S().currentLanguage)
        return;
    // The requested number is stored even if the table lacks it, so CurrentLanguage() can differ
    // from the language of the asset loaded as a fallback.
    S().currentLanguage = language;
    ge::PlayerPrefs::SetInt(KEY_LANGUAGE, language);
    UpdateSystemLanguage();
}

void I18n::UpdateSystemLanguage() {
    // A failed load gives null, which replaces the old asset; texts then show their keys.
    std::shared_ptr<I18nLanguage> language = GetI18nLanguage(S().currentLanguage);
    if (language != S().language)
        S().language = std::move(language);
    // A snapshot: a refresh must not create or destroy localised components,
    // but if one does, the walk stays valid.
    const std::vector<ge::Handle<BaseI18nComponent>> components = S().components;
    for (const auto& c : components) {
        if (BaseI18nComponent* component = c.get())
            component->OnLanguageChange();
    }
}

std::shared_ptr<I18nLanguage> I18n::GetI18nLanguage(int language) {
    // The general Chinese code has no lookup of its own and shares the simplified row.
    if (language == kLanguageChinese)
        language = kLanguageChineseSimplified;
    const std::string* path = PathOf(language);
    // The order is the language asked for, then English, then the first row. With only French and
    // German listed, in that order, asking for Japanese loads French. A listed row with an empty
    // path ends in null and does not fall back further.
    if (!path)
        path = PathOf(kLanguageEnglish);
    if (!path && !S().languageDict.empty())
        path = &S().languageDict.front().second;
    if (!path || path->empty())
        return nullptr;
    std::shared_ptr<I18nLanguage> asset = ge::Resources::Load<I18nLanguage>(*path);
    if (!asset)
        return nullptr;
    // If the loader returns an asset that was set up before, its entries are overwritten in place
    // and none are removed.
    asset->Init();
    return asset;
}

const std::shared_ptr<I18nLanguage>& I18n::currentLanguageAsset() {
    return S().language;
}

const std::vector<std::pair<int, std::string>>& I18n::languageTable() {
    return S().languageDict;
}

void I18n::OnI18nComponentEnable(BaseI18nComponent* component) {
    if (!component)
        return;
    auto& list = S().components;
    // Handles of destroyed components are swept here. The check below then keeps a component from
    // being listed, and so refreshed, twice.
    std::erase_if(list, [](const ge::Handle<BaseI18nComponent>& h) { return !h; });
    const bool known = std::any_of(list.begin(), list.end(),
                                   [component](const auto& h) { return h.get() == component; });
    if (!known)
        list.emplace_back(component);
}

void I18n::OnI18nComponentDisable(BaseI18nComponent* component) {
    std::erase_if(S().components, [component](const ge::Handle<BaseI18nComponent>& h) {
        return !h || h.Is(component);
    });
}

size_t I18n::componentCount() {
    // Counts live handles only, since dead ones can stay listed until the next registration or
    // removal.
    return static_cast<size_t>(std::count_if(S().components.begin(), S().components.end(),
                                             [](const auto& h) { return static_cast<bool>(h); }));
}

void I18n::Reset() {
    // Also empties the table, so an I18n that wakes afterwards can fill it again without duplicate
    // reports.
    S() = State{};
}

// ---- components

void BaseI18nComponent::Awake() {
    // Registration lasts from Awake to OnDestroy, not from enable to disable, so that a disabled
    // component still learns of a language change.
    I18n::OnI18nComponentEnable(this);
}

void BaseI18nComponent::OnEnable() {
    if (!isDirty)
        return;
    // Cleared before the update, as in OnLanguageChange, so a change that marks it again during
    // the refresh is not lost.
    isDirty = false;
    I18nUpdate();
}

void BaseI18nComponent::OnDestroy() {
    I18n::OnI18nComponentDisable(this);
}

void BaseI18nComponent::OnLanguageChange() {
    // Looks at the node's own flag, not its parents': a node switched on under an inactive parent
    // refreshes at once.
    if (gameObject()->activeSelf()) {
        isDirty = false;
        I18nUpdate();
    } else {
        isDirty = true;
    }
}

ge::Text* I18nText::Text() {
    // Looked up on first use and again whenever the handle is empty, for instance after the text
    // component was replaced.
    if (!mText)
        mText = GetComponent<ge::Text>();
    return mText.get();
}

void I18nText::I18nUpdate() {
    if (id.empty())
        return;
    if (ge::Text* t = Text())
        t->SetText(I18n::GetValue(id));
}

void I18nBitmapFontText::I18nUpdate() {
    if (id.empty())
        return;
    ge::Text* t = Text();
    if (!t)
        return;
    // An unknown font name leaves the current font in place, and the text is still updated.
    if (std::shared_ptr<ge::Font> font = I18n::GetFont(m_fontName))
        t->SetFont(std::move(font));
    t->SetText(I18n::GetValue(id));
}

ge::Image* I18nImage::Image() {
    if (!mImage)
        mImage = GetComponent<ge::Image>();
    return mImage.get();
}

void I18nImage::I18nUpdate() {
    if (id.empty())
        return;
    if (ge::Image* image = Image()) {
        // Unlike the font above, a missing sprite is passed on as null instead of keeping the old
        // one. The native size comes second because it depends on the sprite just set.
        image->SetSprite(I18n::GetSprite(id));
        image->SetNativeSize();
    }
}

}  // namespace RareDaros::I18n
