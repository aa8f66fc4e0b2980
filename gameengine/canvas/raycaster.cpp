/*
 * Keeps one list of enabled raycasters per runtime, filled by OnEnable and emptied by OnDisable,
 * and climbs the hierarchy to find the outermost raycaster.
 */
#include "gameengine/canvas/raycaster.h"

#include <algorithm>

#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"

namespace ge {
namespace {

struct Raycasters {
    std::vector<BaseRaycaster*> list;
};

}  // namespace

const std::vector<BaseRaycaster*>& BaseRaycaster::All(Runtime& rt) {
    return rt.Service<Raycasters>().list;
}

void BaseRaycaster::OnEnable() {
    auto& list = runtime().Service<Raycasters>().list;
    // Looked up first, so enabling again keeps its place and adds no duplicate.
    if (std::find(list.begin(), list.end(), this) == list.end())
        list.push_back(this);
}

void BaseRaycaster::OnDisable() {
    std::erase(runtime().Service<Raycasters>().list, this);
}

BaseRaycaster* BaseRaycaster::rootRaycaster() const {
    BaseRaycaster* root = const_cast<BaseRaycaster*>(this);
    for (GameObject* g = gameObject()->parent(); g; g = g->parent()) {
        // No early exit: the last match is the outermost.
        if (auto* r = g->GetComponent<BaseRaycaster>())
            root = r;
    }
    return root;
}

}  // namespace ge
