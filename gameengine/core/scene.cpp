/*
 * Keeps a scene's root objects and starts them when a scene that was built while not live is
 * switched on.
 */
#include "gameengine/core/scene.h"

#include "gameengine/core/game_object.h"

namespace ge {

Scene::Scene(Runtime& runtime, std::string name, bool live)
    : runtime_(runtime), name_(std::move(name)), live_(live) {}

Scene::~Scene() = default;

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (auto& r : roots_) {
        if (r->alive())
            out.push_back(r.get());
    }
    return out;
}

void Scene::SetLive() {
    if (live_)
        return;
    live_ = true;
    // Handles, because callbacks started by RefreshActive may destroy other roots or change
    // roots_; a dead handle tests false and is skipped.
    std::vector<Handle<GameObject>> roots;
    for (auto& r : roots_)
        roots.emplace_back(r.get());
    for (auto& h : roots) {
        if (h)
            h->RefreshActive();
    }
}

}  // namespace ge
