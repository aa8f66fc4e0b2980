#pragma once
// Stand-in until the real DataCacher is written: a runtime manager that loads
// and does nothing else. The real one replaces this file and keeps the
// registered class name "PirnEngine.DataCacher".

#include "framework/core/gobject.h"
#include "framework/managers/i_data_cacher.h"

namespace PirnEngine {

class DataCacher final : public GBehavior, public IDataCacher {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
};

}  // namespace PirnEngine
