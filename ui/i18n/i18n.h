#pragma once
// Localisation: the display language, its language asset, and the
// localised UI components.
//
// Texts are looked up by their Simplified-Chinese source text: the key game
// code passes to I18n::GetValue is the text the screen shows in Chinese. The
// chosen language is persisted as an integer under "KEY_LANGUAGE". Language
// numbers follow the system-language numbering: 6 Chinese, 10 English,
// 40 Chinese Simplified, 41 Chinese Traditional, 42 Unknown.
//
// The service (class-wide state) starts when the scene's I18n component
// wakes: its language table fills the table, the stored choice (default: the
// device's language) becomes the current language, and its asset loads.
// Which asset a language gets: its own row; else English's; else, in a table
// without English, the first row (so a choice persisted without a row never
// stops a later start); an empty table, a missing path or a missing resource
// gives none, and GetValue then answers with the keys themselves. A language
// listed twice is a content error: it is logged and the later row is
// skipped.
//
// Localised components (I18nText, I18nBitmapFontText, I18nImage) register
// when they wake and unregister when destroyed. On every language load each
// is refreshed at once when its own object is active (its own flag, not its
// parents'), else it is marked and refreshes when next enabled. A component
// with an empty id leaves its element alone.
//
// Main thread only. The class-wide state lives until Reset (tests) or the
// runtime's shutdown, which the I18n component arranges.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gameengine/assets/resources.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/object.h"
#include "gameengine/render/font.h"
#include "gameengine/render/texture.h"
#include "ui/widgets/gui_behavior.h"

namespace RareDaros::I18n {

inline constexpr int kLanguageChinese = 6;
inline constexpr int kLanguageEnglish = 10;
inline constexpr int kLanguageChineseSimplified = 40;
inline constexpr int kLanguageChineseTraditional = 41;
inline constexpr int kLanguageUnknown = 42;

// The device's language as a language number.
int DeviceLanguage();

// Reads a language file into `values` (format in ui/README.md): carriage
// returns are dropped, lines are cut at line feeds, a line holding "//"
// anywhere is a comment, the first "=" divides key from value (both trimmed),
// a line without "=" or starting with it is skipped, and a later line for a
// key replaces the earlier value.
void ParseLanguageFile(std::string_view text, std::map<std::string, std::string>& values);

// One row of the language table (set in the scene).
struct LanguageInfo {
    int m_language = kLanguageUnknown;
    std::string m_languagePath;

    int language() const { return m_language; }
    const std::string& languagePath() const { return m_languagePath; }
};

// A language's texts, fonts and sprites: a data asset
// ("<path>.asset.xml", type "RareDaros.I18n.I18nLanguage"; ui/README.md).
class I18nLanguage final : public ge::Object {
public:
    I18nLanguage() = default;

    int language() const { return m_language; }
    const std::shared_ptr<ge::TextAsset>& textAsset() const { return m_textAsset; }

    // Fills the maps from the file, the fonts and the sprites (again on every
    // call, entry by entry; nothing is removed).
    void Init();
    // Null when the file has no such key.
    const std::string* GetValue(const std::string& key) const;
    std::shared_ptr<ge::Font> GetFont(const std::string& name) const;
    std::shared_ptr<ge::Sprite> GetSprite(const std::string& name) const;
    const std::map<std::string, std::string>& values() const { return mValueDict; }

    int m_language = kLanguageChineseSimplified;
    std::shared_ptr<ge::TextAsset> m_textAsset;
    std::vector<std::shared_ptr<ge::Font>> m_fonts;
    std::vector<std::shared_ptr<ge::Sprite>> m_sprites;

private:
    std::map<std::string, std::string> mValueDict;
    std::map<std::string, std::shared_ptr<ge::Font>> mFontDict;
    std::map<std::string, std::shared_ptr<ge::Sprite>> mSpriteDict;
};

class BaseI18nComponent;

// The service. One I18n component is placed in the scene with the language
// table; everything else is class-wide.
class I18n final : public PirnEngine::UIBehaviour {
public:
    I18n() = default;

    static constexpr const char* KEY_LANGUAGE = "KEY_LANGUAGE";

    // The key's text in the current language; the key itself while no
    // language is loaded; empty when the language lacks the key.
    static std::string GetValue(const std::string& key);
    static std::shared_ptr<ge::Font> GetFont(const std::string& name);
    static std::shared_ptr<ge::Sprite> GetSprite(const std::string& name);

    // The language as it was chosen (6 reads 6 though 40's asset is used).
    static int CurrentLanguage();
    // A different language is stored, persisted, then loaded
    // (UpdateSystemLanguage); the same one does nothing at all.
    static void SetCurrentLanguage(int language);
    // Loads the current language's asset and refreshes every component.
    static void UpdateSystemLanguage();
    // The asset a language resolves to (see above), loaded and initialised.
    static std::shared_ptr<I18nLanguage> GetI18nLanguage(int language);
    static const std::shared_ptr<I18nLanguage>& currentLanguageAsset();
    // The language table, in row order.
    static const std::vector<std::pair<int, std::string>>& languageTable();

    static void OnI18nComponentEnable(BaseI18nComponent* component);
    static void OnI18nComponentDisable(BaseI18nComponent* component);
    static size_t componentCount();

    // Empties the class-wide state (table, components, asset; the current
    // language becomes Unknown).
    static void Reset();

    std::vector<LanguageInfo> m_languageInfos;

protected:
    void Awake() override;
};

class BaseI18nComponent : public PirnEngine::UIBehaviour {
public:
    // Refreshes now when its object is itself active, else on next enable.
    void OnLanguageChange();
    virtual void I18nUpdate() = 0;

    std::string id;
    bool isDirty = true;

protected:
    BaseI18nComponent() = default;
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
};

class I18nText : public BaseI18nComponent {
public:
    I18nText() = default;
    // The node's text element (found on first use), or null.
    ge::Text* Text();
    void I18nUpdate() override;

private:
    ge::Handle<ge::Text> mText;
};

class I18nBitmapFontText final : public I18nText {
public:
    I18nBitmapFontText() = default;
    // The font named in the language asset (when it has one), then the text.
    void I18nUpdate() override;

    std::string m_fontName;
};

class I18nImage : public BaseI18nComponent {
public:
    I18nImage() = default;
    ge::Image* Image();
    // The sprite named by id, at its native size.
    void I18nUpdate() override;

private:
    ge::Handle<ge::Image> mImage;
};

}  // namespace RareDaros::I18n
