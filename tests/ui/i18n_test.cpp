// Localisation: the language file format, the start of the service, the
// language choice and what is persisted, the refresh of localised
// components, and the fallbacks that keep a start working.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "gameengine/canvas/text.h"
#include "gameengine/core/game_object.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/testing/testing.h"
#include "ui/i18n/i18n.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

using namespace RareDaros::I18n;

// Each case parses into a map of its own and the whole map is compared, so an entry too many fails
// just as one too few does. The table fixes the order of the rules: a line with "//" anywhere in
// it is dropped entirely, even when the slashes stand inside a value, and the key ends at the
// first sign, so "a=b=c" gives key "a" and value "b=c".
TEST(LanguageFile, ParsingTable) {
    using Map = std::map<std::string, std::string>;
    struct Case {
        const char* what;
        std::string text;
        Map expected;
    } cases[] = {
        {"plain", "提示=Notice", {{"提示", "Notice"}}},
        {"blanks round the sign", "  提示 =  Notice  ", {{"提示", "Notice"}}},
        {"ideographic blanks", "\xE3\x80\x80提示\xE3\x80\x80=Notice", {{"提示", "Notice"}}},
        {"second sign kept in the value", "a=b=c", {{"a", "b=c"}}},
        {"starts with the sign", "=x\nb=1", {{"b", "1"}}},
        {"no sign, empty lines", "nothing here\n\n\nb=1", {{"b", "1"}}},
        {"comment line", "// a note\nb=1", {{"b", "1"}}},
        {"comment inside a value", "url=http://x\nb=1", {{"b", "1"}}},
        {"the later line wins", "a=1\na=2", {{"a", "2"}}},
        {"CRLF and a final newline", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"carriage returns anywhere", "a=\r1\r", {{"a", "1"}}},
        {"empty value", "a=", {{"a", ""}}},
        {"template key",
         "恭喜您获得{0}个金币!=You got {0} coins!",
         {{"恭喜您获得{0}个金币!", "You got {0} coins!"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Map got;
        ParseLanguageFile(c.text, got);
        EXPECT_EQ(got, c.expected);
    }
}

// A localised text that counts its refreshes.
class CountingText : public I18nText {
public:
    // The count goes up before the base call, so it records every request to refresh, including
    // one that leaves the text as it was.
    void I18nUpdate() override {
        ++refreshes;
        I18nText::I18nUpdate();
    }
    int refreshes = 0;
};

// The service keeps its state in statics, so they are reset both before and after each test. The
// destructor's body runs before the members are destroyed, so the world still exists during the
// last reset.
class Localisation : public ::testing::Test {
protected:
    Localisation() {
        ResetUiStatics();
        // The value is copied into a string before setenv, since the pointer from getenv may not
        // stay valid once the environment changes. An empty optional means the variable was not
        // set, and the destructor then removes it instead of leaving an empty one.
        const char* saved = std::getenv("LC_ALL");
        if (saved)
            savedLocale = saved;
        // The locale is what a first start takes the device's language from. Fixing it to English
        // keeps the results independent of the machine that runs the tests.
        setenv("LC_ALL", "en_US.UTF-8", 1);
        // The Chinese texts equal their keys, so a lookup alone cannot tell this file from having
        // no language at all. Tests that need the difference also look at the loaded asset.
        Write("zh", 40, "// Chinese\n提示=提示\n关闭=关闭\n");
        Write("en", 10, "提示=Notice\n关闭=Close\n");
        Write("fr", 14, "提示=Avis\n");
    }
    ~Localisation() override {
        if (savedLocale)
            setenv("LC_ALL", savedLocale->c_str(), 1);
        else
            unsetenv("LC_ALL");
        ResetUiStatics();
    }
    // Each language needs two files: the text itself and an asset that carries the language number
    // and points to the text. The asset names the text relative to Resources and without its
    // extension, "L/en" for example, and the table rows name the asset in the same way.
    void Write(const std::string& name, int language, const std::string& text) {
        world.WriteContent("Resources/L/" + name + ".txt", text);
        world.WriteContent("Resources/L/" + name + ".asset.xml",
                           "<asset type=\"RareDaros.I18n.I18nLanguage\">"
                           "<field name=\"m_language\">" +
                               std::to_string(language) +
                               "</field>"
                               "<field name=\"m_textAsset\">L/" +
                               name + "</field></asset>");
    }
    // Starts the service with the table's rows.
    void Start(std::vector<LanguageInfo> rows) {
        ge::GameObject* go = ge::GameObject::Create("I18n");
        // The object stays inactive until the rows are assigned, so whatever the service does on
        // activation finds the complete table.
        go->SetActive(false);
        go->AddComponent<I18n>()->m_languageInfos = std::move(rows);
        go->SetActive(true);
    }
    CountingText* Label(const std::string& id, ge::Transform* parent = nullptr) {
        ge::GameObject* go = ge::GameObject::Create("Label", parent);
        go->SetActive(false);
        // "initial" is a marker: a label that still shows it was never given a text by a refresh.
        go->AddComponent<ge::Text>()->SetText("initial");
        auto* label = go->AddComponent<CountingText>();
        // The id has to be set before the object is activated, because the first enabling already
        // fills the text from it.
        label->id = id;
        go->SetActive(true);
        return label;
    }
    static std::string TextOf(CountingText* label) { return label->Text()->text(); }

    ge::testing::World world;
    std::optional<std::string> savedLocale;
    // English is deliberately not needed as the first row here: a test that ends up with English
    // has not merely been given the first row.
    const std::vector<LanguageInfo> kTable = {{40, "L/zh"}, {10, "L/en"}};
};

TEST_F(Localisation, WithoutALanguageTheKeysAreShown) {
    // Without a loaded language a lookup returns the key itself, even before any service object
    // exists. A loaded language that lacks the key gives an empty string instead.
    EXPECT_EQ(I18n::GetValue("提示"), "提示");
    EXPECT_EQ(I18n::CurrentLanguage(), kLanguageUnknown);
    Start({});
    EXPECT_EQ(I18n::GetValue("提示"), "提示") << "an empty table loads nothing";
    EXPECT_EQ(I18n::GetFont("x"), nullptr);
}

TEST_F(Localisation, FirstStartOnAChineseDevicePersistsNothing) {
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    Start(kTable);
    EXPECT_EQ(I18n::CurrentLanguage(), kLanguageChineseSimplified);
    EXPECT_EQ(I18n::currentLanguageAsset()->language(), 40);
    EXPECT_FALSE(ge::PlayerPrefs::HasKey(I18n::KEY_LANGUAGE));
    // Chinese (6) reads as chosen and loads the Simplified asset.
    I18n::SetCurrentLanguage(kLanguageChinese);
    // The chosen language and the loaded asset are separate values: 6 is reported and persisted
    // while the asset in use is 40.
    EXPECT_EQ(I18n::CurrentLanguage(), kLanguageChinese);
    EXPECT_EQ(I18n::currentLanguageAsset()->language(), 40);
    EXPECT_EQ(ge::PlayerPrefs::GetInt(I18n::KEY_LANGUAGE), kLanguageChinese);
}

TEST_F(Localisation, TheChoiceAndWhatIsPersisted) {
    Start(kTable);
    EXPECT_EQ(I18n::CurrentLanguage(), kLanguageEnglish) << "the device's language";
    EXPECT_EQ(I18n::GetValue("关闭"), "Close");
    EXPECT_EQ(I18n::GetValue("没有"), "") << "a key the language lacks";

    // Chinese Traditional has no row: English is loaded, 41 is kept.
    I18n::SetCurrentLanguage(kLanguageChineseTraditional);
    EXPECT_EQ(I18n::currentLanguageAsset()->language(), 10);
    EXPECT_EQ(ge::PlayerPrefs::GetInt(I18n::KEY_LANGUAGE), 41);

    CountingText* label = Label("关闭");
    const int before = label->refreshes;
    // 77 is a marker that no call here would write. Had the repeated choice of 41 been stored
    // again, the key would read 41. The comparison is with the choice, 41, and not with the loaded
    // asset, which is 10.
    ge::PlayerPrefs::SetInt(I18n::KEY_LANGUAGE, 77);
    I18n::SetCurrentLanguage(kLanguageChineseTraditional);
    EXPECT_EQ(label->refreshes, before) << "the same language: no refresh";
    EXPECT_EQ(ge::PlayerPrefs::GetInt(I18n::KEY_LANGUAGE), 77) << "and no write";

    // Back to an earlier language: the same asset, parsed again.
    I18n::SetCurrentLanguage(40);
    auto zh = I18n::currentLanguageAsset();
    I18n::SetCurrentLanguage(10);
    I18n::SetCurrentLanguage(40);
    EXPECT_EQ(I18n::currentLanguageAsset(), zh);
    EXPECT_EQ(I18n::GetValue("提示"), "提示");
}

TEST_F(Localisation, ComponentsRefreshAtOnceOrWhenNextEnabled) {
    Start(kTable);
    ge::GameObject* parent = ge::GameObject::Create("Panel");
    CountingText* active = Label("提示");
    CountingText* underInactive = Label("提示", parent->transform());
    CountingText* inactive = Label("关闭");
    CountingText* noId = Label("");
    EXPECT_EQ(TextOf(active), "Notice") << "filled when first enabled";
    // Switching the parent off leaves the child's own active flag set, whereas the next line
    // clears the label's own flag. That difference decides who is refreshed at once.
    parent->SetActive(false);
    inactive->gameObject()->SetActive(false);
    // Enabling has already refreshed the labels, so the checks below count from these values and
    // not from zero.
    const int a = active->refreshes, u = underInactive->refreshes, i = inactive->refreshes;

    I18n::SetCurrentLanguage(40);
    EXPECT_EQ(active->refreshes, a + 1);
    EXPECT_EQ(TextOf(active), "提示");
    EXPECT_EQ(underInactive->refreshes, u + 1) << "its own flag is set: refreshed at once";
    EXPECT_EQ(inactive->refreshes, i);
    EXPECT_EQ(TextOf(inactive), "Close");
    // The refresh put off during the language change is made up for here. The off and on that
    // follows must not repeat it, as nothing is pending any more.
    inactive->gameObject()->SetActive(true);
    EXPECT_EQ(inactive->refreshes, i + 1);
    EXPECT_EQ(TextOf(inactive), "关闭");
    inactive->gameObject()->SetActive(false);
    inactive->gameObject()->SetActive(true);
    parent->SetActive(true);
    EXPECT_EQ(inactive->refreshes, i + 1) << "exactly once";
    EXPECT_EQ(underInactive->refreshes, u + 1);
    EXPECT_EQ(TextOf(noId), "initial");

    ge::DestroyImmediate(active->gameObject());
    const size_t registered = I18n::componentCount();
    I18n::SetCurrentLanguage(10);
    EXPECT_EQ(I18n::componentCount(), registered);
    // Four labels were made and one destroyed. The label without an id and those that were
    // inactive for a time stay registered.
    EXPECT_EQ(registered, 3u);
}

// A language persisted without a row, in a table without English, falls back
// to the first row, so the next start works too.
TEST_F(Localisation, ATableWithoutEnglishFallsBackToItsFirstRow) {
    const std::vector<LanguageInfo> noEnglish = {{14, "L/fr"}, {40, "L/zh"}};
    Start(noEnglish);
    EXPECT_EQ(I18n::currentLanguageAsset()->language(), 14) << "English device, no English row";
    // 41 has no row and neither has English, so the choice goes on to the first row, French, while
    // 41 is still what gets persisted.
    I18n::SetCurrentLanguage(kLanguageChineseTraditional);
    EXPECT_EQ(I18n::GetValue("提示"), "Avis");
    EXPECT_EQ(ge::PlayerPrefs::GetInt(I18n::KEY_LANGUAGE), 41);

    // The next start reads 41 and still loads.
    I18n::Reset();
    Start(noEnglish);
    EXPECT_EQ(I18n::CurrentLanguage(), 41);
    EXPECT_EQ(I18n::GetValue("提示"), "Avis");
}

TEST_F(Localisation, ContentFaultsAreLoggedAndTheStartGoesOn) {
    // A duplicate row: named in the log, the first row kept.
    Start({{10, "L/en"}, {40, "L/zh"}, {10, "L/fr"}});
    EXPECT_TRUE(world.log().Contains("language 10 is listed twice"));
    // Three rows go in and two remain. The text "Notice" shows that "L/en" was kept for 10, since
    // "L/fr" would have given "Avis".
    EXPECT_EQ(I18n::languageTable().size(), 2u);
    EXPECT_EQ(I18n::GetValue("提示"), "Notice");

    // A row whose asset is missing: no language, keys shown.
    I18n::Reset();
    Start({{10, "L/none"}});
    EXPECT_EQ(I18n::currentLanguageAsset(), nullptr);
    EXPECT_EQ(I18n::GetValue("提示"), "提示");
}

}  // namespace
}  // namespace uitest
