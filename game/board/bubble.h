#pragma once
// Bubble: the abstract base of every bubble kind, in the board's grid or in
// the launcher: a scene-node wrapper with its kind code, colour, cell and
// flags, and the reactions through which the shot resolvers work out a turn.
//
// Reaction protocol. Every happening that touches a bubble is a virtual
// operation taking the board and returning a BubbleEvent, or null when the
// bubble does not react. The reaction changes the board's grids at once
// (the bubble's cell is emptied, a lock in the cell opened) and defers
// everything visible to the event's `action`; the resolver plays actions
// later, so a reaction never counts on its action having run. From the
// moment a reaction takes a bubble out of the grid the bubble lives in its
// event's closures (they share it); the visual step hands its node back to
// the factory and the bubble is dropped with the event. Each reaction
// empties the bubble's own cell only while that cell still holds this very
// bubble.
//
// A falling bubble keeps itself alive in a routine on the framework's host
// until it lands on the node named "Ground" (0.35 s later its node goes back
// and it scores) or sinks below the board's kill plane (its node goes back,
// no score), whichever comes first; so no falling node is left behind.
// Falls and landings run on the framework's host (HotfixedObject::gbehavior):
// without one, starting a fall throws ge::NullReferenceException.
//
// Visual steps play their sound through the facade; a missing audio service
// is logged and does not stop the step. Effects and scores go to the
// board's controllers when it has them.
//
// Nodes: Init binds a pooled node, taking its Rigidbody2D, CircleCollider2D,
// CollisionEnterBrige, sprite renderers (the node's and its descendants',
// depth first) and mesh renderer, and turns physics off.
//
// Units are board units; positions of effects and scores are world
// positions. Main thread only.

#include <memory>
#include <type_traits>
#include <vector>

#include "game/board/board_geometry.h"
#include "game/board/bubble_event.h"
#include "game/board/cell_point.h"
#include "game/common/tf_object.h"
#include "gameengine/core/routine.h"

namespace ge {
class Rigidbody2D;
class CircleCollider2D;
class SpriteRenderer;
class MeshRenderer;
}  // namespace ge
namespace PirnEngine {
class CollisionEnterBrige;
}

namespace RareDaros::Quillory::Game {

class BubbleMap;

class Bubble : public Common::TfObject, public std::enable_shared_from_this<Bubble> {
public:
    // Share of the width within which the aim line hits the bubble.
    static constexpr float COLLIDE_WITH_PERCENT = kCollideWidthPercent;
    // Scale of a bubble node on the board (the factory sets it).
    static constexpr float NORMAL_SCALE = 1.04f;
    // Declared with the bubble; nothing applies it (the launcher has its own).
    static constexpr float EMIT_SAMLL_SCALE = 0.93f;
    // Bubble width and column pitch.
    static constexpr float Width = kBubbleWidth;
    // Default wait before an event's follow-up events, in seconds.
    static constexpr float EFECT_WAIT_TIME = BubbleEvent::kDefaultEffectWaitTime;
    // The row pitch, W x 0.86602545, computed on first read.
    static float Divider();

    // The burst score 35 + 15 c and the fall score 15 + 15 c.
    static int GetExploreScore(int comboCount) { return 35 + 15 * comboCount; }
    static int GetDropScore(int comboCount) { return 15 + 15 * comboCount; }

    // The eight points of a shake, board units: the rest position, then the
    // swings +A, -5A/6, +4A/6, -3A/6, +2A/6, -A/6 along the line from
    // `reference` through `rest`, and the rest position again, with
    // A = (6 - distance) / 5 x 20.
    static std::vector<ge::Vector3> GetShakePath(ge::Vector3 rest, ge::Vector3 reference,
                                                 int distance);

    ~Bubble() override = default;

    // ---- plain accessors
    void SetBubbleType(int type) { m_bubbleType = type; }
    int GetBubbleType() const { return m_bubbleType; }
    void SetActive(bool active) { m_isActive = active; }
    bool GetActive() const { return m_isActive; }
    void SetEmitBubble(bool isEmit) { m_isEmitBubble = isEmit; }
    bool IsEmitBubble() const { return m_isEmitBubble; }
    void SetColor(int color) { m_color = color; }
    int GetColor() const { return m_color; }
    void SetIsDragon(bool isDragon) { m_isDragon = isDragon; }
    bool GetIsDragon() const { return m_isDragon; }
    void SetIsItem(bool isItem) { m_isItem = isItem; }
    bool GetIsItem() const { return m_isItem; }
    void SetPoint(CellPoint point) { m_point = point; }
    CellPoint GetPoint() const { return m_point; }

    // The node's parts (null when the node lacks them or is gone).
    ge::Rigidbody2D* rigidbody2D() const;
    ge::CircleCollider2D* collider2D() const;
    PirnEngine::CollisionEnterBrige* collisionEnterBrige() const;
    ge::MeshRenderer* meshRenderer() const;
    const std::vector<ge::Handle<ge::SpriteRenderer>>& spriteRenderers() const {
        return m_spriteRenderers;
    }
    // Between the start of its fall and its landing (or loss).
    bool IsFalling() const { return falling_; }
    // A reaction has taken the bubble off the board (or, for the fire shot,
    // spent it): every later reaction that would take it off returns null,
    // so a bubble reached twice in one shot scores and posts once.
    bool HasLeftGrid() const { return hasLeftGrid_; }
    // Whether OnFireEnd may answer with an event. The factory clears it for
    // kinds whose class keeps the base's null answer, so the end-of-turn
    // walk over every cell passes them without a call; any other bubble is
    // asked.
    bool HasFireEnd() const { return hasFireEnd_; }
    void SetHasFireEnd(bool has) { hasFireEnd_ = has; }

    // ---- virtual operations, in the game's slot order
    using TfObject::Init;
    void Init(ge::Transform* transform) override;
    // The aim's hit distance: W x 0.6.
    virtual float collideWidth() const { return Width * COLLIDE_WITH_PERCENT; }
    // Sorting order 24 (above the tutorial overlay) and back to 0.
    virtual void ShowToGuide();
    virtual void RevertFromGuide();
    // The board's initialisation once the grid is filled: nothing.
    virtual void Init(BubbleMap& map);
    // Bursts, unless a connector or end chain seals the cell (then null and
    // nothing changes).
    virtual BubbleEventPtr OnBroken(BubbleMap& map);
    // Falls: the cell is emptied; nextAction drops the cell's chain; the
    // action starts the fall.
    virtual BubbleEventPtr OnDrop(BubbleMap& map);
    virtual BubbleEventPtr OnCollide(BubbleMap& map);
    // Bursts in a matched group; a lock in the cell opens at once.
    virtual BubbleEventPtr OnSameColor(BubbleMap& map);
    virtual BubbleEventPtr OnSameColorEffect(BubbleMap& map, int color);
    // Lightning, fire and bombs: OnBroken of the kind.
    virtual BubbleEventPtr OnLightning(BubbleMap& map);
    virtual BubbleEventPtr OnBurn(BubbleMap& map);
    virtual BubbleEventPtr OnBomb(BubbleMap& map);
    // The landed shot destroyed by spikes or by leaving through the floor.
    virtual BubbleEventPtr OnStab(BubbleMap& map);
    virtual BubbleEventPtr OnFireEnd(BubbleMap& map);
    // The wobble after a shot lands (see GetShakePath): 0.75 s along the
    // path, linear; `collideBubble` is the shot (this bubble itself for the
    // shot, which then swings straight up first).
    virtual BubbleEventPtr OnShake(BubbleMap& map, const std::shared_ptr<Bubble>& collideBubble,
                                   int distance);

    // Adds the sprite renderer of `transform` and of each descendant, depth
    // first in child order, to the renderer list.
    void InitSpriteRenderer(ge::Transform* transform);
    // The fall's landing, once per fall: later contacts do nothing. The
    // kind's OnLand then plays it.
    void OnGround(BubbleMap& map);

protected:
    Bubble() = default;

    // How a fall starts: whether it posts ACTIVE_CLEAR (a launched bubble
    // never does) and whether every contact on the way down writes the
    // line "onCollisionEnter" to the engine log.
    struct FallStyle {
        bool postActiveClear = true;
        bool logCollisions = false;
    };
    // Moves the node under the drop container, pushes it and switches its
    // physics on; the node's collision handler is set (never added), so a
    // pooled node carries one handler only.
    void StartFall(BubbleMap& map, FallStyle style);
    // Ends the fall's physics and handler.
    void EndFall();
    // The landing's visible part: by default 0.35 s later the node goes
    // back, effects play, physics stops and the fall score is posted.
    virtual void OnLand(BubbleMap& map);
    // The base event of a fall: nextAction drops the cell's chain, the
    // action starts the fall in `style`.
    BubbleEventPtr FallEvent(BubbleMap& map, FallStyle style);

    // This bubble as its kind, for the closures of a kind's events.
    template <class T>
    std::shared_ptr<T> Self() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
    // Marks the bubble gone and empties its cell when it still holds this
    // bubble. False when it had already gone: the reaction must do nothing.
    bool TakeOutOfGrid(BubbleMap& map);
    // The event of a burst with `score` taken when it plays; a lock in the
    // cell opens at once into nextEvents.
    BubbleEventPtr BurstEvent(BubbleMap& map, ge::Action<> action);
    // Pieces of the visual steps.
    void ReleaseNode(BubbleMap& map);
    void PlayStaticEffect(BubbleMap& map, int effectType, ge::Vector3 position);
    void ShowScore(BubbleMap& map, int score, ge::Vector3 position);
    ge::Vector3 NodeWorldPosition() const;
    static void PlaySound(const char* sfxName);

    bool m_isActive = false;
    bool m_isEmitBubble = false;
    int m_color = 0;
    int m_bubbleType = 0;
    bool m_isDragon = false;
    bool m_isItem = false;
    CellPoint m_point;

private:
    // The base burst of OnSameColor and OnBroken.
    BubbleEventPtr Burst(BubbleMap& map);
    ge::Routine WatchFall(std::shared_ptr<Bubble> self, std::weak_ptr<BubbleMap> map);
    ge::Routine DoOnGround(std::shared_ptr<Bubble> self, std::weak_ptr<BubbleMap> map);

    ge::Handle<ge::Rigidbody2D> m_rigidbody2D;
    ge::Handle<ge::CircleCollider2D> m_collider2D;
    ge::Handle<PirnEngine::CollisionEnterBrige> m_collisionEnterBrige;
    std::vector<ge::Handle<ge::SpriteRenderer>> m_spriteRenderers;
    ge::Handle<ge::MeshRenderer> m_meshRenderer;
    bool falling_ = false;
    bool grounded_ = false;
    bool hasLeftGrid_ = false;
    bool hasFireEnd_ = true;
};

using BubblePtr = std::shared_ptr<Bubble>;

// True when no class from Bubble down to T declares OnFireEnd: the member
// found through T is then the base's own.
template <class T>
inline constexpr bool kKeepsBaseFireEnd =
    std::is_same_v<decltype(&T::OnFireEnd), BubbleEventPtr (Bubble::*)(BubbleMap&)>;

// The colour family's base: nothing of its own.
class ColorBubble : public Bubble {
protected:
    ColorBubble() = default;
};

// The arrow kinds' base: 0 left, 1 right, 2 left-up, 3 right-up.
class ArrowBubble : public Bubble {
public:
    int GetDirection() const { return direction; }

protected:
    ArrowBubble() = default;
    int direction = 0;
};

// A bubble whose colour the board may force after filling (the random
// kind, which also shows the colour's child node).
class IForcedColor {
public:
    virtual ~IForcedColor() = default;
    virtual void InitColor(int color) = 0;
};

}  // namespace RareDaros::Quillory::Game
