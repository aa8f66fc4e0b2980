/*
 * Wraps an engine asset bundle so that the rest of the program sees it as a package. The file
 * overload opens the bundle and hands it to the wrapping overload, turning failures into a log
 * line and null. The query and load methods ask Alive first, so a package whose bundle is gone
 * answers with empty results instead of touching it. Dispose ends the path by unloading the bundle
 * and then leaving the Assets cache.
 */
#include "framework/packages/asset_package.h"

#include <exception>
#include <filesystem>

#include "framework/log/log_util.h"
#include "framework/packages/assets.h"
#include "gameengine/assets/asset_bundle.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace PirnEngine {

std::shared_ptr<AssetPackage> AssetPackage::LoadAssetPackage(const std::string& filePath,
                                                             uint32_t crc, uint64_t offset) {
    std::string why;
    try {
        std::error_code ec;
        // Tested before opening so that a missing file gets its own reason in the log; the
        // error_code form reports a failed lookup as false instead of throwing.
        if (!std::filesystem::is_regular_file(filePath, ec)) {
            why = "no such file";
        } else {
            // The bundle reader logs the reason of its own failures too.
            auto bundle = ge::AssetBundle::LoadFromFile(filePath, crc, offset);
            if (bundle)
                return LoadAssetPackage(std::move(bundle));
            why = "the bundle cannot be read";
        }
    } catch (const std::exception& e) {
        why = e.what();
    }
    LogUtil::LogErrorFormat("AssetPackage: {0} loaded failed! error: {1}", filePath, why);
    return nullptr;
}

std::shared_ptr<AssetPackage> AssetPackage::LoadAssetPackage(
    std::shared_ptr<ge::AssetBundle> bundle) {
    // Only this overload throws on null. The file overload checks the bundle first and so never
    // reaches this with null.
    if (!bundle)
        throw ge::SystemException("AssetBundle");
    return std::make_shared<AssetPackage>(std::move(bundle));
}

AssetPackage::AssetPackage(std::shared_ptr<ge::AssetBundle> bundle)
    : m_assetBundle(std::move(bundle)) {}

bool AssetPackage::Alive() const {
    // Asks the bundle itself rather than keeping a flag here, because assetBundle() hands it out
    // and another holder may unload it.
    return m_assetBundle && m_assetBundle->loaded();
}

bool AssetPackage::isScenePackage() const {
    return Alive() && m_assetBundle->isStreamedSceneAssetBundle();
}

std::string AssetPackage::name() const {
    return Alive() ? m_assetBundle->name() : std::string();
}

AssetObject AssetPackage::LoadAsset(const std::string& name) {
    AssetObject out;
    if (!Alive())
        return out;
    ge::AnyAsset any = m_assetBundle->LoadAsset(name);
    if (!any)
        return out;
    // Carries the name the caller asked for, not one read back from the bundle. On a miss the
    // returned object stays empty, name included.
    out.name = name;
    out.type = any.type;
    out.object = std::move(any.object);
    return out;
}

std::shared_ptr<void> AssetPackage::LoadAsset(const AssetType& type, const std::string& name) {
    return Alive() ? m_assetBundle->LoadAssetUntyped(type.type, name) : nullptr;
}

std::shared_ptr<void> AssetPackage::LoadFirstAsset(const AssetType& type) {
    // Loads all assets of the type to return one, so it costs as much as LoadAllAssets.
    std::vector<std::shared_ptr<void>> all = LoadAllAssets(type);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<void>> AssetPackage::LoadAllAssets(const AssetType& type) {
    if (!Alive())
        return {};
    return m_assetBundle->LoadAllAssets(type.type);
}

std::vector<std::string> AssetPackage::GetAllAssetNames() {
    return Alive() ? m_assetBundle->GetAllAssetNames() : std::vector<std::string>{};
}

std::vector<std::string> AssetPackage::GetAllScenePaths() {
    return Alive() ? m_assetBundle->GetAllScenePaths() : std::vector<std::string>{};
}

void AssetPackage::Unload(bool unloadAllLoadedObjects) {
    if (Alive())
        m_assetBundle->Unload(unloadAllLoadedObjects);
}

void AssetPackage::Dispose() {
    // The cache may hold the last reference.
    std::shared_ptr<AssetPackage> keep = weak_from_this().lock();
    // Once the bundle is unloaded name() is empty, so RemoveAsset usually has to find this package
    // by its pointer.
    Unload(true);
    Assets::RemoveAsset(this);
}

}  // namespace PirnEngine
