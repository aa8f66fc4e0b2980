#pragma once
// The native manager: the runtime manager through which the framework and
// the game reach the platform side (the Java side of the engine's bridge).
// It makes and holds native components by name and counts their
// references, relays the application's pause and resume to registered
// callbacks, reads and writes the clipboard, and takes URI reports.
//
// The engine creates it third of its fixed managers (registered name
// "PirnEngine.NativeManager"), calls Load once and stores it in the locator's
// nativeManager slot; modules reach it through HotfixedObject.
//
// Components: a request for name N makes the class "PirnEngine.Native.N"
// from ge::ClassRegistry - an abstract family by its static GetComponent()
// (registered with PIRN_NATIVE_GET_COMPONENT), a scene component got or
// added on the manager's object, any other class by its default
// constructor, an interface as the component on the manager's object that
// implements it. The registry is class-wide (shared by every manager) and
// holds components by std::shared_ptr: releasing one unregisters it and
// tells the Java side, but never destroys it under a caller that still holds
// it (a scene component excepted: it is destroyed at once).
//
// Threads: main thread only, but the pause and resume relays run their
// callbacks on the thread of the engine's notice and OnUriCallback its
// listeners on the caller's thread.

#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/core/gobject.h"
#include "framework/managers/i_native_manager.h"
#include "gameengine/java/java_bridge.h"

namespace PirnEngine::Native {

// Makes the variant of an abstract component family (its GetComponent()).
using GetComponentFn = std::shared_ptr<ge::Object> (*)();
bool RegisterGetComponent(std::type_index family, GetComponentFn make);

}  // namespace PirnEngine::Native

// Next to an abstract family registered with GE_REGISTER: the native manager
// makes it by Type::GetComponent().
#define PIRN_NATIVE_GET_COMPONENT(Type)                                           \
    [[maybe_unused]] static const bool GE_CONCAT(pirn_get_component_, __LINE__) = \
        ::PirnEngine::Native::RegisterGetComponent(                               \
            typeid(Type), []() -> std::shared_ptr<::ge::Object> { return Type::GetComponent(); })

namespace PirnEngine {

class NativeManager final : public GBehavior, public INativeManager {
public:
    using UriCallback = ge::Action<const nlohmann::json&>;
    // Text longer than this is refused by OnUriCallback.
    static constexpr int kMaxUriLength = 1 << 20;

    // ---- INativeManager
    void RegisterApplicationPauseCallback(ge::Action<> callback) override;
    void UnRegisterApplicationPauseCallback(const ge::Action<>& callback) override;
    void RegisterBeforeApplicationPauseCallback(ge::Action<> callback) override;
    void UnRegisterBeforeApplicationPauseCallback(const ge::Action<>& callback) override;
    void RegisterApplicationResumeCallback(ge::Action<> callback) override;
    void UnRegisterApplicationResumeCallback(const ge::Action<>& callback) override;
    // Java errors reach the caller.
    std::string GetClipboardString() override;
    void CopyClipboardString(const std::string& content) override;
    void UnLoadNativeComponent(const std::string& name) override;
    std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name) override;
    std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name,
                                                         const std::string& config) override;

    // ---- ILoadableObject
    // Tells the Java side "initNativeManager" (both arguments are ignored).
    // A Java side that cannot be reached is logged as an error and the
    // manager carries on: the game runs without its native services.
    void Load(ge::Behaviour* rootBehavior, const Senders& senders) override;
    // Releases every registered component, whatever its count and without
    // its UnLoad, and empties the registry. A release that fails is logged
    // and the others go on; every entry is unregistered before it is
    // released, so none is ever released twice.
    void UnLoad() override;

    // ---- pause and resume relays (the engine calls them)
    void DoBeforeApplicationPause() override;
    void DoApplicationPause() override;
    void DoApplicationResume() override;

    // ---- URI reports
    void RegisterUriCallback(UriCallback callback);
    void UnRegisterUriCallback(const UriCallback& callback);
    // Entry point for native code: `length` bytes of UTF-8 JSON text at
    // `data`; `code` is not used. A null buffer, a length below 1 or above
    // kMaxUriLength, text that is not UTF-8 JSON, and a listener's own error
    // are logged as "uri error: {0}"; nothing throws out of here.
    void OnUriCallback(const char* data, int code, int length);

    // The registry, in registration order (tests and tools).
    static std::vector<std::pair<std::string, std::shared_ptr<INativeComponent>>> components();

private:
    std::shared_ptr<INativeComponent> Create(const std::string& name, const std::string& config);
    void Release(const std::string& name, const std::shared_ptr<INativeComponent>& component);
    ge::java::JavaClass& Bridge();

    using Registry = std::vector<std::pair<std::string, std::shared_ptr<INativeComponent>>>;
    static Registry& m_nativeComponts();

    ge::Event<const nlohmann::json&> m_uriCallback;
    ge::Event<> OnApplicationPauseCallback;
    ge::Event<> OnBeforeApplicationPauseCallback;
    ge::Event<> OnApplicationResumeCallback;
    std::optional<ge::java::JavaClass> m_jclass;
};

}  // namespace PirnEngine
