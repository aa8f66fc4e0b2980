#pragma once
// An animation curve: keys of (time, value) with in and out tangents,
// evaluated as cubic Hermite segments and held flat outside the keys. It
// shapes tweens in place of an ease (ge::Tween::SetEase(curve)), where its
// ends are not forced to 0 and 1.
//
// In templates (a registered record, "PirnEngine.AnimationCurve"):
//   <field name="m_curve"><field name="keys">
//     <item><field name="time">0</field><field name="value">0</field>
//           <field name="outTangent">2</field></item>
//     <item><field name="time">1</field><field name="value">1</field></item>
//   </field></field>
// Keys must be in ascending time. Pure; safe from any thread.

#include <vector>

namespace PirnEngine {

struct CurveKey {
    float time = 0;
    float value = 0;
    float inTangent = 0;
    float outTangent = 0;
};

struct AnimationCurve {
    std::vector<CurveKey> keys;

    bool empty() const { return keys.empty(); }
    // 0 without keys.
    float Evaluate(float t) const;
};

}  // namespace PirnEngine
