/*
 * Makes native components by name, keeps them in one registry shared by every manager, and relays
 * pause, resume and URI events to registered listeners. A request searches the registry first; on
 * a miss Create finds the class, loads the component and only then registers it, and
 * GetNativeComponent calls Use() on it. UnLoadNativeComponent releases a component once its count
 * falls below 1, while UnLoad releases them all. The registry has no lock, so calls that touch it
 * must stay on one thread.
 */
#include "platform/native/native_manager.h"

#include <algorithm>
#include <map>

#include "framework/core/class_factory.h"
#include "framework/log/log_util.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/format.h"
#include "gameengine/core/log.h"

namespace PirnEngine {

GE_REGISTER(NativeManager, "PirnEngine.NativeManager");

namespace Native {
namespace {
// A function static, because RegisterGetComponent runs from static initialisers in other source
// files, when a namespace-scope map might not be constructed yet.
std::map<std::type_index, GetComponentFn>& Families() {
    static auto* families = new std::map<std::type_index, GetComponentFn>();
    return *families;
}
}  // namespace

// Registering the same family again replaces its maker.
bool RegisterGetComponent(std::type_index family, GetComponentFn make) {
    Families()[family] = make;
    return true;
}
}  // namespace Native

namespace {
constexpr const char* kTypeName = "PirnEngine.Native.{0}";
constexpr const char* kNotExists = "NativeComponent : {0} is not exists!";
constexpr const char* kNotComponent = "NativeComponent : {0} is not a NativeComponent!";
}  // namespace

NativeManager::Registry& NativeManager::m_nativeComponts() {
    // Never destroyed: components outlive no manager, and the process's end
    // must not run their destructors after the JVM's.
    static auto* registry = new Registry();
    return *registry;
}

std::vector<std::pair<std::string, std::shared_ptr<INativeComponent>>> NativeManager::components() {
    return m_nativeComponts();
}

// ---- pause and resume

void NativeManager::RegisterApplicationPauseCallback(ge::Action<> callback) {
    OnApplicationPauseCallback += std::move(callback);
}
void NativeManager::UnRegisterApplicationPauseCallback(const ge::Action<>& callback) {
    OnApplicationPauseCallback -= callback;
}
void NativeManager::RegisterBeforeApplicationPauseCallback(ge::Action<> callback) {
    OnBeforeApplicationPauseCallback += std::move(callback);
}
void NativeManager::UnRegisterBeforeApplicationPauseCallback(const ge::Action<>& callback) {
    OnBeforeApplicationPauseCallback -= callback;
}
void NativeManager::RegisterApplicationResumeCallback(ge::Action<> callback) {
    OnApplicationResumeCallback += std::move(callback);
}
void NativeManager::UnRegisterApplicationResumeCallback(const ge::Action<>& callback) {
    OnApplicationResumeCallback -= callback;
}
void NativeManager::DoBeforeApplicationPause() {
    OnBeforeApplicationPauseCallback.Invoke();
}
void NativeManager::DoApplicationPause() {
    OnApplicationPauseCallback.Invoke();
}
void NativeManager::DoApplicationResume() {
    OnApplicationResumeCallback.Invoke();
}

// ---- the bridge class

ge::java::JavaClass& NativeManager::Bridge() {
    // Looked up on first use; if emplace throws, the optional stays empty and the next call tries
    // again.
    if (!m_jclass)
        m_jclass.emplace("com.pirn.engine.Native");
    return *m_jclass;
}

void NativeManager::Load(ge::Behaviour*, const Senders&) {
    try {
        Bridge().CallStatic("initNativeManager");
    } catch (const std::exception& e) {
        ge::Log::Error(ge::Format("NativeManager: the Java side did not start: {0}", e.what()));
    }
}

std::string NativeManager::GetClipboardString() {
    return Bridge().CallStatic<std::string>("getClipboardString");
}

void NativeManager::CopyClipboardString(const std::string& content) {
    Bridge().CallStatic("copyToClipboard", content);
}

// ---- components

std::shared_ptr<INativeComponent> NativeManager::Create(const std::string& name,
                                                        const std::string& config) {
    const std::string typeName = ge::Format(kTypeName, name);
    const ge::ClassInfo* info = ge::ClassRegistry::Instance().Find(typeName);
    if (!info)
        throw ge::SystemException(ge::Format(kNotExists, typeName));

    std::shared_ptr<ge::Object> made;
    // Families come first: an abstract class cannot be constructed, so its GetComponent() picks
    // the variant. For "SplashPlugin" that is SplashPluginAnd on Android and SplashPluginWin
    // elsewhere.
    auto family = Native::Families().find(info->type);
    if (family != Native::Families().end()) {
        made = family->second();
    } else if (info->isComponent || info->createObject) {
        // A scene component is got or added on this object (and belongs to
        // it); any other class is made by its default constructor.
        made = CreateInstance(*info, gameObject());
    } else if (info->isInstance) {
        for (const auto& c : gameObject()->components()) {
            if (c->alive() && info->isInstance(*c)) {
                // The manager's object already owns this component, so the handle must not own it
                // too: a second owner would delete it twice.
                made = Unowned<ge::Object>(c.get());
                break;
            }
        }
    }
    // When no branch made or found anything, made is null and stays null through the cast, so that
    // case throws here too.
    auto component = std::dynamic_pointer_cast<INativeComponent>(made);
    if (!component)
        throw ge::SystemException(ge::Format(kNotComponent, typeName));
    // Load comes before registration: if it throws, the name stays unregistered and the next
    // request starts afresh.
    component->Load(config);
    Registry& registry = m_nativeComponts();
    // Searched only after Load, which may itself have requested this name; an existing entry is
    // replaced, so a name is held once.
    auto held = std::find_if(registry.begin(), registry.end(),
                             [&](const auto& entry) { return entry.first == name; });
    if (held != registry.end())
        held->second = component;
    else
        registry.emplace_back(name, component);
    return component;
}

std::shared_ptr<INativeComponent> NativeManager::GetNativeComponent(const std::string& name) {
    for (const auto& [held, component] : m_nativeComponts()) {
        if (held == name)
            return component;
    }
    std::shared_ptr<INativeComponent> component = Create(name, std::string());
    // Only a component made just now gets Use() here; a held one is returned as it is.
    component->Use();
    return component;
}

std::shared_ptr<INativeComponent> NativeManager::GetNativeComponent(const std::string& name,
                                                                    const std::string& config) {
    std::shared_ptr<INativeComponent> component;
    for (const auto& [held, c] : m_nativeComponts()) {
        if (held == name)
            component = c;
    }
    if (!component) {
        component = Create(name, config);
        component->Use();
    }
    // Runs on each request, so a held component receives the new config. A component just made has
    // already had Load(config) in Create, so Load must bear being repeated.
    component->Load(config);
    return component;
}

void NativeManager::Release(const std::string& name,
                            const std::shared_ptr<INativeComponent>& component) {
    // The scene component goes before the Java call, so it is gone even if that call throws.
    if (auto* sceneComponent = dynamic_cast<ge::Component*>(component.get()))
        ge::DestroyImmediate(sceneComponent);
    Bridge().CallStatic("unloadNativeComponent", name);
}

void NativeManager::UnLoadNativeComponent(const std::string& name) {
    Registry& registry = m_nativeComponts();
    auto it = std::find_if(registry.begin(), registry.end(),
                           [&](const auto& entry) { return entry.first == name; });
    if (it == registry.end() || !it->second)
        return;
    // This copy keeps the component usable after erase drops the registry's reference. The
    // component's UnLoad must not add or remove registry entries, because the iterator is used
    // again after it.
    std::shared_ptr<INativeComponent> component = it->second;
    component->UnLoad();
    if (component->refCount() < 1) {
        registry.erase(it);
        Release(name, component);
    }
}

void NativeManager::UnLoad() {
    // The local registry holds its references until the function returns, so components that
    // nobody else holds are destroyed only after every release has been tried.
    Registry released = std::exchange(m_nativeComponts(), {});
    for (const auto& [name, component] : released) {
        if (!component)
            continue;
        try {
            Release(name, component);
        } catch (const std::exception& e) {
            ge::Log::Error(ge::Format("NativeManager: releasing {0} failed: {1}", name, e.what()));
        }
    }
}

// ---- URI reports

void NativeManager::RegisterUriCallback(UriCallback callback) {
    m_uriCallback += std::move(callback);
}

void NativeManager::UnRegisterUriCallback(const UriCallback& callback) {
    m_uriCallback -= callback;
}

void NativeManager::OnUriCallback(const char* data, int, int length) {
    try {
        if (!data)
            throw ge::ArgumentNullException("data");
        // Checked before the cast to size_t, which would turn a negative length into a huge one.
        // The limit is inclusive: 1048576 bytes pass, 1048577 are refused.
        if (length < 1 || length > kMaxUriLength) {
            throw ge::ArgumentException(
                ge::Format("length {0} is outside 1 to {1}", length, kMaxUriLength));
        }
        // The JSON reader rejects bytes that are not UTF-8 as it parses.
        const nlohmann::json value =
            nlohmann::json::parse(std::string_view(data, static_cast<size_t>(length)));
        if (!m_uriCallback.empty())
            m_uriCallback.Invoke(value);
    } catch (const std::exception& e) {
        LogUtil::LogFormat("uri error: {0}", e.what());
    }
}

}  // namespace PirnEngine
