#pragma once
// Templates (prefabs): trees of nodes kept in the runtime's asset scene,
// where nothing wakes, and copied into live scenes with Instantiate.
//
//   auto bubble = Resources::Load<GameObject>("Prefabs/Bubble/1");
//   GameObject* b = Instantiate(bubble.get(), board);
//
// Resources::Load<GameObject>(path) reads content/Resources/<path>.prefab.xml
// (format in gameengine/assets/README.md and core/scene_loader.h). It gives
// null for a missing file (logged) and for a malformed one (logged with the
// file and line). The template lives while someone holds the pointer and is
// destroyed with the last holder; Resources caches it meanwhile.
// LoadTemplate does the same but throws. Main thread only.

#include <memory>
#include <string_view>

namespace ge {

class GameObject;

// Throws ContentException naming the file (and line) for a missing or
// malformed template.
std::shared_ptr<GameObject> LoadTemplate(std::string_view path);

}  // namespace ge
