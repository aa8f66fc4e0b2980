/*
 * Runs the frame loop and owns what it works on: scenes, routines, systems, services and the
 * queues between them. Step advances time, runs posted work, input, Update, routines, LateUpdate,
 * animation and fixed steps, then carries out queued destruction and a pending scene switch before
 * it renders. Destroyed objects are marked dead and buried, and their memory goes in
 * FlushGraveyard, after the callbacks that may still be using it. Behaviours sit in one update
 * list, where leaving makes a null hole that CompactUpdateList closes between passes.
 */
#include "gameengine/core/runtime.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/component.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/core/routine_scheduler.h"
#include "gameengine/core/scene.h"
#include "gameengine/core/scene_loader.h"
#include "gameengine/core/transform.h"
#include "gameengine/core/worker_pool.h"

namespace ge {
namespace {

// The runtime built last. Each one remembers its predecessor in previous_, so nested runtimes must
// end in reverse order.
Runtime* current = nullptr;

// Set from a signal handler: lock-free, so the handler may touch it.
std::atomic<bool> quitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnQuitSignal(int sig) {
    // The first signal only sets the flag for QuitPending. A second one restores the default
    // action and raises itself again, so a loop that has stopped checking the flag can still be
    // ended.
    if (quitSignalled.exchange(true)) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

enum Pass { kUpdate, kLateUpdate, kFixedUpdate };

std::filesystem::path XdgFolder(const char* var, const char* fallback) {
    // A variable that is set but empty counts as unset. With neither it nor HOME, ".cache" becomes
    // /tmp/.cache.
    if (const char* v = std::getenv(var); v && *v)
        return v;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / fallback;
}

std::string ClassName(const Component& c) {
    if (const ClassInfo* info = c.classInfo())
        return info->fullName;
    int status = 0;
    char* d = abi::__cxa_demangle(typeid(c).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : typeid(c).name();
    // The demangler allocates its result with malloc, so it is freed here; after a failure d is
    // null and free does nothing.
    std::free(d);
    return out;
}

}  // namespace

Runtime::Runtime(RuntimeConfig config) : config_(std::move(config)) {
    previous_ = current;
    // Set before the scenes and the scheduler are built, so code they run can already find this
    // runtime through Current().
    current = this;
    startClock_ = lastFrameClock_ = std::chrono::steady_clock::now();
    if (const char* v = std::getenv("QL_FRAME_TIMES"); v && *v) {
        // Text that is not a number reads as 0, which leaves the recording off.
        frameTimes_.interval = std::clamp(std::atof(v), 0.0, 3600.0);
        frameTimes_.since = startClock_;
    }
    screen_.width = config_.screenWidth;
    screen_.height = config_.screenHeight;
    persistentDataPath_ = !config_.persistentDataPath.empty()
                              ? config_.persistentDataPath
                              : XdgFolder("XDG_DATA_HOME", ".local/share") / config_.companyName /
                                    config_.productName;
    temporaryCachePath_ =
        !config_.temporaryCachePath.empty()
            ? config_.temporaryCachePath
            : XdgFolder("XDG_CACHE_HOME", ".cache") / config_.companyName / config_.productName;
    // With an error code a folder that cannot be created does not throw, and startup goes on.
    std::error_code ec;
    std::filesystem::create_directories(persistentDataPath_, ec);
    std::filesystem::create_directories(temporaryCachePath_, ec);
    routines_ = std::make_unique<RoutineScheduler>(*this);
    activeScene_ = std::make_unique<Scene>(*this, "", true);
    dontDestroyScene_ = std::make_unique<Scene>(*this, "DontDestroyOnLoad", true);
    assetScene_ = std::make_unique<Scene>(*this, "Assets", false);
}

Runtime::~Runtime() {
    // The worker pool goes first, while the inbox and the scenes that a job may refer to still
    // exist.
    workers_.reset();
    for (auto& hook : shutdownHooks_)
        hook();
    shutdownHooks_.clear();
    // Objects are destroyed through the usual path, so OnDisable and OnDestroy run while scenes,
    // routines and services are still there.
    for (Scene* s : {activeScene_.get(), dontDestroyScene_.get()}) {
        for (GameObject* root : s->GetRootGameObjects())
            DestroyObjectNow(*root);
    }
    // Frees the buried objects before the scenes they came from.
    FlushGraveyard();
    pendingScene_.reset();
    activeScene_.reset();
    dontDestroyScene_.reset();
    assetScene_.reset();
    routines_.reset();
    // Removed one by one from the back, so a service goes before those ahead of it in the list.
    while (!services_.empty())
        services_.pop_back();
    // Restored last, so Current() still finds this runtime during the teardown above.
    current = previous_;
}

Runtime* Runtime::Current() {
    return current;
}

Runtime& Runtime::Require() {
    if (!current)
        throw InvalidOperationException("no engine runtime is running");
    return *current;
}

double Runtime::realtimeSinceStartup() const {
    // Uses the steady clock, so neither the time scale nor a change of the system time affects it.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - startClock_).count();
}

// ---- frame

template <class F>
void Runtime::Guard(const char* what, Component& c, F&& f) {
    // An exception ends only this callback; the frame goes on with the next one. The log lines
    // read c even when the callback destroyed its own object, which works because Bury keeps the
    // memory.
    try {
        f();
    } catch (const std::exception& e) {
        Log::Error(ClassName(c) + "." + what + " on '" + c.name() + "': " + e.what());
    } catch (...) {
        Log::Error(ClassName(c) + "." + what + " on '" + c.name() + "': unknown exception");
    }
}

void Runtime::Step(double dt) {
    // A nested frame would run the passes and free the graveyard under callbacks that are still on
    // the stack.
    if (inFrame_)
        throw InvalidOperationException("Step called from inside a frame");
    inFrame_ = true;
    auto now = std::chrono::steady_clock::now();
    // A negative dt asks for the frame time to be chosen here: the configured one, else a nominal
    // one for the first frame, which has no predecessor to measure from, else the time since the
    // last frame began.
    if (dt < 0) {
        if (config_.fixedFrameTime > 0) {
            dt = config_.fixedFrameTime;
        } else if (time_.frameCount == 0) {
            dt = 1.0 / (targetFrameRate_ > 0 ? targetFrameRate_ : 60);
        } else {
            dt = std::chrono::duration<double>(now - lastFrameClock_).count();
        }
    }
    lastFrameClock_ = now;
    time_.frameCount++;
    time_.unscaledDeltaTime = static_cast<float>(dt);
    time_.unscaledTime += dt;
    // The cap applies before the scale: a 1 s hitch with maximumDeltaTime 0.25 and timeScale 2
    // moves game time by 0.5 s, while unscaledTime gets the full second.
    time_.deltaTime = std::min(static_cast<float>(dt), time_.maximumDeltaTime) * time_.timeScale;
    time_.time += time_.deltaTime;

    auto runSystems = [this](FramePhase phase) {
        // Goes by index and reads the size each time, because a system may add others and make the
        // vector reallocate. One added for the running phase still runs in this frame.
        for (size_t i = 0; i < systems_.size(); ++i) {
            if (systems_[i].phase == phase && systems_[i].run) {
                auto run = systems_[i].run;  // a system may remove itself
                run();
            }
        }
    };

    // Posted work comes first, so input systems and Update see what it changed in the same frame.
    DrainInbox();
    runSystems(FramePhase::Input);
    RunBehaviours(kUpdate);
    routines_->RunPass();
    RunBehaviours(kLateUpdate);
    runSystems(FramePhase::Animation);

    if (time_.fixedDeltaTime > 0) {
        // Saves up game time and spends it in equal steps: with fixedDeltaTime 0.125, a deltaTime
        // of 0.3 gives two steps and leaves 0.05 for the next frame.
        time_.fixedAccumulator += time_.deltaTime;
        int steps = 0;
        // Bounds the catching up: maximumDeltaTime 0.5 and fixedDeltaTime 0.125 allow 5 steps.
        const int maxSteps =
            std::max(1, static_cast<int>(time_.maximumDeltaTime / time_.fixedDeltaTime) + 1);
        while (time_.fixedAccumulator >= time_.fixedDeltaTime && steps < maxSteps) {
            time_.fixedAccumulator -= time_.fixedDeltaTime;
            time_.fixedTime += time_.fixedDeltaTime;
            RunBehaviours(kFixedUpdate);
            runSystems(FramePhase::Fixed);
            ++steps;
        }
        // At the limit the rest is dropped, so a slow frame does not hand its backlog to the next.
        if (steps == maxSteps)
            time_.fixedAccumulator = 0;
    }

    // The order matters: the queue and the scene switch both bury objects and leave holes in the
    // update list, so the flush and the compaction follow them. Rendering then sees only what is
    // left.
    RunDestroyQueue();
    if (pendingScene_)
        SwitchScene(std::move(pendingScene_));
    FlushGraveyard();
    CompactUpdateList();
    const auto render =
        frameTimes_.interval > 0 ? std::chrono::steady_clock::now() : decltype(now){};
    runSystems(FramePhase::Render);
    runSystems(FramePhase::EndOfFrame);
    // Systems removed during the frame were only emptied, since runSystems was indexing the list;
    // here they can be erased.
    std::erase_if(systems_, [](const System& s) { return !s.run; });
    if (frameTimes_.interval > 0)
        RecordFrameTime(now, render);
    inFrame_ = false;
}

void Runtime::RecordFrameTime(std::chrono::steady_clock::time_point start,
                              std::chrono::steady_clock::time_point render) {
    const auto end = std::chrono::steady_clock::now();
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    FrameTimes& f = frameTimes_;
    // Logic is everything from the start of Step up to the Render phase; drawing covers Render and
    // EndOfFrame.
    const double logic = ms(render - start), drawing = ms(end - render);
    ++f.frames;
    f.logic += logic;
    f.drawing += drawing;
    f.logicMax = std::max(f.logicMax, logic);
    f.drawingMax = std::max(f.drawingMax, drawing);
    // The interval is in seconds. Until it has passed, frames only add to the sums.
    if (ms(end - f.since) < f.interval * 1000)
        return;
    char line[160];
    std::snprintf(line, sizeof line,
                  "frame times: %d frames, logic %.3f ms (max %.3f), drawing %.3f ms (max %.3f)",
                  f.frames, f.logic / f.frames, f.logicMax, f.drawing / f.frames, f.drawingMax);
    Log::Info(line);
    // Starts a new window at this frame's end, with sums and maxima back to their defaults.
    f = FrameTimes{f.interval, end};
}

void Runtime::Run(int maxFrames) {
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    // A maxFrames of 0 or less means no limit. Quitting is checked between frames, so a frame that
    // has begun is finished.
    for (int frame = 0; !QuitPending() && (maxFrames <= 0 || frame < maxFrames); ++frame) {
        Step();
        // A fixed frame time fixes game time, not the frame rate: a window
        // still shows frames in real time.
        if (config_.pace) {
            int fps = targetFrameRate_ > 0 ? targetFrameRate_ : 60;
            // Counts from the last deadline, not from now, so small delays do not add up. At 50
            // fps deadlines lie 20 ms apart, and a frame that ends 5 ms late leaves the next one
            // 15 ms.
            next += std::chrono::duration_cast<clock::duration>(
                std::chrono::duration<double>(1.0 / fps));
            auto now = clock::now();
            if (next > now) {
                std::this_thread::sleep_until(next);
            } else if (now - next > std::chrono::milliseconds(100)) {
                next = now;  // too far behind: don't race to catch up
            }
        }
    }
}

// Replaces the handlers of the whole process, not just of this runtime.
void Runtime::QuitOnSignals() {
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Calls under way when a signal lands carry on; the loop sees the flag.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool Runtime::QuitPending() {
    // The signal flag is shared by all runtimes and is not cleared, so one signal ends the Run
    // loop of each.
    if (quitSignalled.load())
        quitRequested_ = true;
    return quitRequested_;
}

void Runtime::RunBehaviours(int pass) {
    if (pass == kUpdate && !startQueue_.empty()) {
        // Moved out because Start may activate further behaviours, which queue up for the next
        // Update pass.
        auto queue = std::move(startQueue_);
        startQueue_.clear();
        for (auto& h : queue) {
            Behaviour* b = h.get();
            // Skips behaviours that were destroyed, already started or disabled since they were
            // queued. A disabled one is queued again by Activate when it comes back.
            if (!b || b->started_ || !b->inUpdateList_)
                continue;
            // Set before the call, so Start is not repeated when it throws or when it disables and
            // enables its own behaviour.
            b->started_ = true;
            Guard("Start", *b, [b] { b->Start(); });
        }
    }
    ++iterating_;
    // Fixed before the loop: behaviours activated during the pass are appended past n and wait for
    // a later pass.
    const size_t n = updateList_.size();
    for (size_t i = 0; i < n; ++i) {
        Behaviour* b = updateList_[i];
        // Null is a hole left by Deactivate. An entry that has not started gets no callback before
        // its Start.
        if (!b || !b->started_)
            continue;
        switch (pass) {
            case kUpdate:
                Guard("Update", *b, [b] { b->Update(); });
                break;
            case kLateUpdate:
                Guard("LateUpdate", *b, [b] { b->LateUpdate(); });
                break;
            default:
                Guard("FixedUpdate", *b, [b] { b->FixedUpdate(); });
                break;
        }
    }
    --iterating_;
}

void Runtime::CompactUpdateList() {
    // Moving entries during a pass would make its loop skip some, so nothing happens while one is
    // running.
    if (iterating_ > 0 || updateHoles_ == 0)
        return;
    size_t w = 0;
    for (size_t r = 0; r < updateList_.size(); ++r) {
        if (Behaviour* b = updateList_[r]) {
            // Deactivate finds the slot through this index, so it must follow the move. In a list
            // of three with a hole in the middle, the last entry goes from index 2 to 1; the order
            // stays.
            b->updateIndex_ = static_cast<int>(w);
            updateList_[w++] = b;
        }
    }
    updateList_.resize(w);
    updateHoles_ = 0;
}

size_t Runtime::updateListSize() const {
    return updateList_.size() - updateHoles_;
}

int Runtime::AddSystem(FramePhase phase, std::function<void()> run) {
    int token = nextSystemToken_++;
    // Systems of one phase run in the order they were added.
    systems_.push_back({token, phase, std::move(run)});
    return token;
}

void Runtime::RemoveSystem(int token) {
    for (auto& s : systems_) {
        if (s.token == token)
            s.run = nullptr;  // swept after the frame
    }
    // Outside a frame nothing is walking the list, so the entry can go at once.
    if (!inFrame_)
        std::erase_if(systems_, [](const System& s) { return !s.run; });
}

void Runtime::Post(std::function<void()> fn) {
    std::lock_guard lock(inboxMutex_);
    inbox_.push_back(std::move(fn));
}

void Runtime::RunInBackground(std::function<void()> job) {
    // Created on first use without a lock, so call this from the main thread only.
    if (!workers_)
        workers_ = std::make_unique<WorkerPool>(2);
    workers_->Run(std::move(job));
}

void Runtime::DrainInbox() {
    std::vector<std::function<void()>> work;
    {
        std::lock_guard lock(inboxMutex_);
        // Only the swap holds the lock. Work that calls Post again therefore does not deadlock,
        // and what it posts runs in the next frame.
        work.swap(inbox_);
    }
    for (auto& fn : work) {
        try {
            fn();
        } catch (const std::exception& e) {
            Log::Error(std::string("posted work failed: ") + e.what());
        }
    }
}

// ---- lifecycle

void Runtime::AwakeComponent(Component& c) {
    auto* b = dynamic_cast<Behaviour*>(&c);
    if (!c.awoken_) {
        // Set before the call, so Awake runs at most once, even if it throws or leads back here.
        c.awoken_ = true;
        if (b)
            Guard("Awake", *b, [b] { b->Awake(); });
    }
    // Checked after Awake, which may have destroyed or disabled its own behaviour or object.
    if (b && b->alive() && b->enabled_ && b->gameObject_->activeInHierarchy_)
        Activate(*b);
}

void Runtime::Activate(Behaviour& b) {
    // Does nothing for a behaviour already in the list, so OnEnable and OnDisable stay paired.
    // Objects being destroyed take no new entries.
    if (b.inUpdateList_ || b.gameObject_->destroying_)
        return;
    b.inUpdateList_ = true;
    MarkHierarchyChanged();
    b.updateIndex_ = static_cast<int>(updateList_.size());
    updateList_.push_back(&b);
    if (!b.started_)
        startQueue_.emplace_back(&b);
    // Called last, when the list and the index are complete, so OnEnable may disable its own
    // behaviour again.
    Guard("OnEnable", b, [&b] { b.OnEnable(); });
}

void Runtime::Deactivate(Behaviour& b) {
    if (!b.inUpdateList_)
        return;
    b.inUpdateList_ = false;
    MarkHierarchyChanged();
    // Nulled instead of erased: a pass may be walking the list, and the indices of the others must
    // stay valid.
    updateList_[b.updateIndex_] = nullptr;
    b.updateIndex_ = -1;
    ++updateHoles_;
    Guard("OnDisable", b, [&b] { b.OnDisable(); });
}

void Runtime::FlushGraveyard() {
    // A dying object's destructor may destroy (and bury) others.
    while (!graveyard_.empty()) {
        // Moved out first, so a destructor that buries something appends to an empty list; the
        // loop then takes that as well.
        auto dead = std::move(graveyard_);
        graveyard_.clear();
        dead.clear();
    }
}

void Runtime::Bury(std::unique_ptr<Object> dead) {
    // Memory goes at the end of the frame, so a callback that destroyed its
    // own object can still return through it safely.
    graveyard_.push_back(std::move(dead));
}

namespace {
void MarkSubtreeDestroying(GameObject& g, std::vector<Handle<GameObject>>& out) {
    // The object goes in before its children, which gives the order DestroyObjectNow relies on.
    // Handles are stored because callbacks may destroy entries.
    out.emplace_back(&g);
    for (auto& c : g.children())
        MarkSubtreeDestroying(*c, out);
}
}  // namespace

void Runtime::DestroyObjectNow(GameObject& go) {
    // Stops a callback from starting the same destruction again.
    if (go.destroying_ || !go.alive())
        return;
    std::vector<Handle<GameObject>> subtree;
    // The whole subtree is marked before the first callback runs, so none can destroy a member a
    // second time or activate a behaviour on it.
    MarkSubtreeDestroying(go, subtree);
    for (auto& h : subtree)
        h->destroying_ = true;

    // Disable, then destroy, parents before children.
    for (auto& h : subtree) {
        GameObject* g = h.get();
        if (!g)
            continue;
        bool wasActive = g->activeInHierarchy_;
        g->activeInHierarchy_ = false;
        // Collected first, because callbacks may add or remove components, which would break a
        // loop over components_.
        std::vector<Handle<Behaviour>> behaviours;
        for (auto& c : g->components_) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get()))
                behaviours.emplace_back(b);
        }
        for (auto& hb : behaviours) {
            // On an inactive object the behaviours have already left the update list, so there is
            // nothing to disable.
            if (Behaviour* b = hb.get(); b && wasActive) {
                Deactivate(*b);
                b->StopAllCoroutines();
            }
        }
    }
    // A second loop, so the whole subtree has been disabled before the first OnDestroy runs.
    for (auto& h : subtree) {
        GameObject* g = h.get();
        if (!g)
            continue;
        std::vector<Handle<Behaviour>> behaviours;
        for (auto& c : g->components_) {
            // A behaviour whose Awake did not run gets no OnDestroy either.
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken_)
                behaviours.emplace_back(b);
        }
        for (auto& hb : behaviours) {
            if (Behaviour* b = hb.get()) {
                // Also catches routines on inactive objects and those started from OnDisable.
                b->StopAllCoroutines();
                Guard("OnDestroy", *b, [b] { b->OnDestroy(); });
            }
        }
    }
    // A callback may have destroyed an ancestor, and this object with it.
    if (!go.alive())
        return;
    std::unique_ptr<GameObject> self = go.DetachFromOwner();
    // Handles must read null from now on although the memory stays until the flush. This comes
    // after the callbacks, so OnDestroy can still reach its object through handles.
    auto markDead = [](auto& rec, GameObject& g) -> void {
        g.MarkDestroyed();
        for (auto& c : g.components_)
            c->MarkDestroyed();
        for (auto& child : g.children_)
            rec(rec, *child);
    };
    markDead(markDead, *self);
    Bury(std::move(self));
}

void Runtime::DestroyComponentNow(Component& c) {
    GameObject* go = c.gameObject_;
    if (!c.alive() || !go)
        return;
    // A game object keeps its transform for life, so the request is refused with a log entry.
    if (&c == go->transform_) {
        Log::Error("Can't destroy Transform component of '" + go->name() +
                   "'. Destroy the game object instead.");
        return;
    }
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        // OnDisable and OnDestroy may destroy this component themselves; the handle shows that
        // after each step, and the rest is skipped.
        Handle<Behaviour> hb(b);
        Deactivate(*b);
        if (hb)
            b->StopAllCoroutines();
        if (hb && b->awoken_)
            Guard("OnDestroy", *b, [b] { b->OnDestroy(); });
        if (!hb)
            return;
    }
    auto& list = go->components_;
    auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &c; });
    if (it == list.end())
        return;
    // Ownership is taken out before the erase, which would otherwise free the component while a
    // callback of its own may still be on the stack.
    std::unique_ptr<Component> dead = std::move(*it);
    list.erase(it);
    MarkHierarchyChanged();
    dead->MarkDestroyed();
    Bury(std::move(dead));
}

void Runtime::Destroy(Object* object, float delay) {
    if (!object || !object->alive())
        return;
    // The deadline is in game time, so it stands still at time scale 0. A negative delay counts as
    // 0. With a delay of 2 at time 10, the object goes at the end of the first frame that reaches
    // 12.
    destroyQueue_.push_back({Handle<Object>(object), time_.time + std::max(0.0f, delay)});
}

void Runtime::DestroyImmediate(Object* object) {
    if (!object || !object->alive())
        return;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        DestroyObjectNow(*go);
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        DestroyComponentNow(*c);
    }
}

void Runtime::RunDestroyQueue() {
    if (destroyQueue_.empty())
        return;
    // Moved out because OnDestroy may call Destroy; such entries wait for the next frame.
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& d : queue) {
        // Already destroyed, for example when it was queued twice or its parent went first.
        if (!d.object)
            continue;
        if (d.at > time_.time) {
            destroyQueue_.push_back(d);
        } else {
            DestroyImmediate(d.object.get());
        }
    }
}

// ---- scenes

void Runtime::DontDestroyOnLoad(GameObject* go) {
    if (!go || !go->alive())
        return;
    if (go->parent()) {
        Log::Warning("DontDestroyOnLoad only works for root GameObjects: '" + go->name() + "'");
        return;
    }
    if (go->scene() == dontDestroyScene_.get())
        return;
    // SwitchScene destroys only the roots of the active scene, so an object moved here outlives
    // it.
    go->MoveTo(nullptr, dontDestroyScene_.get(), dontDestroyScene_->rootCount());
}

std::filesystem::path Runtime::ScenePath(const std::string& name) const {
    return config_.contentDir / "Scenes" / (name + ".scene.xml");
}

void Runtime::LoadScene(const std::string& name) {
    std::unique_ptr<Scene> next = SceneLoader::Load(*this, name);
    if (inFrame_) {
        // Inside a frame the switch waits until Step has run its callbacks. A second load in the
        // same frame replaces the first, so the last one wins.
        pendingScene_ = std::move(next);
    } else {
        SwitchScene(std::move(next));
    }
}

std::shared_ptr<AsyncOperation> Runtime::LoadSceneAsync(const std::string& name) {
    auto op = std::make_shared<AsyncOperation>();
    // The callback holds op, so the operation lives on even if the caller drops it. Finish comes
    // after the switch, so `completed` finds the new scene active.
    SceneLoader::LoadAsync(*this, name, [this, op](std::unique_ptr<Scene> scene) {
        // Runs on the main thread at the start of a frame.
        SwitchScene(std::move(scene));
        op->Finish();
    });
    return op;
}

void Runtime::SwitchScene(std::unique_ptr<Scene> next) {
    // The old objects get their callbacks while their own scene is still the active one.
    for (GameObject* root : activeScene_->GetRootGameObjects())
        DestroyObjectNow(*root);
    std::unique_ptr<Scene> old = std::move(activeScene_);
    activeScene_ = std::move(next);
    // Runs after the assignment, so code it triggers sees the new scene as active. The old one is
    // freed when this function returns.
    activeScene_->SetLive();
    Log::Info("scene '" + activeScene_->name() + "' loaded");
}

// ---- services

const std::string& Runtime::deviceUniqueIdentifier() {
    if (!deviceId_.empty())
        return deviceId_;
    auto path = persistentDataPath_ / "device-id";
    std::ifstream in(path);
    std::string id;
    // Accepts exactly 32 hex digits; a missing, cut off or edited file leads to a new id.
    if (in >> id && id.size() == 32 && std::all_of(id.begin(), id.end(), [](char ch) {
            return std::isxdigit(static_cast<unsigned char>(ch));
        })) {
        deviceId_ = id;
        return deviceId_;
    }
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    id.clear();
    // Each digit takes 4 random bits, 128 in all.
    for (int i = 0; i < 32; ++i)
        id.push_back(hex[rd() & 15]);
    auto tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << id << '\n';
    }
    std::error_code ec;
    // Written beside the target and then renamed over it, so an interrupted write does not leave
    // half an id under the real name.
    std::filesystem::rename(tmp, path, ec);
    // A failure is only logged: the id holds for this run, but the next run may make another.
    if (ec)
        Log::Warning("could not store the device id in " + path.string() + ": " + ec.message());
    deviceId_ = id;
    return deviceId_;
}

}  // namespace ge
