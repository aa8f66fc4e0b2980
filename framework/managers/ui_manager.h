#pragma once
// Stand-in until the real UIManager is written: a runtime manager that loads
// and does nothing else (its start-up calls do nothing; no UI package
// loads). The real one replaces this file and keeps the registered class
// name "PirnEngine.UIManager".

#include "framework/core/gobject.h"
#include "framework/managers/i_ui_manager.h"

namespace PirnEngine {

class UIManager final : public GBehavior, public IUIManager {
public:
    void Load(ge::Behaviour*, const Senders&) override {}
    void UnLoad() override {}
    void InitUIWidgetPaths() override {}
    bool LoadUIPackage(const std::string&) override { return false; }
};

}  // namespace PirnEngine
