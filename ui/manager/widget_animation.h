#pragma once
// The named show and close animations of the UI manager.
//
// A registered animation is called with (widget, duration in seconds, delay
// in seconds, ease number, completion callback) - duration before delay
// before ease, unlike the operations that call it. Each works on the
// widget's content rectangle over one tween; the close animations close the
// widget by its type when their tween ends, then put the content back.

#include "gameengine/core/delegate.h"

namespace PirnEngine {

class BaseWidget;

using WidgetAnimationDelegate =
    ge::Action<BaseWidget* /*widget*/, float /*duration*/, float /*delay*/, int /*ease*/,
               ge::Action<> /*onCompleted*/>;

// The names module code passes; each equals its constant's name.
class WidgetAnimationType {
public:
    WidgetAnimationType() = delete;

    static constexpr const char* ANIMATION_SHOW_SCALED_FROM_ZERO =
        "ANIMATION_SHOW_SCALED_FROM_ZERO";
    static constexpr const char* ANIMATION_SHOW_MOVE_FROM_UPPER = "ANIMATION_SHOW_MOVE_FROM_UPPER";
    static constexpr const char* ANIMATION_SHOW_MOVE_FROM_BOTTOM =
        "ANIMATION_SHOW_MOVE_FROM_BOTTOM";
    static constexpr const char* ANIMATION_SHOW_MOVE_FROM_LEFT = "ANIMATION_SHOW_MOVE_FROM_LEFT";
    static constexpr const char* ANIMATION_SHOW_MOVE_FROM_RIGHT = "ANIMATION_SHOW_MOVE_FROM_RIGHT";
    static constexpr const char* ANIMATION_CLOSE_SCALED_TO_ZERO = "ANIMATION_CLOSE_SCALED_TO_ZERO";
    static constexpr const char* ANIMATION_CLOSE_MOVE_TO_UPPER = "ANIMATION_CLOSE_MOVE_TO_UPPER";
    static constexpr const char* ANIMATION_CLOSE_MOVE_TO_BOTTOM = "ANIMATION_CLOSE_MOVE_TO_BOTTOM";
    static constexpr const char* ANIMATION_CLOSE_MOVE_TO_LEFT = "ANIMATION_CLOSE_MOVE_TO_LEFT";
    static constexpr const char* ANIMATION_CLOSE_MOVE_TO_RIGHT = "ANIMATION_CLOSE_MOVE_TO_RIGHT";
};

}  // namespace PirnEngine
