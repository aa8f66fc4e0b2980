/*
 * Runs the shipped content inside a test, from its first scene to the map. Class-wide state is
 * cleared before and after each run, so that one test does not see another's. StartProgram steps
 * the world through the start-up and subscribes to module events on the way; the handler fills
 * `sent`, which the tests search by module and type. It has to run before modules() or anything
 * built on it, since those need the Engine object of the loaded scene.
 */
#include "flow_fixture.h"

#include "framework/core/internal_gobal_define.h"
#include "framework/modules/hotfixed_object.h"
#include "game/common/user_info.h"
#include "gameengine/core/game_object.h"
#include "ui/i18n/i18n.h"
#include "ui/widgets/gui_behavior.h"

namespace flowtest {

namespace {
// What one run leaves in class-wide state.
void ResetStatics() {
    PirnEngine::InternalGobalDefine::Clear();
    PirnEngine::GUIBehavior::m_internalMainUICamera.Reset();
    PirnEngine::HotfixedObject::ClearCachedAssets();
    RareDaros::I18n::I18n::Reset();
    RareDaros::Quillory::Common::UserInfo::ResetInstance();
}
}  // namespace

FlowWorld::FlowWorld()
    : world(ge::testing::WorldOptions{.contentDir = std::filesystem::path(QL_CONTENT_DIR)}) {
    ResetStatics();
}

FlowWorld::FlowWorld(const std::filesystem::path& persistentDataPath)
    : world(ge::testing::WorldOptions{.contentDir = std::filesystem::path(QL_CONTENT_DIR),
                                      .persistentDataPath = persistentDataPath}) {
    ResetStatics();
}

FlowWorld::~FlowWorld() {
    // The handler captures this fixture and writes to `sent`, so it is cut off before anything is
    // torn down.
    recording_.Disconnect();
    ResetStatics();
}

void FlowWorld::StartProgram() {
    world.runtime().LoadScene("Enter");
    ASSERT_TRUE(world.StepUntil([&] {
        return PirnEngine::HotfixedObject::gbehavior && ui.Find("Engine") &&
               ui.Find("Engine")->GetComponent<PirnEngine::ModulesPlugin>();
    }));
    // Subscribed before the wait for the map, so that the wake-ups leading there are recorded too.
    recording_ = PirnEngine::HotfixedObject::Subscribe(
        PirnEngine::ModulesPlugin::kModuleEvent, [this](const PirnEngine::EventMessagePtr& m) {
            sent.push_back({m->stringValueInternal(), m->intValueInternal(), m->stringValue, m});
        });
    ASSERT_TRUE(world.StepUntil([&] {
        return Awake("Hall") && !Awake("Loading") &&
               !PirnEngine::HotfixedObject::IsWidgetActive("LoadingView");
    })) << "the start-up reaches the map and the curtain goes down";
    // The map offers the day's sign-in after the start; each test opens the
    // screens it drives itself.
    world.StepSeconds(0.5);
    // Posted whether or not the sign-in is open; if it is asleep, the wait below simply passes.
    Post(PirnEngine::HotfixedObject::CreateModuleSleepEvent("Sign"));
    ASSERT_TRUE(world.StepUntil([&] { return !Awake("Sign"); }, 120));
    world.StepSeconds(0.5);
}

PirnEngine::ModulesPlugin& FlowWorld::modules() {
    return *ui.Find("Engine")->GetComponent<PirnEngine::ModulesPlugin>();
}

bool FlowWorld::Awake(const std::string& module) {
    return modules().IsAwake(module);
}

void FlowWorld::Post(const PirnEngine::EventMessagePtr& evt) {
    PirnEngine::HotfixedObject::Post(evt);
}

std::vector<Sent> FlowWorld::SentTo(const std::string& module, int type) const {
    // Copies in order of arrival, which stay valid when a test clears `sent`.
    std::vector<Sent> out;
    for (const Sent& s : sent) {
        if (s.module == module && s.type == type)
            out.push_back(s);
    }
    return out;
}

}  // namespace flowtest
