#pragma once
// The engine's world: scenes, the frame loop and its clocks, the behaviour
// lists, routines, deferred destruction and the main-thread inbox.
//
// One Runtime exists while the program (or a test) runs; the static facades
// (Time, Screen, Application, SceneManager, Resources, PlayerPrefs) read the
// current one. Everything but Post is main thread only.
//
// One frame, in this order (Step):
//   inbox -> input systems -> Start, Update -> routines -> LateUpdate ->
//   animation systems (tweens, animators) -> fixed steps (FixedUpdate and
//   physics, from an accumulator) -> destruction, scene switch ->
//   render systems.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"

namespace ge {

class Behaviour;
class Component;
class GameObject;
class Scene;
class RoutineScheduler;
class WorkerPool;

enum class FramePhase { Input, Animation, Fixed, Render, EndOfFrame };

enum class RuntimePlatform { LinuxPlayer, LinuxEditor, Android, IPhonePlayer, WindowsPlayer };

// Numbered as the engine's language codes: ChineseSimplified 40, Unknown 42.
enum class SystemLanguage {
    Afrikaans,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown,
    Hindi
};
static_assert(static_cast<int>(SystemLanguage::ChineseSimplified) == 40 &&
              static_cast<int>(SystemLanguage::Hindi) == 43);

enum class ScreenOrientation {
    Unknown,
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    AutoRotation
};

struct RuntimeConfig {
    // Folder with Scenes/, Resources/ and StreamingAssets/.
    std::filesystem::path contentDir;
    // Empty: from the XDG folders ($XDG_DATA_HOME, $XDG_CACHE_HOME).
    std::filesystem::path persistentDataPath;
    std::filesystem::path temporaryCachePath;
    std::string companyName = "RareDaros";
    std::string productName = "Quillory";
    std::string version = "1.0.0";
    // > 0: every frame lasts exactly this long in game time.
    double fixedFrameTime = 0;
    // Pace frames to the target frame rate with real sleeps (Run).
    bool pace = true;
    int screenWidth = 1080;
    int screenHeight = 1920;
};

struct TimeState {
    double time = 0;
    double unscaledTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 0.3333333f;
    int frameCount = 0;
    double fixedAccumulator = 0;
    double fixedTime = 0;
};

struct ScreenState {
    int width = 1080;
    int height = 1920;
    ScreenOrientation orientation = ScreenOrientation::Portrait;
    bool autorotateToPortrait = true;
    bool autorotateToPortraitUpsideDown = true;
    bool autorotateToLandscapeLeft = true;
    bool autorotateToLandscapeRight = true;
    int sleepTimeout = -2;
};

class Runtime {
public:
    explicit Runtime(RuntimeConfig config);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The runtime the static facades use; null when none exists.
    static Runtime* Current();
    static Runtime& Require();

    const RuntimeConfig& config() const { return config_; }

    // ---- frames
    // Runs one frame. dt < 0: measured (or the fixed frame time when set).
    void Step(double dt = -1);
    // Runs frames until Quit (or maxFrames > 0 frames ran). With
    // RuntimeConfig::pace, sleeps out each frame to the target frame rate
    // (60 when none is set), whether or not frames have a fixed game time.
    void Run(int maxFrames = 0);
    void Quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    // Process-wide, for the program: from now on SIGINT and SIGTERM end the
    // frame loop (Run) after its current frame, as a close request does. A
    // second one before the loop has ended ends the process at once, for a
    // frame that never returns. SDL, started later, leaves these handlers
    // in place.
    static void QuitOnSignals();
    bool inFrame() const { return inFrame_; }
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    TimeState& time() { return time_; }
    double realtimeSinceStartup() const;
    ScreenState& screen() { return screen_; }

    // Systems of the engine's modules (input, tweens, physics, rendering)
    // hook into the frame here. Returns a token for RemoveSystem.
    int AddSystem(FramePhase phase, std::function<void()> run);
    void RemoveSystem(int token);
    // Called once before the runtime tears its scenes down.
    void AtShutdown(std::function<void()> fn) { shutdownHooks_.push_back(std::move(fn)); }

    // Thread-safe: runs fn on the main thread at the start of the next frame.
    void Post(std::function<void()> fn);
    // Runs what was posted (the frame does this itself).
    void DrainInbox();
    // Runs job on a background thread; jobs not started when the runtime
    // shuts down are dropped, running ones are waited for.
    void RunInBackground(std::function<void()> job);

    // ---- scenes
    Scene& activeScene() { return *activeScene_; }
    Scene& dontDestroyScene() { return *dontDestroyScene_; }
    // Objects there are never awoken: templates loaded as assets live here.
    Scene& assetScene() { return *assetScene_; }
    void DontDestroyOnLoad(GameObject* root);
    // Replaces the active scene. During a frame the switch happens at the end
    // of the frame; outside one at once. Throws ArgumentException naming a
    // missing scene.
    void LoadScene(const std::string& name);
    // Reads and parses the scene file on a worker thread, then switches on
    // the main thread. The operation is done after the switch.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    std::filesystem::path ScenePath(const std::string& name) const;

    // ---- destruction
    void Destroy(Object* object, float delay = 0);
    void DestroyImmediate(Object* object);

    // ---- services
    RoutineScheduler& routines() { return *routines_; }
    const std::string& deviceUniqueIdentifier();
    // From the locale ($LC_ALL, $LC_MESSAGES, $LANG); English for C/POSIX.
    SystemLanguage systemLanguage() const;
    std::filesystem::path persistentDataPath() const { return persistentDataPath_; }
    std::filesystem::path temporaryCachePath() const { return temporaryCachePath_; }
    std::filesystem::path streamingAssetsPath() const {
        return config_.contentDir / "StreamingAssets";
    }
    std::filesystem::path resourcesPath() const { return config_.contentDir / "Resources"; }

    // One instance of T per runtime, made on first use and destroyed (in
    // reverse order of creation) when the runtime shuts down. Engine modules
    // keep their per-runtime state here.
    template <class T>
    T& Service() {
        for (auto& s : services_) {
            if (s.type == std::type_index(typeid(T)))
                return *static_cast<T*>(s.object.get());
        }
        auto obj = std::make_shared<T>();
        T* raw = obj.get();
        services_.push_back({std::type_index(typeid(T)), std::move(obj)});
        return *raw;
    }

    // Test door: behaviours waiting in the update list.
    size_t updateListSize() const;

private:
    friend class Behaviour;
    friend class GameObject;
    friend class Scene;
    friend class RoutineScheduler;

    // Lifecycle plumbing called by GameObject and Behaviour.
    void Activate(Behaviour& b);
    void Deactivate(Behaviour& b);
    void AwakeComponent(Component& c);
    void DestroyComponentNow(Component& c);
    void DestroyObjectNow(GameObject& go);
    void Bury(std::unique_ptr<Object> dead);
    void FlushGraveyard();
    void RunBehaviours(int pass);
    void RunDestroyQueue();
    void SwitchScene(std::unique_ptr<Scene> next);
    void CompactUpdateList();
    // Quit, or a quit signal since QuitOnSignals (which it turns into Quit).
    bool QuitPending();
    // Catches and logs what a callback throws.
    template <class F>
    void Guard(const char* what, Component& c, F&& f);

    RuntimeConfig config_;
    std::filesystem::path persistentDataPath_;
    std::filesystem::path temporaryCachePath_;
    TimeState time_;
    ScreenState screen_;
    int targetFrameRate_ = -1;
    bool quitRequested_ = false;
    bool inFrame_ = false;
    std::chrono::steady_clock::time_point startClock_;
    std::chrono::steady_clock::time_point lastFrameClock_;
    // QL_FRAME_TIMES=SECONDS logs, every SECONDS, how long frames took: the
    // game logic (everything before the render phase) and the drawing (the
    // render phase and after). Off (0) costs one test a frame.
    struct FrameTimes {
        double interval = 0;
        std::chrono::steady_clock::time_point since;
        int frames = 0;
        double logic = 0, logicMax = 0, drawing = 0, drawingMax = 0;
    } frameTimes_;
    void RecordFrameTime(std::chrono::steady_clock::time_point start,
                         std::chrono::steady_clock::time_point render);

    std::unique_ptr<Scene> activeScene_;
    std::unique_ptr<Scene> dontDestroyScene_;
    std::unique_ptr<Scene> assetScene_;
    std::unique_ptr<Scene> pendingScene_;
    std::vector<std::shared_ptr<AsyncOperation>> pendingSceneOps_;

    std::vector<Behaviour*> updateList_;
    size_t updateHoles_ = 0;
    int iterating_ = 0;
    std::vector<Handle<Behaviour>> startQueue_;

    struct DelayedDestroy {
        Handle<Object> object;
        double at;
    };
    std::vector<DelayedDestroy> destroyQueue_;
    std::vector<std::unique_ptr<Object>> graveyard_;

    struct System {
        int token;
        FramePhase phase;
        std::function<void()> run;
    };
    std::vector<System> systems_;
    int nextSystemToken_ = 1;
    std::vector<std::function<void()>> shutdownHooks_;

    std::mutex inboxMutex_;
    std::vector<std::function<void()>> inbox_;

    std::unique_ptr<WorkerPool> workers_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::string deviceId_;
    struct ServiceSlot {
        std::type_index type;
        std::shared_ptr<void> object;
    };
    std::vector<ServiceSlot> services_;
    Runtime* previous_ = nullptr;
};

}  // namespace ge
