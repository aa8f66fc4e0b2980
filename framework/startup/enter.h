#pragma once
// The scene entry: the one component of the first scene. When it starts it
// begins the runtime's StartupWatch, loads the scene "Main" in the
// background and waits until the load has finished; the switch to "Main"
// then ends it with its scene. A "Main" that does not load is the engine's
// logged scene-load error, which fails the watched start-up. Main thread
// only.

#include "framework/core/gobject.h"
#include "gameengine/core/routine.h"

namespace PirnEngine {

class Enter final : public GBehavior {
public:
    static constexpr const char* kMainScene = "Main";

protected:
    void Start() override;

private:
    ge::Routine LoadMain();
};

}  // namespace PirnEngine
