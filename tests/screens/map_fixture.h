#pragma once
// The map on the shipped program, reached through the program's own
// start-up: the map module, its view, and the sleep and wake-ups the other
// screens send it.

#include <gtest/gtest.h>

#include <string>

#include "flow_fixture.h"
#include "framework/modules/hotfixed_object.h"
#include "framework/modules/module.h"
#include "screens/hall/hall_module.h"
#include "screens/hall/hall_view.h"

namespace flowtest {

inline constexpr const char* kMap = "Engine/UIRoot/NormalRoot/HallView";
inline const std::string kModal = "Engine/UIRoot/ModalRoot/";

inline std::string MapNode(const std::string& path) {
    return std::string(kMap) + "/" + path;
}

class MapWorld : public FlowWorld {
protected:
    using FlowWorld::FlowWorld;

    // The program started and settled on its map; the events of the way
    // there are forgotten.
    void Start() {
        StartProgram();
        hall = Module<RareDaros::Quillory::Hall::HallModule>("Hall");
        ASSERT_TRUE(hall && hall->hallView());
        world.StepSeconds(0.5);
        sent.clear();
    }
    RareDaros::Quillory::Hall::HallView& view() { return *hall->hallView(); }
    void Sleep() {
        Post(PirnEngine::HotfixedObject::CreateModuleSleepEvent("Hall"));
        world.Step(2);
    }
    // Sleeps the map and wakes it as the screen named by `text` does
    // ("pass" or "lose" with the level played).
    void PostWake(const char* text, int won, bool passCurrent) {
        Sleep();
        sent.clear();
        auto evt = PirnEngine::HotfixedObject::CreateModuleWakeUpEvent("Hall", text);
        evt->intValue = won;
        if (passCurrent)
            (*evt)["isPassCurrentLast"] = true;
        Post(evt);
    }
    // The map places itself once its background pictures are read, which
    // takes real time: the stages after it run on the frames' own time.
    void WaitForPlacement() {
        ASSERT_TRUE(world.StepUntil(
            [&] { return !SentTo("Loading", PirnEngine::ModuleEventType::SLEEP).empty(); }, 5000));
    }

    RareDaros::Quillory::Hall::HallModule* hall = nullptr;
};

}  // namespace flowtest
