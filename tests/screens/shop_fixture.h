#pragma once
// The shipped program started in-process up to the start module's wake-up,
// with a fresh profile, and the helpers the bar, shop and reward tests
// share: the widgets' node paths, the billing stand-in, the analytics
// record and the string events posted on the bus.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/events/event_message.h"
#include "framework/modules/hotfixed_object.h"
#include "game/common/ad_merger.h"
#include "game/common/reward_gates.h"
#include "game/common/user_info.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/api.h"
#include "gameengine/java/java_bridge.h"
#include "gameengine/testing/testing.h"
#include "gameengine/testing/ui_driver.h"

namespace shoptest {

namespace Common = RareDaros::Quillory::Common;

namespace fs = std::filesystem;
using PirnEngine::HotfixedObject;

inline const std::string kModal = "Engine/UIRoot/ModalRoot/";
inline const std::string kBar = kModal + "UserView/Content/";
inline const std::string kCoinPage = kModal + "CoinShopView/Content/";
inline const std::string kLifePage = kModal + "LifeShopView/Content/";

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        Common::UserInfo::ResetInstance();
        ge::testing::WorldOptions o;
        o.contentDir = fs::path(QL_CONTENT_DIR);
        o.persistentDataPath = dataPath_;
        world_ = std::make_unique<ge::testing::World>(o);
        // The fly effects and the chest play sounds: no sound card here.
        ge::AudioSystem::Get().Configure({.driver = "dummy"});
        ui_ = std::make_unique<ge::testing::UiDriver>(*world_);
        world_->runtime().LoadScene("Enter");
        ASSERT_TRUE(world_->StepUntil([&] { return world_->log().Contains("Login: woken"); }, 600));
        // The start-up hands over to the map behind the curtain. Once it is
        // down the map is put to sleep, and with it the bar it woke, as when
        // a level has started, so each test wakes what it drives.
        ASSERT_TRUE(world_->StepUntil(
            [&] {
                return HotfixedObject::IsWidgetActive("HallView") &&
                       !HotfixedObject::IsWidgetActive("LoadingView");
            },
            900));
        world_->StepSeconds(0.5);
        HotfixedObject::Post(HotfixedObject::CreateModuleSleepEvent("Sign"));
        HotfixedObject::Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
        world_->StepSeconds(0.8);
        // A first start's profile comes with half an hour of infinite life.
        User()->SetInfiniteLife(false);
        Store().CallStatic("reset");
        Store().CallStatic("setDelayMillis", 0);
        for (const char* name : {"coinshop.show", "coinshop.hide"}) {
            connections_.push_back(HotfixedObject::Subscribe(
                name, PirnEngine::MessageAction([this](const PirnEngine::EventMessagePtr& e) {
                    events_.push_back(e->eventType());
                })));
        }
    }
    void TearDown() override {
        connections_.clear();
        ui_.reset();
        world_.reset();
        Common::ShopVideoTimeCounter::DestroyInstance();
        Common::AdMerger::DestroyInstance();
        Common::UserInfo::ResetInstance();
    }

    static ge::java::JavaClass Store() {
        return ge::java::JavaClass("com.tallgrove.iap.LocalStore");
    }
    static std::shared_ptr<Common::UserInfo> User() { return Common::UserInfo::GetInstance(); }

    void Wake(const std::string& module, const std::string& page = {},
              ge::Action<> callback = nullptr) {
        auto wake = HotfixedObject::CreateModuleWakeUpEvent(module, page);
        if (callback)
            (*wake)["callback"] = callback;
        HotfixedObject::Post(wake);
        world_->Step(6);
    }
    void Sleep(const std::string& module) {
        HotfixedObject::Post(HotfixedObject::CreateModuleSleepEvent(module));
        world_->StepSeconds(0.6);
    }
    // Steps frames until the predicate holds, for answers that come from
    // another thread in real time (the billing stand-in): up to 20 s.
    bool StepUntilAnswered(const std::function<bool()>& pred) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            world_->Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool Active(const std::string& path) {
        try {
            return ui_->IsActive(path);
        } catch (const std::exception&) {
            return false;
        }
    }
    // The analytics lines written so far that hold every one of the texts.
    std::vector<std::string> AnalyticsLines(const std::vector<std::string>& texts) {
        std::vector<std::string> found;
        std::ifstream in(world_->runtime().persistentDataPath() / "analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            bool all = true;
            for (const auto& t : texts)
                all = all && line.find(t) != std::string::npos;
            if (all)
                found.push_back(line);
        }
        return found;
    }

    // Empty: a fresh data folder for each world. A test that restarts the
    // program sets it, so the next world finds the store of the last one.
    fs::path dataPath_;
    std::unique_ptr<ge::testing::World> world_;
    std::unique_ptr<ge::testing::UiDriver> ui_;
    std::vector<std::string> events_;
    std::vector<ge::Connection> connections_;
};

}  // namespace shoptest
