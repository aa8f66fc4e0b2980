// Pictures for people of the level's panels on their shipped templates:
// the open menu, the three goal banners mid-play, the quit confirmation,
// the three win panels after their reveal and the win effect mid-play,
// written to the test output folder.

#include <gtest/gtest.h>

#include <string>

#include "game/level/menu_view.h"
#include "game/level/pass_condition_view.h"
#include "game/level/quit_confirm_view.h"
#include "game/level/win_effect_view.h"
#include "game/level/win_view.h"
#include "ui/i18n/i18n.h"
#include "views_fixture.h"

namespace {

using namespace RareDaros::Quillory::Game;

// Gives these tests their own suite name. Picture only checks that a file was written; whether it
// looks right is for a person to judge, so the waits are chosen to catch a telling moment.
class ViewsPictures : public viewstest::ViewsScene {};

TEST_F(ViewsPictures, MenuOpen) {
    auto* menu = Panel<MenuView>("Prefabs/Game/MenuView");
    menu->Show();
    // Set before InitAudio reads them, so that the picture has one toggle on and the other off.
    audio.sfx = 1;
    audio.music = 0;
    menu->InitAudio();
    // The counts 3, 0 and -1 bring the number, the plus sign and the unlimited mark into one
    // picture.
    menu->SetRainbowConfig(3, 15, false);
    menu->SetFireConfig(0, 17, false);
    menu->SetLightningConfig(-1, 19, false);
    menu->ShowLightningItemLight();
    menu->OnPauseClick();
    world.StepSeconds(0.5);
    EXPECT_TRUE(menu->secondMenuShown());
    Picture("menu-open.png");
}

TEST_F(ViewsPictures, MenuWithALockedItem) {
    auto* menu = Panel<MenuView>("Prefabs/Game/MenuView");
    menu->Show();
    // A two-digit count, a one-digit count and a locked item showing its level 19.
    menu->SetRainbowConfig(12, 15, false);
    menu->SetFireConfig(2, 17, false);
    menu->SetLightningConfig(0, 19, true);
    world.Step();
    Picture("menu-items.png");
}

TEST_F(ViewsPictures, GoalBanners) {
    for (const char* goal : {"Clear", "Boss", "Dragon"}) {
        auto* banner = Widget<PassConditionView>(std::string("PassCondition") + goal + "View");
        int ends = 0;
        banner->Show([&] { ++ends; });
        // Catches the banner mid-play. The later 2 seconds bring the total to about 3.3, by which
        // time the callback must have run once.
        world.StepSeconds(1.3);
        std::string name = std::string("pass-condition-") + goal + ".png";
        // Lowers the goal's capital, so Boss gives pass-condition-boss.png. The cast to unsigned
        // char is needed because tolower is undefined for negative values.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Picture(name);
        world.StepSeconds(2.0);
        EXPECT_EQ(ends, 1);
    }
}

TEST_F(ViewsPictures, QuitConfirm) {
    auto* dialog = Panel<QuitConfirmView>("Prefabs/Game/QuitConfirmView");
    // No callback is passed and no wait is needed, since Picture runs a frame before it saves.
    dialog->Show(nullptr);
    Picture("quit-confirm.png");
}

TEST_F(ViewsPictures, WinPanels) {
    struct Row {
        const char* goal;
        int stars;
        bool record, last;
    };
    // Between them the rows cover three, two and one stars, with and without a record, and the
    // last level's buttons.
    const Row rows[] = {
        {"Clear", 3, true, false}, {"Boss", 2, false, false}, {"Dragon", 1, true, true}};
    for (const Row& row : rows) {
        auto* win = Widget<WinView>(std::string("Win") + row.goal + "View");
        win->Show(row.last, 12340, row.stars, row.record, nullptr, nullptr);
        world.StepSeconds(0.5);  // the first star's burst mid-flight
        Picture(std::string("win-") + row.goal + "-burst.png");
        // About 3 seconds in all. The longest reveal here, three stars and a record, puts its
        // badge up at 1.8 seconds.
        world.StepSeconds(2.5);
        std::string name = std::string("win-") + row.goal + ".png";
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Picture(name);
        // Closed so that this panel does not appear in the next row's pictures.
        win->Close();
    }
}

// The English texts are longer: every panel is drawn once more in English
// to show that they fit.
TEST_F(ViewsPictures, InEnglish) {
    // Replaces the language chosen in SetUp, and comes before the views are created.
    RareDaros::I18n::I18n::SetCurrentLanguage(RareDaros::I18n::kLanguageEnglish);
    auto* menu = Panel<MenuView>("Prefabs/Game/MenuView");
    menu->Show();
    menu->OnPauseClick();
    world.StepSeconds(0.5);
    Picture("en-menu-open.png");
    // Hides the open sub-menu at once, without a fold, so that it stays out of the dialog's
    // picture.
    menu->HideSecondMenu();
    auto* dialog = Panel<QuitConfirmView>("Prefabs/Game/QuitConfirmView");
    dialog->Show(nullptr);
    Picture("en-quit-confirm.png");
    dialog->Close();
    for (const char* goal : {"Clear", "Boss", "Dragon"}) {
        auto* banner = Widget<PassConditionView>(std::string("PassCondition") + goal + "View");
        banner->Show(nullptr);
        world.StepSeconds(1.3);
        Picture(std::string("en-pass-condition-") + goal + ".png");
        banner->Close();
    }
    auto* win = Widget<WinView>("WinClearView");
    win->Show(false, 12340, 3, true, nullptr, nullptr);
    world.StepSeconds(3.0);
    Picture("en-win-clear.png");
    win->Close();
    auto* effect = Panel<WinEffectView>("Prefabs/Game/WinEffectView");
    effect->Show(nullptr);
    world.StepSeconds(1.0);
    Picture("en-win-effect.png");
}

TEST_F(ViewsPictures, WinEffect) {
    auto* effect = Panel<WinEffectView>("Prefabs/Game/WinEffectView");
    effect->Show(nullptr);
    // Halfway through the two seconds the effect plays before it shrinks. Show(nullptr) still ends
    // by itself, unlike Show() without an argument.
    world.StepSeconds(1.0);
    Picture("win-effect.png");
}

}  // namespace
