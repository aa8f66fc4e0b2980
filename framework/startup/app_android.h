#pragma once
// The device app: start-up from downloaded asset packages and a delivered
// modules package. With the resource manager's package loader, which loads
// no package, it stops with "app init failed!" at step 3, before any
// plug-in; the development app is the road that completes. Main thread only.
//
// OnAppLoad(appMeta), in order:
//  1. GameApp::OnAppLoad.
//  2. CheckDownloadedFiles over the downloaded-files folder (the resource
//     manager's persistent folder).
//  3. The meta package "appmeta": the persistent copy when its hashed file
//     is there, else the packaged one. None: ge::SystemException "app init
//     failed!".
//  4. ChooseConfiguration, then GameApp::OnAppLoad with the choice.
//  5. Target frame rate 30.  6. "protohead" read into protocolNamespaceHead.
//  7. When step 4 released the package it is loaded again (no error now);
//     the engine-log line " sdjskjk " with the package's name.
//  8. The modules code (LoadModulesAssembly): the text asset
//     "modulesassembly" of the package, else the file "/LorrendelModules.dll"
//     of the packaged streaming folder.
//  9. "========= start load plugins ==========" and the plug-ins.
// 10. The bundle manifest "raredaro"; its failure callback ignores failures.
// 11. The UI package "prefabs" through the UI manager.
// 12. "modules.configcallbacks" at once, with CreateModule as the sender.
// 13. "network.serializer.bindcallbacks" at once, with FindProtocolType under
//     "ProtoTypeFinder" (a ProtocolTypeFinder).
// 14. "modules.loadmodulemetas" at once and the start module's wake-up
//     queued; the runtime's StartupWatch learns the start module.
//
// Safety: names in "appfiles.txt" are refused unless they are plain file
// names; the purge reaches only files directly in the downloaded-files
// folder; delivered code is loaded only enciphered and signed (see
// modules_assembly.h).

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/core/game_app.h"
#include "framework/core/interfaces.h"
#include "framework/startup/modules_assembly.h"

namespace ge {
struct ClassInfo;
}

namespace PirnEngine {

class IAssetPackage;
class IResManager;

// The payload "ProtoTypeFinder" of "network.serializer.bindcallbacks".
using ProtocolTypeFinder = std::function<const ge::ClassInfo*(int protocol)>;

class AppAndroid final : public GameApp, public IPluginLoader {
public:
    // The records of "appfiles.txt": one JSON object {"version": "...",
    // "fileMetas": [{"name", "md5", "url", "progress"}, ...]} directly in the
    // downloaded-files folder; only name and md5 are read.
    struct FileMeta {
        std::string name;
        std::string md5;
        std::string url;
        float progress = 0;
    };
    struct HotfixedFiles {
        std::string version;
        std::vector<FileMeta> fileMetas;
    };

    static constexpr const char* kFileList = "appfiles.txt";
    static constexpr const char* kMetaPackage = "appmeta";
    static constexpr const char* kModulesAsset = "modulesassembly";
    static constexpr const char* kModulesFile = "/LorrendelModules.dll";
    static constexpr const char* kManifest = "raredaro";
    static constexpr const char* kUIPackage = "prefabs";

    // Protocol classes by protocol number; consulted first, filled by nothing.
    std::map<int, const ge::ClassInfo*> protocolTypes;
    // The prefix of protocol class names ("protohead").
    std::string protocolNamespaceHead;
    // The loaded modules code; null until step 8.
    std::shared_ptr<ModulesAssembly> mainAssembly;

    void OnAppLoad(std::shared_ptr<AppMeta> appMeta) override;
    void OnAppUnload() override {}

    // With a package and a code name, the package "<packageName>.assetpackage"
    // is loaded first and its text asset of that name, enciphered and signed,
    // loaded as code. Then the class as AppDev finds it.
    std::shared_ptr<IPlugin> CreatePluginInstance(const std::string& pluginName,
                                                  const std::string& packageName,
                                                  const std::string& assemblyName,
                                                  const std::string& pluginType) override;
    // A new instance of the module class from the modules code, or null (no
    // code loaded, no such class, not a module).
    std::shared_ptr<ge::Object> CreateModule(const std::string& className,
                                             const std::string& packageName,
                                             const std::string& assemblyName, bool isInner);
    // protocolTypes, else the class named protocolNamespaceHead + the number
    // in the modules code, else null.
    const ge::ClassInfo* FindProtocolType(int protocol);

    // ---- the steps, for the start-up and its tests

    // What CheckDownloadedFiles did.
    struct FilesCheck {
        bool purged = false;               // no list: every file of the folder deleted
        bool listDeleted = false;          // the list was unreadable and is gone
        std::vector<std::string> deleted;  // names deleted, in order
        std::vector<std::string> refused;  // names that are not plain file names
    };
    // Step 2 over `folder`:
    // - no "appfiles.txt": every file directly in the folder is deleted
    //   (subfolders stay), with an error line;
    // - a list that is not a JSON object (unparsable, too large, unreadable):
    //   the list is deleted, with an error line;
    // - otherwise each listed file that exists is deleted when its MD5 differs
    //   from md5 (exact text) or cannot be computed; an absent file is
    //   skipped; an entry without text name and md5 is skipped with an error
    //   line; a name holding a path separator or "..", or empty, is refused
    //   with an error line and never joined to the folder.
    // An empty folder (no resource manager loaded) throws
    // ge::InvalidOperationException rather than reach the working folder.
    static FilesCheck CheckDownloadedFiles(const std::string& folder);
    // Deletes every file directly in `folder` (subfolders and what they hold
    // stay; a link is deleted, not what it points to); the names deleted.
    // An empty path deletes nothing.
    static std::vector<std::string> PurgeFolder(const std::string& folder);
    // Whether a listed name may be joined to the folder.
    static bool IsPlainFileName(const std::string& name);

    struct ConfigurationChoice {
        std::shared_ptr<AppMeta> meta;  // the configuration in force
        bool fromPackage = false;
        bool purged = false;
        bool packageReleased = false;
    };
    // Step 4: with the package's first AppMeta (none: the built-in one stays)
    // - equal engine version values: the package's values are read and its
    //   configuration chosen; different: the downloaded files are purged, the
    //   package unloaded with its objects and released, the built-in chosen;
    // - then a package app version value lower than the built-in one: purge,
    //   unload and release (when not yet), the built-in chosen.
    ConfigurationChoice ChooseConfiguration(const std::shared_ptr<AppMeta>& builtIn,
                                            const std::shared_ptr<IAssetPackage>& package);
    // Step 3 (and 7): the package, or null; `required` turns null into
    // ge::SystemException "app init failed!".
    std::shared_ptr<IAssetPackage> LoadMetaPackage(bool required);
    // Deciphers with the resource manager's cipher, checks the signature
    // against `key` and loads the library. Code that does not decipher (the
    // plain form) or is not signed is refused: ModulesPackageException.
    static std::shared_ptr<ModulesAssembly> LoadModulesAssembly(
        IResManager& res, std::span<const uint8_t> enciphered,
        const ModulesAssembly::PublicKey& key);

private:
    // Step 8.
    void LoadModulesCode(const std::shared_ptr<IAssetPackage>& package);
    IResManager& Res() const;
    // The persistent copy when its hashed file is there, else `fallback`.
    std::string PersistentOr(const std::string& name, const std::string& fallback) const;

    std::vector<std::shared_ptr<ModulesAssembly>> pluginAssemblies_;
};

}  // namespace PirnEngine
