/*
 * Walks a node tree depth first and turns each state of each animator's controller into one row.
 * The states that would follow on from the default one are worked out once for a controller, by
 * following `next` without playing anything, and each row is then marked by whether its state's
 * name is among them.
 */
#include "gameengine/anim/clip_survey.h"

#include <algorithm>

#include "gameengine/anim/animator.h"
#include "gameengine/core/game_object.h"

namespace ge {
namespace {

bool Raises(const AnimationClip* clip, std::string_view eventName) {
    if (!clip)
        return false;
    const auto& events = clip->events();
    return std::any_of(events.begin(), events.end(),
                       [&](const AnimationEvent& e) { return e.name == eventName; });
}

// The states that play one after the other from the default state.
std::vector<std::string> PlayedOnEnable(const AnimatorController& ctl) {
    std::vector<std::string> chain;
    const AnimatorStateDef* s = ctl.Find(ctl.defaultState());
    // The name check ends the walk when `next` leads back: idle to blink to idle gives {idle,
    // blink}. A looping clip ends it too, since its state never moves on; a state without a clip
    // counts as not looping.
    while (s && std::find(chain.begin(), chain.end(), s->name) == chain.end()) {
        chain.push_back(s->name);
        const bool loops = s->clip && s->clip->loop();
        s = loops || s->next.empty() ? nullptr : ctl.Find(s->next);
    }
    return chain;
}

void Visit(const GameObject& node, const std::string& path, std::string_view eventName,
           std::vector<AnimatorClipRow>& rows) {
    for (const Animator* animator : node.GetComponents<Animator>()) {
        const auto& ctl = animator->controller();
        if (!ctl)
            continue;
        const std::vector<std::string> played = PlayedOnEnable(*ctl);
        for (const AnimatorStateDef& s : ctl->states()) {
            AnimatorClipRow row;
            row.nodePath = path;
            row.state = s.name;
            row.clip = s.clip ? s.clip->name() : std::string();
            row.loop = s.clip && s.clip->loop();
            row.playsOnEnable = std::find(played.begin(), played.end(), s.name) != played.end();
            row.raises = Raises(s.clip.get(), eventName);
            rows.push_back(std::move(row));
        }
    }
    for (const auto& child : node.children()) {
        // A dead child is left out together with its whole subtree.
        if (!child->alive())
            continue;
        // An empty path means the root, so its children get "a" and not "/a".
        Visit(*child, path.empty() ? child->name() : path + "/" + child->name(), eventName, rows);
    }
}

}  // namespace

std::vector<AnimatorClipRow> ListAnimatorClips(const GameObject& root, std::string_view eventName) {
    std::vector<AnimatorClipRow> rows;
    Visit(root, "", eventName, rows);
    return rows;
}

}  // namespace ge
