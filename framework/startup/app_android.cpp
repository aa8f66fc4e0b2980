/*
 * Runs a start-up chain in which earlier stages decide what later ones read. Downloads that fail
 * their check are removed first, so that PersistentOr can then prefer a surviving persistent copy
 * over the packaged one. The configuration choice may still reject the downloaded set, purge the
 * folder and force a second load of the meta package. The modules library loaded after that is
 * kept in mainAssembly, which CreateModule and FindProtocolType search when the callbacks posted
 * at the end are invoked. An exception from a step skips the rest of OnAppLoad.
 */
#include "framework/startup/app_android.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "framework/core/class_factory.h"
#include "framework/log/log_util.h"
#include "framework/managers/i_res_manager.h"
#include "framework/managers/i_ui_manager.h"
#include "framework/managers/res_manager.h"
#include "framework/meta/app_meta.h"
#include "framework/modules/module.h"
#include "framework/modules/modules_plugin.h"
#include "framework/packages/asset_package.h"
#include "framework/resources/cipher.h"
#include "framework/resources/utility_tool.h"
#include "framework/startup/app_dev.h"
#include "framework/startup/startup_watch.h"
#include "gameengine/assets/bundle_format.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/api.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace PirnEngine {

GE_REGISTER(AppAndroid, "PirnEngine.AppAndroid").Base<GameApp>();

namespace fs = std::filesystem;

namespace {

// The list is small; anything larger is not a list of this program's files.
constexpr uintmax_t kMaxFileListBytes = 1u << 20;
// The modules file of the packaged folder.
constexpr uintmax_t kMaxModulesFileBytes = ModulesAssembly::kMaxLibraryBytes + 4096;

// The size is compared with the limit before the buffer is allocated, so an oversized file costs
// no memory. A short read throws as well; a partial text is not returned.
std::string ReadBounded(const fs::path& file, uintmax_t limit) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    if (ec)
        throw ge::ContentException(file.string() + ": cannot be read: " + ec.message());
    if (size > limit)
        throw ge::ContentException(file.string() + ": larger than " + std::to_string(limit) +
                                   " bytes");
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(size)))
        throw ge::ContentException(file.string() + ": cannot be read");
    return bytes;
}

std::string TextField(const nlohmann::json& entry, const char* key) {
    // A missing key and a value of another type both give an empty text, so a caller that must
    // tell them apart has to look at the entry itself.
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The list's records; entries that are not usable records are reported and left out.
AppAndroid::HotfixedFiles ReadFileList(const nlohmann::json& root) {
    AppAndroid::HotfixedFiles files;
    files.version = TextField(root, "version");
    // An absent or null list is a valid empty one and passes silently; any other non-array value
    // is reported.
    auto list = root.find("fileMetas");
    if (list == root.end() || list->is_null())
        return files;
    if (!list->is_array()) {
        LogUtil::LogError("appfiles.txt: \"fileMetas\" is not a list; no file is checked");
        return files;
    }
    for (const nlohmann::json& entry : *list) {
        AppAndroid::FileMeta meta;
        if (entry.is_object()) {
            meta.name = TextField(entry, "name");
            meta.md5 = TextField(entry, "md5");
            meta.url = TextField(entry, "url");
            auto progress = entry.find("progress");
            if (progress != entry.end() && progress->is_number())
                meta.progress = progress->get<float>();
        }
        // TextField has already turned a wrong type into an empty text, so the types are tested
        // again here to tell a missing md5 from one that is present but empty.
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
            !entry.contains("md5") || !entry["md5"].is_string()) {
            LogUtil::LogError("appfiles.txt: an entry without a text name and md5 is skipped");
            continue;
        }
        files.fileMetas.push_back(std::move(meta));
    }
    return files;
}

bool RemoveFile(const fs::path& file) {
    std::error_code ec;
    // remove() gives false without an error when the file is already gone, so callers count only
    // files this call deleted.
    bool removed = fs::remove(file, ec);
    if (ec)
        LogUtil::LogError("cannot delete " + file.string() + ": " + ec.message());
    return removed;
}

}  // namespace

// ---- downloaded files

bool AppAndroid::IsPlainFileName(const std::string& name) {
    // The ".." test looks anywhere in the name, so "a..b" is refused along with "..". A lone "."
    // would name the folder itself and is excluded separately.
    return !name.empty() && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos && name != ".";
}

std::vector<std::string> AppAndroid::PurgeFolder(const std::string& folder) {
    std::vector<std::string> deleted;
    // An empty path would be the working folder.
    if (folder.empty())
        return deleted;
    std::error_code ec;
    // Paths are collected first and deleted after the walk, because it is unspecified whether a
    // directory iterator notices entries removed while it runs.
    std::vector<fs::path> files;
    // increment() overwrites ec, so a failed status query skips just that entry, while a failure
    // to open or advance ends the walk. Files collected up to then are still deleted.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // symlink_status: a link is a file of this folder, whatever it points to.
        const fs::file_status status = it->symlink_status(ec);
        if (!ec && (fs::is_regular_file(status) || fs::is_symlink(status)))
            files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the order of deletion and of the returned
    // names repeatable.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        if (RemoveFile(file))
            deleted.push_back(file.filename().string());
    }
    return deleted;
}

AppAndroid::FilesCheck AppAndroid::CheckDownloadedFiles(const std::string& folder) {
    FilesCheck check;
    if (folder.empty())
        throw ge::InvalidOperationException(
            "no downloaded-files folder: the resource manager is not loaded");
    const fs::path list = fs::path(folder) / kFileList;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link named like the list counts as
    // present. It then fails to be read and is deleted as an unreadable list, without purging the
    // folder.
    if (!fs::exists(fs::symlink_status(list, ec))) {
        LogUtil::LogError(std::string(kFileList) + " is missing from " + folder +
                          ": every downloaded file is deleted");
        check.purged = true;
        check.deleted = PurgeFolder(folder);
        return check;
    }

    nlohmann::json root;
    std::string why;
    try {
        // The last argument turns parse exceptions off: bad JSON comes back as a discarded value,
        // which the next test tells apart from valid JSON of another kind. The catch below serves
        // the read, which throws.
        root = nlohmann::json::parse(ReadBounded(list, kMaxFileListBytes), nullptr, false);
        if (!root.is_object())
            why = root.is_discarded() ? "not JSON" : "not a JSON object";
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!why.empty()) {
        LogUtil::LogError(list.string() + ": " + why + "; the list is deleted");
        check.listDeleted = RemoveFile(list);
        return check;
    }

    // Binding the loop to a member of the temporary extends the life of the whole result, so the
    // records stay valid until the loop ends.
    for (const FileMeta& meta : ReadFileList(root).fileMetas) {
        if (!IsPlainFileName(meta.name)) {
            LogUtil::LogError("appfiles.txt: the name '" + meta.name +
                              "' is not a plain file name and is refused");
            check.refused.push_back(meta.name);
            continue;
        }
        const fs::path file = fs::path(folder) / meta.name;
        if (!fs::exists(fs::symlink_status(file, ec)))
            continue;
        // Stays empty when hashing throws; an empty text differs from a listed digest, so a file
        // that cannot be hashed is deleted like a damaged one.
        std::string md5;
        try {
            md5 = UtilityTool::GetMD5HashFromFile(file.string());
        } catch (const std::exception& e) {
            LogUtil::LogError(e.what());
        }
        // GetMD5HashFromFile writes lower-case digits, so a digest listed in upper case counts as
        // a mismatch. The name is recorded only when the deletion succeeded.
        if (md5 != meta.md5 && RemoveFile(file))
            check.deleted.push_back(meta.name);
    }
    return check;
}

// ---- the meta package and the configuration

IResManager& AppAndroid::Res() const {
    // The manager is fetched on each call and not cached, and a missing one throws here instead of
    // being dereferenced by the caller.
    IResManager* r = res();
    if (!r)
        throw ge::NullReferenceException("res");
    return *r;
}

std::string AppAndroid::PersistentOr(const std::string& name, const std::string& fallback) const {
    std::error_code ec;
    // The file is looked for under its hashed name, but the path handed back is built by the
    // resource manager from the plain name. A failed existence query counts as absent and yields
    // the fallback.
    const fs::path hashed =
        fs::path(ResManager::PersistentPath()) / ge::bundle::HashedFileName(name);
    return fs::exists(hashed, ec) ? Res().GetAppPersistentPath(name) : fallback;
}

std::shared_ptr<IAssetPackage> AppAndroid::LoadMetaPackage(bool required) {
    // Both candidate paths go through PersistentOr again on each call, so a call after a purge
    // falls back to the packaged copy.
    const std::string path = PersistentOr(kMetaPackage, Res().GetAppStreamPath(kMetaPackage));
    std::shared_ptr<IAssetPackage> package = Res().LoadAssetPackage(path);
    if (!package && required)
        throw ge::SystemException("app init failed!");
    return package;
}

AppAndroid::ConfigurationChoice AppAndroid::ChooseConfiguration(
    const std::shared_ptr<AppMeta>& builtIn, const std::shared_ptr<IAssetPackage>& package) {
    ConfigurationChoice choice;
    // The built-in configuration is the default, so each early return below leaves it in force
    // with all flags false. If it is null, the chosen one is null too.
    choice.meta = builtIn;
    if (!package || !builtIn)
        return choice;
    std::vector<std::shared_ptr<AppMeta>> metas = package->LoadAllAssets<AppMeta>();
    if (metas.empty() || !metas.front())
        return choice;
    // The metas vector shares ownership of this object, so it still exists after release() has
    // unloaded the package, and the app version test below can read it.
    const std::shared_ptr<AppMeta>& packaged = metas.front();
    // May run twice, when the engine versions differ and the package's app version is lower as
    // well. The flags limit the purge and the unloading to the first run; the second merely sets
    // the same choice again.
    auto release = [&] {
        if (!choice.purged) {
            PurgeFolder(ResManager::PersistentPath());
            choice.purged = true;
        }
        if (!choice.packageReleased) {
            package->Unload(true);
            // The manager's release call takes the concrete AssetPackage, so another
            // implementation of the interface is unloaded but not handed over.
            if (auto bundled = std::dynamic_pointer_cast<AssetPackage>(package))
                Res().UnLoadAssetPackage(bundled);
            choice.packageReleased = true;
        }
        choice.meta = builtIn;
        choice.fromPackage = false;
    };
    if (AppMeta::VersionValue(builtIn->EngineVersion()) ==
        AppMeta::VersionValue(packaged->EngineVersion())) {
        // Done only once the engine versions match, and before the choice is returned, because
        // OnAppLoad reads values such as "protohead" from the chosen configuration.
        packaged->InitValueMetas();
        choice.meta = packaged;
        choice.fromPackage = true;
    } else {
        release();
    }
    // This test also applies after an engine match and can revoke that choice: a package value of
    // 11 against a built-in 12 releases the package, while 12 or 13 keeps it.
    if (AppMeta::VersionValue(packaged->AppVersion()) <
        AppMeta::VersionValue(builtIn->AppVersion())) {
        release();
    }
    return choice;
}

// ---- the modules code

std::shared_ptr<ModulesAssembly> AppAndroid::LoadModulesAssembly(
    IResManager& res, std::span<const uint8_t> enciphered, const ModulesAssembly::PublicKey& key) {
    std::vector<uint8_t> deciphered;
    // A cipher failure is rethrown as ModulesPackageException, so callers see one type for both
    // kinds of refusal. Other exceptions from Decrypt pass through unchanged.
    try {
        deciphered = res.Decrypt(enciphered);
    } catch (const CipherException& e) {
        throw ModulesPackageException(
            std::string("modules package refused: it does not decipher (plain code is never "
                        "loaded): ") +
            e.what());
    }
    try {
        return ModulesAssembly::Load(deciphered, key);
    } catch (const ModulesPackageException& e) {
        // Only a refusal by Load is logged here; the decipher failure above carries its reason in
        // the exception alone.
        LogUtil::LogError(e.what());
        throw;
    }
}

void AppAndroid::LoadModulesCode(const std::shared_ptr<IAssetPackage>& package) {
    std::shared_ptr<ge::TextAsset> code =
        package ? package->LoadAsset<ge::TextAsset>(kModulesAsset) : nullptr;
    // Owns the enciphered bytes for both sources. AsBytes below merely views them, so this string
    // has to live until LoadModulesAssembly returns.
    std::string bytes;
    // An empty asset is treated like a missing one and leads to the file in the streaming folder.
    if (code && !code->bytes().empty()) {
        bytes = code->bytes();
    } else {
        // The constant begins with '/', so it is appended as text; joining it with the path
        // operator would treat it as absolute and drop the folder.
        const fs::path file = ResManager::StreamingPath() + kModulesFile;
        bytes = ReadBounded(file, kMaxModulesFileBytes);
    }
    // Assigned only on success: when loading throws, mainAssembly keeps its former value.
    mainAssembly = LoadModulesAssembly(Res(), AsBytes(bytes), ModulesAssembly::ShippedPublicKey());
}

// ---- start-up

void AppAndroid::OnAppLoad(std::shared_ptr<AppMeta> appMeta) {
    // The base step runs first with the built-in configuration and again below with the chosen
    // one, so it has to tolerate two calls.
    GameApp::OnAppLoad(appMeta);
    // (The JSON reader keeps no caches to reset.)
    CheckDownloadedFiles(ResManager::PersistentPath());

    // Must follow the file check: a persistent copy that is listed with another MD5 is gone by
    // now, and the packaged one is loaded instead.
    std::shared_ptr<IAssetPackage> package = LoadMetaPackage(true);
    ConfigurationChoice choice = ChooseConfiguration(appMeta, package);
    GameApp::OnAppLoad(choice.meta);
    ge::Application::SetTargetFrameRate(30);
    // Read after the second base call, so the prefix comes from the configuration in force.
    // FindProtocolType depends on it.
    protocolNamespaceHead = meta()->GetMetaValue("protohead");
    // The release purged the persistent folder, so this load resolves to the packaged copy. A null
    // result is accepted, since LoadModulesCode can read its file instead.
    if (choice.packageReleased)
        package = LoadMetaPackage(false);
    ge::Log::Info(" sdjskjk " + (package ? package->name() : std::string()));
    LoadModulesCode(package);

    ge::Log::Info("========= start load plugins ==========");
    IEngine* e = engine();
    if (!e)
        throw ge::NullReferenceException("engine");
    e->GetPluginManager()->LoadPlugins();

    IResManager& r = Res();
    // The persistent copy wins here too, but the storage path is computed in either case because
    // it is passed as an argument.
    r.LoadAssetPackagesManifest(PersistentOr(kManifest, r.GetAppStoragePath(kManifest, "")),
                                [](const std::string&) {});
    IUIManager* ui = uimanager();
    if (!ui)
        throw ge::NullReferenceException("uimanager");
    ui->LoadUIPackage(PersistentOr(kUIPackage, r.GetAppStoragePath(kUIPackage, "")));

    // The callbacks below may outlive this object, so they capture a handle instead of a raw
    // pointer and return null once it no longer resolves.
    ge::Handle<AppAndroid> self(this);
    ModuleCreator creator = [self](const std::string& className, const std::string& packageName,
                                   const std::string& assemblyName,
                                   bool isInner) -> std::shared_ptr<ge::Object> {
        AppAndroid* app = self.get();
        return app ? app->CreateModule(className, packageName, assemblyName, isInner) : nullptr;
    };
    // std::any keeps the exact type, so the receiver has to cast to ModuleCreator; passing the
    // lambda itself would store a type it could not name.
    PostSync(EventMessage::Get(ModulesPlugin::kConfigCallbacks, std::any(creator)));
    EventMessagePtr bind = EventMessage::Get("network.serializer.bindcallbacks");
    (*bind)["ProtoTypeFinder"] = ProtocolTypeFinder([self](int protocol) -> const ge::ClassInfo* {
        AppAndroid* app = self.get();
        return app ? app->FindProtocolType(protocol) : nullptr;
    });
    PostSync(bind);
    // Sent after both callbacks have been handed over, so handlers that need to create modules or
    // find protocol classes already have them. The wake-up comes last for the same reason.
    PostSync(EventMessage::Get(ModulesPlugin::kLoadModuleMetas));
    Post(EventMessage::Get(ModulesPlugin::kModuleEvent, meta()->GetStartModule(),
                           ModuleEventType::WAKEUP));
    StartupWatch::Of(ge::Runtime::Require()).ModulesStarted(meta()->GetStartModule());
}

// ---- classes from the modules code

std::shared_ptr<IPlugin> AppAndroid::CreatePluginInstance(const std::string&,
                                                          const std::string& packageName,
                                                          const std::string& assemblyName,
                                                          const std::string& pluginType) {
    // Both names are needed to load extra code; with either one empty the class is looked up among
    // those already registered.
    if (!packageName.empty() && !assemblyName.empty()) {
        IResManager& r = Res();
        std::shared_ptr<AssetPackage> package =
            r.LoadAssetPackage(r.GetAppStoragePath(packageName, "assetpackage"));
        std::shared_ptr<ge::TextAsset> code =
            package ? package->LoadAsset<ge::TextAsset>(assemblyName) : nullptr;
        // A missing package or text asset is no error at this point: the lookup below still runs.
        // Code that is found but refused throws before the lookup.
        if (code) {
            // The list keeps the library's owner alive as long as the app, since plug-in instances
            // run code from it. Each call that finds code adds an entry, even for a package loaded
            // before.
            pluginAssemblies_.push_back(LoadModulesAssembly(r, AsBytes(code->bytes()),
                                                            ModulesAssembly::ShippedPublicKey()));
        }
    }
    // Classes of loaded code are registered beside the program's own, so
    // one lookup finds both.
    return CreatePluginOfType(pluginType, gameObject());
}

std::shared_ptr<ge::Object> AppAndroid::CreateModule(const std::string& className,
                                                     const std::string&, const std::string&, bool) {
    if (!mainAssembly)
        return nullptr;
    const ge::ClassInfo* info = mainAssembly->GetType(className);
    // Components are turned away before an instance is made.
    if (!info || info->isComponent)
        return nullptr;
    std::shared_ptr<ge::Object> made = CreateInstance(*info, nullptr);
    // The cast is only a test, as the caller receives the base pointer. An instance that is not a
    // module is dropped here, and a null one stays null.
    return std::dynamic_pointer_cast<IModule>(made) ? made : nullptr;
}

const ge::ClassInfo* AppAndroid::FindProtocolType(int protocol) {
    // An entry that is present decides the result even if its pointer is null; the modules code is
    // then not searched.
    if (auto it = protocolTypes.find(protocol); it != protocolTypes.end())
        return it->second;
    if (!mainAssembly)
        return nullptr;
    // With the prefix "Proto.P" and number 1001 the class "Proto.P1001" is looked up. The result
    // is not stored in protocolTypes, so the next call searches again.
    return mainAssembly->GetType(protocolNamespaceHead + std::to_string(protocol));
}

}  // namespace PirnEngine
