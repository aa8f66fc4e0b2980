/*
 * Loads bundles of named assets, keeps them in a per-runtime registry and makes assets from their
 * entries on demand. A file becomes a bundle::Image, Register turns it into a listed AssetBundle,
 * and a load then goes from name to entry index to payload to the type's loader. Weak references
 * in cache_ let repeated loads share an object without keeping it alive. Async loads read and
 * decode on a worker but touch the registry, the cache and the log only in callbacks posted back
 * to the runtime. AssetBundleManifest, itself loaded as an asset, answers questions about
 * dependencies, hashes and checksums.
 */
#include "gameengine/assets/asset_bundle.h"

#include <algorithm>
#include <optional>

#include "gameengine/assets/resources.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"
#include "gameengine/core/runtime.h"

namespace ge {

namespace detail {

// The bundles loaded in one runtime. A bundle stays here until unloaded, so
// it lives even when nobody else holds it, as engine bundles do.
struct LoadedBundles {
    std::vector<std::shared_ptr<AssetBundle>> bundles;

    // The scenes are gone by now, so asset unload hooks (which may reach
    // into them) are not run; the bundles are only emptied.
    ~LoadedBundles() {
        for (auto& b : bundles) {
            b->Drop();
            // A bundle held past shutdown must not keep a pointer to the dead runtime;
            // LoadAssetAsyncUntyped asks for the current one when this is null.
            b->runtime_ = nullptr;
        }
    }
};

}  // namespace detail

namespace {

// The "not found" index that both the entry lookup and the manifest lookup return.
constexpr size_t npos = static_cast<size_t>(-1);

detail::LoadedBundles& Loaded(Runtime& rt) {
    return rt.Service<detail::LoadedBundles>();
}

// Offset 64 in "ui.bin" reads "ui.bin (offset 64)"; offset 0 leaves the plain path.
std::string SourceName(const std::filesystem::path& path, uint64_t offset) {
    std::string s = path.string();
    if (offset != 0)
        s += " (offset " + std::to_string(offset) + ")";
    return s;
}

// The constant exists for its initializer, which registers the manifest loader during static
// initialization. The reading and making steps meet through std::any, so the parser must yield
// exactly a vector of ManifestRecord; any_cast throws on another type.
const bool manifestRegistered = [] {
    Resources::RegisterLoader<AssetBundleManifest>({
        {},  // no extensions: a manifest is never a loose resource file
        [](const std::filesystem::path& file) -> std::any {
            throw ContentException(file.string() + ": a manifest loads only from its bundle");
        },
        [](std::any&& data, const std::string&) -> std::shared_ptr<void> {
            return std::make_shared<AssetBundleManifest>(
                std::any_cast<std::vector<bundle::ManifestRecord>&&>(std::move(data)));
        },
        {std::string(bundle::kManifestKind)},
        [](std::string bytes) -> std::any { return bundle::ParseManifest(bytes, "manifest"); },
        [](void* asset) { static_cast<AssetBundleManifest*>(asset)->Unload(); },
    });
    return true;
}();

}  // namespace

// Members are initialized in the order the class declares them. name_ stands before image_ there,
// so it copies the name before the image is moved away; swapping the declarations would leave it
// reading a moved-from image.
AssetBundle::AssetBundle(bundle::Image image, std::filesystem::path path, std::string source,
                         Runtime& rt)
    : name_(image.name),
      path_(std::move(path)),
      source_(std::move(source)),
      image_(std::move(image)),
      runtime_(&rt) {}

AssetBundle::~AssetBundle() = default;

// The one way into the registry, shared by both load paths. The duplicate check compares names
// from the bundle headers, not paths, so a copy of a file under another path is refused too.
std::shared_ptr<AssetBundle> AssetBundle::Register(Runtime& rt, bundle::Image image,
                                                   const std::filesystem::path& path,
                                                   uint64_t offset) {
    std::string source = SourceName(path, offset);
    auto& loaded = Loaded(rt).bundles;
    for (auto& other : loaded) {
        if (other->name_ == image.name) {
            Log::Error("AssetBundle.LoadFromFile failed: " + source + ": the bundle '" +
                       image.name + "' is already loaded from " + other->source_);
            return nullptr;
        }
    }
    // Uses new because the constructor is private, out of reach of make_shared.
    std::shared_ptr<AssetBundle> b(new AssetBundle(std::move(image), path, std::move(source), rt));
    loaded.push_back(b);
    return b;
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path,
                                                       uint32_t crc, uint64_t offset) {
    Runtime& rt = Runtime::Require();
    bundle::Image image;
    try {
        image = bundle::ReadFile(path, crc, offset);
    } catch (const std::exception& e) {
        Log::Error(std::string("AssetBundle.LoadFromFile failed: ") + e.what());
        return nullptr;
    }
    return Register(rt, std::move(image), path, offset);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(
    const std::filesystem::path& path, uint32_t crc, uint64_t offset) {
    Runtime* rt = &Runtime::Require();
    auto req = std::make_shared<AssetBundleCreateRequest>();
    // The worker only reads the file and keeps the outcome; logging and registering wait for the
    // posted callback. The image travels in a shared_ptr, so both callbacks can own it without
    // copying it.
    rt->RunInBackground([rt, req, path, crc, offset] {
        auto image = std::make_shared<bundle::Image>();
        std::string error;
        try {
            *image = bundle::ReadFile(path, crc, offset);
        } catch (const std::exception& e) {
            error = e.what();
        }
        rt->Post([rt, req, path, offset, image, error] {
            if (!error.empty())
                Log::Error("AssetBundle.LoadFromFileAsync failed: " + error);
            else
                req->assetBundle = Register(*rt, std::move(*image), path, offset);
            // Reached on failure as well, so a caller waiting on the request is released, and
            // after assetBundle is set, so it sees the result.
            req->Finish();
        });
    });
    return req;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    return Loaded(Runtime::Require()).bundles;
}

void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
    // Walks the copy returned by GetAllLoadedAssetBundles, because Unload erases from the
    // registry's own list.
    for (auto& b : GetAllLoadedAssetBundles())
        b->Unload(unloadAllObjects);
}

bool AssetBundle::isStreamedSceneAssetBundle() const {
    // A single scene entry is enough, even among entries of other kinds.
    return std::any_of(image_.entries.begin(), image_.entries.end(),
                       [](auto& e) { return e.kind == bundle::kSceneKind; });
}

bool AssetBundle::Contains(std::string_view name) const {
    return Find(name, nullptr) != npos;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (auto& e : image_.entries)
        names.push_back(e.name);
    return names;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
    std::vector<std::string> names;
    for (auto& e : image_.entries) {
        if (e.kind == bundle::kSceneKind)
            names.push_back(e.name);
    }
    return names;
}

// Two full passes make a complete name beat a short one wherever it stands. With entries
// "a/Login.txt" and "Login", looking up "login" gives index 1, though the short name of index 0
// matches as well.
size_t AssetBundle::Find(std::string_view name, const ResourceLoader* loader) const {
    if (name.empty())
        return npos;
    auto candidate = [loader](const bundle::Entry& e) {
        return !loader ||
               std::find(loader->kinds.begin(), loader->kinds.end(), e.kind) != loader->kinds.end();
    };
    auto& entries = image_.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (candidate(entries[i]) && bundle::EqualsIgnoreCase(entries[i].name, name))
            return i;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        if (candidate(entries[i]) &&
            bundle::EqualsIgnoreCase(bundle::ShortName(entries[i].name), name))
            return i;
    }
    return npos;
}

// Both steps, readBytes and make, are required, while the unload hook is optional. The async load
// keeps the returned pointer across threads, so a registered loader has to stay in place.
const ResourceLoader* AssetBundle::BundleLoader(std::type_index type) const {
    const ResourceLoader* loader = Resources::FindLoader(type);
    if (!loader || loader->kinds.empty() || !loader->readBytes || !loader->make) {
        Log::Error("AssetBundle '" + name_ + "': no bundle loader for type " + type.name());
        return nullptr;
    }
    return loader;
}

std::shared_ptr<void> AssetBundle::Make(size_t index, std::type_index type,
                                        const ResourceLoader& loader) {
    // The type is part of the key because one entry can be loaded as several types, each giving
    // its own object.
    auto key = std::make_pair(index, type);
    if (auto it = cache_.find(key); it != cache_.end()) {
        // An expired reference counts as a miss, and the new asset overwrites it below.
        if (auto held = it->second.lock())
            return held;
    }
    const bundle::Entry& entry = image_.entries[index];
    std::string_view payload;
    try {
        payload = bundle::Payload(image_, entry, source_);
    } catch (const ContentException& e) {
        Log::Error(std::string("AssetBundle.LoadAsset failed: ") + e.what());
        return nullptr;
    }
    std::shared_ptr<void> asset;
    try {
        // The payload is a view into image_, so the loader is given its own copy of the bytes.
        asset = loader.make(loader.readBytes(std::string(payload)),
                            std::string(bundle::AssetPath(entry.name)));
    } catch (const std::exception& e) {
        Log::Error("AssetBundle.LoadAsset failed: " + source_ + ": entry '" + entry.name +
                   "': " + e.what());
        return nullptr;
    }
    // A null result is not cached, so the next load tries again.
    if (asset)
        cache_[key] = asset;
    return asset;
}

bool AssetBundle::Usable(std::string_view assetName) const {
    if (!loaded_)
        Log::Error("AssetBundle '" + name_ + "' is unloaded: cannot load '" +
                   std::string(assetName) + "'");
    return loaded_;
}

// An unloaded bundle and an unsuitable type are logged by the helpers; only an unknown name passes
// silently.
std::shared_ptr<void> AssetBundle::LoadAssetUntyped(std::type_index type, std::string_view name) {
    if (!Usable(name))
        return nullptr;
    const ResourceLoader* loader = BundleLoader(type);
    if (!loader)
        return nullptr;
    size_t index = Find(name, loader);
    return index == npos ? nullptr : Make(index, type, *loader);
}

AnyAsset AssetBundle::LoadAsset(std::string_view name) {
    AnyAsset out;
    if (!Usable(name))
        return out;
    // No loader narrows the search, so the name alone picks the entry and the entry's kind then
    // picks the type.
    size_t index = Find(name, nullptr);
    if (index == npos)
        return out;
    auto type = Resources::TypeForKind(image_.entries[index].kind);
    if (!type) {
        Log::Error("AssetBundle '" + name_ + "': no loader reads '" + image_.entries[index].kind +
                   "' entries such as '" + image_.entries[index].name + "'");
        return out;
    }
    // Set even if Make fails, so callers must test the object, as AnyAsset's bool conversion does,
    // and not the type.
    out.type = *type;
    out.object = Make(index, *type, *Resources::FindLoader(*type));
    return out;
}

std::vector<std::shared_ptr<void>> AssetBundle::LoadAllAssets(std::type_index type) {
    std::vector<std::shared_ptr<void>> out;
    // Returns empty without the error line that Usable would log.
    if (!loaded_)
        return out;
    const ResourceLoader* loader = BundleLoader(type);
    if (!loader)
        return out;
    for (size_t i = 0; i < image_.entries.size(); ++i) {
        auto& kinds = loader->kinds;
        if (std::find(kinds.begin(), kinds.end(), image_.entries[i].kind) == kinds.end())
            continue;
        // An entry that fails to load is logged by Make and left out, so the result can be shorter
        // than the number of matching entries.
        if (auto a = Make(i, type, *loader))
            out.push_back(std::move(a));
    }
    return out;
}

void AssetBundle::LoadAssetAsyncUntyped(std::type_index type, std::string_view name,
                                        std::function<void(std::shared_ptr<void>)> done) {
    Runtime* rt = runtime_ ? runtime_ : &Runtime::Require();
    const ResourceLoader* loader = nullptr;
    size_t index = npos;
    // Looks up the loader only for a usable bundle; if either check fails, index stays npos and
    // the branch below reports null.
    if (Usable(name) && (loader = BundleLoader(type)))
        index = Find(name, loader);
    if (index == npos) {
        rt->Post([done] { done(nullptr); });
        return;
    }
    // An asset that is still held skips the worker, but its callback is posted all the same.
    if (auto it = cache_.find({index, type}); it != cache_.end()) {
        if (auto held = it->second.lock()) {
            rt->Post([done, held] { done(held); });
            return;
        }
    }
    // Keeps the bundle object alive until the posted callback has read its loaded_ and cache_,
    // even if the caller lets go of it.
    auto self = shared_from_this();
    // The worker gets the body, which outlives an unload, not the bundle.
    bundle::Image view;
    view.body = image_.body;
    view.payloadStart = image_.payloadStart;
    // Copied, because an Unload during the read replaces image_ and its entries.
    bundle::Entry entry = image_.entries[index];
    std::string source = source_;
    rt->RunInBackground([rt, self, view, entry, source, loader, index, type, done] {
        auto data = std::make_shared<std::any>();
        std::string error;
        std::string_view payload;
        try {
            payload = bundle::Payload(view, entry, source);
        } catch (const ContentException& e) {
            error = e.what();
        }
        // Decoding stays on the worker, while make waits for the posted callback.
        if (error.empty()) {
            try {
                *data = loader->readBytes(std::string(payload));
            } catch (const std::exception& e) {
                error = source + ": entry '" + entry.name + "': " + e.what();
            }
        }
        rt->Post([self, data, error, entry, loader, index, type, done] {
            if (!error.empty()) {
                Log::Error("AssetBundle.LoadAssetAsync failed: " + error);
                done(nullptr);
                return;
            }
            // The bundle may have been unloaded during the read. Its cache has been cleared by
            // then, and the decoded data is thrown away.
            if (!self->loaded_) {
                done(nullptr);
                return;
            }
            auto key = std::make_pair(index, type);
            // Looks again, since another load of this entry may have finished meanwhile. Without
            // it, two overlapping requests would end up with different objects.
            if (auto it = self->cache_.find(key); it != self->cache_.end()) {
                if (auto held = it->second.lock()) {
                    done(held);
                    return;
                }
            }
            std::shared_ptr<void> asset;
            try {
                asset = loader->make(std::move(*data), std::string(bundle::AssetPath(entry.name)));
            } catch (const std::exception& e) {
                Log::Error("AssetBundle.LoadAssetAsync failed: " + self->source_ + ": entry '" +
                           entry.name + "': " + e.what());
            }
            if (asset)
                self->cache_[key] = asset;
            // Still null when make threw, so done runs on that path too and the request finishes.
            done(asset);
        });
    });
}

// Releases the entries, the body and the cache but keeps name_ and source_, which later error
// messages use. Runs no unload hooks; Unload does that beforehand.
void AssetBundle::Drop() {
    cache_.clear();
    image_ = bundle::Image{};
    loaded_ = false;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (!loaded_)
        return;
    auto self = shared_from_this();  // the registry may hold the last reference
    // Has to come before Drop, which clears the cache that lists the assets. Assets nobody holds
    // any more fail to lock and are passed over.
    if (unloadAllLoadedObjects) {
        for (auto& [key, weak] : cache_) {
            auto held = weak.lock();
            const ResourceLoader* loader = Resources::FindLoader(key.second);
            if (held && loader && loader->unload)
                loader->unload(held.get());
        }
    }
    Drop();
    if (runtime_)
        std::erase(Loaded(*runtime_).bundles, self);
}

AssetBundleManifest::AssetBundleManifest(std::vector<bundle::ManifestRecord> records)
    : records_(std::move(records)) {
    // emplace keeps the first record when a name occurs twice, so lookups by name find that one.
    for (size_t i = 0; i < records_.size(); ++i)
        index_.emplace(records_[i].name, i);
}

void AssetBundleManifest::Unload() {
    records_.clear();
    index_.clear();
    loaded_ = false;
}

size_t AssetBundleManifest::IndexOf(std::string_view bundleName) const {
    // The map's std::less<> compares a string_view directly, so no temporary string is built.
    auto it = index_.find(bundleName);
    return it == index_.end() ? npos : it->second;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (auto& r : records_)
        names.push_back(r.name);
    return names;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(
    std::string_view bundleName) const {
    std::vector<std::string> names;
    size_t i = IndexOf(bundleName);
    if (i == npos)
        return names;
    // Dependencies are indices into records_ and are used unchecked, so the records given to the
    // constructor must point inside the list.
    for (uint32_t d : records_[i].dependencies)
        names.push_back(records_[d].name);
    return names;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(
    std::string_view bundleName) const {
    std::vector<std::string> names;
    size_t start = IndexOf(bundleName);
    if (start == npos)
        return names;
    // Depth first and post-order, without recursion: a hostile manifest may
    // chain thousands of bundles.
    std::vector<char> seen(records_.size(), 0);
    // Each stack item is a record and the position of its next dependency to visit. If A needs B
    // and C, and both need D, the walk from A yields D, B, C.
    std::vector<std::pair<size_t, size_t>> stack{{start, 0}};
    seen[start] = 1;
    while (!stack.empty()) {
        // Copied out rather than referenced, because the push_back below may move the stack's
        // storage.
        auto [node, next] = stack.back();
        auto& deps = records_[node].dependencies;
        if (next < deps.size()) {
            stack.back().second = next + 1;
            size_t d = deps[next];
            if (!seen[d]) {
                // Marked when pushed, not when finished, so a cycle ends and a shared dependency
                // is listed once. If A and B need each other, the walk from A yields just B.
                seen[d] = 1;
                stack.push_back({d, 0});
            }
            continue;
        }
        // A record is listed only once its dependencies are used up, which puts them ahead of it.
        if (node != start)
            names.push_back(records_[node].name);
        stack.pop_back();
    }
    return names;
}

BundleHash AssetBundleManifest::GetAssetBundleHash(std::string_view bundleName) const {
    size_t i = IndexOf(bundleName);
    return i == npos ? BundleHash{} : records_[i].hash;
}

uint32_t AssetBundleManifest::GetAssetBundleCrc(std::string_view bundleName) const {
    size_t i = IndexOf(bundleName);
    // LoadFromFile compares only a non-zero checksum, so the 0 given for an unknown name asks for
    // no comparison there.
    return i == npos ? 0 : records_[i].crc;
}

}  // namespace ge
