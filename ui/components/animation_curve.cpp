/*
 * Evaluates a keyed curve by cubic Hermite interpolation between the two keys around a time, and
 * registers the fields of keys and curve by name.
 */
#include "ui/components/animation_curve.h"

#include "gameengine/core/class_registry.h"

namespace PirnEngine {

GE_REGISTER(CurveKey, "PirnEngine.CurveKey")
    .Field("time", &CurveKey::time)
    .Field("value", &CurveKey::value)
    .Field("inTangent", &CurveKey::inTangent)
    .Field("outTangent", &CurveKey::outTangent);
GE_REGISTER(AnimationCurve, "PirnEngine.AnimationCurve").Field("keys", &AnimationCurve::keys);

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty())
        return 0;
    if (t <= keys.front().time)
        return keys.front().value;
    if (t >= keys.back().time)
        return keys.back().value;
    // Here t lies strictly between the first and last key times, so there are at least two keys
    // and the scan stops in range.
    size_t i = 1;
    while (keys[i].time < t)
        ++i;
    const CurveKey& a = keys[i - 1];
    const CurveKey& b = keys[i];
    const float dt = b.time - a.time;
    if (dt <= 0)
        return b.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes over time, so `dt` scales them to the segment. With flat tangents and
    // values 0 and 1, s = 0.25 gives 0.15625.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace PirnEngine
