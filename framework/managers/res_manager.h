#pragma once
// The resource manager (IResManager): the engine makes one at start-up,
// right after the event bus, and stores it in the locator as res.
//
// Folders (set by Load, then read-only):
// - streaming: the engine's packaged streaming-assets folder;
// - persistent: the downloaded-files folder, the subfolder
//   kDownloadedFilesFolder of the engine's persistent data folder. Only
//   downloaded files live there, so the device app's purge of it can never
//   reach the preference store, the device id or the profile, which live in
//   the engine's persistent folder itself;
// - temporary: the engine's temporary cache folder.
//
// Path rules (the app name is AppName of the app in the locator; the
// platform folder is "and"):
//   GetAppStreamPath(p)           "{streaming}/{app}/and/{p}"
//   GetAppStreamPath(p, ext)      "{streaming}/{app}/and/{p}.{ext}" (ext empty: as above)
//   GetAppPersistentPath(p[,ext]) "{persistent}/{p}[.{ext}]"
//   GetAppTemporaryCachePath(p)   "{temporary}/{p}"
//   GetAppStoragePath(f[,ext])    the persistent path when a file is there, else the streaming one
// Package files lie on disk under GetAssetPackageName: the MD5 of the
// lower-cased base name, then the extension as it was.
//
// Cipher key: a setting, never code. It is m_cipherKey (64 hexadecimal
// digits), set in the scene that carries the manager, or the text sender
// of its Load (the "params" of a "managers" entry naming this class). Without
// a key every cipher call fails.
//
// The package loader of this manager opens no file: LoadAssetPackage writes
// "DoLoadAssetPackage{storage path} " and returns null; asset packages that
// really load come from Assets (framework/packages/assets.h).
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "framework/core/gobject.h"
#include "framework/managers/i_res_manager.h"
#include "framework/resources/cipher.h"

namespace PirnEngine {

class ResManager final : public GBehavior, public IResManager {
public:
    static constexpr const char* kDownloadedFilesFolder = "DownloadedFiles";

    // The cipher key as 64 hexadecimal digits (a scene setting).
    std::string m_cipherKey;

    // ---- runtime manager
    // Sets the folders (making the downloaded-files folder) and logs them
    // through LogUtil; a text sender is taken as the cipher key.
    void Load(ge::Behaviour* rootBehavior, const Senders& senders) override;
    void UnLoad() override { ReleaseAssetPackages(); }

    static const std::string& PersistentPath() { return m_persistentPath; }
    static const std::string& StreamingPath() { return m_streamingPath; }
    static const std::string& StreamingUrlPath() { return m_streamingUrlPath; }
    static const std::string& TemporaryCachePath() { return m_temporaryCachePath; }

    // ---- paths
    std::string GetAppStreamPath(const std::string& path) override;
    std::string GetAppStreamPath(const std::string& path, const std::string& extension) override;
    std::string GetAppPersistentPath(const std::string& path) override;
    std::string GetAppPersistentPath(const std::string& path,
                                     const std::string& extension) override;
    std::string GetAppTemporaryCachePath(const std::string& path) override;
    std::string GetAppStoragePath(const std::string& fileName,
                                  const std::string& extension) override;
    std::string GetAppStoragePath(const std::string& fileName) {
        return GetAppStoragePath(fileName, "");
    }
    static std::string GetPlatformName() { return "and"; }
    // "Data/ABC.Bundle" -> "900150983cd24fb0d6963f7d28e17f72.Bundle".
    static std::string GetAssetPackageName(const std::string& filePath);
    std::string GetStorageAssetPackagePath(const std::string& filePath);

    // ---- packages
    // 1. a redirection recorded under filePath gives its RealPath;
    // 2. the storage path of its hashed name; Url::rootDirectory becomes
    //    that path's folder;
    // 3. the bundle there is opened and its "AssetBundleManifest" read: each
    //    listed bundle with at least one dependency gets the list of all of
    //    them (direct and indirect) in the dependency table; without the
    //    asset failCallback gets "notexists";
    // 4. the bundle is unloaded with everything loaded from it.
    // A missing or unreadable file: failCallback gets "error" and one error
    // line is logged. Nothing is thrown.
    void LoadAssetPackagesManifest(
        const std::string& filePath,
        const std::function<void(const std::string&)>& failCallback) override;
    // Dependencies listed for the file name load first, by this same
    // procedure (one already being loaded further up is skipped, so cycles
    // between packages end); then the package loader, which logs and gives
    // null. Always null.
    std::shared_ptr<AssetPackage> LoadAssetPackage(const std::string& packageFilePath, uint32_t crc,
                                                   uint64_t offset) override;
    std::shared_ptr<AssetPackage> LoadAssetPackage(const std::string& packageFilePath) override {
        return LoadAssetPackage(packageFilePath, 0, 0);
    }
    void UnLoadAssetPackage(const std::shared_ptr<AssetPackage>&) override {}
    void LoadAssetPackageAsync(
        const std::string& packageFilePath,
        const std::function<void(std::shared_ptr<AssetPackage>)>& callback) override;
    void LoadAssetPackageAsync(const std::string& packageFilePath,
                               const std::function<void(std::shared_ptr<AssetPackage>)>& callback,
                               uint32_t crc, uint64_t offset) override;
    void ReleaseAssetPackages() override { m_packages.clear(); }
    // The dependency lists read so far, by package name.
    const std::map<std::string, std::vector<std::string>>& packageDependencies() const {
        return m_packageDependencies;
    }

    // ---- redirections (only the manifest load consults them)
    // Keyed by oldFilePath, or by newFilePath when oldFilePath is empty; an
    // existing Url is redirected, else a new one recorded.
    std::shared_ptr<Url> RedirectUrl(const std::string& newFilePath,
                                     const std::string& oldFilePath) override;
    void ClearAllUrl() override { m_urls.clear(); }
    void ClearUrl(const std::string& filePath) override { m_urls.erase(filePath); }

    // ---- cipher and digests
    std::vector<uint8_t> Encrypt(std::span<const uint8_t> buffer) override;
    std::vector<uint8_t> Decrypt(std::span<const uint8_t> buffer) override;
    std::optional<std::string> Encrypt(std::string_view content) override;
    std::optional<std::string> Decrypt(std::string_view content) override;
    std::string EncryptMD5Hash(std::string_view content) override;
    std::string GetMD5HashFromFile(const std::string& filePath) override;
    bool IsStreamFileExists(const std::string& filePath) override;

    // Replaces the key (tests; a tool that re-enciphers).
    void SetCipherKey(const CipherKey& key);

private:
    std::shared_ptr<AssetPackage> LoadAssetPackage(const std::string& packageFilePath, uint32_t crc,
                                                   uint64_t offset, std::set<std::string>& loading);
    std::shared_ptr<AssetPackage> DoLoadAssetPackage(const std::string& packageFilePath);
    // The cipher of the configured key; CipherException without one.
    const Cipher& GetCipher();
    std::string AppName() const;

    static inline std::string m_persistentPath;
    static inline std::string m_streamingPath;
    static inline std::string m_streamingUrlPath;
    static inline std::string m_temporaryCachePath;

    std::optional<Cipher> cipher_;
    std::map<size_t, std::shared_ptr<AssetPackage>> m_packages;
    std::map<std::string, std::shared_ptr<Url>> m_urls;
    std::map<std::string, std::vector<std::string>> m_packageDependencies;
};

}  // namespace PirnEngine
