#pragma once
// The shipped program started in-process from its first scene, as a player
// starts it, and driven through the event bus: module events are posted as
// the screens post them and every module event on the bus is recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/events/event_message.h"
#include "framework/modules/modules_plugin.h"
#include "gameengine/core/delegate.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"

namespace flowtest {

// One module event as the bus published it.
struct Sent {
    std::string module;
    int type = 0;  // PirnEngine::ModuleEventType
    std::string stringValue;
    PirnEngine::EventMessagePtr message;
};

class FlowWorld : public ::testing::Test {
protected:
    FlowWorld();
    // Over the saved data of an earlier run (a restart of the program).
    explicit FlowWorld(const std::filesystem::path& persistentDataPath);
    ~FlowWorld() override;

    // Loads "Enter" and steps until the start-up has handed over to the map
    // and the map has put the curtain to sleep and down; the events of the
    // way there are kept.
    void StartProgram();

    PirnEngine::ModulesPlugin& modules();
    bool Awake(const std::string& module);
    template <class T>
    T* Module(const std::string& module) {
        auto meta = modules().FindModuleMeta(module);
        return meta ? dynamic_cast<T*>(meta->module.get()) : nullptr;
    }
    // Posts a module event as a screen does (delivered at the bus's next update).
    static void Post(const PirnEngine::EventMessagePtr& evt);
    // The recorded events to `module` of `type`.
    std::vector<Sent> SentTo(const std::string& module, int type) const;

    ge::testing::World world;
    ge::testing::UiDriver ui{world};
    std::vector<Sent> sent;

private:
    ge::Connection recording_;
};

}  // namespace flowtest
