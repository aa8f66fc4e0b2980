/*
 * Turns an asset type and a path into a shared asset. A request looks in the current runtime's
 * weak cache, then locates a file by the type's extensions, then runs the loader's read and make
 * steps and caches the result. A background load moves only the read to a worker and posts the
 * rest back to the runtime, so the worker leaves the cache alone. Loaders sit in one table for the
 * whole program, which must be filled before loads start.
 */
#include "gameengine/assets/resources.h"
#include "gameengine/core/file_io.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace ge {
namespace {

// A function-local static, so registrations made during static initialisation of other source
// files find the map constructed. Map nodes keep their address, which lets FindLoader and
// background loads hold pointers while other types register.
std::map<std::type_index, ResourceLoader>& Loaders() {
    static std::map<std::type_index, ResourceLoader> loaders;
    return loaders;
}

// The map sorts by type_index, so the order TypeForKind depends on has to be kept apart.
std::vector<std::type_index>& RegistrationOrder() {
    static std::vector<std::type_index> order;
    return order;
}

// Cached assets per runtime; a weak cache, so an asset lives while it is held.
struct ResourceCache {
    // The type is part of the key, so one path can be cached as two asset types at once.
    std::map<std::pair<std::type_index, std::string>, std::weak_ptr<void>> entries;
};

ResourceCache& Cache(Runtime& rt) {
    return rt.Service<ResourceCache>();
}

// Accepts "ui/Login"; refuses "", "/a", "a//b", "a/", "./a" and "../a", so a path cannot climb out
// of the Resources folder by its steps.
bool IsPlainRelative(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos)
        return false;
    size_t pos = 0;
    // "<=" gives a trailing slash one more round: for "a/" pos becomes 2, the size, and the empty
    // last step is refused.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string_view step = path.substr(
            pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (step.empty() || step == "." || step == "..")
            return false;
        if (slash == std::string_view::npos)
            break;
        pos = slash + 1;
    }
    return true;
}

std::string BaseName(std::string_view path) {
    auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

const bool textRegistered = [] {
    Resources::RegisterLoader<TextAsset>({
        {".txt", ".xml", ".json", ".bytes", ".csv", ".html", ".htm", ".yaml", ".fnt"},
        [](const std::filesystem::path& file) -> std::any { return ReadFileLimited(file); },
        [](std::any&& data, const std::string& path) -> std::shared_ptr<void> {
            // The rvalue cast moves the bytes out of the any; it throws unless read or readBytes
            // stored a std::string.
            return std::make_shared<TextAsset>(BaseName(path),
                                               std::any_cast<std::string&&>(std::move(data)));
        },
        {"text", "bytes"},
        [](std::string bytes) -> std::any { return bytes; },
        [](void* asset) { static_cast<TextAsset*>(asset)->Unload(); },
    });
    return true;
}();

}  // namespace

// The view points into bytes_, so it must not be used after Unload or after the asset is gone.
std::string_view TextAsset::text() const {
    std::string_view s = bytes_;
    if (s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF")
        s.remove_prefix(3);
    return s;
}

void TextAsset::Unload() {
    // Swapping with a temporary releases the buffer, where clear() could keep its capacity.
    std::string().swap(bytes_);
    loaded_ = false;
}

void Resources::RegisterLoader(std::type_index type, ResourceLoader loader) {
    // Registering a type again replaces its loader but keeps its first place in the order.
    if (!Loaders().contains(type))
        RegistrationOrder().push_back(type);
    Loaders().insert_or_assign(type, std::move(loader));
}

std::optional<std::type_index> Resources::TypeForKind(std::string_view kind) {
    for (auto type : RegistrationOrder()) {
        auto& kinds = Loaders().at(type).kinds;
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end())
            return type;
    }
    return std::nullopt;
}

const ResourceLoader* Resources::FindLoader(std::type_index type) {
    auto it = Loaders().find(type);
    return it == Loaders().end() ? nullptr : &it->second;
}

std::filesystem::path Resources::Locate(std::type_index type, std::string_view path) {
    auto it = Loaders().find(type);
    if (it == Loaders().end() || !IsPlainRelative(path))
        return {};
    auto base = Runtime::Require().resourcesPath() / std::string(path);
    // With an error code, a path that cannot be examined counts as no match instead of throwing.
    std::error_code ec;
    for (auto& ext : it->second.extensions) {
        auto file = base;
        // Appends rather than replaces, so "level.1" becomes "level.1.txt".
        file += ext;
        if (std::filesystem::is_regular_file(file, ec))
            return file;
    }
    return {};
}

std::shared_ptr<void> Resources::LoadUntyped(std::type_index type, std::string_view path) {
    Runtime& rt = Runtime::Require();
    auto key = std::make_pair(type, std::string(path));
    auto& cache = Cache(rt).entries;
    if (auto it = cache.find(key); it != cache.end()) {
        // lock() takes ownership in the same step as the check, so the asset cannot expire before
        // it is returned.
        if (auto held = it->second.lock())
            return held;
    }
    auto file = Locate(type, path);
    if (file.empty()) {
        Log::Warning("Resources.Load: no resource at '" + std::string(path) + "'");
        return nullptr;
    }
    // Exceptions from read and make end here as a logged null. Failures are not cached, so a later
    // call tries the file again.
    try {
        auto& loader = Loaders().at(type);
        std::shared_ptr<void> asset = loader.make(loader.read(file), std::string(path));
        if (asset)
            cache[key] = asset;
        return asset;
    } catch (const std::exception& e) {
        Log::Error("Resources.Load '" + std::string(path) + "': " + e.what());
        return nullptr;
    }
}

void Resources::LoadAsyncUntyped(std::type_index type, std::string_view path,
                                 std::function<void(std::shared_ptr<void>)> done) {
    Runtime& rt = Runtime::Require();
    auto key = std::make_pair(type, std::string(path));
    auto& cache = Cache(rt).entries;
    if (auto it = cache.find(key); it != cache.end()) {
        if (auto held = it->second.lock()) {
            // A hit is delivered through Post like the other outcomes, so callers handle one kind
            // of completion.
            rt.Post([done, held] { done(held); });
            return;
        }
    }
    auto file = Locate(type, path);
    std::string p(path);
    if (file.empty()) {
        Log::Warning("Resources.LoadAsync: no resource at '" + p + "'");
        rt.Post([done] { done(nullptr); });
        return;
    }
    const ResourceLoader* loader = &Loaders().at(type);
    Runtime* target = &rt;
    rt.RunInBackground([target, loader, file, p, key, done]() {
        // Shared so that the copyable callback can carry the data and make can still move from it.
        std::shared_ptr<std::any> data = std::make_shared<std::any>();
        std::string error;
        // A failure crosses back to the runtime as text, to be logged and reported by the posted
        // callback.
        try {
            *data = loader->read(file);
        } catch (const std::exception& e) {
            error = e.what();
        }
        target->Post([target, loader, data, error, p, key, done] {
            if (!error.empty()) {
                Log::Error("Resources.LoadAsync '" + p + "': " + error);
                done(nullptr);
                return;
            }
            std::shared_ptr<void> asset;
            try {
                asset = loader->make(std::move(*data), p);
            } catch (const std::exception& e) {
                Log::Error("Resources.LoadAsync '" + p + "': " + e.what());
            }
            if (asset)
                Cache(*target).entries[key] = asset;
            done(asset);
        });
    });
}

void Resources::UnloadUnusedAssets() {
    auto& entries = Cache(Runtime::Require()).entries;
    // Frees only stale entries; the assets themselves went with their last holder.
    std::erase_if(entries, [](auto& e) { return e.second.expired(); });
}

}  // namespace ge
