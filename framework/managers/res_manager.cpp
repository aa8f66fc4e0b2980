/*
 * Turns the folders read in Load into file paths and keeps tables of package dependencies, loaded
 * packages and redirections, beside a cipher made on demand. Load has to run first, because the
 * path methods only join the strings it stored. Reading the manifest fills the dependency table
 * that LoadAssetPackage walks before it turns to the package itself. The cipher is built from the
 * key text at its first use and kept until Load drops it or SetCipherKey replaces it.
 */
#include "framework/managers/res_manager.h"

#include <filesystem>
#include <system_error>

#include "framework/core/i_app.h"
#include "framework/log/log_util.h"
#include "framework/packages/asset_package.h"
#include "framework/resources/url.h"
#include "framework/resources/utility_tool.h"
#include "gameengine/assets/asset_bundle.h"
#include "gameengine/assets/bundle_format.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/format.h"

namespace PirnEngine {

GE_REGISTER(ResManager, "PirnEngine.ResManager").Field("m_cipherKey", &ResManager::m_cipherKey);

namespace fs = std::filesystem;

// ---- runtime manager

void ResManager::Load(ge::Behaviour*, const Senders& senders) {
    m_streamingPath = ge::Application::streamingAssetsPath();
    const fs::path downloaded =
        fs::path(ge::Application::persistentDataPath()) / kDownloadedFilesFolder;
    // With an error code a failed creation does not throw; the path is stored either way.
    std::error_code ec;
    fs::create_directories(downloaded, ec);
    m_persistentPath = downloaded.string();
    m_temporaryCachePath = ge::Application::temporaryCachePath();
    m_streamingUrlPath = "file://" + m_streamingPath + "/";
    // Only a first sender holding exactly a std::string replaces the key; for any other type the
    // pointer form of any_cast gives null and the registered field value stays.
    if (!senders.empty()) {
        if (const auto* key = std::any_cast<std::string>(&senders.front()))
            m_cipherKey = *key;
    }
    // Drops a cipher built from the earlier key, and also one given through SetCipherKey, so an
    // explicit key has to be set after Load.
    cipher_.reset();
    LogUtil::LogFormat(
        "/** StreamingPath: {0} **/\n/** PersistentPath: {1} **/\n/** TemporaryPath: {2} **/",
        m_streamingPath, m_persistentPath, m_temporaryCachePath);
}

// ---- paths

std::string ResManager::AppName() const {
    // Looked up on every call, so streaming paths can be built only while an app is set;
    // persistent and cache paths do not need one.
    IApp* app = InternalGobalDefine::app;
    if (!app)
        throw ge::NullReferenceException("app");
    return app->AppName();
}

std::string ResManager::GetAppStreamPath(const std::string& path) {
    return ge::Format("{0}/{1}/{2}/{3}", m_streamingPath, AppName(), GetPlatformName(), path);
}

std::string ResManager::GetAppStreamPath(const std::string& path, const std::string& extension) {
    // Without this case an empty extension would leave a trailing dot on the name.
    if (extension.empty())
        return GetAppStreamPath(path);
    return ge::Format("{0}/{1}/{2}/{3}.{4}", m_streamingPath, AppName(), GetPlatformName(), path,
                      extension);
}

std::string ResManager::GetAppPersistentPath(const std::string& path) {
    return ge::Format("{0}/{1}", m_persistentPath, path);
}

std::string ResManager::GetAppPersistentPath(const std::string& path,
                                             const std::string& extension) {
    if (extension.empty())
        return GetAppPersistentPath(path);
    return ge::Format("{0}/{1}.{2}", m_persistentPath, path, extension);
}

std::string ResManager::GetAppTemporaryCachePath(const std::string& path) {
    return ge::Format("{0}/{1}", m_temporaryCachePath, path);
}

std::string ResManager::GetAppStoragePath(const std::string& fileName,
                                          const std::string& extension) {
    std::string persistent = GetAppPersistentPath(fileName, extension);
    std::error_code ec;
    // A persistent copy wins over the streaming one. An error while checking counts as absent, and
    // the streaming path is returned without testing that it exists.
    if (fs::exists(persistent, ec))
        return persistent;
    return GetAppStreamPath(fileName, extension);
}

std::string ResManager::GetAssetPackageName(const std::string& filePath) {
    return ge::bundle::HashedFileName(filePath);
}

std::string ResManager::GetStorageAssetPackagePath(const std::string& filePath) {
    return GetAppStoragePath(GetAssetPackageName(filePath));
}

// ---- packages

void ResManager::LoadAssetPackagesManifest(
    const std::string& filePath, const std::function<void(const std::string&)>& failCallback) {
    // The callback runs outside the error handling, so an error of its own
    // reaches its caller instead of being taken for a manifest failure.
    std::string failure;
    try {
        std::string path = filePath;
        // The redirection is looked up by the path as the caller gave it, before the name is
        // hashed.
        if (auto it = m_urls.find(filePath); it != m_urls.end())
            path = it->second->RealPath();
        const std::string storage = GetStorageAssetPackagePath(path);
        // Set before the existence check, so the root directory changes even when the manifest
        // turns out to be absent.
        Url::rootDirectory = fs::path(storage).parent_path().string();
        std::error_code ec;
        if (!fs::is_regular_file(storage, ec))
            throw ge::ContentException("the manifest package " + storage + " does not exist");
        std::shared_ptr<ge::AssetBundle> bundle = ge::AssetBundle::LoadFromFile(storage);
        if (!bundle) {
            // The bundle reader has logged why.
            failure = "error";
        } else {
            auto manifest = bundle->LoadAsset<ge::AssetBundleManifest>(
                std::string(ge::bundle::kManifestAssetName));
            if (manifest) {
                for (const std::string& name : manifest->GetAllAssetBundles()) {
                    std::vector<std::string> all = manifest->GetAllDependencies(name);
                    // Only names with dependencies get an entry. The table is not emptied first,
                    // so entries of an earlier manifest stay unless the same name is written
                    // again.
                    if (!all.empty())
                        m_packageDependencies[name] = std::move(all);
                }
            } else {
                failure = "notexists";
            }
            // The names have been copied into the table by now, so the manifest is no longer
            // needed.
            bundle->Unload(true);
        }
    } catch (const std::exception& e) {
        failure = "error";
        LogUtil::LogError(e.what());
    }
    if (!failure.empty() && failCallback)
        failCallback(failure);
}

std::shared_ptr<AssetPackage> ResManager::LoadAssetPackage(const std::string& packageFilePath,
                                                           uint32_t crc, uint64_t offset) {
    // A fresh set for each outer call, shared by its whole recursion, holds the file names now
    // being loaded.
    std::set<std::string> loading;
    return LoadAssetPackage(packageFilePath, crc, offset, loading);
}

std::shared_ptr<AssetPackage> ResManager::LoadAssetPackage(const std::string& packageFilePath,
                                                           uint32_t crc, uint64_t offset,
                                                           std::set<std::string>& loading) {
    // The file name alone identifies a package: "a/x" and "b/x" share one table entry and one
    // dependency list.
    const std::string fileName = fs::path(packageFilePath).filename().string();
    const size_t key = std::hash<std::string>{}(fileName);
    if (auto it = m_packages.find(key); it != m_packages.end())
        return it->second;
    // Breaks cycles. If A needs B and B needs A, the inner request for A returns null here, B
    // carries on, and then A does.
    if (!loading.insert(fileName).second)
        return nullptr;
    if (auto deps = m_packageDependencies.find(fileName); deps != m_packageDependencies.end()) {
        const std::vector<std::string> names = deps->second;
        // Dependencies come first, with the caller's crc and offset passed down unchanged. Their
        // results are ignored, so one that gives null does not stop this package.
        for (const std::string& name : names)
            LoadAssetPackage(name, crc, offset, loading);
    }
    std::shared_ptr<AssetPackage> package = DoLoadAssetPackage(packageFilePath);
    loading.erase(fileName);
    // Null is not remembered, so a later request for the same name tries again.
    if (package)
        m_packages[key] = package;
    return package;
}

std::shared_ptr<AssetPackage> ResManager::DoLoadAssetPackage(const std::string& packageFilePath) {
    LogUtil::Log("DoLoadAssetPackage" + GetStorageAssetPackagePath(packageFilePath) + " ");
    return nullptr;
}

void ResManager::LoadAssetPackageAsync(const std::string&,
                                       const std::function<void(std::shared_ptr<AssetPackage>)>&) {
    throw ge::NotImplementedException();
}

void ResManager::LoadAssetPackageAsync(const std::string&,
                                       const std::function<void(std::shared_ptr<AssetPackage>)>&,
                                       uint32_t, uint64_t) {
    throw ge::NotImplementedException();
}

// ---- redirections

std::shared_ptr<Url> ResManager::RedirectUrl(const std::string& newFilePath,
                                             const std::string& oldFilePath) {
    // With no old path the new path is its own key, so a later call can find the entry by that
    // name.
    const std::string& key = oldFilePath.empty() ? newFilePath : oldFilePath;
    auto it = m_urls.find(key);
    if (it != m_urls.end()) {
        // The existing object is changed in place, so everyone already holding this Url sees the
        // new target.
        it->second->Redirect(newFilePath);
        return it->second;
    }
    auto url = std::make_shared<Url>(newFilePath);
    m_urls.emplace(key, url);
    return url;
}

// ---- cipher and digests

void ResManager::SetCipherKey(const CipherKey& key) {
    // Replaces any cached cipher at once and leaves m_cipherKey as it is, so the text setting is
    // not consulted while this one is kept.
    cipher_.emplace(key);
}

const Cipher& ResManager::GetCipher() {
    if (!cipher_) {
        // The key text is parsed only when no cipher is cached. A failure caches nothing, so a
        // corrected setting takes effect at the next call.
        std::optional<CipherKey> key = Cipher::ParseKey(m_cipherKey);
        if (!key) {
            throw CipherException(
                m_cipherKey.empty()
                    ? "Cipher: no key is set (the resource manager's m_cipherKey setting)"
                    : "Cipher: the key setting is not 64 hexadecimal digits");
        }
        cipher_.emplace(*key);
    }
    return *cipher_;
}

std::vector<uint8_t> ResManager::Encrypt(std::span<const uint8_t> buffer) {
    try {
        // GetCipher is called inside the try so that an absent or malformed key is logged in the
        // same way as a cipher failure.
        return GetCipher().Encrypt(buffer);
    } catch (const CipherException& e) {
        LogUtil::LogError(std::string("Encrypt: ") + e.what());
        throw;
    }
}

std::vector<uint8_t> ResManager::Decrypt(std::span<const uint8_t> buffer) {
    try {
        return GetCipher().Decrypt(buffer);
    } catch (const CipherException& e) {
        LogUtil::LogError(std::string("Decrypt: ") + e.what());
        throw;
    }
}

std::optional<std::string> ResManager::Encrypt(std::string_view content) {
    // Returns before the cipher is touched, so empty text works even when no key is set.
    if (content.empty())
        return std::string();
    try {
        return Base64Encode(Encrypt(AsBytes(content)));
    } catch (const CipherException&) {
        return std::nullopt;  // logged by the byte form
    }
}

std::optional<std::string> ResManager::Decrypt(std::string_view content) {
    if (content.empty())
        return std::string();
    std::vector<uint8_t> encrypted;
    try {
        // Decoded in its own try block because the byte form, which logs cipher failures, has not
        // been reached yet. Sharing one block with the decryption would log those failures twice.
        encrypted = Base64Decode(content);
    } catch (const CipherException& e) {
        LogUtil::LogError(std::string("Decrypt: ") + e.what());
        return std::nullopt;
    }
    try {
        std::vector<uint8_t> plain = Decrypt(encrypted);
        return std::string(AsText(plain));
    } catch (const CipherException&) {
        return std::nullopt;  // logged by the byte form
    }
}

std::string ResManager::EncryptMD5Hash(std::string_view content) {
    return ge::bundle::Md5Hex(content);
}

std::string ResManager::GetMD5HashFromFile(const std::string& filePath) {
    return UtilityTool::GetMD5HashFromFile(filePath);
}

bool ResManager::IsStreamFileExists(const std::string& filePath) {
    // An error while checking gives false instead of an exception, and so does a directory at that
    // path.
    std::error_code ec;
    return fs::is_regular_file(filePath, ec);
}

}  // namespace PirnEngine
