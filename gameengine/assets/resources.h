#pragma once
// Assets by path, without extension, from the content's Resources folder:
// Resources::Load<TextAsset>("LevelData/passType") reads
// content/Resources/LevelData/passType.xml (or .txt, .json, .bytes, ...).
//
// Each asset type registers a loader with its extensions. A missing
// resource returns null with a logged line. Loaded assets are cached by path
// and type while someone holds them. Main thread only, except that the read
// half of a background load runs on a worker.
//
// The same loaders make the assets of asset bundles (asset_bundle.h) from
// bytes in memory, for the bundle entry kinds they name.

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "gameengine/core/routine.h"

namespace ge {

class Runtime;

// Text and bytes of a resource file.
class TextAsset {
public:
    TextAsset(std::string name, std::string bytes)
        : name_(std::move(name)), bytes_(std::move(bytes)) {}
    const std::string& name() const { return name_; }
    // The bytes as UTF-8 text, without a leading byte-order mark.
    std::string_view text() const;
    const std::string& bytes() const { return bytes_; }
    // False once the bundle it came from was unloaded together with its
    // objects; its bytes are gone then and text() is empty.
    bool loaded() const { return loaded_; }
    // Drops the bytes. The bundle that made the asset calls this.
    void Unload();

private:
    std::string name_;
    std::string bytes_;
    bool loaded_ = true;
};

struct ResourceLoader {
    std::vector<std::string> extensions;  // tried in order, with the dot
    // Reads the file; may run on a worker thread, so it touches no engine state.
    std::function<std::any(const std::filesystem::path& file)> read;
    // Turns what read returned into the asset, on the main thread. Returns
    // null (after logging) when the content is unusable.
    std::function<std::shared_ptr<void>(std::any&& data, const std::string& path)> make;

    // For asset bundles; a loader without them makes no bundle assets.
    // The bundle entry kinds this loader reads ("text", "texture", ...).
    std::vector<std::string> kinds;
    // Like read, from an entry's bytes; may run on a worker thread. make then
    // gets the entry's name without its extension as the path.
    std::function<std::any(std::string bytes)> readBytes;
    // Optional: marks an asset made by make as unloaded, when its bundle is
    // unloaded together with its objects while someone still holds the asset.
    std::function<void(void* asset)> unload;
};

template <class T>
class ResourceRequest : public AsyncOperation {
public:
    std::shared_ptr<T> asset;
};

class Resources {
public:
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadUntyped(typeid(T), path));
    }
    template <class T>
    static std::shared_ptr<ResourceRequest<T>> LoadAsync(std::string_view path) {
        auto req = std::make_shared<ResourceRequest<T>>();
        LoadAsyncUntyped(typeid(T), path, [req](std::shared_ptr<void> a) {
            req->asset = std::static_pointer_cast<T>(std::move(a));
            req->Finish();
        });
        return req;
    }

    template <class T>
    static void RegisterLoader(ResourceLoader loader) {
        RegisterLoader(typeid(T), std::move(loader));
    }
    static void RegisterLoader(std::type_index type, ResourceLoader loader);
    // The registered loader of a type, or null. The pointer stays valid for
    // the program's life; loaders are meant to be registered at start-up.
    static const ResourceLoader* FindLoader(std::type_index type);
    // The type of the first-registered loader that reads a bundle entry kind.
    static std::optional<std::type_index> TypeForKind(std::string_view kind);

    // The file a path would load, or empty when none exists or the path is
    // not a plain relative path.
    static std::filesystem::path Locate(std::type_index type, std::string_view path);
    // Drops cached assets nobody holds.
    static void UnloadUnusedAssets();

    static std::shared_ptr<void> LoadUntyped(std::type_index type, std::string_view path);
    static void LoadAsyncUntyped(std::type_index type, std::string_view path,
                                 std::function<void(std::shared_ptr<void>)> done);
};

}  // namespace ge
