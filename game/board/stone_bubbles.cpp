/*
 * Sets the codes of four colourless kinds and gives two of them, stone and spiky, a shared fall
 * that ends in a break on the ground.
 */
#include "game/board/stone_bubbles.h"

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

QL_BUBBLE_KIND(StoneBubble, BubbleType::BUBBLE_STONE);
QL_BUBBLE_KIND(SpineBubble, BubbleType::BUBBLE_SPINE);
QL_BUBBLE_KIND(RainbowBubble, BubbleType::BUBBLE_RAINBOW);
QL_BUBBLE_KIND(TransparentBubble, BubbleType::BUBBLE_TRANSPARENT);

// The kinds built on this class differ only in these three values, so their constructors need no
// fall or landing code of their own.
GroundBreakingBubble::GroundBreakingBubble(int bubbleType, int landingEffect, bool logCollisions)
    : landingEffect_(landingEffect), logCollisions_(logCollisions) {
    m_bubbleType = bubbleType;
}

StoneBubble::StoneBubble()
    : GroundBreakingBubble(BubbleType::BUBBLE_STONE, EffectType::ZAQ_dh, true) {}
SpineBubble::SpineBubble()
    : GroundBreakingBubble(BubbleType::BUBBLE_SPINE, EffectType::CQ_dh, false) {}

RainbowBubble::RainbowBubble() {
    m_bubbleType = BubbleType::BUBBLE_RAINBOW;
}

TransparentBubble::TransparentBubble() {
    m_bubbleType = BubbleType::BUBBLE_TRANSPARENT;
}

BubbleEventPtr GroundBreakingBubble::OnDrop(BubbleMap& map) {
    return FallEvent(map, FallStyle{.postActiveClear = false, .logCollisions = logCollisions_});
}

void GroundBreakingBubble::OnLand(BubbleMap& map) {
    PlaySound("ground_broken");
    // Read before ReleaseNode gives the node away, because both effects and the score still need
    // the spot.
    const ge::Vector3 at = NodeWorldPosition();
    ReleaseNode(map);
    PlayStaticEffect(map, landingEffect_, at);
    PlayStaticEffect(map, EffectType::DL_yan, at);
    EndFall();
    // The combo count is the one at landing, which may differ from the one when the fall began.
    ShowScore(map, GetDropScore(map.comboCount), at);
}

}  // namespace RareDaros::Quillory::Game
