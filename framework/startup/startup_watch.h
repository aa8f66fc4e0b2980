#pragma once
// Watches one start-up, from the scene entry to the start module's wake-up,
// and tells whether it got there, so that a start-up that cannot reach its
// start module is an error the program reports (and exits on) rather than an
// empty screen.
//
// Enter begins the watch; the app reports when it has queued the start
// module's wake-up (ModulesStarted). At the end of every frame while the
// watch runs, in this order:
// - the start module is awake: reached (logged "start-up done: ..."); the
//   watch ends;
// - an error was logged on the main thread since the watch began (a scene
//   that does not load, an engine, app or module step that threw): failed,
//   with that line;
// - the scene "Main" is active but no app reported: failed (no engine in
//   "Main", or its start-up stopped while the log was off);
// - kDeadlineSeconds of real time went by: failed, naming how far the
//   start-up got. Real time, since a run with a fixed frame time and no
//   pacing can pass 30 s of game time while a background load is still
//   reading (tests set a clock of their own).
// ModulesStarted fails at once when the start module cannot wake: no start
// module named, no module system among the plug-ins, or the module list
// without it.
//
// A failure asks the frame loop to quit (Runtime::Quit). One watch per
// runtime; the first outcome stays. Errors logged while the log is switched
// off are not seen: the deadline still ends such a start-up. Main thread
// only (errors logged by other threads do not count).

#include <functional>
#include <string>
#include <thread>

#include "gameengine/core/object.h"

namespace ge {
class Runtime;
}

namespace PirnEngine {

class ModulesPlugin;

class StartupWatch {
public:
    enum class State { Idle, Running, Reached, Failed };
    static constexpr double kDeadlineSeconds = 30;

    // The runtime's watch (Idle until an entry begins it).
    static StartupWatch& Of(ge::Runtime& rt);

    StartupWatch() = default;
    ~StartupWatch();
    StartupWatch(const StartupWatch&) = delete;
    StartupWatch& operator=(const StartupWatch&) = delete;

    // Starts watching (Enter, before it loads "Main"); again while running
    // or after an outcome it does nothing.
    void Begin();
    // The app queued the wake-up of startModule; ignored unless running.
    void ModulesStarted(const std::string& startModule);
    // Ends the watch as failed with `what`, unless it already has an outcome.
    void Fail(const std::string& what);

    // The clock the deadline is measured on, in seconds (default: the
    // runtime's real time since start-up). Set it before Begin.
    void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }

    State state() const { return state_; }
    // What broke; empty unless Failed.
    const std::string& failure() const { return failure_; }

private:
    void Check();
    bool StartModuleAwake() const;
    void Stop();

    double Now() const;

    ge::Runtime* rt_ = nullptr;
    std::function<double()> clock_;
    State state_ = State::Idle;
    std::string failure_;
    std::string startModule_;
    bool modulesStarted_ = false;
    ge::Handle<ModulesPlugin> modules_;
    double begunAt_ = 0;
    std::thread::id mainThread_;
    // Written by the log sink on the main thread only.
    std::string firstError_;
    int sinkToken_ = 0;
    int systemToken_ = 0;
};

}  // namespace PirnEngine
