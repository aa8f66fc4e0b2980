#pragma once
// The development switch (the program's --dev), per runtime
// (ge::Runtime::Service<DevelopmentSwitch>()). Only with it do the screens
// show the aids that wipe or unlock progress: the map's buttons that delete
// every stored setting and make level 120 the current level, and the
// settings' quick taps on the version that switch the current level between
// 1 and 260. A player's build never sets it.

namespace RareDaros::Quillory::Common {

struct DevelopmentSwitch {
    bool enabled = false;
};

// Whether the running program was started with the switch.
bool DevelopmentAidsOn();

}  // namespace RareDaros::Quillory::Common
