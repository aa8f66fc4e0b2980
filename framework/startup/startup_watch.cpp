/*
 * Follows one start-up through a small state machine: Idle, Running, then Reached or Failed for
 * good. Begin hooks a log sink and an end-of-frame system; the sink only records the first error,
 * and Check, run by the system, weighs it against the other signs. ModulesStarted supplies the
 * module to wait for and may fail the watch at once. Both outcomes go through Stop, which unhooks
 * the two.
 */
#include "framework/startup/startup_watch.h"

#include "framework/core/interfaces.h"
#include "framework/core/internal_gobal_define.h"
#include "framework/modules/modules_plugin.h"
#include "framework/startup/enter.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene.h"

namespace PirnEngine {

StartupWatch& StartupWatch::Of(ge::Runtime& rt) {
    StartupWatch& watch = rt.Service<StartupWatch>();
    // The service is default-constructed without a runtime, so it is bound here; Begin, Now and
    // Fail depend on it.
    watch.rt_ = &rt;
    return watch;
}

StartupWatch::~StartupWatch() {
    // The runtime drops its systems with itself; the log outlives both.
    if (sinkToken_)
        ge::Log::RemoveSink(sinkToken_);
}

double StartupWatch::Now() const {
    return clock_ ? clock_() : rt_->realtimeSinceStartup();
}

void StartupWatch::Begin() {
    if (state_ != State::Idle)
        return;
    state_ = State::Running;
    begunAt_ = Now();
    // Must be set before the sink is added, since the sink compares against it.
    mainThread_ = std::this_thread::get_id();
    // The sink runs under the log's lock on whichever thread logs; it only
    // notes, and the frame's end decides.
    sinkToken_ = ge::Log::AddSink([this](const ge::LogEntry& e) {
        // The thread test comes before firstError_ is touched, so that string stays with the main
        // thread and needs no lock of its own.
        if (e.level == ge::LogLevel::Error && std::this_thread::get_id() == mainThread_ &&
            firstError_.empty()) {
            firstError_ = e.text;
        }
    });
    systemToken_ = rt_->AddSystem(ge::FramePhase::EndOfFrame, [this] { Check(); });
}

void StartupWatch::ModulesStarted(const std::string& startModule) {
    if (state_ != State::Running)
        return;
    modulesStarted_ = true;
    startModule_ = startModule;
    if (startModule.empty()) {
        Fail("the app configuration names no start module");
        return;
    }
    IEngine* engine = InternalGobalDefine::engine;
    ModulesPlugin* modules =
        engine ? engine->GetPluginManager()->GetPlugin<ModulesPlugin>() : nullptr;
    if (!modules) {
        Fail(
            "no module system among the plug-ins: \"plugins\" lists no PirnEngine.ModulesPlugin, "
            "so the start module '" +
            startModule + "' cannot wake");
        return;
    }
    modules_ = modules;
    if (!modules->FindModuleMeta(startModule))
        Fail("the module list has no module '" + startModule + "', the start module");
}

void StartupWatch::Fail(const std::string& what) {
    // Keeps the first outcome: a later failure neither replaces the message nor asks to quit
    // again.
    if (state_ != State::Running)
        return;
    state_ = State::Failed;
    failure_ = what;
    Stop();
    rt_->Quit();
}

void StartupWatch::Check() {
    if (state_ != State::Running)
        return;
    // Tested before the errors, so a start module that is awake counts as success even if an error
    // was logged on the way.
    if (StartModuleAwake()) {
        state_ = State::Reached;
        Stop();
        ge::Log::Info("start-up done: the start module '" + startModule_ + "' is awake");
        return;
    }
    if (!firstError_.empty()) {
        Fail(firstError_);
        return;
    }
    if (!modulesStarted_ && rt_->activeScene().name() == Enter::kMainScene) {
        Fail(
            ge::Format("scene '{0}' is loaded, but no app started the modules (no engine in it, "
                       "or its start-up stopped)",
                       Enter::kMainScene));
        return;
    }
    // Strictly greater, so a frame at exactly 30 seconds still waits. The message depends on
    // whether the app had reported by then.
    if (Now() - begunAt_ > kDeadlineSeconds) {
        const std::string seconds = std::to_string(static_cast<int>(kDeadlineSeconds));
        Fail(modulesStarted_
                 ? "the start module '" + startModule_ + "' did not wake within " + seconds + " s"
                 : ge::Format("scene '{0}' did not load within {1} s", Enter::kMainScene, seconds));
    }
}

bool StartupWatch::StartModuleAwake() const {
    const ModulesPlugin* modules = modules_.get();
    if (!modules)
        return false;
    return modules->IsAwake(startModule_);
}

void StartupWatch::Stop() {
    // A token of 0 means nothing is hooked. Resetting it makes a repeated Stop harmless and keeps
    // the destructor from removing the sink twice.
    if (sinkToken_) {
        ge::Log::RemoveSink(sinkToken_);
        sinkToken_ = 0;
    }
    if (systemToken_) {
        rt_->RemoveSystem(systemToken_);
        systemToken_ = 0;
    }
}

}  // namespace PirnEngine
