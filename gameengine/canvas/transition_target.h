#pragma once
// What a control's Animation transition plays its state names on. The
// Animator (anim/, above canvas/) implements it, so the controls need not
// know the animation module.

#include <string_view>

namespace ge {

class ITransitionTarget {
public:
    // Plays the state when the target is active and enabled and has a state
    // of that name; otherwise does nothing.
    virtual void PlayTransitionState(std::string_view state) = 0;

protected:
    ~ITransitionTarget() = default;
};

}  // namespace ge
