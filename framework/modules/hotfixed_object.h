#pragma once
// HotfixedObject: the module facade, base of every game module and of most
// game logic objects. One flat set of operations over the framework's
// services - app and configuration, widgets, audio, the data cache, the event
// bus, frame-stepped routines, resources and asset packages, the cipher,
// native components, key input, the numeric language table - and the
// factories of module events, so game code never touches the locator or the
// services' interfaces.
//
// Host: every forward reads the static host `gbehavior` (the engine object,
// set by HotfixedPlugin at start-up) and takes the service from the locator
// through the host's getters. No host (or a destroyed one), or an empty
// service slot: ge::NullReferenceException naming it. The module-event
// factories, the asset cache and LoadResourcesAsset need no host;
// StopCoroutine does nothing without one. Every other failure is the
// service's own and reaches the caller unchanged.
//
// Routines belong to their caller: StartCoroutine runs the routine on the
// host, and the object that started it stops it when it is destroyed (or
// calls StopOwnCoroutines), so a routine whose module or view is gone never
// resumes. A routine that destroys its own starter keeps running to its next
// wait; it must not touch the starter after that point.
//
// Asset cache (class-wide, for the whole run): keyed by the asset's exact
// run-time type, then by name. An entry is not handed out - and is dropped -
// once its asset was unloaded: a ge::Object that is destroyed, an asset that
// reads loaded() false (text assets, manifests), or one whose source bundle,
// when given, is unloaded (an AssetPackage disposes its bundle with its
// objects).
//
// Main thread only, like the services it reaches.

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/events/event_message.h"
#include "framework/managers/i_audio_manager.h"
#include "framework/managers/i_native_manager.h"
#include "framework/managers/i_ui_manager.h"
#include "gameengine/assets/asset_bundle.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/math.h"
#include "gameengine/core/object.h"
#include "gameengine/core/routine.h"
#include "gameengine/input/key_code.h"

namespace ge {
class Camera;
}

namespace PirnEngine {

class AssetPackage;
class BaseWidget;

namespace detail {
// Assets that can be unloaded under their holders say so (TextAsset).
template <class T>
concept ReportsLoaded = requires(const T& asset) {
    { asset.loaded() } -> std::convertible_to<bool>;
};

template <class T>
bool AssetUsable(const T& asset) {
    if constexpr (std::is_base_of_v<ge::Object, T>) {
        if (!asset.alive())
            return false;
    }
    if constexpr (ReportsLoaded<T>) {
        if (!asset.loaded())
            return false;
    }
    return true;
}
}  // namespace detail

class HotfixedObject {
public:
    HotfixedObject() = default;
    // A copy starts no routines of its own; the original's stay the original's.
    HotfixedObject(const HotfixedObject&) {}
    HotfixedObject& operator=(const HotfixedObject&) { return *this; }
    // Stops the routines this object started.
    virtual ~HotfixedObject();

    // The host of the facade's routines and the door to the services (the
    // engine). Reads null once it is destroyed.
    static inline ge::Handle<GBehavior> gbehavior;

    // ---- module-event factories: "modules.moduleevent" with the module name
    // as internal string and the event type as internal int; public intValue
    // 0, no sender, no payload. Nothing is posted.
    static EventMessagePtr CreateModuleEvent(const std::string& moduleName, int evtType);
    static EventMessagePtr CreateModuleWakeUpEvent(const std::string& moduleName);
    static EventMessagePtr CreateModuleWakeUpEvent(const std::string& moduleName,
                                                   const std::string& stringValue);
    static EventMessagePtr CreateModuleSleepEvent(const std::string& moduleName);
    static EventMessagePtr CreateModuleSleepEvent(const std::string& moduleName,
                                                  const std::string& stringValue);
    static EventMessagePtr CreateModuleLoadEvent(const std::string& moduleName);
    static EventMessagePtr CreateUniqueModuleWakeUp(const std::string& moduleName);
    static EventMessagePtr CreateUniqueModuleWakeUp(const std::string& moduleName,
                                                    const std::string& stringValue);

    // ---- frame-stepped routines on the host, owned by this object
    ge::RoutineHandle StartCoroutine(ge::Routine routine);
    // Stops that routine when the host is alive; otherwise nothing.
    void StopCoroutine(const ge::RoutineHandle& routine);
    void StopOwnCoroutines();

    // ---- asset cache
    // Throws ge::NullReferenceException for a null asset and
    // ge::DuplicateKeyException for a name already cached under the type
    // (the cache unchanged).
    template <class T>
    static void CacheAsset(const std::string& name, const std::shared_ptr<T>& asset,
                           const std::shared_ptr<ge::AssetBundle>& source = nullptr);
    // The asset cached under the name for exactly T, or null.
    template <class T>
    static std::shared_ptr<T> FindCachedAsset(const std::string& name);
    // Empties the cache (tests).
    static void ClearCachedAssets() { resesCached().clear(); }
    // From the built-in resources folder directly, or null.
    template <class T>
    static std::shared_ptr<T> LoadResourcesAsset(const std::string& resourcesfilePath) {
        return ge::Resources::Load<T>(resourcesfilePath);
    }

    // ---- app identity and configuration
    static std::string appName();
    static int appId();
    static std::string appVersion();
    static std::string engineVersion();
    static std::string GetMetaValue(const std::string& key);
    static std::string DequeueMetaValue(const std::string& key);
    static std::optional<std::string> GetlangValue(int key);
    static void ReLoadApp();

    // ---- widgets
    static bool IsWidgetActive(const std::string& widgetName);
    static BaseWidget* LoadWidget(const std::string& widgetName);
    static ge::Routine LoadWidgetAsync(const std::string& widgetName);
    static void LoadWidgetAsync(const std::string& widgetName, ge::Action<BaseWidget*> callback);
    static void UnloadWidget(const std::string& widgetName);
    static BaseWidget* LoadNewWidget(const std::string& widgetName);
    static void ActiveInteractable();
    static void UnActiveInteractable();
    static ge::Camera* GetUICamera();
    static void CloseAllModalWidgets();
    static void ClearWidgets(const std::string& filter);

    // ---- audio
    using AudioClipPtr = IAudioManager::Clip;
    static void LoadAudioClips(const std::string& pakcakgePath);
    static void PlayBgm(const std::string& bgmName, bool loop);
    static void PlayBgm(const AudioClipPtr& clip, bool loop);
    static void PlaySfx(const std::string& sfxName);
    static void PlaySfx(const std::string& sfxName, ge::Vector3 worldPosition);
    static void PlaySfx(const std::string& sfxName, float volumeScale);
    static void PlaySfx(const AudioClipPtr& clip, float volumeScale);
    static void PlaySfx(const AudioClipPtr& clip, ge::Vector3 worldPosition, float volumeScale);
    static void PlaySfxWithoutOverlay(const std::string& sfxName);
    static void CacheAudioClip(const std::string& clipName, AudioClipPtr clip);
    static void RemoveAudioClip(const std::string& clipName);
    static AudioClipPtr FindAudioClip(const std::string& clipName);
    static void Mute();
    static void MuteBgm();
    static void ResumeBgm();
    static void Pause();
    static void StopBgm();
    static void Resume();
    static void SetMusicPriority(int value);
    static void SetSfxPriority(int value);
    // A whole number, passed on as the float pitch.
    static void SetMusicPitch(int value);
    static void SetSfxPitch(int value);
    static void SetMusicVolume(float value);
    static void SetSfxVolume(float value);
    static void SaveConfig();
    static float GetVolomeBgm();
    static float GetVolomeSfx();

    // ---- data cache
    static bool CacheData(const std::string& key, std::any value);
    static std::any FindCachedData(const std::string& key);
    static std::any DequeueCachedData(const std::string& key);

    // ---- event bus (through the host's own event operations)
    [[nodiscard]] static ge::Connection Subscribe(std::type_index eventType,
                                                  ObjectAction actionHandler);
    [[nodiscard]] static ge::Connection Subscribe(std::type_index eventType,
                                                  std::shared_ptr<IEventHandler> handler);
    static void UnSubscribe(std::type_index eventType, const ObjectAction& actionHandler);
    static void UnSubscribe(std::type_index eventType,
                            const std::shared_ptr<IEventHandler>& handler);
    [[nodiscard]] static ge::Connection Subscribe(const std::string& eventType,
                                                  MessageAction actionHandler);
    static void UnSubscribe(const std::string& eventType, const MessageAction& actionHandler);
    static void Post(EventObject evtSender);
    static void Post(std::type_index eventType, EventObject evtSender);
    static void PostSync(EventObject evtSender);
    static void PostSync(std::type_index eventType, EventObject evtSender);
    static void Post(EventMessagePtr sender);
    static void PostSync(EventMessagePtr sender);
    static void Post(ge::Action<> action);
    [[nodiscard]] static ge::Connection EnqueueUpdate(ge::Action<> updater);
    static void DequeueUpdate(const ge::Action<>& updater);
    static void EnqueueBubbleEvent(ge::Action<> action);

    // ---- resources and asset packages
    static std::string GetAppStreamPath(const std::string& path);
    static std::string GetAppStreamPath(const std::string& path, const std::string& extension);
    static std::string GetAppPersistentPath(const std::string& path);
    static std::string GetAppPersistentPath(const std::string& path, const std::string& extension);
    static std::string GetAppTemporaryCachePath(const std::string& path);
    static std::string GetAppStoragePath(const std::string& fileName, const std::string& extension);
    static bool IsStreamFileExists(const std::string& filePath);
    static std::shared_ptr<AssetPackage> LoadAssetPackage(const std::string& filePath);
    static std::shared_ptr<AssetPackage> LoadAssetPackage(const std::string& filePath, uint32_t crc,
                                                          uint64_t offset);
    using PackageCallback = std::function<void(std::shared_ptr<AssetPackage>)>;
    static void LoadAssetPackageAsync(const std::string& filePath, const PackageCallback& callback);
    static void LoadAssetPackageAsync(const std::string& filePath, const PackageCallback& callback,
                                      uint32_t crc, uint64_t offset);
    static void UnLoadAssetPackage(const std::shared_ptr<AssetPackage>& package);
    static void ReleaseAssetPackages();
    static std::vector<uint8_t> Encrypt(std::span<const uint8_t> buffer);
    static std::vector<uint8_t> Decrypt(std::span<const uint8_t> bytes);
    static std::optional<std::string> Encrypt(std::string_view content);
    static std::optional<std::string> Decrypt(std::string_view content);
    static std::string EncryptMD5Hash(std::string_view content);
    static std::string GetMD5HashFromFile(const std::string& filePath);

    // ---- native services
    static void RegisterApplicationPauseCallback(ge::Action<> callback);
    static void UnRegisterApplicationPauseCallback(const ge::Action<>& callback);
    static void RegisterBeforeApplicationPauseCallback(ge::Action<> callback);
    static void UnRegisterBeforeApplicationPauseCallback(const ge::Action<>& callback);
    static void RegisterApplicationResumeCallback(ge::Action<> callback);
    static void UnRegisterApplicationResumeCallback(const ge::Action<>& callback);
    static std::string GetClipboardString();
    static void CopyClipboardString(const std::string& content);
    static std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name);
    static std::shared_ptr<INativeComponent> GetNativeComponent(const std::string& name,
                                                                const std::string& config);
    static void UnLoadNativeComponent(const std::string& name);

    // ---- key input
    static void RegisterKeyDownEvent(ge::KeyCode keyCode, ge::Action<> keyDownEvent);
    static void UnRegisterKeyDownEvent(ge::KeyCode keyCode, const ge::Action<>& keyDownEvent);

private:
    struct CachedAsset {
        std::shared_ptr<void> object;  // the complete object
        std::function<bool()> usable;
    };
    using AssetTable =
        std::unordered_map<std::type_index, std::unordered_map<std::string, CachedAsset>>;
    static AssetTable& resesCached();

    // The host, or ge::NullReferenceException.
    static GBehavior& Host();

    std::vector<ge::RoutineHandle> routines_;
};

// ---- templates

template <class T>
void HotfixedObject::CacheAsset(const std::string& name, const std::shared_ptr<T>& asset,
                                const std::shared_ptr<ge::AssetBundle>& source) {
    if (!asset)
        throw ge::NullReferenceException("asset");
    CachedAsset entry;
    std::type_index type = typeid(T);
    if constexpr (std::is_polymorphic_v<T>) {
        type = typeid(*asset);
        entry.object =
            std::shared_ptr<void>(asset, const_cast<void*>(dynamic_cast<const void*>(asset.get())));
    } else {
        entry.object =
            std::static_pointer_cast<void>(std::const_pointer_cast<std::remove_const_t<T>>(asset));
    }
    std::weak_ptr<T> weak = asset;
    std::weak_ptr<ge::AssetBundle> bundle = source;
    const bool fromBundle = source != nullptr;
    entry.usable = [weak, bundle, fromBundle] {
        std::shared_ptr<T> a = weak.lock();
        if (!a || !detail::AssetUsable(*a))
            return false;
        if (!fromBundle)
            return true;
        std::shared_ptr<ge::AssetBundle> b = bundle.lock();
        return b && b->loaded();
    };
    auto& inner = resesCached()[type];
    if (inner.count(name))
        throw ge::DuplicateKeyException(name);
    inner.emplace(name, std::move(entry));
}

template <class T>
std::shared_ptr<T> HotfixedObject::FindCachedAsset(const std::string& name) {
    auto outer = resesCached().find(std::type_index(typeid(T)));
    if (outer == resesCached().end())
        return nullptr;
    auto it = outer->second.find(name);
    if (it == outer->second.end())
        return nullptr;
    if (!it->second.usable()) {
        outer->second.erase(it);
        return nullptr;
    }
    return std::static_pointer_cast<T>(it->second.object);
}

}  // namespace PirnEngine
