// The shipped start-up reaches the start module, which signs the device in
// through the analytics bridge and caches the clips of the way in.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "flow_fixture.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/managers/audio_manager.h"
#include "framework/modules/hotfixed_object.h"
#include "gameengine/audio/audio_system.h"
#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"
#include "screens/hall/hall_module.h"
#include "screens/login/login_module.h"

namespace {

TEST(Login, ShippedStartUpWakesLoginAndRecordsTheSignIn) {
    ge::testing::WorldOptions o;
    o.contentDir = std::filesystem::path(QL_CONTENT_DIR);
    ge::testing::World world(o);
    world.runtime().LoadScene("Enter");
    ASSERT_TRUE(world.StepUntil([&] { return world.log().Contains("Login: woken"); }, 600));
    EXPECT_FALSE(world.log().Contains("LoginModule is not exists"));
    std::ifstream in(world.runtime().persistentDataPath() / "analytics.jsonl");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(ge::SystemInfo::deviceUniqueIdentifier()), std::string::npos)
        << text.str();
}

// The way in caches the clips it lists (each made from a recipe of the
// content), and the map, once it is up, plays its music over them; the map
// caches its own clips at its load.
class LoginClips : public flowtest::FlowWorld {};

TEST_F(LoginClips, EveryListedClipIsCachedAndTheMapPlaysItsMusic) {
    ge::AudioSystem::Get().Configure({.driver = "dummy"});
    StartProgram();
    using PirnEngine::HotfixedObject;
    using RareDaros::Quillory::Hall::HallModule;
    using RareDaros::Quillory::Login::LoginModule;
    for (const auto& clip : LoginModule::kCachedClips) {
        SCOPED_TRACE(clip.path);
        EXPECT_TRUE(HotfixedObject::FindAudioClip(clip.name));
        EXPECT_FALSE(world.log().Contains(clip.path)) << "no load error names it";
    }
    for (const auto& clip : HallModule::kCachedClips) {
        SCOPED_TRACE(clip.path);
        EXPECT_TRUE(HotfixedObject::FindAudioClip(clip.name));
    }
    auto* audio = dynamic_cast<PirnEngine::AudioManager*>(
        PirnEngine::InternalGobalDefine::audioManager.load());
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->bgmPlayingName(), HallModule::kMusic);
    // Back on the map after another screen's music, the map's comes back.
    HotfixedObject::StopBgm();
    Post(HotfixedObject::CreateModuleSleepEvent("Hall"));
    world.Step(2);
    Post(HotfixedObject::CreateModuleWakeUpEvent("Hall", "lose"));
    world.Step(3);
    EXPECT_EQ(audio->bgmPlayingName(), HallModule::kMusic);
}

}  // namespace
