#pragma once
// An on/off control. A left click (or Return when selected) flips isOn while
// active and interactable; onValueChanged runs with the new value on every
// change made with notification (and once more with true when a click on
// the last toggle on in a group leaves it on). Its graphic (the checkmark) shows while on
// (a fade of its renderer alpha, or at once with ToggleTransition::None).
//
// In a ToggleGroup at most one toggle is on: switching one on switches the
// others off, and unless the group allows switching off, the last one that
// is on cannot be switched off. Main thread only.

#include <vector>

#include "gameengine/canvas/selectable.h"
#include "gameengine/canvas/ui_event.h"

namespace ge {

class Graphic;
class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    enum class ToggleTransition { None = 0, Fade = 1 };
    using ToggleEvent = UIEvent<bool>;

    Toggle() = default;

    bool isOn() const { return isOn_; }
    // Notifies onValueChanged when the value changes.
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }
    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* g);
    Graphic* graphic() const { return graphic_.get(); }
    void SetGraphic(Graphic* g);
    ToggleTransition toggleTransition() const { return toggleTransition_; }
    void SetToggleTransition(ToggleTransition t) { toggleTransition_ = t; }
    ToggleEvent& onValueChanged() { return onValueChanged_; }

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    friend class ToggleGroup;
    friend struct ToggleFields;
    void Set(bool on, bool notify);
    void InternalToggle();
    void PlayEffect(bool instant);
    void JoinGroup(ToggleGroup* g, bool enforce);

    bool isOn_ = false;
    Handle<ToggleGroup> group_;
    Handle<Graphic> graphic_;
    ToggleTransition toggleTransition_ = ToggleTransition::Fade;
    ToggleEvent onValueChanged_;
    Handle<ToggleGroup> joined_;
};

class ToggleGroup : public Behaviour {
public:
    ToggleGroup() = default;

    // With true, every toggle of the group may be off.
    bool allowSwitchOff() const { return allowSwitchOff_; }
    void SetAllowSwitchOff(bool v) { allowSwitchOff_ = v; }

    // Switches the other toggles of the group off (with notification when
    // sendCallback). Throws ArgumentException for a toggle of another group.
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // Leaves exactly one toggle on unless switching off is allowed.
    void EnsureValidState();

protected:
    void Start() override;
    void OnEnable() override;

private:
    friend struct ToggleFields;
    bool allowSwitchOff_ = false;
    std::vector<Handle<Toggle>> toggles_;
};

}  // namespace ge
