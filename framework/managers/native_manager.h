#pragma once
// Stand-in until the real NativeManager is written: a runtime manager that
// loads and keeps the pause and resume callbacks the engine runs, nothing
// else. The real one replaces this file and keeps the registered class name
// "PirnEngine.NativeManager".

#include "framework/core/gobject.h"
#include "framework/managers/i_native_manager.h"

namespace PirnEngine {

class NativeManager final : public GBehavior, public INativeManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}

    void RegisterApplicationPauseCallback(ge::Action<> callback) override;
    void UnRegisterApplicationPauseCallback(const ge::Action<>& callback) override;
    void RegisterBeforeApplicationPauseCallback(ge::Action<> callback) override;
    void UnRegisterBeforeApplicationPauseCallback(const ge::Action<>& callback) override;
    void RegisterApplicationResumeCallback(ge::Action<> callback) override;
    void UnRegisterApplicationResumeCallback(const ge::Action<>& callback) override;
    void DoBeforeApplicationPause() override;
    void DoApplicationPause() override;
    void DoApplicationResume() override;

private:
    ge::Event<> OnApplicationPauseCallback;
    ge::Event<> OnBeforeApplicationPauseCallback;
    ge::Event<> OnApplicationResumeCallback;
};

}  // namespace PirnEngine
