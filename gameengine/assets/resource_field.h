#pragma once
// Registered fields that hold an asset by resource path:
//
//   std::shared_ptr<TextAsset> m_modulesAsset;   // <field
//   name="m_modulesAsset">AppMeta/modules</field>
//
// The path is loaded with Resources::Load<T> while the template or scene is
// read; an empty path leaves the field null, a path without a resource is a
// ContentException naming the file. Instantiate shares the asset.

#include <memory>
#include <string>

#include "gameengine/assets/resources.h"
#include "gameengine/core/field.h"

namespace ge {

template <class T>
struct FieldTraits<std::shared_ptr<T>> {
    static void Read(std::shared_ptr<T>& v, const pugi::xml_node& n, LoadContext& ctx) {
        std::string path(detail::FieldText(n));
        if (path.empty()) {
            v.reset();
            return;
        }
        v = Resources::Load<T>(path);
        if (!v)
            ctx.Fail(std::string("field '") + n.attribute("name").value() + "': no resource '" +
                     path + "'");
    }
    static void Copy(const std::shared_ptr<T>& a, std::shared_ptr<T>& b, const CloneContext&) {
        b = a;
    }
};

}  // namespace ge
