/*
 * Turns a tween's normalised time into eased progress, and maps ease numbers to enumerators and
 * enumerators to names. EaseValue settles Ease::Zero and both ends itself, then hands the time to
 * Standard, which holds the formulas. Standard leans on small helpers for the bounce arcs, the
 * elastic phase and the flash wave. Nothing here keeps state, so a result depends on the arguments
 * alone.
 */
#include "gameengine/tween/ease.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ge {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kHalfPi = kPi / 2;
constexpr float kTwoPi = kPi * 2;

// Four parabolas of equal steepness, each reaching 1 where the next begins. n is d squared, so the
// first gives 1 at t = 1 / d; the second bottoms out at 0.75 and is back at 1 at t = 2 / d, since
// 0.5^2 + 0.75 = 1. Each branch tests only its upper bound, so their order matters.
float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The phase shift that makes an elastic swing of amplitude a start at 0.
float ElasticShift(float a, float p) {
    // At time 0 the out form is a * sin(-s * 2pi / p) + 1, so the sine must be -1 / a there: a
    // quarter period for a = 1, the arcsine for larger a.
    return a <= 1 ? p / 4 : p / kTwoPi * std::asin(1 / a);
}

// Rising and falling sweeps between 0 and 1, an odd number of them, so the
// wave starts at 0 and ends at 1.
float Triangle(float t, int flashes) {
    // Two flashes make 3 sweeps: up to 1 at t = 1/3, down to 0 at 2/3, up to 1 again at t = 1.
    // Even sweeps rise, odd ones fall.
    const int sweeps = 2 * flashes - 1;
    const float s = t * static_cast<float>(sweeps);
    const float seg = std::floor(s);
    const float u = s - seg;
    return static_cast<int>(seg) % 2 == 0 ? u : 1 - u;
}

float Standard(Ease ease, float t, std::optional<float> param, float period) {
    switch (ease) {
        case Ease::Unset:
            return Standard(kDefaultEase, t, param, period);
        case Ease::Linear:
        case Ease::Custom:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kHalfPi);
        case Ease::OutSine:
            return std::sin(t * kHalfPi);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The in-out power forms join two half-size copies at 0.5: here 0.25 gives 0.125 and
            // 0.75 gives 1 - 0.5^2 / 2 = 0.875.
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1 - std::pow(1 - t, 4.0f);
        case Ease::InOutQuart:
            return t < 0.5f ? 8 * std::pow(t, 4.0f) : 1 - std::pow(-2 * t + 2, 4.0f) / 2;
        case Ease::InQuint:
            return std::pow(t, 5.0f);
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5.0f);
        case Ease::InOutQuint:
            return t < 0.5f ? 16 * std::pow(t, 5.0f) : 1 - std::pow(-2 * t + 2, 5.0f) / 2;
        case Ease::InExpo:
            // At t = 0 this alone would give 2^-10, about 0.001, which is why EaseValue handles
            // the ends.
            return std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2
                            : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                            : (std::sqrt(1 - std::pow(-2 * t + 2, 2.0f)) + 1) / 2;
        case Ease::InElastic:
        case Ease::OutElastic:
        case Ease::InOutElastic: {
            const float a = std::max(1.0f, param.value_or(1.0f));
            const float p = period > 0 ? period : (ease == Ease::InOutElastic ? 0.45f : 0.3f);
            const float s = ElasticShift(a, p);
            if (ease == Ease::InElastic) {
                const float u = t - 1;
                return -(a * std::pow(2.0f, 10 * u) * std::sin((u - s) * kTwoPi / p));
            }
            if (ease == Ease::OutElastic)
                return a * std::pow(2.0f, -10 * t) * std::sin((t - s) * kTwoPi / p) + 1;
            // u runs from -1 to 1. At u = 0 the sine is -1 / a, so both halves meet at 0.5.
            const float u = 2 * t - 1;
            if (u < 0)
                return -0.5f * a * std::pow(2.0f, 10 * u) * std::sin((u - s) * kTwoPi / p);
            return 0.5f * a * std::pow(2.0f, -10 * u) * std::sin((u - s) * kTwoPi / p) + 1;
        }
        case Ease::InBack: {
            const float s = param.value_or(kBackOvershoot);
            // Dips below 0 first: with the default overshoot, t = 0.2 gives about -0.046.
            return t * t * ((s + 1) * t - s);
        }
        case Ease::OutBack: {
            const float s = param.value_or(kBackOvershoot);
            const float u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case Ease::InOutBack: {
            // The in-out form halves each side, so its overshoot is scaled up
            // to swing as far as the one-sided forms.
            const float s = param.value_or(kBackOvershoot) * 1.525f;
            if (t < 0.5f) {
                const float u = 2 * t;
                return u * u * ((s + 1) * u - s) / 2;
            }
            const float u = 2 * t - 2;
            return (u * u * ((s + 1) * u + s) + 2) / 2;
        }
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
        case Ease::Flash:
        case Ease::InFlash:
        case Ease::OutFlash:
        case Ease::InOutFlash: {
            // lround takes halves away from zero, so 2.5 means 3 flashes.
            const int flashes = std::max(1, static_cast<int>(std::lround(param.value_or(2.0f))));
            const float wave = Triangle(t, flashes);
            float weight = 1;
            if (ease == Ease::InFlash)
                weight = t;
            else if (ease == Ease::OutFlash)
                weight = 1 - t;
            else if (ease == Ease::InOutFlash)
                weight = 1 - std::fabs(2 * t - 1);
            // Weight 1 gives the bare wave, weight 0 plain linear motion. For two flashes at t =
            // 1/3 the wave is 1, so InFlash gives 1/3 + 2/3 * 1/3 = 0.56 and OutFlash 0.78.
            return t + (wave - t) * weight;
        }
        case Ease::Zero:
            return 1;
    }
    // Reached only by a value that is no enumerator; it eases linearly.
    return t;
}

// Indexed by the enumerator's number, so the order must match the enum exactly. A missing entry
// would still compile and leave an empty name at the end.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Unset",      "Linear",       "InSine",  "OutSine",  "InOutSine",  "InQuad",
    "OutQuad",    "InOutQuad",    "InCubic", "OutCubic", "InOutCubic", "InQuart",
    "OutQuart",   "InOutQuart",   "InQuint", "OutQuint", "InOutQuint", "InExpo",
    "OutExpo",    "InOutExpo",    "InCirc",  "OutCirc",  "InOutCirc",  "InElastic",
    "OutElastic", "InOutElastic", "InBack",  "OutBack",  "InOutBack",  "InBounce",
    "OutBounce",  "InOutBounce",  "Flash",   "InFlash",  "OutFlash",   "InOutFlash",
    "Zero",       "Custom",
};

}  // namespace

float EaseValue(Ease ease, float t, std::optional<float> param, float period) {
    // Tested before the time, because this ease gives 1 even at t = 0.
    if (ease == Ease::Zero)
        return 1;
    // The formulas only come close to the ends (expo, elastic); a tween must
    // land exactly on its start and end values.
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return Standard(ease, t, param, period);
}

std::optional<Ease> EaseFromNumber(int number) {
    if (number < 0 || number >= kEaseCount)
        return std::nullopt;
    return static_cast<Ease>(number);
}

std::string_view EaseName(Ease ease) {
    const int i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount ? kNames[static_cast<size_t>(i)] : "?";
}

}  // namespace ge
