#pragma once
// The resource manager: the application folders and the rules by which the
// framework names files in them, built-in resources by path, the asset
// package manifest, redirected package paths, and the cipher and MD5
// helpers. Main thread only.
//
// Paths are text joined with '/' (see ResManager for the rules). Cipher
// failures are never passed off as results: the byte forms throw
// CipherException, the text forms give nullopt; both log the failure.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/interfaces.h"
#include "gameengine/assets/resources.h"

namespace PirnEngine {

class AssetPackage;
class Url;

class IResManager : public IRuntimeManager {
public:
    virtual std::string GetAppStreamPath(const std::string& path) = 0;
    virtual std::string GetAppStreamPath(const std::string& path, const std::string& extension) = 0;
    virtual std::string GetAppPersistentPath(const std::string& path) = 0;
    virtual std::string GetAppPersistentPath(const std::string& path,
                                             const std::string& extension) = 0;
    virtual std::string GetAppTemporaryCachePath(const std::string& path) = 0;
    virtual std::string GetAppStoragePath(const std::string& fileName,
                                          const std::string& extension) = 0;

    // The object of type T at that path in the built-in resources, or null;
    // at once, or read on a worker and made in a later frame (the request
    // can be awaited by a routine).
    template <class T>
    std::shared_ptr<T> LoadResourcesAsset(std::string_view resourcesfilePath) {
        return ge::Resources::Load<T>(resourcesfilePath);
    }
    template <class T>
    std::shared_ptr<ge::ResourceRequest<T>> LoadResourcesAssetAsync(
        std::string_view resourcesfilePath) {
        return ge::Resources::LoadAsync<T>(resourcesfilePath);
    }

    // Reads the manifest into the package dependency table; failures reach
    // the caller only through failCallback ("notexists", "error") and the
    // error log.
    virtual void LoadAssetPackagesManifest(
        const std::string& filePath,
        const std::function<void(const std::string&)>& failCallback) = 0;
    virtual std::shared_ptr<AssetPackage> LoadAssetPackage(const std::string& packageFilePath,
                                                           uint32_t crc, uint64_t offset) = 0;
    virtual std::shared_ptr<AssetPackage> LoadAssetPackage(const std::string& packageFilePath) = 0;
    virtual void UnLoadAssetPackage(const std::shared_ptr<AssetPackage>& package) = 0;
    // Not implemented: throw ge::NotImplementedException; the callback is never called.
    virtual void LoadAssetPackageAsync(
        const std::string& packageFilePath,
        const std::function<void(std::shared_ptr<AssetPackage>)>& callback) = 0;
    virtual void LoadAssetPackageAsync(
        const std::string& packageFilePath,
        const std::function<void(std::shared_ptr<AssetPackage>)>& callback, uint32_t crc,
        uint64_t offset) = 0;
    // Empties the table of loaded asset packages.
    virtual void ReleaseAssetPackages() = 0;

    virtual std::shared_ptr<Url> RedirectUrl(const std::string& newFilePath,
                                             const std::string& oldFilePath) = 0;
    virtual void ClearAllUrl() = 0;
    virtual void ClearUrl(const std::string& filePath) = 0;

    virtual std::vector<uint8_t> Encrypt(std::span<const uint8_t> buffer) = 0;
    virtual std::vector<uint8_t> Decrypt(std::span<const uint8_t> buffer) = 0;
    // Empty text comes back empty; otherwise the Base64 text of the
    // encrypted UTF-8 bytes, or nullopt when the cipher failed.
    virtual std::optional<std::string> Encrypt(std::string_view content) = 0;
    // Empty text comes back empty; otherwise the text of the decrypted Base64
    // bytes, or nullopt for text that is not Base64 or does not decrypt.
    virtual std::optional<std::string> Decrypt(std::string_view content) = 0;
    // 32 lower-case hexadecimal digits of the MD5 of the text's bytes.
    virtual std::string EncryptMD5Hash(std::string_view content) = 0;
    // The same of a file's bytes; any failure throws ge::SystemException
    // "GetMD5HashFromFile() fail,error:" followed by the cause.
    virtual std::string GetMD5HashFromFile(const std::string& filePath) = 0;
    // Whether a regular file exists at exactly that path.
    virtual bool IsStreamFileExists(const std::string& filePath) = 0;
};

}  // namespace PirnEngine
