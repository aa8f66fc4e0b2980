#pragma once
// What the board and its pieces ask of the level's views: the effect
// players, the floating scores, the aiming line and the launcher's glow. The
// level's BubbleEffectController, BubbleScoreController, dotted line and
// launcher implement these; the board holds them and calls nothing else of
// them, so the board works (and is tested) with any of them missing.
//
// Positions are world positions unless said. Main thread only.

#include <vector>

#include "gameengine/core/delegate.h"
#include "gameengine/core/math.h"

namespace ge {
class Transform;
}

namespace RareDaros::Quillory::Game {

class IBubbleEffectController {
public:
    virtual ~IBubbleEffectController() = default;
    // Plays the pooled effect of `effectType` (EffectType) at a world
    // position; `isStatic` puts it on the fixed effect layer, else on the
    // bubble layer that scrolls with the board.
    virtual void PlayEffect(bool isStatic, int effectType, ge::Vector3 position,
                            ge::Quaternion localRotation) = 0;
    // Flies the effect from one world position to another and then calls
    // `endCallback` once. It must call it also when the effect cannot play,
    // since the level counts what arrives (a rescued dragon).
    virtual void PlayEffect(bool isStatic, int effectType, ge::Vector3 fromPosition,
                            ge::Vector3 toPosition, ge::Action<> endCallback) = 0;
    // The views below show something only: a view without them plays nothing.
    // The same under `effectRoot` (the landed shot's own node).
    virtual void PlayEffect(ge::Transform* /*effectRoot*/, int /*effectType*/,
                            ge::Vector3 /*position*/, ge::Quaternion /*localRotation*/) {}
    // The combo banner reading `count`, 200 units below the position.
    virtual void PlayCombo(bool /*isStatic*/, int /*count*/, ge::Vector3 /*position*/) {}
    // The good, great or excellent banner for `dropCount` falls.
    virtual void PlayDropEffect(bool /*isStatic*/, int /*dropCount*/, ge::Vector3 /*position*/) {}
    // Plays the effect unturned and calls `midCallback` once at its middle
    // (a picture swaps there). A player without a middle calls it at once,
    // so what the middle shows is never lost.
    virtual void PlayEffect(bool isStatic, int effectType, ge::Vector3 position,
                            ge::Action<> midCallback) {
        PlayEffect(isStatic, effectType, position, ge::Quaternion::identity());
        if (midCallback)
            midCallback();
    }
    // Flies the shot-change token (Add2 18, otherwise Del2) between two
    // positions local to the effect container, then calls `endCallback`
    // once. It must call it also when nothing can fly: the turn waits for
    // every token.
    virtual void PlayEmitBubbleAddOrDelEffect(int effectType, ge::Vector3 fromLocalPosition,
                                              ge::Vector3 toLocalPosition,
                                              ge::Action<> endCallback) {
        (void)effectType;
        (void)fromLocalPosition;
        (void)toLocalPosition;
        if (endCallback)
            endCallback();
    }
};

class IBubbleScoreController {
public:
    virtual ~IBubbleScoreController() = default;
    // A floating `score` in the colour `color` (0: any colour) at a world position.
    virtual void PlayScore(int score, int color, ge::Vector3 position) = 0;
};

// The dotted aiming line; points in board space.
class IAimLine {
public:
    virtual ~IAimLine() = default;
    virtual void SetPoints(const std::vector<ge::Vector3>& points) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The colour of the loaded shot (1-5).
    virtual void SetLineColor(int color) = 0;
};

// The launcher's glow, which turns with the aim.
class ILauncherGlow {
public:
    virtual ~ILauncherGlow() = default;
    // Shows the glow turned by `zDegrees` about the view axis.
    virtual void ShowBubbleParticle(float zDegrees) = 0;
    virtual void HideBubbleParticle() = 0;
};

}  // namespace RareDaros::Quillory::Game
