// The settings, language and rating panels in the shipped program: the
// stored music, sound and notice values read at the opening and written at
// each change (also behind the rating panel, across a restart), the
// development aid's quick taps, the language tabs switching every text,
// font and picture of the open panel at once, and the rating panel's first
// answer stored once with the opener's callback at its sleep.

#include <unistd.h>

#include <set>
#include <string>

#include "game/common/development_switch.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/text.h"
#include "gameengine/canvas/toggle.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/font.h"
#include "screens/setting/continuous_click_checker.h"
#include "shop_fixture.h"
#include "ui/i18n/i18n.h"
#include "ui/tabs/tabs.h"

namespace {

using namespace shoptest;
using ge::PlayerPrefs;
using RareDaros::Quillory::Setting::ContinuousClickChecker;

const std::string kSetting = kModal + "SettingView/Content/";
const std::string kLanguage = kModal + "LanguageView/Content/";
const std::string kEvaluate = kModal + "EvaluateView/Content/";

TEST(QuickTaps, ASeriesCountsTapsLessThanASecondApart) {
    ContinuousClickChecker checker;
    const ge::DateTime start(2026, 4, 1, 9, 0, 0);
    // Milliseconds after the previous tap, and the count after it.
    const std::pair<int, int> taps[] = {{0, 1},  {300, 2},  {999, 3}, {1000, 1},
                                        {10, 2}, {5000, 1}, {900, 2}};
    ge::DateTime at = start;
    for (const auto& [gap, count] : taps) {
        at = at.AddMilliseconds(gap);
        checker.Check(at);
        EXPECT_EQ(checker.GetClickCount(), count) << gap;
    }
    checker.ClearClickCount();
    EXPECT_EQ(checker.GetClickCount(), 0);
}

class Panels : public Program {
protected:
    void OpenSetting() {
        Wake("Setting");
        ASSERT_TRUE(world_->StepUntil([&] { return Active(kSetting + "Close"); }, 60));
    }
    bool TabOn(const std::string& path) {
        return ui_->Find(path)->GetComponent<PirnEngine::TabWidget>()->isOn();
    }
    bool NoticeOn() { return ui_->Find(kSetting + "Notice")->GetComponent<ge::Toggle>()->isOn(); }
    void CloseSetting() {
        ui_->Tap(kSetting + "Close");
        world_->StepSeconds(0.6);
    }
};

TEST_F(Panels, SettingsAreReadAtTheOpeningAndStoredAtEachChange) {
    for (const char* key : {"audiomanager_volome_bgm", "audiomanager_volome_sfx", "key_notice"})
        PlayerPrefs::DeleteKey(key);
    OpenSetting();
    // First run: both on, notices off although the template's toggle is on.
    EXPECT_TRUE(TabOn(kSetting + "Music"));
    EXPECT_TRUE(TabOn(kSetting + "Sound"));
    EXPECT_FALSE(NoticeOn());
    EXPECT_EQ(HotfixedObject::GetVolomeBgm(), 1.0f);
    ui_->SaveScreenshot(ge::testing::PictureFolder() / "setting.png");
    ui_->Tap(kSetting + "Music");
    world_->Step(2);
    EXPECT_EQ(HotfixedObject::GetVolomeBgm(), 0.0f);                   // at once
    EXPECT_EQ(PlayerPrefs::GetInt("audiomanager_volome_bgm", -1), 0);  // stored at once too
    ui_->Tap(kSetting + "Notice");
    world_->Step(2);
    CloseSetting();
    EXPECT_FALSE(Active(kSetting + "Close"));
    EXPECT_EQ(PlayerPrefs::GetInt("audiomanager_volome_bgm", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("audiomanager_volome_sfx", -1), 100);
    EXPECT_EQ(PlayerPrefs::GetInt("key_notice", -1), 1);

    // A stored volume other than 0 or 100 shows as off and becomes 0.
    PlayerPrefs::SetInt("audiomanager_volome_sfx", 50);
    OpenSetting();
    EXPECT_FALSE(TabOn(kSetting + "Music"));
    EXPECT_FALSE(TabOn(kSetting + "Sound"));
    EXPECT_TRUE(NoticeOn());
    EXPECT_EQ(HotfixedObject::GetVolomeSfx(), 0.0f);

    CloseSetting();
}

// The rating button sleeps "Setting" but leaves its panel open and live; a
// switch changed there is stored although no sleep follows, and the
// program started again over the same store finds it.
TEST_F(Panels, AChangeBehindTheRatingPanelSurvivesARestart) {
    const fs::path data =
        fs::path(::testing::TempDir()) / ("setting-restart-" + std::to_string(getpid()));
    fs::remove_all(data);
    dataPath_ = data;
    TearDown();
    Program::SetUp();
    OpenSetting();
    ui_->Tap(kSetting + "Evaluate");
    world_->StepSeconds(0.6);
    ASSERT_TRUE(Active(kEvaluate + "Close"));
    EXPECT_TRUE(Active(kSetting + "Close"));
    Sleep("Evaluate");
    ui_->Tap(kSetting + "Music");
    ui_->Tap(kSetting + "Notice");
    world_->Step(2);
    EXPECT_EQ(HotfixedObject::GetVolomeBgm(), 0.0f);
    CloseSetting();  // its sleep reaches an asleep module

    TearDown();
    Program::SetUp();
    EXPECT_EQ(HotfixedObject::GetVolomeBgm(), 0.0f);  // the audio manager's start-up read it
    OpenSetting();
    EXPECT_FALSE(TabOn(kSetting + "Music"));
    EXPECT_TRUE(TabOn(kSetting + "Sound"));
    EXPECT_TRUE(NoticeOn());
    CloseSetting();
    TearDown();
    dataPath_.clear();
    fs::remove_all(data);
}

TEST_F(Panels, QuickTapsOnTheVersionSwitchTheLevelAndToastOnlyWithTheDevelopmentSwitch) {
    ContinuousClickChecker::instance().ClearClickCount();
    User()->SetCurrentLevel(37);
    OpenSetting();
    EXPECT_EQ(ui_->TextOf(kSetting + "txtVersion").substr(0, 2), "v.");
    // A player's build: the taps change nothing.
    for (int i = 0; i < 6; ++i)
        ui_->Tap(kSetting + "txtVersion");
    world_->Step(4);
    EXPECT_EQ(User()->currentLevel(), 37);
    world_->StepSeconds(1.5);
    world_->runtime().Service<RareDaros::Quillory::Common::DevelopmentSwitch>().enabled = true;
    for (int i = 0; i < 4; ++i)
        ui_->Tap(kSetting + "txtVersion");
    world_->Step(3);
    EXPECT_EQ(User()->currentLevel(), 37);  // one tap short
    ui_->Tap(kSetting + "txtVersion");
    world_->Step(4);
    EXPECT_EQ(User()->currentLevel(), 260);
    EXPECT_EQ(ui_->TextOf(kModal + "ToastView/Content/item/Text"), "开启关卡");
    world_->StepSeconds(3.0);
    for (int i = 0; i < 5; ++i)
        ui_->Tap(kSetting + "txtVersion");
    world_->Step(4);
    EXPECT_EQ(User()->currentLevel(), 1);
    EXPECT_EQ(ui_->TextOf(kModal + "ToastView/Content/item/Text"), "重置关卡");
    CloseSetting();
}

TEST_F(Panels, LanguageTabsSwitchEveryTextAtOnce) {
    using RareDaros::I18n::I18n;
    OpenSetting();
    ui_->Tap(kSetting + "Language");
    world_->StepSeconds(0.6);
    ASSERT_TRUE(world_->StepUntil([&] { return Active(kLanguage + "Close"); }, 60));
    world_->StepSeconds(0.5);
    const int before = I18n::CurrentLanguage();
    EXPECT_TRUE(TabOn(kLanguage + (before == 10 ? "English" : "ChineseSimplified")));
    EXPECT_EQ(I18n::CurrentLanguage(), before);  // opening changes nothing
    struct Case {
        const char* tab;
        int code;
        const char* title;
        const char* fontFolder;  // of the title's font, from the language asset
    };
    const Case cases[] = {{"ChineseSimplified", 40, "语言", "zh"},
                          {"ChineseTraditional", 41, "語言", "zh"},
                          {"English", 10, "Language", "en"}};
    std::set<const ge::Sprite*> badges;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ui_->Tap(kLanguage + c.tab);
        world_->Step(2);
        EXPECT_EQ(I18n::CurrentLanguage(), c.code);
        EXPECT_EQ(ui_->TextOf(kLanguage + "Header/Title"), c.title);
        EXPECT_EQ(PlayerPrefs::GetInt("KEY_LANGUAGE", -1), c.code);
        const auto* title = ui_->Find(kLanguage + "Header/Title")->GetComponent<ge::Text>();
        ASSERT_TRUE(title->font());
        EXPECT_EQ(title->font()->file().parent_path().filename(), c.fontFolder);
        const auto* badge = ui_->Find(kLanguage + "Header/Badge")->GetComponent<ge::Image>();
        ASSERT_TRUE(badge->sprite());
        EXPECT_EQ(badge->sprite()->name(), "badge");
        EXPECT_TRUE(badges.insert(badge->sprite().get()).second) << "each language its own";
        ui_->SaveScreenshot(ge::testing::PictureFolder() /
                            ("language-" + std::to_string(c.code) + ".png"));
    }
    ui_->Tap(kLanguage + "Close");
    world_->StepSeconds(0.6);
    EXPECT_FALSE(Active(kLanguage + "Close"));
    EXPECT_FALSE(Active(kSetting + "Close"));  // the settings panel is not reopened
}

TEST_F(Panels, TheFirstAnswerIsStoredOnceAndTheCallbackRunsAtTheSleep) {
    PlayerPrefs::DeleteKey("KEY_EVALUATE_TYPE");
    int called = 0;
    Wake("Evaluate", "guide", ge::Action<>([&] { ++called; }));
    ASSERT_TRUE(world_->StepUntil([&] { return Active(kEvaluate + "Close"); }, 60));
    ui_->Tap(kEvaluate + "EnterRoot/Like");
    world_->Step(2);
    EXPECT_TRUE(Active(kEvaluate + "LikeRoot"));
    EXPECT_FALSE(Active(kEvaluate + "EnterRoot"));
    EXPECT_EQ(PlayerPrefs::GetString("KEY_EVALUATE_TYPE", ""), "like");
    setenv("QL_URL_OPENER", "true", 1);  // a program that opens nothing
    ui_->Tap(kEvaluate + "LikeRoot/Evaluate");
    unsetenv("QL_URL_OPENER");
    EXPECT_TRUE(world_->log().Contains("UrlOpener: opened https://play.google.com"));
    ui_->Tap(kEvaluate + "Close");
    world_->StepSeconds(0.6);
    EXPECT_EQ(called, 1);

    Wake("Evaluate");
    ASSERT_TRUE(world_->StepUntil([&] { return Active(kEvaluate + "EnterRoot"); }, 60));
    ui_->Tap(kEvaluate + "EnterRoot/NotLike");
    world_->Step(2);
    EXPECT_TRUE(Active(kEvaluate + "UnlikeRoot"));
    EXPECT_EQ(PlayerPrefs::GetString("KEY_EVALUATE_TYPE", ""), "like");
    Sleep("Evaluate");
    EXPECT_EQ(called, 1);
    EXPECT_EQ(AnalyticsLines({"\"evaluate\""}).size(), 1u);
}

}  // namespace
