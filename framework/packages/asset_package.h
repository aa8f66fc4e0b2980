#pragma once
// An asset package over one of the engine's asset bundles loaded from a
// file (gameengine/assets/asset_bundle.h): what Assets' default package
// manager and the device app load. Its objects are the bundle's assets.
//
// Dispose unloads the bundle with every object loaded from it and takes the
// package out of the Assets cache; after that no live bundle is left and the
// loads find nothing. Disposing twice unloads once. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/gobject.h"
#include "framework/packages/i_asset_package.h"

namespace ge {
class AssetBundle;
}

namespace PirnEngine {

class AssetPackage final : public GObject,
                           public IAssetPackage,
                           public RefCounted,
                           public std::enable_shared_from_this<AssetPackage> {
public:
    // Loads the bundle that starts `offset` bytes into the file (a non-zero
    // crc must match its body) and wraps it. Any failure logs "AssetPackage:
    // {0} loaded failed! error: {1}" with the path and the reason, and gives
    // null.
    static std::shared_ptr<AssetPackage> LoadAssetPackage(const std::string& filePath, uint32_t crc,
                                                          uint64_t offset);
    // Wraps a loaded bundle (count 0); null raises ge::SystemException "AssetBundle".
    static std::shared_ptr<AssetPackage> LoadAssetPackage(std::shared_ptr<ge::AssetBundle> bundle);

    explicit AssetPackage(std::shared_ptr<ge::AssetBundle> bundle);

    using IAssetPackage::LoadAllAssets;
    using IAssetPackage::LoadAsset;

    // The bundle is alive and holds scenes.
    bool isScenePackage() const override;
    AssetObject LoadAsset(const std::string& name) override;
    std::vector<std::string> GetAllAssetNames() override;
    std::vector<std::string> GetAllScenePaths() override;
    // Unloads the bundle when it is alive.
    void Unload(bool unloadAllLoadedObjects) override;
    // The bundle's name; empty without a live bundle.
    std::string name() const override;
    // Unload(true), then Assets::RemoveAsset of this package.
    void Dispose() override;

    std::shared_ptr<void> LoadAsset(const AssetType& type, const std::string& name) override;
    std::shared_ptr<void> LoadFirstAsset(const AssetType& type) override;
    std::vector<std::shared_ptr<void>> LoadAllAssets(const AssetType& type) override;

    // The wrapped bundle; it reads loaded() false once unloaded.
    const std::shared_ptr<ge::AssetBundle>& assetBundle() const { return m_assetBundle; }

private:
    bool Alive() const;

    std::shared_ptr<ge::AssetBundle> m_assetBundle;
};

}  // namespace PirnEngine
