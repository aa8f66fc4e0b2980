/*
 * Lets an object use the app's services through a host GBehavior. A typical call asks Host for the
 * behaviour, takes a service from one of its getters, checks it with Service and forwards the
 * arguments; nothing is cached, so the host is asked afresh each time. A missing host or service
 * ends such a call with a NullReferenceException that names what was absent. The object's own
 * state here is routines_, the handles of routines it started on the host, which the destructor
 * stops. Module events are built without a host and are sent by passing them to Post or PostSync.
 */
#include "framework/modules/hotfixed_object.h"

#include <algorithm>

#include "framework/core/interfaces.h"
#include "framework/managers/i_data_cacher.h"
#include "framework/managers/i_input_manager.h"
#include "framework/managers/i_lang_manager.h"
#include "framework/managers/i_res_manager.h"
#include "framework/meta/app_meta.h"
#include "framework/modules/module.h"

namespace PirnEngine {
namespace {

constexpr const char* kModuleEvent = "modules.moduleevent";

// Builds the message and posts nothing. The module name and type go into Get, while stringValue is
// assigned even when the caller gave none, so it is then empty text.
EventMessagePtr ModuleEvent(const std::string& moduleName, int type,
                            const std::string& stringValue = {}) {
    EventMessagePtr message = EventMessage::Get(kModuleEvent, moduleName, type);
    message->stringValue = stringValue;
    return message;
}

// The service behind a locator slot, through the host's getter.
template <class S>
S& Service(S* service, const char* slot) {
    // The slot name becomes the exception's text, which tells a missing service apart from a
    // missing host. S is deduced from a raw pointer, so a getter that returns a shared_ptr needs
    // its own check, as in GetMetaValue.
    if (!service)
        throw ge::NullReferenceException(slot);
    return *service;
}

}  // namespace

HotfixedObject::AssetTable& HotfixedObject::resesCached() {
    // One table for the whole process, made on the first call, so its use does not depend on the
    // order in which source files initialise their statics. Callers get a reference, and a change
    // made through it is seen by all of them.
    static AssetTable table;
    return table;
}

// Gives the host or throws, so callers can use the result without a test. StopCoroutine and
// StopOwnCoroutines read gbehavior directly instead, because they must also work when no host is
// left.
GBehavior& HotfixedObject::Host() {
    GBehavior* host = gbehavior.get();
    if (!host)
        throw ge::NullReferenceException("HotfixedObject.gbehavior");
    return *host;
}

HotfixedObject::~HotfixedObject() {
    // The routines run on the host, which may outlive this object; one that uses this object's
    // members must not resume after it is gone.
    StopOwnCoroutines();
}

// ---- module events

EventMessagePtr HotfixedObject::CreateModuleEvent(const std::string& moduleName, int evtType) {
    // The type number is passed on unchecked; the named variants below differ from this only in
    // fixing it to a ModuleEventType value.
    return ModuleEvent(moduleName, evtType);
}
EventMessagePtr HotfixedObject::CreateModuleWakeUpEvent(const std::string& moduleName) {
    return ModuleEvent(moduleName, ModuleEventType::WAKEUP);
}
EventMessagePtr HotfixedObject::CreateModuleWakeUpEvent(const std::string& moduleName,
                                                        const std::string& stringValue) {
    return ModuleEvent(moduleName, ModuleEventType::WAKEUP, stringValue);
}
EventMessagePtr HotfixedObject::CreateModuleSleepEvent(const std::string& moduleName) {
    return ModuleEvent(moduleName, ModuleEventType::SLEEP);
}
EventMessagePtr HotfixedObject::CreateModuleSleepEvent(const std::string& moduleName,
                                                       const std::string& stringValue) {
    return ModuleEvent(moduleName, ModuleEventType::SLEEP, stringValue);
}
EventMessagePtr HotfixedObject::CreateModuleLoadEvent(const std::string& moduleName) {
    return ModuleEvent(moduleName, ModuleEventType::LOAD);
}
EventMessagePtr HotfixedObject::CreateUniqueModuleWakeUp(const std::string& moduleName) {
    // Differs from the plain wake-up only in the type number, so any special treatment is up to
    // whoever receives the message.
    return ModuleEvent(moduleName, ModuleEventType::WAKEUP_UNIQUE);
}
EventMessagePtr HotfixedObject::CreateUniqueModuleWakeUp(const std::string& moduleName,
                                                         const std::string& stringValue) {
    return ModuleEvent(moduleName, ModuleEventType::WAKEUP_UNIQUE, stringValue);
}

// ---- routines

ge::RoutineHandle HotfixedObject::StartCoroutine(ge::Routine routine) {
    // The host is fetched first, so without one the call throws before the routine is started or
    // the list changed.
    GBehavior& host = Host();
    // Finished handles are swept out at each start, which keeps the list from growing with every
    // routine ever started: with three handles of which two have ended, one stays and the new one
    // makes two.
    std::erase_if(routines_, [](const ge::RoutineHandle& h) { return !h.running(); });
    ge::RoutineHandle handle = host.StartCoroutine(std::move(routine));
    // A routine that is already over when the host returns needs no later stop, so its handle is
    // given back but not kept.
    if (handle.running())
        routines_.push_back(handle);
    return handle;
}

void HotfixedObject::StopCoroutine(const ge::RoutineHandle& routine) {
    // Without a host this does nothing rather than throw. The handle also stays in routines_; the
    // next StartCoroutine sweeps it out once it no longer reports running.
    if (GBehavior* host = gbehavior.get())
        host->StopCoroutine(routine);
}

void HotfixedObject::StopOwnCoroutines() {
    // The list is taken out before anything is stopped, so routines_ is already empty if stopping
    // a routine leads back into this object, and the loop walks a vector nobody else can change. A
    // second call finds nothing to do.
    std::vector<ge::RoutineHandle> mine = std::exchange(routines_, {});
    GBehavior* host = gbehavior.get();
    if (!host)
        return;  // the host's routines ended with it
    for (const ge::RoutineHandle& h : mine) {
        // Tested at its turn and not beforehand, since stopping an earlier routine may have ended
        // this one.
        if (h.running())
            host->StopCoroutine(h);
    }
}

// ---- app and configuration

std::string HotfixedObject::appName() {
    return Service(Host().app(), "app").AppName();
}
int HotfixedObject::appId() {
    return Service(Host().app(), "app").AppId();
}
std::string HotfixedObject::appVersion() {
    return Service(Host().app(), "app").AppVersion();
}
std::string HotfixedObject::engineVersion() {
    return Service(Host().app(), "app").EngineVersion();
}
std::string HotfixedObject::GetMetaValue(const std::string& key) {
    // The local shared_ptr keeps the record alive for the length of the call.
    std::shared_ptr<AppMeta> meta = Host().appMeta();
    if (!meta)
        throw ge::NullReferenceException("appMeta");
    return meta->GetMetaValue(key);
}
std::string HotfixedObject::DequeueMetaValue(const std::string& key) {
    std::shared_ptr<AppMeta> meta = Host().appMeta();
    if (!meta)
        throw ge::NullReferenceException("appMeta");
    // The key is removed from the static table, so other objects can no longer read it either; use
    // GetMetaValue for a value that is needed again.
    return meta->DequeueMetaValue(key);
}
std::optional<std::string> HotfixedObject::GetlangValue(int key) {
    return Service(Host().lang(), "lang").GetValue(key);
}
void HotfixedObject::ReLoadApp() {
    Service(Host().engine(), "engine").ReloadApp();
}

// ---- widgets

namespace {
// Host() is evaluated by the caller before this runs, so a missing host is reported first and a
// missing manager second, as "uimanager".
IUIManager& Ui(GBehavior& host) {
    return Service(host.uimanager(), "uimanager");
}
}  // namespace

bool HotfixedObject::IsWidgetActive(const std::string& widgetName) {
    return Ui(Host()).IsWidgetActive(widgetName);
}
BaseWidget* HotfixedObject::LoadWidget(const std::string& widgetName) {
    return Ui(Host()).LoadWidget(widgetName);
}
ge::Routine HotfixedObject::LoadWidgetAsync(const std::string& widgetName) {
    // The routine is handed back without being started or added to routines_. Pass it to
    // StartCoroutine of this object if it should also stop with the object.
    return Ui(Host()).LoadWidgetAsync(widgetName);
}
void HotfixedObject::LoadWidgetAsync(const std::string& widgetName,
                                     ge::Action<BaseWidget*> callback) {
    // The callback is moved on to the manager and no record of it is kept here, so the destructor
    // does not withdraw it. A callback that captures this object needs the object to be alive when
    // it runs.
    Ui(Host()).LoadWidgetAsync(widgetName, std::move(callback));
}
void HotfixedObject::UnloadWidget(const std::string& widgetName) {
    Ui(Host()).UnloadWidget(widgetName);
}
BaseWidget* HotfixedObject::LoadNewWidget(const std::string& widgetName) {
    return Ui(Host()).LoadNewWidget(widgetName);
}
void HotfixedObject::ActiveInteractable() {
    Ui(Host()).ActiveInteractable();
}
void HotfixedObject::UnActiveInteractable() {
    Ui(Host()).UnActiveInteractable();
}
ge::Camera* HotfixedObject::GetUICamera() {
    return Ui(Host()).GetUICamera();
}
void HotfixedObject::CloseAllModalWidgets() {
    Ui(Host()).CloseAllModalWidgets();
}
void HotfixedObject::ClearWidgets(const std::string& filter) {
    // The filter goes on unchanged to ClearAll, the manager's name for this operation.
    Ui(Host()).ClearAll(filter);
}

// ---- audio

namespace {
// Shared by the audio calls below, which keep no sound state of their own: volume, pitch and
// cached clips belong to the manager, so a change made through one object holds for other users of
// the same manager.
IAudioManager& Audio(GBehavior& host) {
    return Service(host.audioManager(), "audioManager");
}
}  // namespace

void HotfixedObject::LoadAudioClips(const std::string& pakcakgePath) {
    Audio(Host()).LoadAudioClips(pakcakgePath);
}
void HotfixedObject::PlayBgm(const std::string& bgmName, bool loop) {
    Audio(Host()).PlayBgm(bgmName, loop);
}
void HotfixedObject::PlayBgm(const AudioClipPtr& clip, bool loop) {
    Audio(Host()).PlayBgm(clip, loop);
}
void HotfixedObject::PlaySfx(const std::string& sfxName) {
    Audio(Host()).PlaySfx(sfxName);
}
void HotfixedObject::PlaySfx(const std::string& sfxName, ge::Vector3 worldPosition) {
    // The type of the second argument picks the overload: a Vector3 is a world position, a float
    // is a volume scale.
    Audio(Host()).PlaySfx(sfxName, worldPosition);
}
void HotfixedObject::PlaySfx(const std::string& sfxName, float volumeScale) {
    Audio(Host()).PlaySfx(sfxName, volumeScale);
}
void HotfixedObject::PlaySfx(const AudioClipPtr& clip, float volumeScale) {
    Audio(Host()).PlaySfx(clip, volumeScale);
}
void HotfixedObject::PlaySfx(const AudioClipPtr& clip, ge::Vector3 worldPosition,
                             float volumeScale) {
    Audio(Host()).PlaySfx(clip, worldPosition, volumeScale);
}
void HotfixedObject::PlaySfxWithoutOverlay(const std::string& sfxName) {
    Audio(Host()).PlaySfxWithoutOverlay(sfxName);
}
void HotfixedObject::CacheAudioClip(const std::string& clipName, AudioClipPtr clip) {
    // The clip pointer is taken by value and moved on, so this object keeps no hold on the clip.
    // The same name is the key for FindAudioClip and RemoveAudioClip.
    Audio(Host()).CacheAudioClip(clipName, std::move(clip));
}
void HotfixedObject::RemoveAudioClip(const std::string& clipName) {
    Audio(Host()).RemoveAudioClip(clipName);
}
HotfixedObject::AudioClipPtr HotfixedObject::FindAudioClip(const std::string& clipName) {
    return Audio(Host()).FindAudioClip(clipName);
}
void HotfixedObject::Mute() {
    Audio(Host()).Mute();
}
void HotfixedObject::MuteBgm() {
    Audio(Host()).MuteBgm();
}
void HotfixedObject::ResumeBgm() {
    Audio(Host()).ResumeBgm();
}
void HotfixedObject::Pause() {
    Audio(Host()).Pause();
}
void HotfixedObject::StopBgm() {
    Audio(Host()).StopBgm();
}
void HotfixedObject::Resume() {
    Audio(Host()).Resume();
}
void HotfixedObject::SetMusicPriority(int value) {
    Audio(Host()).SetMusicPriority(value);
}
void HotfixedObject::SetSfxPriority(int value) {
    Audio(Host()).SetSfxPriority(value);
}
void HotfixedObject::SetMusicPitch(int value) {
    // The manager takes a float but this interface an int, so only whole pitches get through: a
    // caller's 1.5 is cut to 1 on the way in and arrives as 1.0.
    Audio(Host()).SetMusicPitch(static_cast<float>(value));
}
void HotfixedObject::SetSfxPitch(int value) {
    Audio(Host()).SetSfxPitch(static_cast<float>(value));
}
void HotfixedObject::SetMusicVolume(float value) {
    Audio(Host()).SetMusicVolume(value);
}
void HotfixedObject::SetSfxVolume(float value) {
    Audio(Host()).SetSfxVolume(value);
}
void HotfixedObject::SaveConfig() {
    // The setters above do not call this themselves, so a caller that wants the save step has to
    // ask for it.
    Audio(Host()).SaveConfig();
}
float HotfixedObject::GetVolomeBgm() {
    return Audio(Host()).GetVolomeBgm();
}
float HotfixedObject::GetVolomeSfx() {
    return Audio(Host()).GetVolomeSfx();
}

// ---- data cache

bool HotfixedObject::CacheData(const std::string& key, std::any value) {
    // The std::any keeps the exact type it was built from, and any_cast must name that same type.
    // A string literal is held as const char*, so a cast to std::string fails; pass a std::string
    // if that is what readers expect.
    return Service(Host().dataCacher(), "dataCacher").CacheData(key, std::move(value));
}
std::any HotfixedObject::FindCachedData(const std::string& key) {
    // Handed back by value as a std::any; test has_value or use the pointer form of any_cast
    // before relying on its content.
    return Service(Host().dataCacher(), "dataCacher").FindCachedData(key);
}
std::any HotfixedObject::DequeueCachedData(const std::string& key) {
    return Service(Host().dataCacher(), "dataCacher").DequeueCachedData(key);
}

// ---- event bus

ge::Connection HotfixedObject::Subscribe(std::type_index eventType, ObjectAction actionHandler) {
    // The connection is returned but not recorded here, and the destructor stops routines only. A
    // handler that uses this object has to be taken off before the object goes.
    return Host().Subscribe(eventType, std::move(actionHandler));
}
ge::Connection HotfixedObject::Subscribe(std::type_index eventType,
                                         std::shared_ptr<IEventHandler> handler) {
    return Host().Subscribe(eventType, std::move(handler));
}
void HotfixedObject::UnSubscribe(std::type_index eventType, const ObjectAction& actionHandler) {
    // Unlike StopCoroutine, this throws when there is no host. Called from a destructor in that
    // state, an uncaught exception would end the program, so unsubscribe while the host is still
    // there.
    Host().UnSubscribe(eventType, actionHandler);
}
void HotfixedObject::UnSubscribe(std::type_index eventType,
                                 const std::shared_ptr<IEventHandler>& handler) {
    Host().UnSubscribe(eventType, handler);
}
ge::Connection HotfixedObject::Subscribe(const std::string& eventType,
                                         MessageAction actionHandler) {
    return Host().Subscribe(eventType, std::move(actionHandler));
}
void HotfixedObject::UnSubscribe(const std::string& eventType, const MessageAction& actionHandler) {
    Host().UnSubscribe(eventType, actionHandler);
}
void HotfixedObject::Post(EventObject evtSender) {
    Host().Post(std::move(evtSender));
}
void HotfixedObject::Post(std::type_index eventType, EventObject evtSender) {
    // Here the caller names the event type itself, while the overload without a type_index leaves
    // that to the host.
    Host().Post(eventType, std::move(evtSender));
}
void HotfixedObject::PostSync(EventObject evtSender) {
    Host().PostSync(std::move(evtSender));
}
void HotfixedObject::PostSync(std::type_index eventType, EventObject evtSender) {
    Host().PostSync(eventType, std::move(evtSender));
}
void HotfixedObject::Post(EventMessagePtr sender) {
    // The way out for messages made by the Create functions above; the pointer is moved on, so
    // keep a copy if the message is needed afterwards.
    Host().Post(std::move(sender));
}
void HotfixedObject::PostSync(EventMessagePtr sender) {
    Host().PostSync(std::move(sender));
}
void HotfixedObject::Post(ge::Action<> action) {
    Host().Post(std::move(action));
}
ge::Connection HotfixedObject::EnqueueUpdate(ge::Action<> updater) {
    // As with Subscribe, the updater is not recorded in this object. Keep a copy of the action,
    // since DequeueUpdate has to be given it to say which one to remove.
    return Host().EnqueueUpdate(std::move(updater));
}
void HotfixedObject::DequeueUpdate(const ge::Action<>& updater) {
    Host().DequeueUpdate(updater);
}
void HotfixedObject::EnqueueBubbleEvent(ge::Action<> action) {
    Host().EnqueueBubbleEvent(std::move(action));
}

// ---- resources and asset packages

namespace {
// Shared by the path, package, cipher and digest calls below. They depend on IResManager alone, so
// another implementation in the slot needs no change here.
IResManager& Res(GBehavior& host) {
    return Service(host.res(), "res");
}
}  // namespace

std::string HotfixedObject::GetAppStreamPath(const std::string& path) {
    return Res(Host()).GetAppStreamPath(path);
}
std::string HotfixedObject::GetAppStreamPath(const std::string& path,
                                             const std::string& extension) {
    // The extension is given without its dot, because ResManager puts one between path and
    // extension.
    return Res(Host()).GetAppStreamPath(path, extension);
}
std::string HotfixedObject::GetAppPersistentPath(const std::string& path) {
    return Res(Host()).GetAppPersistentPath(path);
}
std::string HotfixedObject::GetAppPersistentPath(const std::string& path,
                                                 const std::string& extension) {
    return Res(Host()).GetAppPersistentPath(path, extension);
}
std::string HotfixedObject::GetAppTemporaryCachePath(const std::string& path) {
    return Res(Host()).GetAppTemporaryCachePath(path);
}
std::string HotfixedObject::GetAppStoragePath(const std::string& fileName,
                                              const std::string& extension) {
    return Res(Host()).GetAppStoragePath(fileName, extension);
}
bool HotfixedObject::IsStreamFileExists(const std::string& filePath) {
    return Res(Host()).IsStreamFileExists(filePath);
}
std::shared_ptr<AssetPackage> HotfixedObject::LoadAssetPackage(const std::string& filePath) {
    // In ResManager this equals the longer overload with a crc of 0 and an offset of 0.
    return Res(Host()).LoadAssetPackage(filePath);
}
std::shared_ptr<AssetPackage> HotfixedObject::LoadAssetPackage(const std::string& filePath,
                                                               uint32_t crc, uint64_t offset) {
    return Res(Host()).LoadAssetPackage(filePath, crc, offset);
}
void HotfixedObject::LoadAssetPackageAsync(const std::string& filePath,
                                           const PackageCallback& callback) {
    // The callback is not tied to this object's lifetime, so whatever it captures must still be
    // valid when it is called.
    Res(Host()).LoadAssetPackageAsync(filePath, callback);
}
void HotfixedObject::LoadAssetPackageAsync(const std::string& filePath,
                                           const PackageCallback& callback, uint32_t crc,
                                           uint64_t offset) {
    Res(Host()).LoadAssetPackageAsync(filePath, callback, crc, offset);
}
void HotfixedObject::UnLoadAssetPackage(const std::shared_ptr<AssetPackage>& package) {
    // ResManager has an empty body for this call, so with that manager in the slot nothing is
    // released here; ReleaseAssetPackages is the call that clears its table.
    Res(Host()).UnLoadAssetPackage(package);
}
void HotfixedObject::ReleaseAssetPackages() {
    // Clears the manager's whole table, not just packages asked for by this object. A package that
    // somebody still holds by shared_ptr lives on until that pointer goes.
    Res(Host()).ReleaseAssetPackages();
}
std::vector<uint8_t> HotfixedObject::Encrypt(std::span<const uint8_t> buffer) {
    // Bytes and text have separate overloads: a byte vector becomes a span and gives bytes back, a
    // std::string becomes a string_view and gives optional text. The result owns its memory, so
    // the input need not outlive the call.
    return Res(Host()).Encrypt(buffer);
}
std::vector<uint8_t> HotfixedObject::Decrypt(std::span<const uint8_t> bytes) {
    return Res(Host()).Decrypt(bytes);
}
std::optional<std::string> HotfixedObject::Encrypt(std::string_view content) {
    return Res(Host()).Encrypt(content);
}
std::optional<std::string> HotfixedObject::Decrypt(std::string_view content) {
    // The optional may be empty, so test it before reading the text.
    return Res(Host()).Decrypt(content);
}
std::string HotfixedObject::EncryptMD5Hash(std::string_view content) {
    // MD5 is a one-way digest, so Decrypt cannot turn the result back into the content.
    return Res(Host()).EncryptMD5Hash(content);
}
std::string HotfixedObject::GetMD5HashFromFile(const std::string& filePath) {
    return Res(Host()).GetMD5HashFromFile(filePath);
}

// ---- native services

namespace {
INativeManager& Natives(GBehavior& host) {
    return Service(host.nativeManager(), "nativeManager");
}
}  // namespace

void HotfixedObject::RegisterApplicationPauseCallback(ge::Action<> callback) {
    // The action is moved into the manager and not remembered here. Keep a copy for the matching
    // UnRegister call, and make that call before anything the action captures goes away.
    Natives(Host()).RegisterApplicationPauseCallback(std::move(callback));
}
void HotfixedObject::UnRegisterApplicationPauseCallback(const ge::Action<>& callback) {
    Natives(Host()).UnRegisterApplicationPauseCallback(callback);
}
void HotfixedObject::RegisterBeforeApplicationPauseCallback(ge::Action<> callback) {
    Natives(Host()).RegisterBeforeApplicationPauseCallback(std::move(callback));
}
void HotfixedObject::UnRegisterBeforeApplicationPauseCallback(const ge::Action<>& callback) {
    Natives(Host()).UnRegisterBeforeApplicationPauseCallback(callback);
}
void HotfixedObject::RegisterApplicationResumeCallback(ge::Action<> callback) {
    Natives(Host()).RegisterApplicationResumeCallback(std::move(callback));
}
void HotfixedObject::UnRegisterApplicationResumeCallback(const ge::Action<>& callback) {
    Natives(Host()).UnRegisterApplicationResumeCallback(callback);
}
std::string HotfixedObject::GetClipboardString() {
    return Natives(Host()).GetClipboardString();
}
void HotfixedObject::CopyClipboardString(const std::string& content) {
    Natives(Host()).CopyClipboardString(content);
}
std::shared_ptr<INativeComponent> HotfixedObject::GetNativeComponent(const std::string& name) {
    // The caller shares ownership: a component still held through this pointer is not destroyed by
    // UnLoadNativeComponent, so drop the pointer as well when unloading.
    return Natives(Host()).GetNativeComponent(name);
}
std::shared_ptr<INativeComponent> HotfixedObject::GetNativeComponent(const std::string& name,
                                                                     const std::string& config) {
    return Natives(Host()).GetNativeComponent(name, config);
}
void HotfixedObject::UnLoadNativeComponent(const std::string& name) {
    Natives(Host()).UnLoadNativeComponent(name);
}

// ---- key input

void HotfixedObject::RegisterKeyDownEvent(ge::KeyCode keyCode, ge::Action<> keyDownEvent) {
    // Registration is by key code and action together, so UnRegisterKeyDownEvent needs the same
    // pair. The destructor does not remove it, and removal needs a host, as with UnSubscribe.
    Service(Host().inputmanager(), "inputmanager")
        .RegisterKeyDownEvent(keyCode, std::move(keyDownEvent));
}
void HotfixedObject::UnRegisterKeyDownEvent(ge::KeyCode keyCode, const ge::Action<>& keyDownEvent) {
    Service(Host().inputmanager(), "inputmanager").UnRegisterKeyDownEvent(keyCode, keyDownEvent);
}

}  // namespace PirnEngine
