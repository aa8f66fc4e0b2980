#pragma once
// The module facade's shared state. The facade's operations come with the
// module facade itself; what exists now is its routine host, which
// HotfixedPlugin sets at start-up.

#include "framework/core/gobject.h"
#include "gameengine/core/object.h"

namespace PirnEngine {

class HotfixedObject {
public:
    virtual ~HotfixedObject() = default;

    // The component that hosts the facade's frame-stepped routines (the
    // engine). Reads null once it is destroyed.
    static inline ge::Handle<GBehavior> gbehavior;
};

}  // namespace PirnEngine
