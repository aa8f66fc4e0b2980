/*
 * Helpers for the bubble kinds that answer a missing factory, template, container or audio service
 * with null, an unchanged value or a log line.
 */
#include "game/board/kind_support.h"

#include "framework/modules/hotfixed_object.h"
#include "game/board/bubble_map.h"
#include "gameengine/core/errors.h"
#include "gameengine/core/log.h"

namespace RareDaros::Quillory::Game {

BubblePtr MakeBoundBubble(BubbleMap& map, int bubbleType) {
    if (!map.bubbleFactory)
        return nullptr;
    BubblePtr bubble = map.bubbleFactory->GenerateBubble(bubbleType);
    if (!bubble)
        return nullptr;
    // The bubble made above is simply let go when no node follows, so Init never sees a null node.
    ge::GameObject* node = map.bubbleFactory->GenerateBubbleEntity(bubbleType);
    if (!node)
        return nullptr;
    bubble->Init(node->transform());
    return bubble;
}

ge::Vector3 ToEffectSpace(BubbleMap& map, ge::Vector3 worldPosition) {
    ge::Transform* effects = map.GetEffectContainer();
    return effects ? effects->InverseTransformPoint(worldPosition) : worldPosition;
}

void PlaySoundWithoutOverlay(const std::string& sfxName) {
    // A failed sound must not stop the reaction that asked for it; exceptions of other types still
    // pass through.
    try {
        PirnEngine::HotfixedObject::PlaySfxWithoutOverlay(sfxName);
    } catch (const ge::Exception& e) {
        ge::Log::Warning("bubble sound \"" + sfxName + "\" not played: " + e.what());
    }
}

}  // namespace RareDaros::Quillory::Game
