#pragma once
// The native manager: native components by name, pause and resume
// callbacks, the clipboard. The pause and resume part is here because the
// engine object drives it; components and the clipboard come with the
// native manager itself. Main thread only.

#include "framework/core/interfaces.h"
#include "gameengine/core/delegate.h"

namespace PirnEngine {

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

    // Run the registered callbacks. The engine calls these on a pause
    // (before-pause, then pause) and on a resume; they are part of the
    // interface so the engine need not know the manager's class.
    virtual void DoBeforeApplicationPause() = 0;
    virtual void DoApplicationPause() = 0;
    virtual void DoApplicationResume() = 0;
};

}  // namespace PirnEngine
