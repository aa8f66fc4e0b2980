#pragma once
// Ease functions: how a tween's normalised time (0 at its start, 1 at its
// end) maps to the share of the way from its start value to its end value.
//
// The numbers are part of the interface: content and game code store eases
// as these integers (1 linear, 6 out-quad, 27 out-back, ...), so the
// enumerators keep their values forever. Every standard ease gives exactly 0
// at time 0 and exactly 1 at time 1; in between, back and elastic eases leave
// the 0..1 range (they overshoot).
//
// Pure functions, safe from any thread.

#include <optional>
#include <string_view>

namespace ge {

enum class Ease : int {
    Unset = 0,  // the default ease (kDefaultEase)
    Linear = 1,
    InSine = 2,
    OutSine = 3,
    InOutSine = 4,
    InQuad = 5,
    OutQuad = 6,
    InOutQuad = 7,
    InCubic = 8,
    OutCubic = 9,
    InOutCubic = 10,
    InQuart = 11,
    OutQuart = 12,
    InOutQuart = 13,
    InQuint = 14,
    OutQuint = 15,
    InOutQuint = 16,
    InExpo = 17,
    OutExpo = 18,
    InOutExpo = 19,
    InCirc = 20,
    OutCirc = 21,
    InOutCirc = 22,
    InElastic = 23,
    OutElastic = 24,
    InOutElastic = 25,
    InBack = 26,
    OutBack = 27,
    InOutBack = 28,
    InBounce = 29,
    OutBounce = 30,
    InOutBounce = 31,
    // A triangle wave between start and end that reaches the end `flashes`
    // times; the In, Out and InOut forms let the swings grow towards the end,
    // die out after the start, or peak in the middle, around linear motion.
    Flash = 32,
    InFlash = 33,
    OutFlash = 34,
    InOutFlash = 35,
    // The end value at once, for the whole duration.
    Zero = 36,
    // A curve given to the tween (Tween::SetEase(curve)); linear without one.
    Custom = 37,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr float kBackOvershoot = 1.70158f;
inline constexpr int kEaseCount = 38;

// The ease at `t` in [0, 1]. `param` shapes some families and is ignored by
// the others:
// - Back: the overshoot (default kBackOvershoot; larger swings further).
// - Elastic: the amplitude (default 1; values below 1 count as 1).
// - Flash: how many times the end is reached (default 2, rounded, at least 1).
// `period` is the elastic period in normalised time (0: 0.3, or 0.45 for
// InOutElastic). Unset evaluates the default ease; Custom evaluates linear.
float EaseValue(Ease ease, float t, std::optional<float> param = std::nullopt, float period = 0);

// The ease with that number, or nothing outside 0..37.
std::optional<Ease> EaseFromNumber(int number);

std::string_view EaseName(Ease ease);

}  // namespace ge
