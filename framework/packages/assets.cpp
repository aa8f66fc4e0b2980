/*
 * Keeps a shared cache of named assets and forwards package requests to one replaceable manager.
 * The cache is keyed by the asset's own name and the default manager's table by the file name
 * without extension; loading a package does not put it in the cache. The default manager opens
 * bundle files, dependencies first, using a table filled from a manifest, so the manifest has to
 * be read before dependencies can be followed. The development manager answers from its linked
 * packages instead. A runtime shutdown hook empties the shared state.
 */
#include "framework/packages/assets.h"

#include <algorithm>
#include <filesystem>

#include "framework/log/log_util.h"
#include "framework/managers/res_manager.h"
#include "framework/packages/asset_package.h"
#include "framework/packages/asset_package_dev.h"
#include "framework/resources/utility_tool.h"
#include "gameengine/assets/asset_bundle.h"
#include "gameengine/assets/bundle_format.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"
#include "gameengine/core/runtime.h"

namespace PirnEngine {

GE_REGISTER(Assets, "PirnEngine.Assets");
GE_REGISTER(DevAssetPackageManager, "PirnEngine.DevAssetPackageManager")
    .Field("m_packages", &DevAssetPackageManager::m_packages);

namespace fs = std::filesystem;

namespace {

// The runtime that already has the shutdown hook. Compared by address only, so that one runtime
// does not collect a hook per load.
ge::Runtime* watchedRuntime = nullptr;

std::string FileName(const std::string& path) {
    return fs::path(path).filename().string();
}

std::string FileNameWithoutExtension(const std::string& path) {
    return fs::path(path).stem().string();
}

// A dependency lies beside the package under its bundle name, or under its
// hashed file name when the folder holds that instead.
std::string DependencyPath(const fs::path& folder, const std::string& bundleName) {
    std::error_code ec;
    fs::path plain = folder / bundleName;
    if (fs::exists(plain, ec))
        return plain.string();
    fs::path hashed = folder / ge::bundle::HashedFileName(bundleName);
    // When neither file exists the plain path is returned, so the load failure logged later names
    // the bundle in readable form.
    return fs::exists(hashed, ec) ? hashed.string() : plain.string();
}

}  // namespace

// Merges into the table: a bundle listed again has its entry replaced and other entries stay. A
// missing or unreadable file throws, while a readable bundle without a manifest returns false and
// leaves the table as it was.
bool ReadManifestInto(const std::string& packagePath,
                      std::map<std::string, std::vector<std::string>>& table) {
    std::error_code ec;
    if (!fs::is_regular_file(packagePath, ec))
        throw ge::ContentException(packagePath + ": no such file");
    std::shared_ptr<ge::AssetBundle> bundle = ge::AssetBundle::LoadFromFile(packagePath);
    if (!bundle)
        throw ge::ContentException(packagePath + ": not a readable asset bundle");
    auto manifest =
        bundle->LoadAsset<ge::AssetBundleManifest>(std::string(ge::bundle::kManifestAssetName));
    if (manifest) {
        for (const std::string& name : manifest->GetAllAssetBundles()) {
            // Bundles without dependencies get no entry, so a null lookup later means either no
            // dependencies or an unknown bundle.
            std::vector<std::string> all = manifest->GetAllDependencies(name);
            if (!all.empty())
                table[name] = std::move(all);
        }
    }
    // Unloaded either way: a bundle left loaded would refuse the next open of its file.
    bundle->Unload(true);
    // Only tests whether the pointer was set; the bundle has been unloaded by now, so the
    // manifest's contents must not be read here.
    return manifest != nullptr;
}

// ---- the cache

void Assets::WatchRuntime() {
    ge::Runtime* rt = ge::Runtime::Current();
    // Without a runtime nothing is hooked, and a later call tries again. CacheAsset and the loads
    // call this first, so the hook is in place before they store or open anything.
    if (!rt || rt == watchedRuntime)
        return;
    watchedRuntime = rt;
    rt->AtShutdown([] {
        // The runtime drops its bundles: forget the packages over them
        // without unloading anything.
        m_assets.clear();
        m_packageManager.reset();
        // Cleared so that the next runtime gets its own hook even if it is created at the same
        // address.
        watchedRuntime = nullptr;
    });
}

void Assets::CacheAsset(std::shared_ptr<IAsset> asset) {
    if (!asset)
        throw ge::ArgumentException("value is null or empty!");
    const std::string name = asset->name();
    // A name can be cached once; a second asset with it throws and the first stays. A development
    // package is described by its ToString text, which adds the count of its linked objects.
    if (m_assets.count(name)) {
        const std::string text = dynamic_cast<const AssetPackageDev*>(asset.get())
                                     ? static_cast<const AssetPackageDev&>(*asset).ToString()
                                     : name;
        throw ge::SystemException(ge::Format("Asset: {0} is exists!", text));
    }
    WatchRuntime();
    m_assets.emplace(name, std::move(asset));
}

void Assets::RemoveAsset(const IAsset* asset) {
    if (!asset)
        throw ge::ArgumentException("value is null or empty!");
    auto it = m_assets.find(asset->name());
    // The name alone is not enough. It may have changed since caching, as with an AssetPackage
    // that is already unloaded and now has an empty name, or it may belong to a different asset.
    // The pointer decides, at the cost of a full scan. An asset that was never cached is ignored.
    if (it == m_assets.end() || it->second.get() != asset) {
        it = std::find_if(m_assets.begin(), m_assets.end(),
                          [asset](const auto& e) { return e.second.get() == asset; });
    }
    if (it != m_assets.end()) {
        // The caller may be the asset itself: it stays alive through its own
        // reference while this one goes.
        std::shared_ptr<IAsset> leaving = std::move(it->second);
        m_assets.erase(it);
    }
}

std::shared_ptr<IAsset> Assets::FindAsset(const std::string& name) {
    auto it = m_assets.find(name);
    return it == m_assets.end() ? nullptr : it->second;
}

void Assets::Clean() {
    // Dispose can call RemoveAsset, which erases from m_assets and would invalidate an iterator
    // over it. The copy also keeps the assets alive while they are disposed.
    std::vector<std::shared_ptr<IAsset>> all;
    for (auto& [name, asset] : m_assets)
        all.push_back(asset);
    for (const auto& asset : all)
        asset->Dispose();
    // Drops entries whose Dispose did not take them out of the cache.
    m_assets.clear();
    // Runs after the cache has let go of its references, since resources still held here would not
    // count as unused.
    if (ge::Runtime::Current())
        ge::Resources::UnloadUnusedAssets();
}

// ---- folders and files

bool Assets::IsStreamingPath(const std::string& filePath) {
    const std::string& folder = ResManager::StreamingPath();
    // An unset folder must be ruled out first: searching for an empty string succeeds at position
    // 0, so any path would count as a streaming path.
    return !folder.empty() && filePath.find(folder) != std::string::npos;
}

bool Assets::IsPersistentDataPath(const std::string& filePath) {
    const std::string& folder = ResManager::PersistentPath();
    // The same guard as in IsStreamingPath keeps an unset folder from matching.
    return !folder.empty() && filePath.find(folder) != std::string::npos;
}

std::string Assets::GetMD5HashFromFile(const std::string& filePath) {
    return UtilityTool::GetMD5HashFromFile(filePath);
}

// ---- the package manager

IAssetPackageManagerBrige& Assets::packageManager() {
    // Created on first use, and again after the shutdown hook or a call of
    // SetAssetPackageManagerBrige with null, so callers can rely on the reference being valid.
    if (!m_packageManager)
        m_packageManager = std::make_shared<DefaultAssetPackageManager>();
    return *m_packageManager;
}

void Assets::Reset() {
    // Unloads through the manager in place at the moment, whichever kind it is, before the default
    // one takes over. With none in place there is nothing to unload, so none is created just for
    // that.
    if (m_packageManager)
        m_packageManager->unloadAllAssetPackages(true);
    m_packageManager = std::make_shared<DefaultAssetPackageManager>();
}

void Assets::SetAssetPackageManagerBrige(std::shared_ptr<IAssetPackageManagerBrige> brige) {
    // Does not unload what the previous manager loaded; Reset does that.
    m_packageManager = std::move(brige);
}

bool Assets::LoadAssetPackagesManifest(const std::string& packagePath) {
    return packageManager().loadAssetPackagesManifest(packagePath);
}
const std::vector<std::string>* Assets::GetAssetPackageDependencies(
    const std::string& packageName) {
    return packageManager().getAssetPackageDependencies(packageName);
}
std::shared_ptr<IAssetPackage> Assets::LoadAssetPackage(const std::string& packagePath) {
    WatchRuntime();
    return packageManager().loadAssetPackage(packagePath);
}
std::shared_ptr<IAssetPackage> Assets::LoadAssetPackage(const std::string& packagePath,
                                                        uint32_t crc, uint64_t offset) {
    WatchRuntime();
    return packageManager().loadAssetPackage(packagePath, crc, offset);
}
void Assets::LoadAssetPackageAsync(const std::string& packagePath,
                                   std::function<void(std::shared_ptr<IAssetPackage>)> callback,
                                   uint32_t crc, uint64_t offset) {
    packageManager().loadAssetPackageAsync(packagePath, std::move(callback), crc, offset);
}
bool Assets::UnloadAssetPackage(const std::string& packageName, bool unloadAllLoadedObjects) {
    return packageManager().unloadAssetPackage(packageName, unloadAllLoadedObjects);
}
bool Assets::UnloadAssetPackage(const std::shared_ptr<IAssetPackage>& package,
                                bool unloadAllLoadedObjects) {
    return packageManager().unloadAssetPackage(package, unloadAllLoadedObjects);
}
void Assets::UnloadAllAssetPackages(bool unloadAllLoadedObjects) {
    packageManager().unloadAllAssetPackages(unloadAllLoadedObjects);
}

// ---- the default manager

bool Assets::DefaultAssetPackageManager::loadAssetPackagesManifest(const std::string& packagePath) {
    try {
        // Failures of several exception types leave here as ge::SystemException with the same
        // message. The development manager lets the original exception through, so callers that
        // catch by type must know which manager is in place.
        return ReadManifestInto(packagePath, m_packageDependencies);
    } catch (const std::exception& e) {
        throw ge::SystemException(e.what());
    }
}

const std::vector<std::string>* Assets::DefaultAssetPackageManager::getAssetPackageDependencies(
    const std::string& packageName) {
    auto it = m_packageDependencies.find(packageName);
    // Points into the manager's table, so reading a manifest again can change the list behind it.
    // Null covers both an unknown bundle and one without dependencies.
    return it == m_packageDependencies.end() ? nullptr : &it->second;
}

const std::vector<std::string>* Assets::DefaultAssetPackageManager::DependenciesOf(
    const std::string& packagePath) {
    // The manifest names bundles (with their extension); the file may be
    // named so, or without the extension, or by the hashed name.
    const std::string fileName = FileName(packagePath);
    // Cheapest lookups first. For "data/hero.bundle" the keys tried are "hero.bundle" and then
    // "hero".
    if (auto* deps = getAssetPackageDependencies(fileName))
        return deps;
    if (auto* deps = getAssetPackageDependencies(FileNameWithoutExtension(packagePath)))
        return deps;
    // The table is keyed by plain names, so a hashed file name can only be matched by hashing each
    // key in turn.
    for (const auto& [bundle, deps] : m_packageDependencies) {
        if (ge::bundle::HashedFileName(bundle) == fileName)
            return &deps;
    }
    return nullptr;
}

std::shared_ptr<IAssetPackage> Assets::DefaultAssetPackageManager::loadAssetPackage(
    const std::string& packagePath, uint32_t crc, uint64_t offset) {
    // Names of the packages being loaded on the current path of the recursion; it starts empty for
    // each outside call.
    std::vector<std::string> loading;
    return Load(packagePath, crc, offset, loading);
}

std::shared_ptr<IAssetPackage> Assets::DefaultAssetPackageManager::Load(
    const std::string& packagePath, uint32_t crc, uint64_t offset,
    std::vector<std::string>& loading) {
    if (packagePath.empty())
        return nullptr;
    // The table key is the file name without folder and last extension: "ui/hero.bundle" becomes
    // "hero". Files of the same name in two folders therefore share one entry, and the second
    // request returns the first package.
    const std::string name = FileNameWithoutExtension(packagePath);
    // A package already loaded is returned as it is; the crc and offset of this call are then not
    // used.
    if (auto it = m_packages.find(name); it != m_packages.end())
        return it->second;
    // Breaks dependency cycles. If a needs b and b needs a, loading a starts b, whose request for
    // a ends here with null; b is then opened, and a after it.
    if (std::find(loading.begin(), loading.end(), name) != loading.end())
        return nullptr;
    loading.push_back(name);
    const std::vector<std::string>* deps = DependenciesOf(packagePath);
    if (deps) {
        // Copied so that the loop does not depend on the table staying unchanged during the nested
        // loads.
        const std::vector<std::string> names = *deps;
        const fs::path folder = fs::path(packagePath).parent_path();
        // The result is not looked at: a dependency that fails to load is logged by AssetPackage
        // and the package itself is still opened.
        for (const std::string& dep : names)
            Load(DependencyPath(folder, dep), crc, offset, loading);
    }
    // Leaves only the packages above this one on the list. A dependency shared by two siblings is
    // thus not mistaken for a cycle; the second sibling finds it in m_packages.
    loading.pop_back();
    if (auto it = m_packages.find(name); it != m_packages.end())
        return it->second;
    std::shared_ptr<AssetPackage> package =
        AssetPackage::LoadAssetPackage(packagePath, crc, offset);
    // Written whether or not the load succeeded; a failure has already been logged with its
    // reason.
    LogUtil::LogFormat("LoadAssetPackage: {0}", packagePath);
    if (!package)
        return nullptr;
    // Only successes are stored, so a failed package is tried afresh on the next request.
    m_packages[name] = package;
    return package;
}

void Assets::DefaultAssetPackageManager::loadAssetPackageAsync(
    const std::string&, std::function<void(std::shared_ptr<IAssetPackage>)>, uint32_t, uint64_t) {
    throw ge::NotImplementedException();
}

bool Assets::DefaultAssetPackageManager::unloadAssetPackage(const std::string& packageName,
                                                            bool unloadAllLoadedObjects) {
    if (packageName.empty())
        return false;
    // Expects the key under which Load stored the package, such as "hero"; a path or a name with
    // its extension does not match.
    auto it = m_packages.find(packageName);
    if (it == m_packages.end())
        return false;
    // The entry goes before Unload runs, so a lookup made meanwhile no longer finds the package;
    // the local reference keeps it alive until then.
    std::shared_ptr<IAssetPackage> package = std::move(it->second);
    m_packages.erase(it);
    package->Unload(unloadAllLoadedObjects);
    return true;
}

bool Assets::DefaultAssetPackageManager::unloadAssetPackage(
    const std::shared_ptr<IAssetPackage>& package, bool unloadAllLoadedObjects) {
    if (!package)
        return false;
    // The name goes with the bundle: take it before unloading. A bundle's
    // name need not be its file's, so the entry is also found by identity.
    const std::string name = package->name();
    package->Unload(unloadAllLoadedObjects);
    auto it = m_packages.find(name);
    // For a file "ui_01.bundle" whose bundle is named "ui", the lookup of "ui" misses and the scan
    // finds the entry under "ui_01".
    if (it == m_packages.end() || it->second != package) {
        it = std::find_if(m_packages.begin(), m_packages.end(),
                          [&](const auto& e) { return e.second == package; });
    }
    // False here means that this manager held no entry for the package; the package has been
    // unloaded all the same.
    if (it == m_packages.end())
        return false;
    m_packages.erase(it);
    return true;
}

void Assets::DefaultAssetPackageManager::unloadAllAssetPackages(bool unloadAllLoadedObjects) {
    // The table is taken over whole and emptied before the first Unload, so changes to m_packages
    // during unloading cannot disturb the loop.
    std::map<std::string, std::shared_ptr<IAssetPackage>> all = std::move(m_packages);
    m_packages.clear();
    for (auto& [name, package] : all)
        package->Unload(unloadAllLoadedObjects);
}

// ---- the development manager

void DevAssetPackageManager::Awake() {
    // Built on an empty owner, this pointer never deletes the component, which belongs to its game
    // object. It does not keep it alive either, so OnDestroy has to take it out.
    Assets::SetAssetPackageManagerBrige(
        std::shared_ptr<IAssetPackageManagerBrige>(std::shared_ptr<void>(), this));
}

// Steps back only when this component is still the installed manager; one installed later by other
// code stays.
void DevAssetPackageManager::OnDestroy() {
    // The registry must not keep a destroyed component.
    if (&Assets::packageManager() == static_cast<IAssetPackageManagerBrige*>(this))
        Assets::SetAssetPackageManagerBrige(std::make_shared<Assets::DefaultAssetPackageManager>());
}

bool DevAssetPackageManager::loadAssetPackagesManifest(const std::string& packagePath) {
    return ReadManifestInto(packagePath, m_packageDependencies);
}

const std::vector<std::string>* DevAssetPackageManager::getAssetPackageDependencies(
    const std::string& packageName) {
    auto it = m_packageDependencies.find(packageName);
    return it == m_packageDependencies.end() ? nullptr : &it->second;
}

std::shared_ptr<IAssetPackage> DevAssetPackageManager::loadAssetPackage(
    const std::string& packagePath) {
    if (packagePath.empty())
        return nullptr;
    const std::string fileName = FileName(packagePath);
    // Opens no file and loads no dependencies; it picks the linked package whose m_bundleName0
    // equals the file name with extension. "build/ui.bundle" finds "ui.bundle", while "build/ui"
    // finds nothing. Empty links in the list are skipped.
    for (const auto& p : m_packages) {
        if (p && p->bundleName0() == fileName)
            return p;
    }
    return nullptr;
}

bool DevAssetPackageManager::unloadAssetPackage(const std::string& packageName,
                                                bool unloadAllLoadedObjects) {
    if (packageName.empty())
        return false;
    // Takes a path or a bare file name, but the extension has to be there, unlike the default
    // manager's key.
    const std::string fileName = FileName(packageName);
    auto it = std::find_if(m_packages.begin(), m_packages.end(),
                           [&](const auto& p) { return p && p->bundleName0() == fileName; });
    if (it == m_packages.end())
        return false;
    (*it)->Unload(unloadAllLoadedObjects);
    // The package leaves the list for good, so a later load of the same bundle name returns null
    // unless it is linked again.
    m_packages.erase(it);
    return true;
}

bool DevAssetPackageManager::unloadAssetPackage(const std::shared_ptr<IAssetPackage>& package,
                                                bool unloadAllLoadedObjects) {
    if (!package)
        return false;
    const std::string name = package->name();
    auto it = std::find_if(m_packages.begin(), m_packages.end(),
                           [&](const auto& p) { return p && p->bundleName0() == name; });
    if (it == m_packages.end())
        return false;
    package->Unload(unloadAllLoadedObjects);
    m_packages.erase(it);
    return true;
}

}  // namespace PirnEngine
