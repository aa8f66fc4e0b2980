/*
 * Keeps key codes and their action lists as pairs in one vector and dispatches from it once a
 * frame. Registering, polling and counting find a key through the same linear search. The poll
 * takes only the order of keys from its copy and looks each list up again, so what an action
 * changes counts at once.
 */
#include "ui/input/input_manager.h"

#include <algorithm>
#include <string>

#include "gameengine/core/class_registry.h"
#include "gameengine/core/log.h"
#include "gameengine/input/input.h"

namespace PirnEngine {

GE_REGISTER(InputManager, "PirnEngine.InputManager")
    .Implements("PirnEngine.GUIBehavior")
    .Implements("PirnEngine.IInputManager");

std::shared_ptr<InputManager::ActionList> InputManager::Find(ge::KeyCode keyCode) const {
    for (const auto& [key, list] : m_keyDownEventsDict) {
        if (key == keyCode)
            return list;
    }
    return nullptr;
}

void InputManager::RegisterKeyDownEvent(ge::KeyCode keyCode, ge::Action<> keyDownEvent) {
    std::shared_ptr<ActionList> list = Find(keyCode);
    if (!list) {
        list = std::make_shared<ActionList>();
        m_keyDownEventsDict.emplace_back(keyCode, list);
    }
    if (std::find(list->begin(), list->end(), keyDownEvent) == list->end()) {
        list->push_back(std::move(keyDownEvent));
        return;
    }
    ge::Log::Info("keydown :" + std::string(ge::KeyCodeName(keyCode)) + " has registered");
}

void InputManager::UnRegisterKeyDownEvent(ge::KeyCode keyCode, const ge::Action<>& keyDownEvent) {
    auto entry = std::find_if(m_keyDownEventsDict.begin(), m_keyDownEventsDict.end(),
                              [keyCode](const auto& e) { return e.first == keyCode; });
    if (entry == m_keyDownEventsDict.end())
        return;
    ActionList& list = *entry->second;
    // Only the inner list changes here, so entry stays valid for the erase below. That erase comes
    // last because list refers to an object the entry may be the sole owner of.
    if (auto it = std::find(list.begin(), list.end(), keyDownEvent); it != list.end())
        list.erase(it);
    if (list.empty())
        m_keyDownEventsDict.erase(entry);
}

void InputManager::Update() {
    if (m_keyDownEventsDict.empty())
        return;
    ge::InputState& input = ge::InputState::Of(runtime());
    // The copy holds the pairs but shares the lists, so the loop's iterators survive an action
    // that adds or erases a key.
    const auto snapshot = m_keyDownEventsDict;
    for (const auto& [key, polled] : snapshot) {
        if (!input.GetKeyDown(key))
            continue;
        // The key's list as it is now: it may have been removed (or made
        // anew) by an earlier action of this poll.
        std::shared_ptr<ActionList> list = Find(key);
        if (!list)
            continue;
        // With actions A, B, C where A removes itself, B slides to index 0 while i moves on to 1,
        // so C runs now and B does not.
        for (size_t i = 0; i < list->size(); ++i) {
            // Copied: the action may change the list it sits in.
            ge::Action<> action = (*list)[i];
            if (action)
                action();
        }
    }
}

std::vector<ge::KeyCode> InputManager::keys() const {
    std::vector<ge::KeyCode> out;
    for (const auto& e : m_keyDownEventsDict)
        out.push_back(e.first);
    return out;
}

int InputManager::ActionCount(ge::KeyCode keyCode) const {
    std::shared_ptr<ActionList> list = Find(keyCode);
    return list ? static_cast<int>(list->size()) : 0;
}

}  // namespace PirnEngine
