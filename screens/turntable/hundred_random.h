#pragma once
// A weighted pick over percentages: r uniform in [0, 100] (both ends), the
// first index whose running sum reaches r (a value on a boundary belongs to
// the lower index), 0 when none does (weights summing below 100). Weights
// not summing to exactly 100 are logged and still used.

#include <vector>

#include "gameengine/core/random.h"

namespace RareDaros::Quillory::Turntable {

class HundredRandom {
public:
    explicit HundredRandom(std::vector<float> probabilitys);

    int GetRandomIndex(ge::Random& random) const;
    // The pick for a given draw r.
    int IndexOf(float r) const;

private:
    std::vector<float> m_probabilitys;
};

}  // namespace RareDaros::Quillory::Turntable
