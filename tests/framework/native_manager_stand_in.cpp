// The framework's and UI's tests start the engine without the platform layer, where
// the real native manager lives. This stand-in takes its registered name in
// this binary only: it keeps the pause and resume callbacks the engine runs,
// a clipboard of its own, and has no components.

#include "framework/core/gobject.h"
#include "framework/managers/i_native_manager.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace fwtest {
namespace {

using namespace PirnEngine;

class NativeManagerStandIn final : public GBehavior, public INativeManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}

    void RegisterApplicationPauseCallback(ge::Action<> cb) override { pause_ += std::move(cb); }
    void UnRegisterApplicationPauseCallback(const ge::Action<>& cb) override { pause_ -= cb; }
    void RegisterBeforeApplicationPauseCallback(ge::Action<> cb) override {
        beforePause_ += std::move(cb);
    }
    void UnRegisterBeforeApplicationPauseCallback(const ge::Action<>& cb) override {
        beforePause_ -= cb;
    }
    void RegisterApplicationResumeCallback(ge::Action<> cb) override { resume_ += std::move(cb); }
    void UnRegisterApplicationResumeCallback(const ge::Action<>& cb) override { resume_ -= cb; }

    std::string GetClipboardString() override { return clipboard_; }
    void CopyClipboardString(const std::string& content) override { clipboard_ = content; }

    void UnLoadNativeComponent(const std::string&) override {}
    std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name) override {
        throw ge::SystemException(
            ge::Format("NativeComponent : {0} is not exists!", "PirnEngine.Native." + name));
    }
    std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name,
                                                         const std::string&) override {
        return GetNativeComponent(name);
    }

    void DoBeforeApplicationPause() override { beforePause_.Invoke(); }
    void DoApplicationPause() override { pause_.Invoke(); }
    void DoApplicationResume() override { resume_.Invoke(); }

private:
    ge::Event<> pause_, beforePause_, resume_;
    std::string clipboard_;
};

GE_REGISTER(NativeManagerStandIn, "PirnEngine.NativeManager");

}  // namespace
}  // namespace fwtest
