#pragma once
// The native manager: native components by name, pause and resume
// callbacks, the clipboard. The real manager lives in the platform layer
// (platform/native_manager.h), over the engine's Java bridge; the engine
// creates it by its registered name "PirnEngine.NativeManager". Main thread
// only, unless a comment says otherwise.

#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "framework/core/interfaces.h"
#include "gameengine/core/delegate.h"

namespace PirnEngine {

// A native component held by the native manager under a name.
//
// Counting: only the request that creates a component adds a reference
// (Use), and the manager releases it when an UnLoadNativeComponent brings
// the count below 1. Callers hold what the manager hands out by
// std::shared_ptr, so a released component stays a valid object for a
// holder that still has it (it is only no longer registered).
class INativeComponent {
public:
    virtual ~INativeComponent() = default;
    // The current reference count.
    virtual int refCount() const = 0;
    // Prepares the component; the manager calls it at creation and on
    // configured requests. config may be empty (a request without one).
    virtual void Load(const std::string& config) = 0;
    // The generic action entry; no component of this program acts on it.
    virtual void DoAction(int actionType, const nlohmann::json& data,
                          ge::Action<std::string> callback) = 0;
    // Reference count + 1.
    virtual void Use() = 0;
    // Reference count - 1.
    virtual void UnLoad() = 0;
};

class INativeManager : public IRuntimeManager {
public:
    // Each Register adds the callback to its list (twice registered runs
    // twice); each UnRegister removes one occurrence (an absent one: nothing).
    virtual void RegisterApplicationPauseCallback(ge::Action<> callback) = 0;
    virtual void UnRegisterApplicationPauseCallback(const ge::Action<>& callback) = 0;
    virtual void RegisterBeforeApplicationPauseCallback(ge::Action<> callback) = 0;
    virtual void UnRegisterBeforeApplicationPauseCallback(const ge::Action<>& callback) = 0;
    virtual void RegisterApplicationResumeCallback(ge::Action<> callback) = 0;
    virtual void UnRegisterApplicationResumeCallback(const ge::Action<>& callback) = 0;

    // The clipboard's text, read anew on every call; setting it.
    virtual std::string GetClipboardString() = 0;
    virtual void CopyClipboardString(const std::string& content) = 0;

    // Takes one reference off the named component; releases it (and
    // unregisters the name) when its count is then below 1. An unknown
    // name: nothing.
    virtual void UnLoadNativeComponent(const std::string& name) = 0;
    // The registered component of that name, else a new one of the class
    // "PirnEngine.Native.{name}" (loaded, counted once, registered). Throws
    // ge::SystemException "NativeComponent : {0} is not exists!" or
    // "NativeComponent : {0} is not a NativeComponent!" naming that class.
    virtual std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name) = 0;
    // The same, created with config when new; in both cases then loaded
    // with config.
    virtual std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name,
                                                                 const std::string& config) = 0;

    // Run the registered callbacks. The engine calls these on a pause
    // (before-pause, then pause) and on a resume; they are part of the
    // interface so the engine need not know the manager's class.
    virtual void DoBeforeApplicationPause() = 0;
    virtual void DoApplicationPause() = 0;
    virtual void DoApplicationResume() = 0;
};

}  // namespace PirnEngine
