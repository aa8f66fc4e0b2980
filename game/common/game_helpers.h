#pragma once
// Small shared helpers of the game: routines on the framework's host, a
// delayed action, the coin display text, and the folder of the level
// editor's writers.
//
// Main thread only.

#include <string>

#include "framework/modules/hotfixed_object.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/routine.h"

namespace RareDaros::Quillory::Common {

// Starts a routine on the facade's host (the engine object), owned by no
// game object: it runs to its end unless the host goes. For work that must
// outlive whoever started it (a delayed action, a falling bubble that keeps
// itself alive in its own routine). No host: ge::NullReferenceException
// naming "gbehavior", and the routine does not start.
ge::RoutineHandle StartHostRoutine(ge::Routine routine);

class TaskHandler : public PirnEngine::HotfixedObject {
public:
    // Runs `action` once (when set) after `delay` seconds of game time, on a
    // later frame even for a delay of 0. Nothing cancels it.
    void HandleDelay(float delay, ge::Action<> action);
};

class CoinFormat {
public:
    // Up to 100000 the plain number ("100000"); above, coin / 10000 in
    // single precision, widened, rounded to two decimals (ties to even) and
    // written in its shortest form, followed by 万: 123456 gives "12.35万",
    // 200000 gives "20万".
    static std::string Format(int coin);
    // Truncates toward zero first: 99999.9 gives "99999".
    static std::string Format(float coin);
};

class PathUtil {
public:
    // The application's streaming-assets folder followed by "/LevelData",
    // created when missing. Only the level editor's writers use it.
    static std::string GetPath();
};

}  // namespace RareDaros::Quillory::Common
