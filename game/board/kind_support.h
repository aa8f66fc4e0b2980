#pragma once
// Small pieces the bubble kinds share: a new bubble of a code bound to a
// node of its kind, the effect container's space, and a sound played at
// most once a frame. Main thread only.

#include <string>

#include "game/board/bubble.h"

namespace RareDaros::Quillory::Game {

// A new bubble of the code bound to a node from its pool (under the bubble
// container), or null when the code has no kind or no template: a bubble
// without a node must never enter the grid.
BubblePtr MakeBoundBubble(BubbleMap& map, int bubbleType);
// A world position in the effect container's local space (unchanged
// without one).
ge::Vector3 ToEffectSpace(BubbleMap& map, ge::Vector3 worldPosition);
// Plays a sound at most once a frame; a missing audio service is logged.
void PlaySoundWithoutOverlay(const std::string& sfxName);

}  // namespace RareDaros::Quillory::Game
