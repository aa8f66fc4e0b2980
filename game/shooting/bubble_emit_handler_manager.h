#pragma once
// BubbleEmitHandlerManager: the shot handlers by the kind code of the
// launched bubble. The level fills it once when it loads (the five colours
// share one NormalBubbleEmitHandler; 24 rainbow, 25 fire, 13 lightning) and
// asks it for each shot.
//
// Handle is the safe road for a shot: a code without a handler is logged,
// the shot's node goes back to the bubble factory and both callbacks run,
// so the level gets control back instead of calling a null handler.
//
// Ownership: shares its handlers with whoever registered them. Main thread only.

#include <map>
#include <memory>

#include "game/shooting/bubble_emit_handler.h"

namespace RareDaros::Quillory::Game {

class BubbleEmitHandlerManager {
public:
    BubbleEmitHandlerManager() = default;

    // The first registration of a code wins; a later one is ignored.
    void AddFireBubbleAdapter(int bubbleType, std::shared_ptr<BubbleEmitHandler> bubbleAdapter);
    // The handler of the code, or null.
    std::shared_ptr<BubbleEmitHandler> GetBubbleAdapter(int bubbleType) const;

    // Resolves the shot with the handler of its kind (see above for a miss).
    void Handle(const std::shared_ptr<BubbleMap>& bubbleMap,
                const std::shared_ptr<Bubble>& fireBubble, ge::Action<> handleDataCallback,
                ge::Action<> handleEndCallback) const;
    // Every handler's bonus shots come from this launcher.
    void SetEmitController(const std::shared_ptr<IEmitController>& controller) const;
    // The level is leaving or restarting: every running turn stops.
    void CancelAll() const;

private:
    std::map<int, std::shared_ptr<BubbleEmitHandler>> m_adapterDict;
};

}  // namespace RareDaros::Quillory::Game
