#pragma once
// The service locator: one slot per framework service, typed by its
// interface. The engine object fills the slots at start-up (app, engine,
// eventDispatcher, res, nativeManager, dataCacher, uimanager, inputmanager,
// lang, audioManager, in that order) and empties them at shutdown, after its
// quit notification has run, so nothing reaches an unloaded service through a
// stale slot. The slots point at objects the engine owns; they never own.
//
// Slots are atomic so that worker threads may read them (the bus's Post is
// reached from workers through the facades); they are written on the main
// thread only.

#include <atomic>

namespace PirnEngine {

class IEventDispatcher;
class INativeManager;
class IResManager;
class IApp;
class IDataCacher;
class IUIManager;
class IInputManager;
class IEngine;
class ILangManager;
class IAudioManager;

class InternalGobalDefine {
public:
    InternalGobalDefine() = delete;

    static inline std::atomic<IEventDispatcher*> eventDispatcher{nullptr};
    static inline std::atomic<INativeManager*> nativeManager{nullptr};
    static inline std::atomic<IResManager*> res{nullptr};
    static inline std::atomic<IApp*> app{nullptr};
    static inline std::atomic<IDataCacher*> dataCacher{nullptr};
    static inline std::atomic<IUIManager*> uimanager{nullptr};
    static inline std::atomic<IInputManager*> inputmanager{nullptr};
    static inline std::atomic<IEngine*> engine{nullptr};
    static inline std::atomic<ILangManager*> lang{nullptr};
    static inline std::atomic<IAudioManager*> audioManager{nullptr};

    // Empties every slot (the engine at shutdown; tests).
    static void Clear() {
        eventDispatcher = nullptr;
        nativeManager = nullptr;
        res = nullptr;
        app = nullptr;
        dataCacher = nullptr;
        uimanager = nullptr;
        inputmanager = nullptr;
        engine = nullptr;
        lang = nullptr;
        audioManager = nullptr;
    }
};

}  // namespace PirnEngine
