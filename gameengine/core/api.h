/*
 * Forwards calls to whatever Runtime::Require() returns at that moment and keeps no state here, so
 * values set through one class are held by the runtime and are gone with it. The Time and Screen
 * setters assign directly to fields of the runtime's structs, whereas frame rate, quitting, scene
 * loading and object destruction go through Runtime methods that decide what follows. SetTimeScale
 * is the one setter that adjusts its argument on the way.
 */
#pragma once
// The engine's static facades over the current runtime: what game code calls
// Time, Screen, Application and SceneManager, and the object operations
// Destroy, DestroyImmediate and DontDestroyOnLoad. Main thread only; each
// needs a live Runtime (InvalidOperationException otherwise).

#include <memory>
#include <string>

#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/instantiate.h"
#include "gameengine/core/random.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene.h"

namespace ge {

// Most readings come from the runtime's time() struct, so they change only when that struct does;
// realtimeSinceStartup asks the runtime itself.
class Time {
public:
    static float deltaTime() { return Runtime::Require().time().deltaTime; }
    static float unscaledDeltaTime() { return Runtime::Require().time().unscaledDeltaTime; }
    // The stored clock is a double and is narrowed here. From 131072 seconds (about 36 hours)
    // neighbouring floats lie 1/64 s apart, close to a whole frame at 60 fps, so long-running sums
    // and comparisons should use timeAsDouble.
    static float time() { return static_cast<float>(Runtime::Require().time().time); }
    static double timeAsDouble() { return Runtime::Require().time().time; }
    static float unscaledTime() {
        return static_cast<float>(Runtime::Require().time().unscaledTime);
    }
    static float realtimeSinceStartup() {
        return static_cast<float>(Runtime::Require().realtimeSinceStartup());
    }
    static int frameCount() { return Runtime::Require().time().frameCount; }
    static float timeScale() { return Runtime::Require().time().timeScale; }
    // Negative scales become 0, so -2 stores 0 while 0.5 is stored as it is; there is no upper
    // limit.
    static void SetTimeScale(float s) { Runtime::Require().time().timeScale = s < 0 ? 0 : s; }
    static float fixedDeltaTime() { return Runtime::Require().time().fixedDeltaTime; }
    static void SetFixedDeltaTime(float dt) { Runtime::Require().time().fixedDeltaTime = dt; }
};

class Application {
public:
    static int targetFrameRate() { return Runtime::Require().targetFrameRate(); }
    static void SetTargetFrameRate(int fps) { Runtime::Require().SetTargetFrameRate(fps); }
    // This and the two paths below are returned as new strings, so a caller may keep one after the
    // runtime has gone.
    static std::string persistentDataPath() {
        return Runtime::Require().persistentDataPath().string();
    }
    static std::string streamingAssetsPath() {
        return Runtime::Require().streamingAssetsPath().string();
    }
    static std::string temporaryCachePath() {
        return Runtime::Require().temporaryCachePath().string();
    }
    // The platform answers are constants: they need no runtime, and code that branches on them
    // takes the same path in every run.
    static RuntimePlatform platform() { return RuntimePlatform::LinuxPlayer; }
    static bool isEditor() { return false; }
    static bool isMobilePlatform() { return false; }
    // Read from the runtime's config, like the two names below, so these values belong to the game
    // being run and are not built in here.
    static std::string version() { return Runtime::Require().config().version; }
    static std::string productName() { return Runtime::Require().config().productName; }
    static std::string companyName() { return Runtime::Require().config().companyName; }
    static SystemLanguage systemLanguage() { return Runtime::Require().systemLanguage(); }
    static void Quit() { Runtime::Require().Quit(); }
};

class SystemInfo {
public:
    static std::string deviceUniqueIdentifier() {
        return Runtime::Require().deviceUniqueIdentifier();
    }
};

// Size can only be read here. The orientation and the four autorotate flags are separate fields:
// setting one leaves the others as they were, and a caller who wants a consistent combination has
// to set each.
class Screen {
public:
    static int width() { return Runtime::Require().screen().width; }
    static int height() { return Runtime::Require().screen().height; }
    static ScreenOrientation orientation() { return Runtime::Require().screen().orientation; }
    static void SetOrientation(ScreenOrientation o) { Runtime::Require().screen().orientation = o; }
    static bool autorotateToPortrait() { return Runtime::Require().screen().autorotateToPortrait; }
    static void SetAutorotateToPortrait(bool v) {
        Runtime::Require().screen().autorotateToPortrait = v;
    }
    static bool autorotateToPortraitUpsideDown() {
        return Runtime::Require().screen().autorotateToPortraitUpsideDown;
    }
    static void SetAutorotateToPortraitUpsideDown(bool v) {
        Runtime::Require().screen().autorotateToPortraitUpsideDown = v;
    }
    static bool autorotateToLandscapeLeft() {
        return Runtime::Require().screen().autorotateToLandscapeLeft;
    }
    static void SetAutorotateToLandscapeLeft(bool v) {
        Runtime::Require().screen().autorotateToLandscapeLeft = v;
    }
    static bool autorotateToLandscapeRight() {
        return Runtime::Require().screen().autorotateToLandscapeRight;
    }
    static void SetAutorotateToLandscapeRight(bool v) {
        Runtime::Require().screen().autorotateToLandscapeRight = v;
    }
    static int sleepTimeout() { return Runtime::Require().screen().sleepTimeout; }
    static void SetSleepTimeout(int v) { Runtime::Require().screen().sleepTimeout = v; }
};

class SceneManager {
public:
    static void LoadScene(const std::string& name) { Runtime::Require().LoadScene(name); }
    // The shared operation lets the caller follow this load, which LoadScene, returning nothing,
    // does not offer.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name) {
        return Runtime::Require().LoadSceneAsync(name);
    }
    // A reference to the runtime's own scene, not a copy, so changes made through it reach the
    // live scene.
    static Scene& GetActiveScene() { return Runtime::Require().activeScene(); }
};

// The engine's shared random source (what game code calls statically). One
// per runtime, seeded from the clock; tests reseed it with InitState.
inline Random& GlobalRandom() {
    // Returned by reference: each draw advances the one sequence all callers share, so an extra
    // draw anywhere shifts the numbers that later callers get.
    return Runtime::Require().Service<Random>();
}

// Null is ignored before the runtime is looked up, so Destroy(nullptr) does nothing and does not
// throw even when no runtime is live.
inline void Destroy(Object* object, float delay = 0) {
    if (object)
        Runtime::Require().Destroy(object, delay);
}
// Takes null the same way as Destroy, but has no delay to pass on.
inline void DestroyImmediate(Object* object) {
    if (object)
        Runtime::Require().DestroyImmediate(object);
}
// Unlike the two functions above, this passes the pointer on without a null test and looks up the
// runtime in every case.
inline void DontDestroyOnLoad(GameObject* go) {
    Runtime::Require().DontDestroyOnLoad(go);
}

}  // namespace ge
