#pragma once
// Asset bundles: files of named assets (format in gameengine/assets/README.md)
// loaded at run time, and the manifest that lists every bundle of a build
// with its hash and dependencies.
//
//   auto ui = ge::AssetBundle::LoadFromFile(path);            // null on failure
//   auto text = ui->LoadAsset<ge::TextAsset>("Login");         // by name or short name
//   ui->Unload(false);                                         // objects stay usable
//
// Contract:
// - A bundle stays loaded, listed by GetAllLoadedAssetBundles, until it is
//   unloaded, whoever holds it; a failed load logs one error line naming the
//   file and returns null. A second bundle of the same name cannot be loaded
//   while the first one is (the engine refuses a second copy of the same
//   files): logged, null.
// - Assets are found by their entry name ("ui/Login.prefab.xml") or its short
//   name (the last segment up to its first dot: "Login"), ASCII letter case
//   ignored; a full-name match wins, then the first in index order. Only
//   entries of the kinds the type's loader names are candidates (TextAsset:
//   "text" and "bytes"; other types through their Resources loader). Not found
//   or of another kind: null, nothing logged. A payload whose CRC fails, or
//   a type without a bundle loader: null with a logged error.
// - A loaded asset is the same object on every load while someone holds it.
//   Unload(false) drops the bundle's data; assets already loaded live on.
//   Unload(true) also marks every asset still held as unloaded through its
//   loader's unload hook (a TextAsset reads loaded() false and empty text).
//   An unloaded bundle lists nothing and loads nothing.
// - At runtime shutdown every bundle is dropped without touching the assets
//   still held.
// Main thread only, within a running Runtime; the reading of async loads
// runs on the runtime's workers and completes in the next frames' inbox.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "gameengine/assets/bundle_format.h"
#include "gameengine/core/routine.h"

namespace ge {

class AssetBundle;
class Runtime;
struct ResourceLoader;
namespace detail {
struct LoadedBundles;
}

class AssetBundleCreateRequest : public AsyncOperation {
public:
    std::shared_ptr<AssetBundle> assetBundle;  // null when the load failed
};

template <class T>
class AssetBundleRequest : public AsyncOperation {
public:
    std::shared_ptr<T> asset;  // null when not found or not loadable
};

// An asset loaded without naming its type: the type is the first loader
// registered for the entry's kind.
struct AnyAsset {
    std::type_index type = typeid(void);
    std::shared_ptr<void> object;
    explicit operator bool() const { return object != nullptr; }
    template <class T>
    std::shared_ptr<T> As() const {
        return type == typeid(T) ? std::static_pointer_cast<T>(object) : nullptr;
    }
};

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;
    ~AssetBundle();

    // Loads the bundle that starts `offset` bytes into the file. A non-zero
    // crc must equal the CRC-32 of the bundle's body (BundleWriter reports
    // it; the manifest lists it).
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path,
                                                     uint32_t crc = 0, uint64_t offset = 0);
    // The same, reading on a worker; done in a later frame.
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(
        const std::filesystem::path& path, uint32_t crc = 0, uint64_t offset = 0);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    // The bundle's own name, from its header (kept after unloading).
    const std::string& name() const { return name_; }
    const std::filesystem::path& path() const { return path_; }
    bool loaded() const { return loaded_; }
    // The bundle holds scenes.
    bool isStreamedSceneAssetBundle() const;
    bool Contains(std::string_view name) const;
    // Entry names in index order.
    std::vector<std::string> GetAllAssetNames() const;
    // Names of the scene entries in index order.
    std::vector<std::string> GetAllScenePaths() const;

    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::static_pointer_cast<T>(LoadAssetUntyped(typeid(T), name));
    }
    AnyAsset LoadAsset(std::string_view name);
    // Every asset of the type's kinds, in index order.
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAllAssets() {
        std::vector<std::shared_ptr<T>> out;
        for (auto& a : LoadAllAssets(typeid(T)))
            out.push_back(std::static_pointer_cast<T>(std::move(a)));
        return out;
    }
    std::vector<std::shared_ptr<void>> LoadAllAssets(std::type_index type);
    // Decodes on a worker, makes the asset on the main thread; the request is
    // done in a later frame, with a null asset when the bundle was unloaded
    // meanwhile.
    template <class T>
    std::shared_ptr<AssetBundleRequest<T>> LoadAssetAsync(std::string_view name) {
        auto req = std::make_shared<AssetBundleRequest<T>>();
        LoadAssetAsyncUntyped(typeid(T), name, [req](std::shared_ptr<void> a) {
            req->asset = std::static_pointer_cast<T>(std::move(a));
            req->Finish();
        });
        return req;
    }

    void Unload(bool unloadAllLoadedObjects);

    std::shared_ptr<void> LoadAssetUntyped(std::type_index type, std::string_view name);
    // `done` runs on the main thread, never inside this call.
    void LoadAssetAsyncUntyped(std::type_index type, std::string_view name,
                               std::function<void(std::shared_ptr<void>)> done);

private:
    friend struct detail::LoadedBundles;
    AssetBundle(bundle::Image image, std::filesystem::path path, std::string source, Runtime& rt);
    static std::shared_ptr<AssetBundle> Register(Runtime& rt, bundle::Image image,
                                                 const std::filesystem::path& path,
                                                 uint64_t offset);
    // The entry index a lookup finds among the loader's kinds (all kinds when
    // null), or npos.
    size_t Find(std::string_view name, const ResourceLoader* loader) const;
    std::shared_ptr<void> Make(size_t index, std::type_index type, const ResourceLoader& loader);
    const ResourceLoader* BundleLoader(std::type_index type) const;
    // Logs the attempt when the bundle is unloaded.
    bool Usable(std::string_view assetName) const;
    void Drop();

    std::string name_;
    std::filesystem::path path_;
    std::string source_;  // the file (and offset) as errors name it
    bundle::Image image_;
    bool loaded_ = true;
    Runtime* runtime_;
    std::map<std::pair<size_t, std::type_index>, std::weak_ptr<void>> cache_;
};

// The asset "AssetBundleManifest" of a build's manifest bundle. Bundle names
// are matched exactly; an unknown name has no dependencies and no hash.
class AssetBundleManifest {
public:
    explicit AssetBundleManifest(std::vector<bundle::ManifestRecord> records);

    bool loaded() const { return loaded_; }
    // Forgets the records (its bundle was unloaded with its objects).
    void Unload();

    // Every bundle of the build, in the order written.
    std::vector<std::string> GetAllAssetBundles() const;
    // The bundles the named one needs itself, in the order written.
    std::vector<std::string> GetDirectDependencies(std::string_view bundleName) const;
    // Every bundle it needs directly or through others, each once, never
    // itself; each comes after the bundles it needs (cycles aside), so the
    // list can be loaded in order.
    std::vector<std::string> GetAllDependencies(std::string_view bundleName) const;
    // MD5 of the bundle's body; all zero for an unknown name.
    BundleHash GetAssetBundleHash(std::string_view bundleName) const;
    // CRC-32 of the bundle's body (what LoadFromFile checks); 0 when unknown.
    uint32_t GetAssetBundleCrc(std::string_view bundleName) const;

private:
    size_t IndexOf(std::string_view bundleName) const;
    std::vector<bundle::ManifestRecord> records_;
    std::map<std::string, size_t, std::less<>> index_;
    bool loaded_ = true;
};

}  // namespace ge
