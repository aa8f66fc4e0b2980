#pragma once
// InputManager: the key-input manager (registered as
// "PirnEngine.InputManager", a component on the engine's object, in the
// locator slot `inputmanager`). Module code registers actions for key codes
// (the back key is Escape, 27); once a frame, in its Update, the manager
// runs the actions of every registered key that went down in that frame.
//
// - Register appends the action unless the key's list holds an equal one
//   (ge::Action identity), which writes the engine log line
//   "keydown :<KeyName> has registered" instead.
// - Unregister removes the action's first occurrence; a key whose list
//   empties leaves the map, and registering it again makes a new list.
// - The poll walks the keys in registration order over a snapshot, so an
//   action may register or remove keys freely; keys added during the poll
//   are polled from the next frame, keys removed before their turn are
//   skipped. Within one key's list it runs actions by index, re-reading the
//   count before each: an action appended during the poll runs in the same
//   frame, and one that removes itself makes the action after it wait for
//   the next frame. Empty actions are skipped.
// - An exception from an action ends the poll for that frame (the engine
//   logs it).
// Main thread only.

#include <memory>
#include <utility>
#include <vector>

#include "framework/managers/i_input_manager.h"
#include "gameengine/core/delegate.h"
#include "gameengine/input/key_code.h"
#include "ui/widgets/gui_behavior.h"

namespace PirnEngine {

class InputManager final : public GUIBehavior, public IInputManager {
public:
    InputManager() = default;

    void RegisterKeyDownEvent(ge::KeyCode keyCode, ge::Action<> keyDownEvent) override;
    void UnRegisterKeyDownEvent(ge::KeyCode keyCode, const ge::Action<>& keyDownEvent) override;
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}

    // The registered keys in registration order, and a key's action count.
    std::vector<ge::KeyCode> keys() const;
    int ActionCount(ge::KeyCode keyCode) const;

protected:
    void Update() override;

private:
    using ActionList = std::vector<ge::Action<>>;
    // Shared, so a list that leaves the map while its actions run stays
    // valid until the poll is done with it.
    std::shared_ptr<ActionList> Find(ge::KeyCode keyCode) const;

    std::vector<std::pair<ge::KeyCode, std::shared_ptr<ActionList>>> m_keyDownEventsDict;
};

}  // namespace PirnEngine
