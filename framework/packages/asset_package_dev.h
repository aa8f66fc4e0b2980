#pragma once
// The two data-asset kinds of asset package.
//
// AssetPackageDev stands for one bundle in the development build: it links
// the bundle's objects directly, so nothing has to be built. Its loads
// match the linked type exactly (an object linked as a subtype is not found
// by its base type); Unload does nothing and Dispose only leaves the Assets
// cache. The development package manager finds it by m_bundleName0, the
// bundle file name it stands for (with extension).
//
// SerializableAssetPackage answers loads by name only (by kind: a T or a
// ge::Object class derived from T); every other load, Unload and Dispose
// throw ge::NotImplementedException.
//
// Objects are linked in code (AddObjectLink); the names and flags are
// registered fields, so a .asset.xml can author them. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "framework/core/data_asset.h"
#include "framework/core/gobject.h"
#include "framework/packages/i_asset_package.h"

namespace PirnEngine {

class AssetPackageDev final : public GScriptableObject,
                              public IAssetPackage,
                              public RefCounted,
                              public std::enable_shared_from_this<AssetPackageDev> {
public:
    using IAssetPackage::LoadAllAssets;
    using IAssetPackage::LoadAsset;

    bool isScenePackage() const override { return isScenePackage_; }
    void SetIsScenePackage(bool value) { isScenePackage_ = value; }
    const std::string& bundleName0() const { return m_bundleName0; }
    const std::string& bundleName1() const { return m_bundleName1; }
    const std::vector<AssetObject>& assets() const { return m_objs; }

    // Appends the object unless the same object is linked already.
    void AddObjectLink(AssetObject obj);

    // The first linked object whose name equals the text exactly.
    AssetObject LoadAsset(const std::string& name) override;
    std::vector<std::string> GetAllAssetNames() override;
    std::vector<std::string> GetAllScenePaths() override { return {}; }
    void Unload(bool) override {}
    // The data asset's own name.
    std::string name() const override { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }
    void Dispose() override;
    // "name: {0} assets count: {1}".
    std::string ToString() const;

    std::shared_ptr<void> LoadAsset(const AssetType& type, const std::string& name) override;
    std::shared_ptr<void> LoadFirstAsset(const AssetType& type) override;
    std::vector<std::shared_ptr<void>> LoadAllAssets(const AssetType& type) override;

private:
    friend struct PackageAssetFields;
    std::string m_name;
    bool isScenePackage_ = false;
    std::string m_bundleName0;
    std::string m_bundleName1;
    std::vector<AssetObject> m_objs;
};

class SerializableAssetPackage final
    : public GScriptableObject,
      public IAssetPackage,
      public RefCounted,
      public std::enable_shared_from_this<SerializableAssetPackage> {
public:
    using IAssetPackage::LoadAllAssets;
    using IAssetPackage::LoadAsset;

    bool isScenePackage() const override { return isScenePackage_; }
    void SetIsScenePackage(bool value) { isScenePackage_ = value; }
    void AddObjectLink(AssetObject obj) { m_assets.push_back(std::move(obj)); }

    AssetObject LoadAsset(const std::string& name) override;
    std::vector<std::string> GetAllAssetNames() override;
    std::vector<std::string> GetAllScenePaths() override;
    void Unload(bool) override;
    std::string name() const override { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }
    // Unload(false), which throws.
    void Dispose() override { Unload(false); }

    std::shared_ptr<void> LoadAsset(const AssetType& type, const std::string& name) override;
    std::shared_ptr<void> LoadFirstAsset(const AssetType& type) override;
    std::vector<std::shared_ptr<void>> LoadAllAssets(const AssetType& type) override;

private:
    friend struct PackageAssetFields;
    std::string m_name;
    bool isScenePackage_ = false;
    std::vector<AssetObject> m_assets;
};

}  // namespace PirnEngine
