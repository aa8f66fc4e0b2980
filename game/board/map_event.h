#pragma once
// Board events: bubbles report what the level must know (shots added or
// taken, score, a rescued dragon, a cleared goal bubble, a fallen boss)
// through the board, which calls the level's one handler for the type at
// once. Also EndFlag, on which a shot's playback waits for a phase.
//
// Main thread only.

#include <any>
#include <map>
#include <memory>
#include <string>

#include "gameengine/core/delegate.h"

namespace RareDaros::Quillory::Game {

class MapEventType {
public:
    static constexpr int BUBBLE_ADD = 1;  // three more shots
    static constexpr int BUBBLE_DEL = 2;  // two shots fewer
    static constexpr int SCORE_ADD = 3;   // points in intValue
    static constexpr int DRAGON_SAVE = 4;
    static constexpr int ACTIVE_CLEAR = 5;  // a bubble that counts for the clear goal left
    static constexpr int BOSS_KILL = 6;
};

// The record of a board event; most events are posted without one.
class MapEvent {
public:
    int intValue = 0;
    std::string stringValue;
    std::any data;
};

using MapEventHandler = ge::Action<std::shared_ptr<MapEvent>>;

// One handler per event type.
class MapEventRegistry {
public:
    // Replaces any earlier handler of the type.
    void Register(int type, MapEventHandler handler);
    void UnRegister(int type);
    // Calls the type's handler at once, on the calling thread, with the
    // record (which may be null); nothing when none is registered or it is empty.
    void Post(int type, const std::shared_ptr<MapEvent>& mapEvent) const;

private:
    std::map<int, MapEventHandler> handlers_;
};

// Set by a deferred action when its phase has played; a shot resolver makes
// one per phase and waits until isEnd.
class EndFlag {
public:
    bool isEnd = false;
};

}  // namespace RareDaros::Quillory::Game
