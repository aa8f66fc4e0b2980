// The language chosen from the map: the settings button opens the settings,
// their language button the language panel, and each tab changes the map's
// texts behind it at once, in all three languages; the choice is kept for
// the next start. Writes map-zh.png, map-en.png and map-zh-hant.png.

#include <gtest/gtest.h>

#include <string>

#include "flow_fixture.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/prefs/player_prefs.h"
#include "ui/i18n/i18n.h"

namespace flowtest {
namespace {

constexpr const char* kMap = "Engine/UIRoot/NormalRoot/HallView/Content/";
const std::string kModal = "Engine/UIRoot/ModalRoot/";
const std::string kSetting = kModal + "SettingView/Content/";
const std::string kLanguage = kModal + "LanguageView/Content/";

class MapLanguages : public FlowWorld {
protected:
    void SetUp() override {
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        StartProgram();
    }
    bool Shown(const std::string& path) {
        try {
            return ui.IsActive(path);
        } catch (const std::exception&) {
            return false;
        }
    }
    std::string Label(const char* button) {
        return ui.TextOf(std::string(kMap) + button + "/Label");
    }
};

TEST_F(MapLanguages, EachTabChangesTheOpenMapsTexts) {
    world.StepSeconds(1.0);  // the map's opening is over
    ui.Tap(std::string(kMap) + "BtnSetting");
    ASSERT_TRUE(world.StepUntil([&] { return Shown(kSetting + "Language"); }, 120));
    world.StepSeconds(0.5);
    ui.Tap(kSetting + "Language");
    ASSERT_TRUE(world.StepUntil([&] { return Shown(kLanguage + "Close"); }, 120));
    world.StepSeconds(0.6);

    struct Case {
        const char* tab;
        int code;
        const char* setting;  // the map's labels of its settings and shop buttons
        const char* shop;
        const char* title;  // the language panel's
        const char* picture;
    };
    const Case cases[] = {
        {"ChineseSimplified", 40, "设置", "商店", "语言", "map-zh.png"},
        {"English", 10, "Settings", "Shop", "Language", "map-en.png"},
        {"ChineseTraditional", 41, "設定", "商店", "語言", "map-zh-hant.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        ui.Tap(kLanguage + c.tab);
        world.Step(2);
        EXPECT_EQ(RareDaros::I18n::I18n::CurrentLanguage(), c.code);
        EXPECT_EQ(Label("BtnSetting"), c.setting);
        EXPECT_EQ(Label("BtnCoinShop"), c.shop);
        EXPECT_EQ(ui.TextOf(kLanguage + "Header/Title"), c.title);
        EXPECT_TRUE(Shown(kLanguage + "Close"));  // the panel stays open
        ui.Tap(kLanguage + "Close");
        world.StepSeconds(0.6);
        ASSERT_FALSE(Shown(kLanguage + "Close"));
        ui.SaveScreenshot(ge::testing::PictureFolder() / c.picture);
        if (&c == &cases[2])
            break;
        Post(PirnEngine::HotfixedObject::CreateModuleWakeUpEvent("Language"));
        ASSERT_TRUE(world.StepUntil([&] { return Shown(kLanguage + "Close"); }, 120));
        world.StepSeconds(0.6);
    }
    EXPECT_EQ(ge::PlayerPrefs::GetInt("KEY_LANGUAGE", -1), 41);
}

}  // namespace
}  // namespace flowtest
