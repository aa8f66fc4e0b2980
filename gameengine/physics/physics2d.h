#pragma once
// The engine's 2D physics, on Box2D 2.4: bodies, colliders, collision
// callbacks and the static facade game code calls.
//
// Units: everything the engine shows is in the board's units (a cell is
// 102.67 wide, the screen 1080 across). Box2D is tuned for objects of 0.1 to
// 10 m, so the adaptor converts at its boundary, and only there, with
// kUnitsPerMetre: a bubble is about 1 m, the screen about 11 m. Gravity is
// therefore 981 units/s² by default (9.81 m/s²).
//
// Every call needs a live Runtime (InvalidOperationException otherwise) and
// runs on the main thread.

#include <limits>
#include <vector>

#include "gameengine/physics/collider2d.h"
#include "gameengine/physics/collision2d.h"
#include "gameengine/physics/rigidbody2d.h"

namespace ge {

struct RaycastHit2D {
    Handle<Collider2D> collider;
    Vector2 point;       // world, units
    Vector2 normal;      // of the surface hit
    float distance = 0;  // from the origin, units
    float fraction = 0;  // of the cast distance
    explicit operator bool() const { return collider.get() != nullptr; }
};

class Physics2D {
public:
    // The one place board units meet Box2D metres.
    static constexpr float kUnitsPerMetre = 100.0f;
    // 9.81 m/s² downwards, in units (written out: 9.81f * 100 rounds off 981).
    static constexpr Vector2 kDefaultGravity{0, -981.0f};

    // Units/s²; default (0, -981).
    static Vector2 gravity();
    static void SetGravity(Vector2 unitsPerSecondSquared);

    // Colliders (triggers too) of simulated bodies that overlap the circle, in
    // the order they were enabled; the first of them, or null.
    static std::vector<Collider2D*> OverlapCircleAll(Vector2 point, float radius);
    static Collider2D* OverlapCircle(Vector2 point, float radius);

    // The nearest collider (triggers too) along the ray, ignoring those the
    // origin lies inside; an empty hit when none, or for a zero direction.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction,
                                float distance = std::numeric_limits<float>::infinity());
};

}  // namespace ge
