#pragma once
// The registry beside the asset packages: a cache of named assets, the
// switchable package manager that loads and unloads packages with their
// dependencies, path tests against the application folders and the MD5 of
// a file.
//
// - The default manager (Assets::DefaultAssetPackageManager) loads bundle
//   files as AssetPackage, the dependencies named by the manifests read
//   first, and keeps each loaded package under its file name without
//   extension until it is unloaded. A dependency lies in the package's
//   folder under its bundle name or its hashed file name.
// - A DevAssetPackageManager component installs itself when it wakes and
//   serves AssetPackageDev assets by bundle file name; when it is destroyed
//   while installed, a new default manager takes its place.
//
// Everything is static and main thread only. The cache and the installed
// manager are per program; when the runtime that loaded their bundles shuts
// down both are emptied (the runtime has dropped the bundles then) and a new
// default manager is installed.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/packages/i_asset_package.h"

namespace PirnEngine {

class AssetPackageDev;

class IAssetPackageManagerBrige {
public:
    virtual ~IAssetPackageManagerBrige() = default;
    // Whether the manifest was read.
    virtual bool loadAssetPackagesManifest(const std::string& packagePath) = 0;
    // The dependency list of the package, or null.
    virtual const std::vector<std::string>* getAssetPackageDependencies(
        const std::string& packageName) = 0;
    virtual std::shared_ptr<IAssetPackage> loadAssetPackage(const std::string& packagePath) = 0;
    virtual std::shared_ptr<IAssetPackage> loadAssetPackage(const std::string& packagePath,
                                                            uint32_t crc, uint64_t offset) = 0;
    virtual void loadAssetPackageAsync(const std::string& packagePath,
                                       std::function<void(std::shared_ptr<IAssetPackage>)> callback,
                                       uint32_t crc, uint64_t offset) = 0;
    // Whether a package was removed.
    virtual bool unloadAssetPackage(const std::string& packageName,
                                    bool unloadAllLoadedObjects) = 0;
    virtual bool unloadAssetPackage(const std::shared_ptr<IAssetPackage>& package,
                                    bool unloadAllLoadedObjects) = 0;
    virtual void unloadAllAssetPackages(bool unloadAllLoadedObjects) = 0;
};

// Reads the asset "AssetBundleManifest" of the bundle file at packagePath
// into `table` (each bundle with dependencies -> all of them); false when
// the bundle has no such asset. The bundle is unloaded with its objects
// either way. A missing or unreadable file throws ge::ContentException.
bool ReadManifestInto(const std::string& packagePath,
                      std::map<std::string, std::vector<std::string>>& table);

class Assets final : public GBehavior {
public:
    class DefaultAssetPackageManager final : public IAssetPackageManagerBrige {
    public:
        // A system error carrying the cause when the file cannot be read.
        bool loadAssetPackagesManifest(const std::string& packagePath) override;
        const std::vector<std::string>* getAssetPackageDependencies(
            const std::string& packageName) override;
        std::shared_ptr<IAssetPackage> loadAssetPackage(const std::string& packagePath) override {
            return loadAssetPackage(packagePath, 0, 0);
        }
        // Empty path: null. A stored package of the name: it. Otherwise the
        // dependencies first (a package already being loaded further up is
        // skipped, so cycles end), then AssetPackage::LoadAssetPackage and
        // the line "LoadAssetPackage: {0}"; a package is stored, a null is not.
        std::shared_ptr<IAssetPackage> loadAssetPackage(const std::string& packagePath,
                                                        uint32_t crc, uint64_t offset) override;
        // ge::NotImplementedException.
        void loadAssetPackageAsync(const std::string& packagePath,
                                   std::function<void(std::shared_ptr<IAssetPackage>)> callback,
                                   uint32_t crc, uint64_t offset) override;
        bool unloadAssetPackage(const std::string& packageName,
                                bool unloadAllLoadedObjects) override;
        // Unloads the package and removes its entry (by its name, else by
        // identity); whether an entry was removed.
        bool unloadAssetPackage(const std::shared_ptr<IAssetPackage>& package,
                                bool unloadAllLoadedObjects) override;
        void unloadAllAssetPackages(bool unloadAllLoadedObjects) override;

        // Test door: the stored packages by name.
        const std::map<std::string, std::shared_ptr<IAssetPackage>>& packages() const {
            return m_packages;
        }

    private:
        const std::vector<std::string>* DependenciesOf(const std::string& packagePath);
        std::shared_ptr<IAssetPackage> Load(const std::string& packagePath, uint32_t crc,
                                            uint64_t offset, std::vector<std::string>& loading);

        std::map<std::string, std::vector<std::string>> m_packageDependencies;
        std::map<std::string, std::shared_ptr<IAssetPackage>> m_packages;
    };

    // ---- the cache of named assets
    // Null: ge::ArgumentException "value is null or empty!"; a name cached
    // already: ge::SystemException "Asset: {0} is exists!".
    static void CacheAsset(std::shared_ptr<IAsset> asset);
    // Null: ge::ArgumentException "value is null or empty!". Removes the
    // asset's entry (found by the asset itself, so a package whose name
    // changed when it unloaded still leaves).
    static void RemoveAsset(const IAsset* asset);
    static std::shared_ptr<IAsset> FindAsset(const std::string& name);
    // Disposes every cached asset (each leaves the cache as it goes), empties
    // the cache, and drops the cached resources nobody holds. An asset whose
    // Dispose throws stops it there: those before it are gone, the rest stay.
    static void Clean();

    // ---- folders and files
    static bool IsStreamingPath(const std::string& filePath);
    static bool IsPersistentDataPath(const std::string& filePath);
    // 32 lower-case hexadecimal digits of the file's MD5. The desktop's
    // packaged folder is a plain folder, so a file in it is hashed like any
    // other. Any failure: ge::SystemException "GetMD5HashFromFile()
    // fail,error:" followed by the cause.
    static std::string GetMD5HashFromFile(const std::string& filePath);

    // ---- the package manager
    // Unloads every package of the installed manager with its objects, then
    // installs a new default manager.
    static void Reset();
    static void SetAssetPackageManagerBrige(std::shared_ptr<IAssetPackageManagerBrige> brige);
    static IAssetPackageManagerBrige& packageManager();

    static bool LoadAssetPackagesManifest(const std::string& packagePath);
    static const std::vector<std::string>* GetAssetPackageDependencies(
        const std::string& packageName);
    static std::shared_ptr<IAssetPackage> LoadAssetPackage(const std::string& packagePath);
    static std::shared_ptr<IAssetPackage> LoadAssetPackage(const std::string& packagePath,
                                                           uint32_t crc, uint64_t offset);
    static void LoadAssetPackageAsync(const std::string& packagePath,
                                      std::function<void(std::shared_ptr<IAssetPackage>)> callback,
                                      uint32_t crc, uint64_t offset);
    static bool UnloadAssetPackage(const std::string& packageName, bool unloadAllLoadedObjects);
    static bool UnloadAssetPackage(const std::shared_ptr<IAssetPackage>& package,
                                   bool unloadAllLoadedObjects);
    static void UnloadAllAssetPackages(bool unloadAllLoadedObjects);

private:
    // Empties the tables when the current runtime shuts down.
    static void WatchRuntime();

    static inline std::map<std::string, std::shared_ptr<IAsset>> m_assets;
    static inline std::shared_ptr<IAssetPackageManagerBrige> m_packageManager;
};

// The development package manager: a scene component whose packages are
// authored with its scene (m_packages, data assets by resource path).
class DevAssetPackageManager final : public GBehavior, public IAssetPackageManagerBrige {
public:
    std::vector<std::shared_ptr<AssetPackageDev>> m_packages;

    // Passes a reading error on unchanged.
    bool loadAssetPackagesManifest(const std::string& packagePath) override;
    const std::vector<std::string>* getAssetPackageDependencies(
        const std::string& packageName) override;
    // The first package whose bundle name equals the path's file name (with
    // extension), from any folder; nothing is loaded or counted.
    std::shared_ptr<IAssetPackage> loadAssetPackage(const std::string& packagePath) override;
    std::shared_ptr<IAssetPackage> loadAssetPackage(const std::string& packagePath, uint32_t,
                                                    uint64_t) override {
        return loadAssetPackage(packagePath);
    }
    // Does nothing; the callback is never called.
    void loadAssetPackageAsync(const std::string&,
                               std::function<void(std::shared_ptr<IAssetPackage>)>, uint32_t,
                               uint64_t) override {}
    bool unloadAssetPackage(const std::string& packageName, bool unloadAllLoadedObjects) override;
    // Unloads the given package and removes the development package of the
    // same name from the list.
    bool unloadAssetPackage(const std::shared_ptr<IAssetPackage>& package,
                            bool unloadAllLoadedObjects) override;
    void unloadAllAssetPackages(bool) override { m_packages.clear(); }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::map<std::string, std::vector<std::string>> m_packageDependencies;
};

}  // namespace PirnEngine
