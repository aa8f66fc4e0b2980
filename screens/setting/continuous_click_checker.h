#pragma once
// Counts quick taps: a tap less than one second after the previous one
// continues the series, any other starts a new one at 1. Lives for the run.

#include "gameengine/core/datetime.h"

namespace RareDaros::Quillory::Setting {

class ContinuousClickChecker {
public:
    static ContinuousClickChecker& instance();

    void Check(ge::DateTime time);
    int GetClickCount() const { return m_clickCount; }
    void ClearClickCount() { m_clickCount = 0; }

private:
    ge::DateTime m_currentDateTime = ge::DateTime::MinValue();
    int m_clickCount = 0;
};

}  // namespace RareDaros::Quillory::Setting
