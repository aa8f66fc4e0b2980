/*
 * Builds tweens that move, scale, rotate, punch or lead a Transform along a path. The public calls
 * only choose a getter and setter pair, which decides between world and local space, and pass it
 * to one of the shared builders. Moves and scales go through Tween::To; rotations, paths and
 * punches give Tween::Create a start function that reads the current value and returns the
 * function applying progress t. That t is already eased, so it can leave 0..1, and each builder
 * has its own answer to that.
 */
#include "gameengine/tween/shortcuts.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "gameengine/core/log.h"
#include "gameengine/core/transform.h"

namespace ge {

namespace detail {

Tween NullTarget(const char* call) {
    Log::Error(std::string(call) + ": the target is null");
    return Tween();
}

// A sine with one full period per swing, scaled by 1 - t so that it dies out; the negative halves
// are scaled by the elasticity as well. With vibrato 1 and elasticity 0.5, t = 0.25 gives 0.75 and
// t = 0.75 gives -1 * 0.5 * 0.25 = -0.125. Times at or past the ends give exactly 0, which
// PunchTween relies on to restore the start value.
float PunchShape(float t, int vibrato, float elasticity) {
    if (t <= 0 || t >= 1)
        return 0;
    const int swings = std::max(1, vibrato);
    const float e = std::clamp(elasticity, 0.0f, 1.0f);
    const float s = std::sin(t * static_cast<float>(2 * swings) * Mathf::PI);
    return s * (s >= 0 ? 1.0f : e) * (1 - t);
}

}  // namespace detail

namespace {

using VectorGet = Vector3 (Transform::*)() const;
using VectorSet = void (Transform::*)(Vector3);
using QuaternionGet = Quaternion (Transform::*)() const;
using QuaternionSet = void (Transform::*)(Quaternion);

// Raw pointers are safe in these closures: the tween checks its target's
// handle before every call.
Tween VectorTween(const char* call, Transform* target, Vector3 to, float duration, VectorGet get,
                  VectorSet set) {
    if (!target)
        return detail::NullTarget(call);
    // The member pointers are called through the target on each read and write, so one body serves
    // position, local position and scale.
    return Tween::To([target, get] { return (target->*get)(); },
                     [target, set](Vector3 v) { (target->*set)(v); }, to, duration)
        .SetTarget(target);
}

Tween AxisTween(const char* call, Transform* target, float to, float duration, VectorGet get,
                VectorSet set, float Vector3::*axis) {
    if (!target)
        return detail::NullTarget(call);
    return Tween::To([target, get, axis] { return (target->*get)().*axis; },
                     [target, get, set, axis](float x) {
                         // Read afresh on each write: a vector kept from the start would undo what
                         // a tween of another axis has written since.
                         Vector3 v = (target->*get)();
                         v.*axis = x;
                         (target->*set)(v);
                     },
                     to, duration)
        .SetTarget(target);
}

// Slerp that follows overshooting eases past its ends.
Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    float d = Quaternion::Dot(a, b);
    // q and -q are the same rotation; flipping one when the dot product is negative takes the
    // shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    float wa = 1 - t;
    float wb = t;
    // For nearly equal rotations (under about 3.6 degrees apart) sin(th) is close to 0 and the
    // division would lose precision, so the linear weights stay. The test also keeps a dot product
    // rounded above 1 away from acos, which would return NaN.
    if (d < 0.9995f) {
        const float th = std::acos(d);
        const float s = std::sin(th);
        // These weights hold outside 0..1 too: at t = 1.1 wa turns negative and the rotation runs
        // on past b by a tenth of the arc.
        wa = std::sin((1 - t) * th) / s;
        wb = std::sin(t * th) / s;
    }
    return Quaternion(a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb,
                      a.w * wa + b.w * wb)
        .normalized();
}

Tween RotateTween(const char* call, Transform* target, Vector3 to, float duration, RotateMode mode,
                  QuaternionGet get, QuaternionSet set) {
    if (!target)
        return detail::NullTarget(call);
    // The modes differ in what they fix at the start: two sets of Euler angles, a start plus a
    // growing turn, or two quaternions.
    auto start = [target, to, mode, get, set](bool relative) -> Tween::Apply {
        const Quaternion q0 = (target->*get)();
        auto put = [target, set](Quaternion q) { (target->*set)(q); };
        switch (mode) {
            // Interpolates the angles, not the rotations, so whole turns survive: y from 0 to 1080
            // is at 540 halfway. Quaternions could not tell 1080 from 0.
            case RotateMode::FastBeyond360: {
                const Vector3 e0 = q0.eulerAngles();
                const Vector3 e1 = relative ? e0 + to : to;
                return [put, e0, e1](float t) {
                    put(Quaternion::Euler(detail::TweenLerp(e0, e1, t)));
                };
            }
            // The turn is scaled by t before it becomes a quaternion, so 720 turns twice.
            // Multiplying on the right turns about the object's own axes, on the left (next case)
            // about the parent's. The angles are an increment either way, so relative changes
            // nothing.
            case RotateMode::LocalAxisAdd:
                return [put, q0, to](float t) { put(q0 * Quaternion::Euler(to * t)); };
            case RotateMode::WorldAxisAdd:
                return [put, q0, to](float t) { put(Quaternion::Euler(to * t) * q0); };
            case RotateMode::Fast:
                break;
        }
        // Only the final orientation counts here: a relative turn of 360 degrees ends where it
        // began and shows no motion.
        const Quaternion q1 = relative ? q0 * Quaternion::Euler(to) : Quaternion::Euler(to);
        // At t == 1 the target itself is written, free of the slerp's rounding.
        return [put, q0, q1](float t) { put(t == 1 ? q1 : SlerpUnclamped(q0, q1, t)); };
    };
    return Tween::Create(target, duration, std::move(start));
}

// Waypoints closer than this to the point before them are the same point.
constexpr float kSamePoint = 1e-4f;

// A path measured once when its tween starts. Positions along it are found
// by length, so the object moves at constant speed.
class Path {
public:
    // Needs at least one point. A single point makes no segments, leaving one sample of length 0,
    // and Evaluate then returns that point without calling At, which needs two.
    Path(std::vector<Vector3> points, PathType type, int resolution)
        : points_(std::move(points)), type_(type) {
        const int segments = static_cast<int>(points_.size()) - 1;
        // One sample per straight segment is enough, since its chord is its exact length; a
        // curve's length is the sum of its chords.
        const int steps = type_ == PathType::Linear ? 1 : std::max(1, resolution);
        params_.push_back(0);
        lengths_.push_back(0);
        Vector3 previous = points_.front();
        for (int s = 0; s < segments; ++s) {
            for (int j = 1; j <= steps; ++j) {
                const double param = s + static_cast<double>(j) / steps;
                const Vector3 p = At(param);
                lengths_.push_back(lengths_.back() + Vector3::Distance(previous, p));
                params_.push_back(param);
                previous = p;
            }
        }
    }

    // Progress beyond the ends stays on the end points, so an overshooting ease does not leave the
    // path.
    Vector3 Evaluate(float t) const {
        if (t >= 1)
            return points_.back();
        const double total = lengths_.back();
        if (t <= 0 || total <= 0)
            return points_.front();
        const double d = t * total;
        // Finds the first sample farther along than d; as d > 0 and the first length is 0, k is at
        // least 1 and lo is valid. For a linear path through x = 0, 1, 4 the lengths are 0, 1, 4:
        // t = 0.5 gives d = 2, between samples 1 and 2, so w = 1/3, the param is 1.33 and x = 2,
        // half the way.
        const size_t k = static_cast<size_t>(std::upper_bound(lengths_.begin(), lengths_.end(), d) -
                                             lengths_.begin());
        const size_t hi = std::min(k, lengths_.size() - 1);
        const size_t lo = hi - 1;
        const double span = lengths_[hi] - lengths_[lo];
        const double w = span > 0 ? (d - lengths_[lo]) / span : 0;
        return At(params_[lo] + (params_[hi] - params_[lo]) * w);
    }

private:
    // The point at param = segment index + fraction along it.
    Vector3 At(double param) const {
        // The index of the last segment. The clamp puts the path's end in it with u = 1: for three
        // points, param 2 becomes segment 1 at its far end.
        const int last = static_cast<int>(points_.size()) - 2;
        const int s = std::clamp(static_cast<int>(std::floor(param)), 0, last);
        const float u = static_cast<float>(param - s);
        const Vector3& p1 = points_[s];
        const Vector3& p2 = points_[s + 1];
        if (type_ == PathType::Linear)
            return detail::TweenLerp(p1, p2, u);
        // The ends repeat their point, so the curve starts and stops along
        // its first and last chords.
        const Vector3& p0 = points_[std::max(s - 1, 0)];
        const Vector3& p3 = points_[std::min(s + 2, last + 1)];
        const float u2 = u * u;
        const float u3 = u2 * u;
        // The uniform Catmull-Rom cubic: u = 0 gives p1 and u = 1 gives p2. The slope is (p2 - p0)
        // / 2 at p1 and (p3 - p1) / 2 at p2, so neighbouring segments join without a kink.
        return (p1 * 2 + (p2 - p0) * u + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * u2 +
                (p1 * 3 - p0 - p2 * 3 + p3) * u3) *
               0.5f;
    }

    std::vector<Vector3> points_;
    PathType type_;
    // Grows in step with lengths_, one entry each per sample. The lengths must never decrease, as
    // Evaluate searches them by bisection.
    std::vector<double> params_;   // per sample
    std::vector<double> lengths_;  // path length up to each sample
};

Tween PathTween(const char* call, Transform* target, std::vector<Vector3> waypoints, float duration,
                PathType type, int resolution, VectorGet get, VectorSet set) {
    if (!target)
        return detail::NullTarget(call);
    auto start = [target, waypoints = std::move(waypoints), type, resolution, get,
                  set](bool relative) -> Tween::Apply {
        // The start is always the first point, so Path never gets an empty list; if every waypoint
        // is dropped, the object stays here.
        const Vector3 from = (target->*get)();
        std::vector<Vector3> points{from};
        for (const Vector3& w : waypoints) {
            // Relative waypoints are offsets from the start, not from each other: from x = 1,
            // waypoints 1 and 2 lead to 2 and 3.
            const Vector3 p = relative ? from + w : w;
            // A point on top of the one before adds no way to go, and as the
            // neighbour of a curve's end it bends the curve back on itself:
            // callers often pass the start again as the first waypoint.
            if (Vector3::Distance(p, points.back()) > kSamePoint)
                points.push_back(p);
        }
        // Shared, so copying the returned closure copies a pointer and not the sample tables.
        auto path = std::make_shared<const Path>(std::move(points), type, resolution);
        return [target, set, path](float t) { (target->*set)(path->Evaluate(t)); };
    };
    return Tween::Create(target, duration, std::move(start));
}

Tween PunchTween(const char* call, Transform* target, Vector3 punch, float duration, int vibrato,
                 float elasticity, VectorGet get, VectorSet set) {
    if (!target)
        return detail::NullTarget(call);
    // The relative flag is ignored, because a punch is always an offset from the value found at
    // the start.
    auto start = [target, punch, vibrato, elasticity, get, set](bool) -> Tween::Apply {
        const Vector3 from = (target->*get)();
        return [target, set, from, punch, vibrato, elasticity](float t) {
            const float k = detail::PunchShape(t, vibrato, elasticity);
            (target->*set)(k == 0 ? from : from + punch * k);
        };
    };
    return Tween::Create(target, duration, std::move(start));
}

}  // namespace

// World space: a parent that moves meanwhile does not shift the goal. The local variants below run
// in the parent's space, so the parent carries the motion along.
Tween DOMove(Transform* target, Vector3 to, float duration) {
    return VectorTween("DOMove", target, to, duration, &Transform::position,
                       &Transform::SetPosition);
}
Tween DOMoveX(Transform* target, float to, float duration) {
    return AxisTween("DOMoveX", target, to, duration, &Transform::position, &Transform::SetPosition,
                     &Vector3::x);
}
Tween DOMoveY(Transform* target, float to, float duration) {
    return AxisTween("DOMoveY", target, to, duration, &Transform::position, &Transform::SetPosition,
                     &Vector3::y);
}
Tween DOMoveZ(Transform* target, float to, float duration) {
    return AxisTween("DOMoveZ", target, to, duration, &Transform::position, &Transform::SetPosition,
                     &Vector3::z);
}
Tween DOLocalMove(Transform* target, Vector3 to, float duration) {
    return VectorTween("DOLocalMove", target, to, duration, &Transform::localPosition,
                       &Transform::SetLocalPosition);
}
Tween DOLocalMoveX(Transform* target, float to, float duration) {
    return AxisTween("DOLocalMoveX", target, to, duration, &Transform::localPosition,
                     &Transform::SetLocalPosition, &Vector3::x);
}
Tween DOLocalMoveY(Transform* target, float to, float duration) {
    return AxisTween("DOLocalMoveY", target, to, duration, &Transform::localPosition,
                     &Transform::SetLocalPosition, &Vector3::y);
}
Tween DOLocalMoveZ(Transform* target, float to, float duration) {
    return AxisTween("DOLocalMoveZ", target, to, duration, &Transform::localPosition,
                     &Transform::SetLocalPosition, &Vector3::z);
}

Tween DOScale(Transform* target, Vector3 to, float duration) {
    return VectorTween("DOScale", target, to, duration, &Transform::localScale,
                       &Transform::SetLocalScale);
}
// Sets one goal for all three axes, so a scale of (1, 2, 1) sent to 3 ends uniform, with each axis
// covering its own distance.
Tween DOScale(Transform* target, float to, float duration) {
    return VectorTween("DOScale", target, {to, to, to}, duration, &Transform::localScale,
                       &Transform::SetLocalScale);
}
Tween DOScaleX(Transform* target, float to, float duration) {
    return AxisTween("DOScaleX", target, to, duration, &Transform::localScale,
                     &Transform::SetLocalScale, &Vector3::x);
}
Tween DOScaleY(Transform* target, float to, float duration) {
    return AxisTween("DOScaleY", target, to, duration, &Transform::localScale,
                     &Transform::SetLocalScale, &Vector3::y);
}
Tween DOScaleZ(Transform* target, float to, float duration) {
    return AxisTween("DOScaleZ", target, to, duration, &Transform::localScale,
                     &Transform::SetLocalScale, &Vector3::z);
}

Tween DORotate(Transform* target, Vector3 to, float duration, RotateMode mode) {
    return RotateTween("DORotate", target, to, duration, mode, &Transform::rotation,
                       &Transform::SetRotation);
}
// Works on the rotation relative to the parent, so WorldAxisAdd turns about the parent's axes here
// and about the world's in DORotate.
Tween DOLocalRotate(Transform* target, Vector3 to, float duration, RotateMode mode) {
    return RotateTween("DOLocalRotate", target, to, duration, mode, &Transform::localRotation,
                       &Transform::SetLocalRotation);
}

Tween DOPath(Transform* target, std::vector<Vector3> waypoints, float duration, PathType type,
             int resolution) {
    return PathTween("DOPath", target, std::move(waypoints), duration, type, resolution,
                     &Transform::position, &Transform::SetPosition);
}
// Start and waypoints are both in the parent's space, so the whole path follows the parent.
Tween DOLocalPath(Transform* target, std::vector<Vector3> waypoints, float duration, PathType type,
                  int resolution) {
    return PathTween("DOLocalPath", target, std::move(waypoints), duration, type, resolution,
                     &Transform::localPosition, &Transform::SetLocalPosition);
}

Tween DOPunchScale(Transform* target, Vector3 punch, float duration, int vibrato,
                   float elasticity) {
    return PunchTween("DOPunchScale", target, punch, duration, vibrato, elasticity,
                      &Transform::localScale, &Transform::SetLocalScale);
}
// Swings the local position, so the object can shake while its parent moves.
Tween DOPunchPosition(Transform* target, Vector3 punch, float duration, int vibrato,
                      float elasticity) {
    return PunchTween("DOPunchPosition", target, punch, duration, vibrato, elasticity,
                      &Transform::localPosition, &Transform::SetLocalPosition);
}

}  // namespace ge
