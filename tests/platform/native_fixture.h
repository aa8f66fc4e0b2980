#pragma once
// A runtime with a native manager on an object of its own, over the real
// JVM, and readers of what the Java side recorded.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gameengine/core/game_object.h"
#include "gameengine/java/java_bridge.h"
#include "gameengine/testing/testing.h"
#include "platform/native/native_manager.h"

namespace platformtest {

// How often a Java entry point ran since the fixture started
// ("findNativeComponent:Network", "SplashPlugin.__hideSplash").
inline int JavaCalls(const std::string& key) {
    return ge::java::JavaClass("com.pirn.engine.Native").CallStatic<int>("callCount", key);
}

class NativeTest : public ::testing::Test {
protected:
    NativeTest() {
        host_ = ge::GameObject::Create("Engine");
        manager = host_->AddComponent<PirnEngine::NativeManager>();
        manager->Load(nullptr, {});
        ge::java::JavaClass("com.pirn.engine.Native").CallStatic("resetCallCounts");
    }
    ~NativeTest() override { manager->UnLoad(); }

    // The JSON lines the analytics object wrote, in order.
    std::vector<nlohmann::json> AnalyticsLines() {
        std::vector<nlohmann::json> lines;
        std::ifstream in(world.runtime().persistentDataPath() / "analytics.jsonl");
        for (std::string line; std::getline(in, line);)
            lines.push_back(nlohmann::json::parse(line));
        return lines;
    }

    ge::testing::World world;
    PirnEngine::NativeManager* manager = nullptr;

private:
    ge::GameObject* host_ = nullptr;
};

}  // namespace platformtest
