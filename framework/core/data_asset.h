#pragma once
// Data assets and references to assets in registered fields.
//
// A data asset (a GScriptableObject class such as AppMeta) is a resource file
// "<path>.asset.xml" under content/Resources, loaded with
// ge::Resources::Load<T>(path) once RegisterDataAsset<T>() has run (each
// asset class does so from a static initialiser):
//
//   <asset type="PirnEngine.AppMeta">
//     <field name="m_appName">raredaro</field>
//     <field name="m_modulesAsset">AppMeta/modules</field>
//   </asset>
//
// The type attribute names the registered class (T or a class derived from
// it); fields are the class's registered fields in the scene-file syntax.
// A field holding a std::shared_ptr to an asset (ge::TextAsset, or a data
// asset) takes a resource path (gameengine/assets/resource_field.h). Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>

#include <pugixml.hpp>

#include "gameengine/assets/resource_field.h"
#include "gameengine/assets/resources.h"
#include "gameengine/core/field.h"

namespace PirnEngine {

namespace detail {
// Builds the asset of the registered class `expected` (or one derived from
// it) from the file's bytes. Throws ge::ContentException naming the path.
std::unique_ptr<ge::Object> ReadDataAsset(std::type_index expected, std::string_view bytes,
                                          const std::string& path);
void RegisterDataAssetLoader(std::type_index type,
                             std::shared_ptr<void> (*make)(std::unique_ptr<ge::Object>));
}  // namespace detail

template <class T>
void RegisterDataAsset() {
    detail::RegisterDataAssetLoader(typeid(T), [](std::unique_ptr<ge::Object> o) {
        std::shared_ptr<T> asset(dynamic_cast<T*>(o.get()));
        if (asset)
            o.release();
        return std::static_pointer_cast<void>(asset);
    });
}

}  // namespace PirnEngine
