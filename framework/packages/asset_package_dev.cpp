/*
 * Implements the two packages whose contents are linked objects rather than a bundle file. Objects
 * enter through AddObjectLink and loads scan the list in link order, so the position of an entry
 * decides which one wins. AssetPackageDev compares types exactly, while SerializableAssetPackage
 * also tries a conversion by kind. Start-up registration gives the class registry their names and
 * fields; the object lists are not among those fields.
 */
#include "framework/packages/asset_package_dev.h"

#include <algorithm>

#include "framework/packages/assets.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

// The fields are private: the registration is a friend.
struct PackageAssetFields {
    static bool Register() {
        // The quoted names are the registry's keys and need not equal the members:
        // "isScenePackage" maps to isScenePackage_. Renaming a string breaks data authored with
        // the old one.
        GE_REGISTER(AssetPackageDev, "PirnEngine.AssetPackageDev")
            .Field("m_name", &AssetPackageDev::m_name)
            .Field("isScenePackage", &AssetPackageDev::isScenePackage_)
            .Field("m_bundleName0", &AssetPackageDev::m_bundleName0)
            .Field("m_bundleName1", &AssetPackageDev::m_bundleName1);
        GE_REGISTER(SerializableAssetPackage, "PirnEngine.SerializableAssetPackage")
            .Field("m_name", &SerializableAssetPackage::m_name)
            .Field("isScenePackage", &SerializableAssetPackage::isScenePackage_);
        RegisterDataAsset<AssetPackageDev>();
        RegisterDataAsset<SerializableAssetPackage>();
        return true;
    }
};

namespace {

// Exists for its initializer, which runs the registration during static initialization; the value
// itself is not read.
const bool registered = PackageAssetFields::Register();

// The match is exact and the first of several equal names wins. The pointer refers into the list,
// so it must not be kept across a change to the list.
const AssetObject* FindByName(const std::vector<AssetObject>& list, const std::string& name) {
    for (const AssetObject& o : list) {
        if (o.name == name)
            return &o;
    }
    return nullptr;
}

}  // namespace

// ---- AssetPackageDev

void AssetPackageDev::AddObjectLink(AssetObject obj) {
    // Compares object identity, not names. The same object under a second name is dropped, while
    // two objects sharing a name are both kept and the later one is out of reach of loads by name.
    bool linked = std::any_of(m_objs.begin(), m_objs.end(),
                              [&](const AssetObject& o) { return o.object == obj.object; });
    if (!linked)
        m_objs.push_back(std::move(obj));
}

AssetObject AssetPackageDev::LoadAsset(const std::string& name) {
    const AssetObject* found = FindByName(m_objs, name);
    return found ? *found : AssetObject{};
}

std::shared_ptr<void> AssetPackageDev::LoadAsset(const AssetType& type, const std::string& name) {
    const AssetObject* found = FindByName(m_objs, name);
    // Only the first entry with the name is considered. With "icon" linked first as type A and
    // then as type B, asking for B under "icon" gives null.
    return found && found->type == type.type ? found->object : nullptr;
}

std::shared_ptr<void> AssetPackageDev::LoadFirstAsset(const AssetType& type) {
    for (const AssetObject& o : m_objs) {
        if (o.type == type.type)
            return o.object;
    }
    return nullptr;
}

std::vector<std::shared_ptr<void>> AssetPackageDev::LoadAllAssets(const AssetType& type) {
    std::vector<std::shared_ptr<void>> out;
    for (const AssetObject& o : m_objs) {
        if (o.type == type.type)
            out.push_back(o.object);
    }
    return out;
}

std::vector<std::string> AssetPackageDev::GetAllAssetNames() {
    // Gives one name per link in link order, so a name linked twice appears twice.
    std::vector<std::string> names;
    for (const AssetObject& o : m_objs)
        names.push_back(o.name);
    return names;
}

void AssetPackageDev::Dispose() {
    // The cache may hold the last reference; this one keeps the package alive until RemoveAsset
    // has returned.
    std::shared_ptr<AssetPackageDev> keep = weak_from_this().lock();
    Assets::RemoveAsset(this);
}

std::string AssetPackageDev::ToString() const {
    return ge::Format("name: {0} assets count: {1}", m_name, static_cast<int>(m_objs.size()));
}

// ---- SerializableAssetPackage

AssetObject SerializableAssetPackage::LoadAsset(const std::string& name) {
    const AssetObject* found = FindByName(m_assets, name);
    return found ? *found : AssetObject{};
}

std::shared_ptr<void> SerializableAssetPackage::LoadAsset(const AssetType& type,
                                                          const std::string& name) {
    // Unlike the development package, goes on past a name match of the wrong type, so a later
    // entry with the same name can still answer.
    for (const AssetObject& o : m_assets) {
        if (o.name != name)
            continue;
        if (o.type == type.type)
            return o.object;
        // The conversion is optional and is tried per entry, right after the exact test. An
        // earlier entry that converts therefore wins over a later one whose type matches exactly.
        if (type.asKindOf) {
            if (auto cast = type.asKindOf(o))
                return cast;
        }
    }
    return nullptr;
}

std::shared_ptr<void> SerializableAssetPackage::LoadFirstAsset(const AssetType&) {
    throw ge::NotImplementedException();
}

std::vector<std::shared_ptr<void>> SerializableAssetPackage::LoadAllAssets(const AssetType&) {
    throw ge::NotImplementedException();
}

std::vector<std::string> SerializableAssetPackage::GetAllAssetNames() {
    throw ge::NotImplementedException();
}

std::vector<std::string> SerializableAssetPackage::GetAllScenePaths() {
    throw ge::NotImplementedException();
}

void SerializableAssetPackage::Unload(bool) {
    throw ge::NotImplementedException();
}

}  // namespace PirnEngine
