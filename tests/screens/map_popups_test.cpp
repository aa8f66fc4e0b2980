// The map's spare popups on the shipped program (the reward announcement
// and the video question, with pictures), and the map's unload, which must
// leave the reward popup module's own "RewardView" alone.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/render/render_system.h"
#include "screens/hall/hall_module.h"
#include "screens/hall/map_popups.h"
#include "ui/i18n/i18n.h"

namespace flowtest {
namespace {

using PirnEngine::HotfixedObject;
using PirnEngine::ModuleEventType;
using RareDaros::Quillory::Hall::RewardView;
using RareDaros::Quillory::Hall::VideoConfirmView;

// Two popup views are built directly on their widgets here, and the Reward module's popup is woken
// by message and kept alive through the unload of the Hall module. The fixture starts the program
// on dummy audio and a headless renderer, then listens for the coin and life effect messages and
// keeps each one as a Flight. Tests tap buttons by path, compare the recorded flights, and run a
// flight's callback by hand to stand for the arrival. A view built by a test is released before
// its widget is unloaded.
const std::string kModal = "Engine/UIRoot/ModalRoot/";

// One effect message as received. A key that the message lacks leaves its default here, so a null
// callback means that none was sent.
struct Flight {
    std::string effect;
    ge::Vector3 start, end;
    ge::Action<> callback;
};

class MapPopups : public FlowWorld {
protected:
    void SetUp() override {
        // Sound and renderer are set up before the program starts, so the start-up already runs
        // without a real device and the screenshots have a target.
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        ge::RenderSystem::Open(world.runtime(), {.headless = true, .width = 540, .height = 960});
        StartProgram();
        world.StepSeconds(0.5);
        for (const char* name : {"uieffect.coin", "uieffect.life"}) {
            // Subscribed only after the start-up, because the start-up makes the message bus.
            listening_.push_back(HotfixedObject::Subscribe(
                name, PirnEngine::MessageAction([this](const PirnEngine::EventMessagePtr& e) {
                    // Check moves the message to the named key and current() then reads that key's
                    // value, so each cast must directly follow its own Check.
                    Flight f{e->eventType(), {}, {}, nullptr};
                    if (e->Check("startPosition"))
                        f.start = std::any_cast<ge::Vector3>(e->current());
                    if (e->Check("endPosition"))
                        f.end = std::any_cast<ge::Vector3>(e->current());
                    if (e->Check("callback"))
                        f.callback = std::any_cast<ge::Action<>>(e->current());
                    flights.push_back(f);
                })));
        }
    }
    void TearDown() override {
        // The handlers capture this fixture, so they must be gone before it is.
        for (ge::Connection& c : listening_)
            c.Disconnect();
    }
    ge::Vector3 Local(const std::string& path) {
        return ui.Find(path)->transform()->localPosition();
    }
    std::vector<Flight> flights;

private:
    std::vector<ge::Connection> listening_;
};

TEST_F(MapPopups, TheRewardPopupFliesItsRewardFromItsMarkersOncePerShowing) {
    auto view =
        PirnEngine::HotFixedBaseView::Create<RewardView>(HotfixedObject::LoadWidget("RewardView"));
    const std::string popup = kModal + "RewardView/Content/";
    struct Case {
        const char* panel;
        const char* other;
        const char* effect;
        const char* marker;
        const char* key;
    };
    const Case cases[] = {
        {"Coin", "Life", "uieffect.coin", "Coin", "恭喜您获得{0}个金币!"},
        {"Life", "Coin", "uieffect.life", "Life", "恭喜您获得{0}颗爱心!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        int arrived = 0;
        // The callback holds a reference to this round's counter, so it must run before the round
        // ends.
        ge::Action<> arrival([&arrived] { ++arrived; });
        if (std::string(c.panel) == "Coin")
            view->ShowCoinReward(10, arrival);
        else
            view->ShowLifeReward(2, arrival);
        world.StepSeconds(0.6);
        EXPECT_TRUE(ui.IsActive(popup + c.panel));
        EXPECT_FALSE(ui.IsActive(popup + c.other));
        // The expected text is the translated key with {0} replaced by the amount passed to the
        // view: 10 for coins, 2 for lives.
        EXPECT_EQ(ui.TextOf(popup + c.panel + "/Text"),
                  ge::Format(RareDaros::I18n::I18n::GetValue(c.key),
                             std::string(c.panel) == "Coin" ? 10 : 2));
        ui.SaveScreenshot(
            ge::testing::PictureFolder() /
            (std::string("map-reward") + (std::string(c.panel) == "Coin" ? "" : "-life") + ".png"));
        // Cleared before both taps, so the single flight expected below covers the confirm button
        // and the close button together.
        flights.clear();
        ui.Tap(popup + "BtnConfirm");
        ui.Tap(popup + "Close");
        world.Step(3);
        ASSERT_EQ(flights.size(), 1u) << "one flight however often it is tapped";
        EXPECT_EQ(flights[0].effect, c.effect);
        // Marker names are built from the case: "Coin" gives CoinStartPosition and
        // CoinEndPosition. The flight must carry their local positions, not world ones.
        EXPECT_EQ(flights[0].start, Local(popup + c.marker + "StartPosition"));
        EXPECT_EQ(flights[0].end, Local(popup + c.marker + "EndPosition"));
        ASSERT_TRUE(flights[0].callback);
        // Running the flight's callback must reach the action given to the Show call exactly once.
        flights[0].callback();
        EXPECT_EQ(arrived, 1);
    }
    // The view goes first, since it works on the widget that is unloaded next.
    view.reset();
    HotfixedObject::UnloadWidget("RewardView");
}

TEST_F(MapPopups, TheVideoQuestionConfirmsWhileItIsSetAndClosesUpwards) {
    auto view = PirnEngine::HotFixedBaseView::Create<VideoConfirmView>(
        HotfixedObject::LoadWidget("VideoConfirmView"));
    const std::string popup = kModal + "VideoConfirmView/Content/";
    view->Show();
    world.StepSeconds(0.6);
    ASSERT_TRUE(ui.IsActive(popup + "BtnConfirm"));
    ui.SaveScreenshot(ge::testing::PictureFolder() / "map-video-confirm.png");
    ui.Tap(popup + "BtnConfirm");  // nothing set: nothing runs
    int confirmed = 0;
    view->OnConfirm = ge::Action<>([&confirmed] { ++confirmed; });
    ui.Tap(popup + "BtnConfirm");
    EXPECT_EQ(confirmed, 1);
    ui.Tap(popup + "Close");
    world.StepSeconds(0.6);
    EXPECT_FALSE(HotfixedObject::IsWidgetActive("VideoConfirmView"));
    // Closing is not confirming: the count stays at the one confirmed tap.
    EXPECT_EQ(confirmed, 1);
    view.reset();
    HotfixedObject::UnloadWidget("VideoConfirmView");
}

TEST_F(MapPopups, UnloadingTheMapLeavesTheRewardPopupsOwnWidgetWorking) {
    int closed = 0;
    auto wake = [&] {
        auto evt = HotfixedObject::CreateModuleWakeUpEvent("Reward", "coin");
        // The amount travels in intValue and the close action under its own key. Both wake-ups
        // share the counter.
        evt->intValue = 10;
        (*evt)["closeCallback"] = ge::Action<>([&closed] { ++closed; });
        Post(evt);
    };
    const std::string confirm = kModal + "RewardView/Content/BtnConfirm";
    // The active check comes first, so the button is looked up only once the widget is up.
    auto shown = [&] { return HotfixedObject::IsWidgetActive("RewardView") && ui.Find(confirm); };
    wake();
    ASSERT_TRUE(world.StepUntil(shown, 240));
    world.StepSeconds(0.6);
    // As a change to a scene without the map unloads it.
    modules().DoUnloadModule(modules().FindModuleMeta("Hall"),
                             HotfixedObject::CreateModuleEvent("Hall", ModuleEventType::UNLOAD));
    world.Step(3);
    ASSERT_FALSE(Module<RareDaros::Quillory::Hall::HallModule>("Hall")) << "the map is gone";
    ASSERT_TRUE(ui.Find(kModal + "RewardView")) << "the reward popup keeps its widget";
    // Only a flight started after the unload may count, which proves the button still reaches the
    // Reward module.
    flights.clear();
    ui.Tap(confirm);
    world.Step(2);
    ASSERT_EQ(flights.size(), 1u);
    // The coins arrive by hand before the module is put to sleep, so the close is counted with the
    // reward already finished.
    flights[0].callback();
    Post(HotfixedObject::CreateModuleSleepEvent("Reward"));
    world.StepSeconds(1);
    EXPECT_EQ(closed, 1);
    // And it opens again afterwards.
    wake();
    // A second wake-up must find or load a usable widget, even though the map has been unloaded in
    // between.
    EXPECT_TRUE(world.StepUntil(shown, 240));
}

}  // namespace
}  // namespace flowtest
