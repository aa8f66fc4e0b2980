#pragma once
// Stand-in until the real ResManager is written: a runtime manager that loads
// and does nothing else. The real one replaces this file and keeps the
// registered class name "PirnEngine.ResManager".

#include "framework/core/gobject.h"
#include "framework/managers/i_res_manager.h"

namespace PirnEngine {

class ResManager final : public GBehavior, public IResManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
    void ReleaseAssetPackages() override {}
};

}  // namespace PirnEngine
