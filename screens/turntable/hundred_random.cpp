/*
 * Walks the running sum of a percentage table to turn one uniform draw into an index; the
 * constructor only checks the table, and GetRandomIndex hands its draw to IndexOf.
 */
#include "screens/turntable/hundred_random.h"

#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Turntable {

HundredRandom::HundredRandom(std::vector<float> probabilitys)
    : m_probabilitys(std::move(probabilitys)) {
    float sum = 0;
    for (float p : m_probabilitys)
        sum += p;
    if (m_probabilitys.empty() || sum != 100.0f)
        ge::Log::Warning("all probability not 100");
}

int HundredRandom::GetRandomIndex(ge::Random& random) const {
    return IndexOf(random.Range(0.0f, 100.0f));
}

int HundredRandom::IndexOf(float r) const {
    float sum = 0;
    for (size_t i = 0; i < m_probabilitys.size(); ++i) {
        // With weights 5, 5, 20 a draw of 7 passes the sum 5, stops at 10 and gives index 1.
        sum += m_probabilitys[i];
        if (sum >= r)
            return static_cast<int>(i);
    }
    return 0;
}

}  // namespace RareDaros::Quillory::Turntable
