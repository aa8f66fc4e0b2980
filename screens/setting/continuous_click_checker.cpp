/*
 * Keeps the length of the current tap series in one shared instance, comparing each tap's time
 * with that of the tap before.
 */
#include "screens/setting/continuous_click_checker.h"

namespace RareDaros::Quillory::Setting {

ContinuousClickChecker& ContinuousClickChecker::instance() {
    static ContinuousClickChecker checker;
    return checker;
}

void ContinuousClickChecker::Check(ge::DateTime time) {
    // Taps at 0.0, 0.9 and 1.8 s count 1, 2 and 3, since the gap is measured from the previous
    // tap, not the first; a gap of exactly one second restarts at 1.
    if (time.Ticks() - m_currentDateTime.Ticks() < ge::TimeSpan::TicksPerSecond)
        ++m_clickCount;
    else
        m_clickCount = 1;
    m_currentDateTime = time;
}

}  // namespace RareDaros::Quillory::Setting
