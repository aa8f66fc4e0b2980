#pragma once
// Asset packages: the framework's handle on a set of loadable objects, the
// same interface whether the objects come from a bundle file
// (AssetPackage), are linked directly by a development data asset
// (AssetPackageDev) or sit in an array (SerializableAssetPackage).
//
// An object is handed out as an AssetObject: its name, its run-time type and
// a shared pointer to it. Holding it keeps the object alive; a package
// unloaded with its objects marks what it can as unloaded (a TextAsset then
// reads loaded() false), it cannot take objects away from their holders.
//
// Reference count: 0 at creation; Use adds 1, AutoRelease subtracts 1 and
// disposes the package when the count is then 0 or below. Packages are held
// by std::shared_ptr; disposal keeps the package alive until it returns.
// Main thread only.

#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "gameengine/core/object.h"

namespace PirnEngine {

struct AssetObject {
    std::string name;
    std::type_index type = typeid(void);
    // Points at the object as its type `type`.
    std::shared_ptr<void> object;
    // The same object as a ge::Object when it is one (is-a tests).
    std::shared_ptr<ge::Object> engineObject;

    explicit operator bool() const { return object != nullptr; }
    // The object when its type is exactly T.
    template <class T>
    std::shared_ptr<T> As() const {
        return type == typeid(T) ? std::static_pointer_cast<T>(object) : nullptr;
    }

    // An object linked as type T.
    template <class T>
    static AssetObject Of(std::string name, std::shared_ptr<T> object) {
        AssetObject a;
        a.name = std::move(name);
        a.type = typeid(T);
        if constexpr (std::is_base_of_v<ge::Object, T>)
            a.engineObject = object;
        a.object = std::move(object);
        return a;
    }
};

// A type as the typed loads ask for it: the exact type, and the cast of an
// object that is a T (the type itself, or a ge::Object class derived from T).
struct AssetType {
    std::type_index type = typeid(void);
    std::shared_ptr<void> (*asKindOf)(const AssetObject&) = nullptr;

    template <class T>
    static AssetType Of() {
        return {typeid(T), [](const AssetObject& o) -> std::shared_ptr<void> {
                    if (o.type == typeid(T))
                        return o.object;
                    if constexpr (std::is_base_of_v<ge::Object, T>) {
                        if (auto t = std::dynamic_pointer_cast<T>(o.engineObject))
                            return t;
                    }
                    return nullptr;
                }};
    }
};

class IAutoRelease {
public:
    virtual ~IAutoRelease() = default;
    virtual void Use() = 0;
    virtual void AutoRelease() = 0;
    virtual void Dispose() = 0;
};

class IAsset : public virtual IAutoRelease {
public:
    virtual std::string name() const = 0;
};

class IAssetPackage : public IAsset {
public:
    virtual bool isScenePackage() const = 0;
    // The object of that name, or an empty AssetObject.
    virtual AssetObject LoadAsset(const std::string& name) = 0;
    // The object of that name as a T, or null.
    template <class T>
    std::shared_ptr<T> LoadAsset(const std::string& name) {
        return std::static_pointer_cast<T>(LoadAsset(AssetType::Of<T>(), name));
    }
    // An object of type T, or null.
    template <class T>
    std::shared_ptr<T> LoadAsset() {
        return std::static_pointer_cast<T>(LoadFirstAsset(AssetType::Of<T>()));
    }
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAllAssets() {
        std::vector<std::shared_ptr<T>> out;
        for (auto& a : LoadAllAssets(AssetType::Of<T>()))
            out.push_back(std::static_pointer_cast<T>(std::move(a)));
        return out;
    }
    // The objects of exactly that type.
    std::vector<std::shared_ptr<void>> LoadAllAssets(std::type_index type) {
        return LoadAllAssets(AssetType{type, nullptr});
    }
    virtual std::vector<std::string> GetAllAssetNames() = 0;
    virtual std::vector<std::string> GetAllScenePaths() = 0;
    // Releases the package's contents; with true also marks the objects
    // already loaded from it as unloaded.
    virtual void Unload(bool unloadAllLoadedObjects) = 0;

    // The typed loads behind the templates; each package kind decides
    // whether a type matches exactly or by kind (AssetType::asKindOf, which
    // may be null for an exact-type request).
    virtual std::shared_ptr<void> LoadAsset(const AssetType& type, const std::string& name) = 0;
    virtual std::shared_ptr<void> LoadFirstAsset(const AssetType& type) = 0;
    virtual std::vector<std::shared_ptr<void>> LoadAllAssets(const AssetType& type) = 0;
};

// The reference count shared by the three package kinds.
class RefCounted : public virtual IAutoRelease {
public:
    void Use() override { ++m_refCount; }
    void AutoRelease() override {
        if (--m_refCount <= 0)
            Dispose();
    }
    int refCount() const { return m_refCount; }

protected:
    int m_refCount = 0;
};

}  // namespace PirnEngine
