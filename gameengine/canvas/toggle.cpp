/*
 * Keeps on/off controls and the groups they belong to in agreement. A change made through the
 * setters runs in Toggle::Set, which stores the value, lets the group switch its other toggles
 * off, starts the fade and then calls the listeners. group_ is the group asked for, while joined_
 * is the one whose list holds the toggle, set when an active toggle joins and cleared on disable.
 * Switching a neighbour off re-enters Set on that neighbour, and a call that brings no change ends
 * at once.
 */
#include "gameengine/canvas/toggle.h"

#include <algorithm>

#include "gameengine/canvas/graphic.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/game_object.h"

namespace ge {

// A friend of both classes, so the registration can name their private members. joined_ is not
// registered: a copy starts outside any group's list until OnEnable joins it.
struct ToggleFields {
    static const bool registered;
};
const bool ToggleFields::registered = [] {
    GE_REGISTER(Toggle, "ge.Toggle")
        .Base<Selectable>()
        .Field("isOn", &Toggle::isOn_)
        .Field("toggleTransition", &Toggle::toggleTransition_)
        .Field("graphic", &Toggle::graphic_)
        .Field("group", &Toggle::group_);
    GE_REGISTER(ToggleGroup, "ge.ToggleGroup")
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff_);
    return true;
}();

// ---- Toggle

void Toggle::JoinGroup(ToggleGroup* g, bool enforce) {
    // Leaving first keeps the toggle out of two lists at once when its group changes.
    if (ToggleGroup* old = joined_.get())
        old->UnregisterToggle(this);
    joined_ = nullptr;
    if (g && IsActive()) {
        g->RegisterToggle(this);
        joined_ = g;
        // Registration has to come first, as NotifyToggleOn throws for a toggle missing from the
        // list.
        if (enforce && isOn_)
            g->NotifyToggleOn(this);
    }
}

void Toggle::SetGroup(ToggleGroup* g) {
    group_ = g;
    JoinGroup(g, true);
    PlayEffect(true);
}

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = g;
    PlayEffect(true);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    JoinGroup(group_.get(), true);
    PlayEffect(true);
}

void Toggle::OnDisable() {
    // group_ keeps its value, so OnEnable can join the same group again.
    JoinGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::Start() {
    PlayEffect(true);
}

void Toggle::Set(bool on, bool notify) {
    if (isOn_ == on)
        return;
    // Stored before the group is asked, because AnyTogglesOn must count the new value. With A on
    // and B being switched on, A's nested Set(false) finds B on and stays off; A's listeners hear
    // false before B's hear true.
    isOn_ = on;
    ToggleGroup* g = joined_.get();
    if (g && g->isActiveAndEnabled() && IsActive()) {
        // Switching off the only toggle that is on leaves none, so the value goes back to true
        // unless the group allows all off.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
            isOn_ = true;
            g->NotifyToggleOn(this, notify);
        }
    }
    PlayEffect(toggleTransition_ == ToggleTransition::None);
    if (notify)
        onValueChanged_.Invoke(isOn_);
}

void Toggle::PlayEffect(bool instant) {
    if (Graphic* g = graphic_.get())
        g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle() {
    if (!IsActive() || !IsInteractable())
        return;
    SetIsOn(!isOn_);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button() != PointerEventData::InputButton::Left)
        return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) {
    InternalToggle();
}

// ---- ToggleGroup

void ToggleGroup::Start() {
    EnsureValidState();
}

void ToggleGroup::OnEnable() {
    EnsureValidState();
}

void ToggleGroup::RegisterToggle(Toggle* t) {
    if (std::none_of(toggles_.begin(), toggles_.end(), [t](auto& h) { return h.get() == t; }))
        toggles_.emplace_back(t);
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    // Also sweeps out handles that have gone null.
    std::erase_if(toggles_, [t](auto& h) { return !h || h.get() == t; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    if (!toggle ||
        std::none_of(toggles_.begin(), toggles_.end(), [&](auto& h) { return h.get() == toggle; }))
        throw ArgumentException("Toggle " + (toggle ? toggle->name() : std::string("null")) +
                                " is not part of ToggleGroup " + name());
    // Copied: switching a toggle off may run listeners that change the group.
    auto list = toggles_;
    for (auto& h : list) {
        Toggle* t = h.get();
        if (!t || t == toggle)
            continue;
        if (sendCallback) {
            t->SetIsOn(false);
        } else {
            t->SetIsOnWithoutNotify(false);
        }
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    return std::any_of(toggles_.begin(), toggles_.end(), [](auto& h) { return h && h->isOn(); });
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& h : toggles_) {
        if (h && h->isOn())
            out.push_back(h.get());
    }
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    auto on = ActiveToggles();
    return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    bool old = allowSwitchOff_;
    // Lifted for the loop, or Set would turn the last toggle on again.
    allowSwitchOff_ = true;
    auto list = toggles_;
    for (auto& h : list) {
        if (!h)
            continue;
        if (sendCallback) {
            h->SetIsOn(false);
        } else {
            h->SetIsOnWithoutNotify(false);
        }
    }
    allowSwitchOff_ = old;
}

void ToggleGroup::EnsureValidState() {
    // Null handles go first, so front() below gives a live toggle.
    std::erase_if(toggles_, [](auto& h) { return !h; });
    if (!allowSwitchOff_ && !AnyTogglesOn() && !toggles_.empty()) {
        Toggle* first = toggles_.front().get();
        first->SetIsOn(true);
        // Set skips the group while the group is disabled, so the call is repeated here; toggles
        // already off are unaffected.
        NotifyToggleOn(first);
    }
    auto on = ActiveToggles();
    if (on.size() > 1) {
        // The earliest registered toggle wins. Since it stays on, the others can go off even when
        // allowSwitchOff_ is false.
        Toggle* keep = on.front();
        for (Toggle* t : on) {
            if (t != keep)
                t->SetIsOn(false);
        }
    }
}

}  // namespace ge
