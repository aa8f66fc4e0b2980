// The language chosen from the map: the settings button opens the settings,
// their language button the language panel, and each tab changes the map's
// texts behind it at once, in all three languages; the choice is kept for
// the next start; in each language every button's label sits in its own
// band under its disc. Writes map-zh.png, map-en.png and map-zh-hant.png.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/text.h"
#include "gameengine/core/game_object.h"
#include "gameengine/prefs/player_prefs.h"
#include "gameengine/render/texture.h"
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
    // Every labelled button with its label and, where it has one, the
    // countdown line shown under the label; hidden ones too, since they
    // appear in place.
    static constexpr const char* kButtons[] = {
        "BtnSetting", "BtnEvaluate", "BtnSign", "BtnCoinShop", "BtnGift", "BtnTimeLimitedProduct"};
    static bool HasTimer(const std::string& b) {
        return b == "BtnGift" || b == "BtnTimeLimitedProduct";
    }
    static bool Meet(const ge::Rect& a, const ge::Rect& b) {
        const ge::Rect o = ge::Rect::Overlap(a, b);
        return o.width > 0.5f && o.height > 0.5f;
    }
    // The text's unwrapped width at its own size against its rect's width.
    void ExpectFits(const std::string& path, const std::string& text) {
        auto* t = ui.Find(path)->GetComponent<ge::Text>();
        const std::string kept = t->text();
        t->SetText(text);
        EXPECT_LE(t->preferredWidth(), t->rectTransform()->rect().width) << path << ": " << text;
        t->SetText(kept);
    }
    // No label or countdown line meets a disc or another's line, each stays
    // on the screen, and its text fits on one line at full size.
    void ExpectLabelsClear() {
        const ge::Rect screen = ui.ScreenRect("Engine/UIRoot/NormalRoot/HallView");
        std::vector<std::pair<std::string, ge::Rect>> discs, lines;
        for (const char* b : kButtons) {
            const std::string at = std::string(kMap) + b;
            discs.emplace_back(b, ui.ScreenRect(at));
            lines.emplace_back(at + "/Label", ui.ScreenRect(at + "/Label"));
            if (HasTimer(b))
                lines.emplace_back(at + "/Time", ui.ScreenRect(at + "/Time"));
        }
        for (const auto& [name, line] : lines) {
            SCOPED_TRACE(name);
            EXPECT_GE(line.xMin(), screen.xMin() - 0.5f);
            EXPECT_LE(line.xMax(), screen.xMax() + 0.5f);
            for (const auto& [disc, box] : discs)
                EXPECT_FALSE(Meet(line, box)) << "meets " << disc;
            for (const auto& [other, box] : lines)
                if (other != name)
                    EXPECT_FALSE(Meet(line, box)) << "meets " << other;
        }
        for (const char* b : kButtons) {
            const std::string at = std::string(kMap) + b + "/Label";
            ExpectFits(at, ui.Find(at)->GetComponent<ge::Text>()->text());
        }
        ExpectFits(std::string(kMap) + "BtnGift/Time/time",
                   RareDaros::I18n::I18n::GetValue("免费礼物"));
    }
};

// Each button over the map shows what it does: its own drawn icon, none of
// them the plain round face.
TEST_F(MapLanguages, EveryButtonHasItsOwnIcon) {
    std::vector<std::string> names;
    for (const char* b : kButtons)
        names.push_back(
            ui.Find(std::string(kMap) + b)->GetComponent<ge::Image>()->sprite()->name());
    names.push_back(
        ui.Find(std::string(kMap) + "BtnStar/Image")->GetComponent<ge::Image>()->sprite()->name());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(names[i].find("btn_round"), std::string::npos);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(names[i], names[j]);
    }
}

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
        ExpectLabelsClear();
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
