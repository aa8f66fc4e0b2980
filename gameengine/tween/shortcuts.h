#pragma once
// Ready-made tweens of engine objects. Each one targets the object it is
// given (for Tween::KillTweensOf and the destroyed-target rule), reads its
// start value when it starts, and returns an empty Tween, with a logged
// error, for a null target. Durations are seconds; angles degrees.
//
// Transforms: world and local moves (whole or one axis), scale (uniform,
// whole or one axis), rotation, paths and punches.
//
// Other components take part through what they offer, so their tweens need
// no code here:
// - DOFade: anything with alpha()/SetAlpha(float) (a canvas group), else
//   volume()/SetVolume(float) (an audio source), else color()/SetColor(Color)
//   (an image, a text, a sprite renderer: only the alpha moves), else
//   materialColor()/SetMaterialColor(Color) (a mesh renderer's own material).
// - DOColor: anything with color()/SetColor(Color).
// - DOAnchorPos, DOAnchorPosX, DOAnchorPosY: anything with
//   anchoredPosition()/SetAnchoredPosition(Vector2) (a rect transform).
// Single-axis tweens read the other axes live, so tweens of different axes of
// one object run side by side.
// Main thread only.

#include <concepts>
#include <vector>

#include "gameengine/core/math.h"
#include "gameengine/core/object.h"
#include "gameengine/tween/tween.h"

namespace ge {

class Transform;

enum class RotateMode {
    Fast,           // the shortest way to the given angles
    FastBeyond360,  // each Euler angle runs from its current value to the given
                    // one, so 1080 more turns three times
    WorldAxisAdd,   // adds the given angles about the world (parent) axes
    LocalAxisAdd,   // adds the given angles about the object's own axes
};

enum class PathType {
    Linear,      // straight lines between the points
    CatmullRom,  // a smooth curve through every point
};

// ---- moves
Tween DOMove(Transform* target, Vector3 to, float duration);
Tween DOMoveX(Transform* target, float to, float duration);
Tween DOMoveY(Transform* target, float to, float duration);
Tween DOMoveZ(Transform* target, float to, float duration);
Tween DOLocalMove(Transform* target, Vector3 to, float duration);
Tween DOLocalMoveX(Transform* target, float to, float duration);
Tween DOLocalMoveY(Transform* target, float to, float duration);
Tween DOLocalMoveZ(Transform* target, float to, float duration);

// ---- scale (local)
Tween DOScale(Transform* target, Vector3 to, float duration);
Tween DOScale(Transform* target, float to, float duration);
Tween DOScaleX(Transform* target, float to, float duration);
Tween DOScaleY(Transform* target, float to, float duration);
Tween DOScaleZ(Transform* target, float to, float duration);

// ---- rotation, by Euler angles
Tween DORotate(Transform* target, Vector3 to, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform* target, Vector3 to, float duration,
                    RotateMode mode = RotateMode::Fast);

// ---- paths: from where the object is when the tween starts, through the
// waypoints, at constant speed along the path (the ease shapes the progress
// along it). A curve is measured with `resolution` samples per segment. A
// waypoint on top of the point before it (the start passed again as the
// first waypoint) is skipped.
Tween DOPath(Transform* target, std::vector<Vector3> waypoints, float duration,
             PathType type = PathType::Linear, int resolution = 10);
Tween DOLocalPath(Transform* target, std::vector<Vector3> waypoints, float duration,
                  PathType type = PathType::Linear, int resolution = 10);

// ---- punches: a swing out by `punch` and back to the start value, which it
// ends on exactly. `vibrato` is the number of swings towards `punch`;
// between them it swings to the opposite side by `elasticity` (0..1) times
// as far. The swings die out linearly over the duration.
Tween DOPunchScale(Transform* target, Vector3 punch, float duration, int vibrato = 10,
                   float elasticity = 1);
Tween DOPunchPosition(Transform* target, Vector3 punch, float duration, int vibrato = 10,
                      float elasticity = 1);

namespace detail {
Tween NullTarget(const char* call);
// The punch offset at eased time t, as a share of the punch.
float PunchShape(float t, int vibrato, float elasticity);
}  // namespace detail

template <class T>
concept AlphaTarget = requires(T& t, float a) {
    { t.alpha() } -> std::convertible_to<float>;
    t.SetAlpha(a);
};
template <class T>
concept VolumeTarget = requires(T& t, float v) {
    { t.volume() } -> std::convertible_to<float>;
    t.SetVolume(v);
};
template <class T>
concept ColorTarget = requires(T& t, Color c) {
    { t.color() } -> std::convertible_to<Color>;
    t.SetColor(c);
};
template <class T>
concept MaterialColorTarget = requires(T& t, Color c) {
    { t.materialColor() } -> std::convertible_to<Color>;
    t.SetMaterialColor(c);
};
template <class T>
concept AnchoredTarget = requires(T& t, Vector2 v) {
    { t.anchoredPosition() } -> std::convertible_to<Vector2>;
    t.SetAnchoredPosition(v);
};

// The tween reads and writes through raw pointers: the scheduler never calls
// them once the target's handle reads null.
template <class T>
requires std::derived_from<T, Object> &&
    (AlphaTarget<T> || VolumeTarget<T> || ColorTarget<T> || MaterialColorTarget<T>)Tween
    DOFade(T* target, float to, float duration) {
    if (!target)
        return detail::NullTarget("DOFade");
    Tween t;
    if constexpr (AlphaTarget<T>) {
        t = Tween::To([target] { return static_cast<float>(target->alpha()); },
                      [target](float a) { target->SetAlpha(a); }, to, duration);
    } else if constexpr (VolumeTarget<T>) {
        t = Tween::To([target] { return static_cast<float>(target->volume()); },
                      [target](float v) { target->SetVolume(v); }, to, duration);
    } else if constexpr (ColorTarget<T>) {
        t = Tween::To([target] { return static_cast<Color>(target->color()).a; },
                      [target](float a) {
                          Color c = target->color();
                          c.a = a;
                          target->SetColor(c);
                      },
                      to, duration);
    } else {
        t = Tween::To([target] { return static_cast<Color>(target->materialColor()).a; },
                      [target](float a) {
                          Color c = target->materialColor();
                          c.a = a;
                          target->SetMaterialColor(c);
                      },
                      to, duration);
    }
    return t.SetTarget(target);
}

template <class T>
requires std::derived_from<T, Object> && ColorTarget<T> Tween DOColor(T* target, Color to,
                                                                      float duration) {
    if (!target)
        return detail::NullTarget("DOColor");
    return Tween::To([target] { return static_cast<Color>(target->color()); },
                     [target](Color c) { target->SetColor(c); }, to, duration)
        .SetTarget(target);
}

template <class T>
requires std::derived_from<T, Object> && AnchoredTarget<T> Tween DOAnchorPos(T* target, Vector2 to,
                                                                             float duration) {
    if (!target)
        return detail::NullTarget("DOAnchorPos");
    return Tween::To([target] { return static_cast<Vector2>(target->anchoredPosition()); },
                     [target](Vector2 v) { target->SetAnchoredPosition(v); }, to, duration)
        .SetTarget(target);
}

template <class T>
requires std::derived_from<T, Object> && AnchoredTarget<T> Tween DOAnchorPosX(T* target, float to,
                                                                              float duration) {
    if (!target)
        return detail::NullTarget("DOAnchorPosX");
    return Tween::To([target] { return static_cast<Vector2>(target->anchoredPosition()).x; },
                     [target](float x) {
                         Vector2 v = target->anchoredPosition();
                         v.x = x;
                         target->SetAnchoredPosition(v);
                     },
                     to, duration)
        .SetTarget(target);
}

template <class T>
requires std::derived_from<T, Object> && AnchoredTarget<T> Tween DOAnchorPosY(T* target, float to,
                                                                              float duration) {
    if (!target)
        return detail::NullTarget("DOAnchorPosY");
    return Tween::To([target] { return static_cast<Vector2>(target->anchoredPosition()).y; },
                     [target](float y) {
                         Vector2 v = target->anchoredPosition();
                         v.y = y;
                         target->SetAnchoredPosition(v);
                     },
                     to, duration)
        .SetTarget(target);
}

}  // namespace ge
