#pragma once
// What the board model needs of a bubble and of a chain piece, and the kind
// tests it makes from their codes.
//
// The board is written against two concepts rather than the bubble and
// chain classes themselves, so the model can be built and tested before
// them and the classes plug in by providing the accessors the game already
// names:
//   bubble: GetBubbleType() (the kind code), GetColor() (1-5, 0 none),
//           GetActive() (counts for the clear goal), collideWidth() (hit
//           radius of the aim), GetPoint() / SetPoint(CellPoint) (its cell);
//   chain:  GetChainType(), GetIsLock() (a lock over its bubble: lets the
//           bubble join a same-colour group), SetPoint(CellPoint).
// Every kind's constructor sets its code and nothing changes it later, so
// the family tests below (colour bubble, cloud, mirror, transparent, boss)
// read the code instead of asking the object's class.

#include <concepts>

#include "game/board/cell_point.h"
#include "game/common/game_types.h"

namespace RareDaros::Quillory::Game {

template <class B>
concept BoardBubble = requires(B& b, CellPoint p) {
    { b.GetBubbleType() } -> std::convertible_to<int>;
    { b.GetColor() } -> std::convertible_to<int>;
    { b.GetActive() } -> std::convertible_to<bool>;
    { b.collideWidth() } -> std::convertible_to<float>;
    { b.GetPoint() } -> std::convertible_to<CellPoint>;
    b.SetPoint(p);
};

template <class C>
concept BoardChain = requires(C& c, CellPoint p) {
    { c.GetChainType() } -> std::convertible_to<int>;
    { c.GetIsLock() } -> std::convertible_to<bool>;
    c.SetPoint(p);
};

// The colour family: the five plain colours, the dragons and the random bubble.
constexpr bool IsColorBubbleType(int t) {
    return (t >= BubbleType::BUBBLE_BLUE && t <= BubbleType::BUBBLE_DRAGON_YELLOW) ||
           t == BubbleType::BUBBLE_RANDOM;
}
constexpr bool IsPlainColorType(int t) {
    return t >= BubbleType::BUBBLE_BLUE && t <= BubbleType::BUBBLE_YELLOW;
}
constexpr bool IsDragonBubbleType(int t) {
    return t >= BubbleType::BUBBLE_DRAGON_BLUE && t <= BubbleType::BUBBLE_DRAGON_YELLOW;
}
constexpr bool IsReboundBubbleType(int t) {
    return t >= BubbleType::BUBBLE_REBOUND_H && t <= BubbleType::BUBBLE_REBOUND_RU;
}
// The kinds whose constructor sets the active flag: 1-19 and 22.
constexpr bool IsActiveBubbleType(int t) {
    return (t >= BubbleType::BUBBLE_BLUE && t <= BubbleType::BUBBLE_RANDOM) ||
           t == BubbleType::BUBBLE_BOMB;
}
// Codes that name a bubble kind: 1-32 without 23.
constexpr bool IsKnownBubbleType(int t) {
    return t >= BubbleType::BUBBLE_BLUE && t <= BubbleType::BUBBLE_TRANSPARENT && t != 23;
}
// Codes that name a chain piece: 1000-2900 in steps of 100.
constexpr bool IsKnownChainType(int c) {
    return c >= ChainType::LOCK_LEFT_RIGHT_TWO && c <= ChainType::CHAIN_END_RIGHT_DOWN &&
           c % 100 == 0;
}
constexpr bool IsLockChainType(int c) {
    return c >= ChainType::LOCK_LEFT_RIGHT_TWO && c <= ChainType::LOCK_LEFTDOWN_RIGHTDOWN_TWO &&
           c % 100 == 0;
}

}  // namespace RareDaros::Quillory::Game
