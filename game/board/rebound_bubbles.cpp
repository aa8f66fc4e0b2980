#include "game/board/rebound_bubbles.h"

#include <cmath>

#include "game/board/bubble_factory.h"
#include "game/board/bubble_map.h"
#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

QL_BUBBLE_KIND(ReboundBubbleH, BubbleType::BUBBLE_REBOUND_H);
QL_BUBBLE_KIND(ReboundBubbleLU, BubbleType::BUBBLE_REBOUND_LU);
QL_BUBBLE_KIND(ReboundBubbleRU, BubbleType::BUBBLE_REBOUND_RU);

namespace {
// The stored unit vectors of the turned kinds' face ends.
constexpr float kS = 0.25881904f;
constexpr float kC = 0.9659258f;
}  // namespace

void ReboundBubble::Init(ge::Transform* transform) {
    Bubble::Init(transform);
    m_body = transform ? transform->Find("Body") : nullptr;
}

void ReboundBubble::TurnBody(float zDegrees) {
    if (ge::Transform* b = m_body.get())
        b->SetLocalEulerAngles({0, 0, zDegrees});
}

ge::Vector3 ReboundBubble::FacePoint(float x, float y) const {
    const float r = Width * std::sqrt(2.0f);
    return localPosition() + ge::Vector3{x * r, y * r, 0};
}

BubbleEventPtr ReboundBubble::OnDrop(BubbleMap& map) {
    return FallEvent(map, FallStyle{.postActiveClear = true, .logCollisions = true});
}

void ReboundBubble::OnLand(BubbleMap& map) {
    PlaySound("ground_broken");
    const ge::Vector3 at = NodeWorldPosition();
    ReleaseNode(map);
    PlayStaticEffect(map, EffectType::Rebound, at);
    EndFall();
    ShowScore(map, GetDropScore(map.comboCount), at);
}

// ---- the kinds

ReboundBubbleH::ReboundBubbleH() {
    m_bubbleType = BubbleType::BUBBLE_REBOUND_H;
}
void ReboundBubbleH::Init(ge::Transform* transform) {
    ReboundBubble::Init(transform);
    TurnBody(0);
}
// The square's corners: exactly W from the centre on each axis.
ge::Vector3 ReboundBubbleH::ReboundLine1P1() const {
    return localPosition() + ge::Vector3{-Width, -Width, 0};
}
ge::Vector3 ReboundBubbleH::ReboundLine1P2() const {
    return localPosition() + ge::Vector3{Width, -Width, 0};
}
ge::Vector3 ReboundBubbleH::ReboundLine2P1() const {
    return localPosition() + ge::Vector3{-Width, Width, 0};
}
ge::Vector3 ReboundBubbleH::ReboundLine2P2() const {
    return localPosition() + ge::Vector3{Width, Width, 0};
}

ReboundBubbleLU::ReboundBubbleLU() {
    m_bubbleType = BubbleType::BUBBLE_REBOUND_LU;
}
void ReboundBubbleLU::Init(ge::Transform* transform) {
    ReboundBubble::Init(transform);
    TurnBody(60);
}
ge::Vector3 ReboundBubbleLU::ReboundLine1P1() const {
    return FacePoint(kS, -kC);
}
ge::Vector3 ReboundBubbleLU::ReboundLine1P2() const {
    return FacePoint(kC, kS);
}
ge::Vector3 ReboundBubbleLU::ReboundLine2P1() const {
    return FacePoint(-kC, -kS);
}
ge::Vector3 ReboundBubbleLU::ReboundLine2P2() const {
    return FacePoint(-kS, kC);
}

ReboundBubbleRU::ReboundBubbleRU() {
    m_bubbleType = BubbleType::BUBBLE_REBOUND_RU;
}
void ReboundBubbleRU::Init(ge::Transform* transform) {
    ReboundBubble::Init(transform);
    TurnBody(-60);
}
ge::Vector3 ReboundBubbleRU::ReboundLine1P1() const {
    return FacePoint(-kC, kS);
}
ge::Vector3 ReboundBubbleRU::ReboundLine1P2() const {
    return FacePoint(-kS, -kC);
}
ge::Vector3 ReboundBubbleRU::ReboundLine2P1() const {
    return FacePoint(kS, kC);
}
ge::Vector3 ReboundBubbleRU::ReboundLine2P2() const {
    return FacePoint(kC, -kS);
}

}  // namespace RareDaros::Quillory::Game
