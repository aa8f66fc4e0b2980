// The booster description panel in the shipped program: woken by name, shown
// from the right, closed by its button, and the opener's callback runs once
// at every sleep (none when the wake-up carried none).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "framework/events/event_message.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"

namespace {

using PirnEngine::HotfixedObject;

constexpr const char* kPanel = "Engine/UIRoot/ModalRoot/PropsDescriptionView";

TEST(PropsPanel, ShowsAndRunsTheOpenersCallbackOnceAtEverySleep) {
    ge::testing::WorldOptions o;
    o.contentDir = std::filesystem::path(QL_CONTENT_DIR);
    ge::testing::World world(o);
    ge::testing::UiDriver ui(world);
    // The panel's node exists once the module has loaded its widget.
    auto shown = [&] {
        try {
            return ui.IsActive(kPanel);
        } catch (const std::exception&) {
            return false;
        }
    };
    world.runtime().LoadScene("Enter");
    // The start-up raises the loading curtain, which takes every tap, and
    // the map lowers it again once it has woken.
    ASSERT_TRUE(world.StepUntil(
        [&] { return HotfixedObject::gbehavior && HotfixedObject::IsWidgetActive("HallView"); },
        600));
    ASSERT_TRUE(
        world.StepUntil([&] { return !HotfixedObject::IsWidgetActive("LoadingView"); }, 120));

    int called = 0;
    auto wake = HotfixedObject::CreateModuleWakeUpEvent("Props");
    (*wake)["closeCallback"] = ge::Action<>([&] { ++called; });
    HotfixedObject::Post(wake);
    ASSERT_TRUE(world.StepUntil(shown, 120));
    world.StepSeconds(0.8);  // 0.2 s delay, 0.4 s slide
    ui.SaveScreenshot(ge::testing::PictureFolder() / "props-description.png");
    EXPECT_EQ(ui.TextOf(std::string(kPanel) + "/Content/Header/Title"), "Boosters");

    ui.Tap(std::string(kPanel) + "/Content/Close");
    world.StepSeconds(0.6);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(shown());
    world.StepSeconds(0.5);
    EXPECT_EQ(called, 1);

    // Woken again without a callback: the old one is not kept.
    HotfixedObject::Post(HotfixedObject::CreateModuleWakeUpEvent("Props"));
    ASSERT_TRUE(world.StepUntil(shown, 120));
    world.StepSeconds(0.8);
    HotfixedObject::Post(HotfixedObject::CreateModuleSleepEvent("Props"));
    world.StepSeconds(0.6);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(shown());

    // A value of another type counts as none.
    auto odd = HotfixedObject::CreateModuleWakeUpEvent("Props");
    (*odd)["closeCallback"] = 7;
    HotfixedObject::Post(odd);
    ASSERT_TRUE(world.StepUntil(shown, 120));
    HotfixedObject::Post(HotfixedObject::CreateModuleSleepEvent("Props"));
    world.StepSeconds(0.6);
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(world.log().Contains("Specified cast"));
}

}  // namespace
