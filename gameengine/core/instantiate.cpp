/*
 * Deep-copies a game object tree in two passes. CopyNode walks the live nodes, creates their
 * counterparts and records which copy belongs to which original; CopyFields then runs the
 * registered field copiers. The second pass has to wait for the first, because a field may refer
 * to an object that comes later in the walk. The finished tree is then renamed and moved under the
 * parent or into the active scene. The overload with position and rotation goes through the same
 * path and then places the result.
 */
#include "gameengine/core/instantiate.h"

#include <unordered_map>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/scene.h"

namespace ge {
namespace {

// Working state of a single copy. It holds raw pointers into both trees, so neither tree may lose
// objects while it is in use.
struct Copier {
    Runtime& rt;
    // Holds game objects and components alike, keyed by the original.
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<const Component*, Component*>> pairs;

    // Recurses depth first. Only the root arrives with a null parent and is created in the asset
    // scene; children are created directly under their copied parent.
    GameObject* CopyNode(const GameObject& src, Transform* parent) {
        GameObject* dst = parent ? GameObject::Create(src.name(), parent)
                                 : GameObject::Create(rt.assetScene(), src.name());
        dst->SetTag(src.tag());
        dst->SetLayer(src.layer());
        dst->SetActive(src.activeSelf());
        map[&src] = dst;
        for (auto& c : src.components()) {
            if (!c->alive())
                continue;
            Component* copy;
            const Component& comp = *c;
            // A newly created object already has a plain Transform, so that one is reused. Only a
            // class derived from Transform has to be added.
            if (c.get() == src.transform()) {
                if (typeid(comp) != typeid(Transform)) {
                    copy = dst->AddComponent(Required(*c));
                } else {
                    copy = dst->transform();
                }
                const Transform& t = static_cast<const Transform&>(*c);
                dst->transform()->SetLocalPosition(t.localPosition());
                dst->transform()->SetLocalRotation(t.localRotation());
                dst->transform()->SetLocalScale(t.localScale());
            } else {
                copy = dst->AddComponent(Required(*c));
            }
            if (auto* b = dynamic_cast<const Behaviour*>(c.get()))
                static_cast<Behaviour*>(copy)->SetEnabled(b->enabled());
            map[c.get()] = copy;
            pairs.emplace_back(c.get(), copy);
        }
        for (auto& child : src.children()) {
            if (child->alive())
                CopyNode(*child, dst->transform());
        }
        return dst;
    }

    static const ClassInfo& Required(const Component& c) {
        // Looks up the dynamic type, so a derived component is copied as its own class and not as
        // its base.
        const ClassInfo* info = ClassRegistry::Instance().Find(typeid(c));
        if (!info || !info->createObject) {
            throw InvalidOperationException(
                std::string("cannot copy a component of unregistered class ") + typeid(c).name() +
                " on '" + c.name() + "'");
        }
        return *info;
    }

    void CopyFields() {
        CloneContext ctx;
        ctx.map = [this](Object* o) -> Object* {
            auto it = map.find(o);
            // A reference not found in the map, null included, is returned unchanged.
            return it == map.end() ? o : it->second;
        };
        for (auto& [src, dst] : pairs) {
            const ClassInfo* info = ClassRegistry::Instance().Find(typeid(*src));
            if (!info)
                continue;
            for (const FieldInfo* f : info->AllFields()) {
                if (f->copy)
                    f->copy(*src, *dst, ctx);
            }
        }
    }
};

}  // namespace

GameObject* Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays) {
    if (!original || !original->alive())
        throw ArgumentException("The Object you want to instantiate is null.");
    Runtime& rt = original->runtime();
    Copier copier{rt, {}, {}};
    // Built where nothing wakes, so Awake sees every field already copied.
    GameObject* copy = nullptr;
    try {
        copy = copier.CopyNode(*original, nullptr);
        copier.CopyFields();
    } catch (...) {
        if (copy)
            rt.DestroyImmediate(copy);
        throw;
    }
    copy->SetName(original->name() + "(Clone)");
    if (parent) {
        copy->transform()->SetParent(parent, worldPositionStays);
    } else {
        copy->MoveTo(nullptr, &rt.activeScene(), rt.activeScene().rootCount());
    }
    return copy;
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
    // The flag makes no difference to the final position and rotation, since both are overwritten
    // below.
    GameObject* copy = Instantiate(original, parent, false);
    copy->transform()->SetPosition(position);
    copy->transform()->SetRotation(rotation);
    return copy;
}

}  // namespace ge
