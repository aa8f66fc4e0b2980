/*
 * Carries out the default reactions of a bubble and the physical fall once it is cut loose. A
 * reaction that removes the bubble first claims it through TakeOutOfGrid, whose one-way flag makes
 * a second claim fail, then returns an event whose action handles node, effects and score later. A
 * fall spans frames: StartFall hands the node to physics, and the contact handler and the
 * WatchFall routine compete to end it, with grounded_ settling which path gives the node back.
 * Closures and routines hold the board weakly and give up once it is gone.
 */
#include "game/board/bubble.h"

#include "framework/core/bridges.h"
#include "game/board/bubble_map.h"
#include "game/common/game_constant.h"
#include "game/common/game_helpers.h"
#include "game/common/game_types.h"
#include "gameengine/core/log.h"
#include "gameengine/physics/collider2d.h"
#include "gameengine/physics/collision2d.h"
#include "gameengine/physics/rigidbody2d.h"
#include "gameengine/render/renderer.h"
#include "gameengine/tween/shortcuts.h"
#include "gameengine/tween/tween.h"

namespace RareDaros::Quillory::Game {

using Common::SortingOrder;

float Bubble::Divider() {
    static const float m_divider = Width * 0.86602545f;
    return m_divider;
}

std::vector<ge::Vector3> Bubble::GetShakePath(ge::Vector3 rest, ge::Vector3 reference,
                                              int distance) {
    const ge::Vector3 n = (rest - reference).normalized();
    // The swing shrinks by 4 units for each step of distance: 20 at distance 1, 12 at 3 and 0 at
    // 6. Beyond 6 it would turn negative and start the swing towards the reference.
    const float amplitude = (6.0f - static_cast<float>(distance)) / 5.0f * 20.0f;
    std::vector<ge::Vector3> points{rest};
    for (int d = 6; d >= 0; --d) {
        // Odd steps swing back towards the reference. At distance 1 the offsets are 20, -16.7,
        // 13.3, -10, 6.7, -3.3 and 0.
        const float side = d % 2 == 0 ? 1.0f : -1.0f;
        points.push_back(rest + n * (amplitude * static_cast<float>(d) / 6.0f) * side);
    }
    return points;
}

// ---- nodes

ge::Rigidbody2D* Bubble::rigidbody2D() const {
    return m_rigidbody2D.get();
}
ge::CircleCollider2D* Bubble::collider2D() const {
    return m_collider2D.get();
}
PirnEngine::CollisionEnterBrige* Bubble::collisionEnterBrige() const {
    return m_collisionEnterBrige.get();
}
ge::MeshRenderer* Bubble::meshRenderer() const {
    return m_meshRenderer.get();
}

void Bubble::Init(ge::Transform* transform) {
    TfObject::Init(transform);
    ge::GameObject* node = gameObject();
    if (!node)
        return;
    m_rigidbody2D = node->GetComponent<ge::Rigidbody2D>();
    m_collider2D = node->GetComponent<ge::CircleCollider2D>();
    m_collisionEnterBrige = node->GetComponent<PirnEngine::CollisionEnterBrige>();
    if (ge::Rigidbody2D* body = m_rigidbody2D.get())
        body->SetSimulated(false);
    InitSpriteRenderer(transform);
    m_meshRenderer = node->GetComponent<ge::MeshRenderer>();
}

void Bubble::InitSpriteRenderer(ge::Transform* transform) {
    if (!transform)
        return;
    if (auto* sprite = transform->gameObject()->GetComponent<ge::SpriteRenderer>())
        m_spriteRenderers.emplace_back(sprite);
    for (int i = 0; i < transform->childCount(); ++i)
        InitSpriteRenderer(transform->GetChild(i));
}

void Bubble::ShowToGuide() {
    for (const auto& sprite : m_spriteRenderers) {
        if (sprite)
            sprite->SetSortingOrder(SortingOrder::GUIDE + 1);
    }
    if (ge::MeshRenderer* mesh = m_meshRenderer.get())
        mesh->SetSortingOrder(SortingOrder::GUIDE + 1);
}

void Bubble::RevertFromGuide() {
    for (const auto& sprite : m_spriteRenderers) {
        if (sprite)
            sprite->SetSortingOrder(SortingOrder::BUBBLE);
    }
    if (ge::MeshRenderer* mesh = m_meshRenderer.get())
        mesh->SetSortingOrder(SortingOrder::BUBBLE);
}

// ---- pieces of the visual steps

bool Bubble::TakeOutOfGrid(BubbleMap& map) {
    if (hasLeftGrid_)
        return false;
    // Set before the storage test, so a bubble whose point lies off the grid can also be taken
    // only once. The test itself is needed because indexing the grid outside its storage throws.
    hasLeftGrid_ = true;
    if (!Grid<BubblePtr>::InStorage(m_point.x, m_point.y))
        return true;
    BubblePtr& cell = map.bubbles()[m_point];
    // Another bubble may have been put in this cell since, and it must stay. Clearing drops the
    // grid's share of this bubble, so a caller that goes on to use shared_from_this needs another
    // owner still alive.
    if (cell.get() == this)
        cell = nullptr;
    return true;
}

void Bubble::ReleaseNode(BubbleMap& map) {
    if (map.bubbleFactory)
        map.bubbleFactory->ReleasePubbleEntity(m_bubbleType, gameObject());
}

ge::Vector3 Bubble::NodeWorldPosition() const {
    ge::Transform* t = transform();
    return t ? t->position() : ge::Vector3::zero();
}

void Bubble::PlayStaticEffect(BubbleMap& map, int effectType, ge::Vector3 position) {
    // The effects take the identity for "unturned".
    if (map.bubbleEffectController)
        map.bubbleEffectController->PlayEffect(true, effectType, position,
                                               ge::Quaternion::identity());
}

void Bubble::ShowScore(BubbleMap& map, int score, ge::Vector3 position) {
    if (map.bubbleScoreController)
        map.bubbleScoreController->PlayScore(score, m_color, position);
    // Posted with or without a score controller, so the points do not depend on the floating
    // number being shown.
    auto record = std::make_shared<MapEvent>();
    record->intValue = score;
    map.PostMapEvent(MapEventType::SCORE_ADD, record);
}

void Bubble::PlaySound(const char* sfxName) {
    // A sound that cannot play must not keep a node from its pool.
    try {
        PlaySfx(sfxName);
    } catch (const ge::Exception& e) {
        ge::Log::Warning(std::string("bubble sound \"") + sfxName + "\" not played: " + e.what());
    }
}

BubbleEventPtr Bubble::BurstEvent(BubbleMap& map, ge::Action<> action) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    event->action = std::move(action);
    // A copy: opening the lock empties the cell that holds it.
    ChainPtr chain = map.chains().Get(m_point);
    // A lock opens while the shot is being worked out, so later steps of the turn see the cell
    // without it; only its event waits in nextEvents. Any other chain is left where it is.
    if (chain && chain->GetIsLock())
        event->nextEvents.push_back(chain->OnUnLock(map));
    return event;
}

// ---- reactions

void Bubble::Init(BubbleMap&) {}

BubbleEventPtr Bubble::OnBroken(BubbleMap& map) {
    if (hasLeftGrid_)
        return nullptr;
    const ChainPtr& chain = map.chains().Get(m_point);
    // A sealed bubble returns null before BurstEvent runs, so its flag stays clear and it can
    // still burst later once the chain is gone.
    if (chain && !chain->GetIsLock())
        return nullptr;
    return Burst(map);
}

BubbleEventPtr Bubble::OnSameColor(BubbleMap& map) {
    return Burst(map);
}

BubbleEventPtr Bubble::Burst(BubbleMap& map) {
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    // The closure takes its share of the bubble before BurstEvent clears the cell, so the bubble
    // survives even if the grid was its only owner.
    return BurstEvent(map, [self = shared_from_this(), weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        PlaySound("xiaochu");
        if (!self->m_isEmitBubble)
            map->PostMapEvent(MapEventType::ACTIVE_CLEAR);
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        self->PlayStaticEffect(*map, EffectType::Baokai, at);
        self->PlayStaticEffect(*map, EffectType::lizi0, at);
        self->ShowScore(*map, GetExploreScore(map->comboCount), at);
    });
}

BubbleEventPtr Bubble::OnDrop(BubbleMap& map) {
    return FallEvent(map, FallStyle{});
}

BubbleEventPtr Bubble::FallEvent(BubbleMap& map, FallStyle style) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    BubbleEvent* raw = event.get();  // the action lives in the event
    // A shared pointer to the event, stored in the event's own closure, would keep it alive for
    // good. The chain is looked up only when this runs, so one that has gone by then is not
    // dropped; m_point still names the cell after the bubble left it.
    event->SetNextAction([self = shared_from_this(), weakMap, raw] {
        auto map = weakMap.lock();
        if (!map)
            return;
        if (ChainPtr chain = map->chains().Get(self->m_point))
            raw->nextEvents.push_back(chain->OnDrop(*map));
    });
    event->action = [self = shared_from_this(), weakMap, style] {
        if (auto map = weakMap.lock())
            self->StartFall(*map, style);
    };
    return event;
}

BubbleEventPtr Bubble::OnCollide(BubbleMap&) {
    return nullptr;
}

BubbleEventPtr Bubble::OnSameColorEffect(BubbleMap&, int) {
    return nullptr;
}

// Goes through the virtual OnBroken, as OnBurn and OnBomb do, so a kind that overrides OnBroken
// changes its answer to all three unless it overrides them too.
BubbleEventPtr Bubble::OnLightning(BubbleMap& map) {
    return OnBroken(map);
}

BubbleEventPtr Bubble::OnBurn(BubbleMap& map) {
    return OnBroken(map);
}

BubbleEventPtr Bubble::OnBomb(BubbleMap& map) {
    return OnBroken(map);
}

// Silent and without reward: no sound, no ACTIVE_CLEAR, no score, and a chain in the cell is left
// alone.
BubbleEventPtr Bubble::OnStab(BubbleMap& map) {
    if (!TakeOutOfGrid(map))
        return nullptr;
    auto event = std::make_shared<BubbleEvent>();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    event->action = [self = shared_from_this(), weakMap] {
        auto map = weakMap.lock();
        if (!map)
            return;
        const ge::Vector3 at = self->NodeWorldPosition();
        self->ReleaseNode(*map);
        self->PlayStaticEffect(*map, EffectType::Baokai, at);
        self->PlayStaticEffect(*map, EffectType::lizi0, at);
    };
    return event;
}

BubbleEventPtr Bubble::OnFireEnd(BubbleMap&) {
    return nullptr;
}

BubbleEventPtr Bubble::OnShake(BubbleMap&, const std::shared_ptr<Bubble>& collideBubble,
                               int distance) {
    auto event = std::make_shared<BubbleEvent>();
    event->action = [self = shared_from_this(), collideBubble, distance] {
        ge::Transform* t = self->transform();
        if (!t)
            return;
        // A shake still running is finished first, so that the position read next is the true rest
        // place; taken mid-swing, it would become the new rest and the bubble would creep out of
        // its cell.
        ge::Tween::CompleteTweensOf(t, false);
        const ge::Vector3 rest = t->localPosition();
        const bool fromItself = !collideBubble || collideBubble.get() == self.get();
        const ge::Vector3 reference =
            fromItself ? rest - ge::Vector3::up() : collideBubble->localPosition();
        ge::DOLocalPath(t, GetShakePath(rest, reference, distance), 0.75f, ge::PathType::Linear, 10)
            .SetEase(ge::Ease::Linear);
    };
    return event;
}

// ---- falling

void Bubble::StartFall(BubbleMap& map, FallStyle style) {
    // Posted before the node is looked at, so a bubble without a node still counts as cleared.
    if (style.postActiveClear && !m_isEmitBubble)
        map.PostMapEvent(MapEventType::ACTIVE_CLEAR);
    ge::Transform* t = transform();
    if (!t)
        return;
    if (ge::Transform* drop = map.GetDropContainer())
        t->SetParent(drop, true);
    ge::Rigidbody2D* body = m_rigidbody2D.get();
    PirnEngine::CollisionEnterBrige* bridge = m_collisionEnterBrige.get();
    if (!body || !bridge) {
        // A node that cannot fall would hang in the drop container for good.
        ReleaseNode(map);
        return;
    }
    // x in [-500, 500), y in (-500, 0]: never upward.
    const float x = static_cast<float>(map.random().Range(-500, 500));
    const float y = static_cast<float>(-map.random().Range(0, 500));
    body->SetSimulated(true);
    body->AddForce({x, y}, ge::ForceMode2D::Force);
    // The handler is stored on the node, so strong pointers here would let a node keep its bubble
    // and the board alive.
    std::weak_ptr<Bubble> weakSelf = shared_from_this();
    std::weak_ptr<BubbleMap> weakMap = map.weak_from_this();
    const bool logCollisions = style.logCollisions;
    bridge->onCollisionEnter = [weakSelf, weakMap,
                                logCollisions](const ge::Collision2D& collision) {
        if (logCollisions)
            ge::Log::Info("onCollisionEnter");
        ge::GameObject* other = collision.gameObject();
        if (!other || other->name() != "Ground")
            return;
        auto self = weakSelf.lock();
        auto map = weakMap.lock();
        if (self && map)
            self->OnGround(*map);
    };
    // Both flags must be set before the routine starts: WatchFall runs only while grounded_ is
    // false, and OnGround ignores contacts while falling_ is false.
    falling_ = true;
    grounded_ = false;
    Common::StartHostRoutine(WatchFall(shared_from_this(), weakMap));
}

void Bubble::EndFall() {
    falling_ = false;
    // A pooled node can go on to serve another bubble, and a handler left on it would report that
    // bubble's contacts to this one.
    if (PirnEngine::CollisionEnterBrige* bridge = m_collisionEnterBrige.get())
        bridge->onCollisionEnter = nullptr;
    if (ge::Rigidbody2D* body = m_rigidbody2D.get())
        body->SetSimulated(false);
}

ge::Routine Bubble::WatchFall(std::shared_ptr<Bubble> self, std::weak_ptr<BubbleMap> weakMap) {
    // `self` keeps the bubble alive while it falls; the board is not held
    // across frames.
    while (!grounded_) {
        {
            // The inner block ends this share of the board before the co_await; held past it, the
            // sleeping routine would keep the board alive.
            auto map = weakMap.lock();
            ge::Transform* t = transform();
            if (!map || !t)
                co_return;
            if (t->position().y < map->GetKillPlaneY()) {
                EndFall();
                ReleaseNode(*map);
                co_return;
            }
        }
        co_await ge::NextFrame{};
    }
    (void)self;
}

void Bubble::OnGround(BubbleMap& map) {
    if (!falling_ || grounded_)
        return;
    // Ends the WatchFall loop at its next step, so a landed bubble that slips under the kill plane
    // is not released a second time. falling_ stays true until EndFall.
    grounded_ = true;
    if (PirnEngine::CollisionEnterBrige* bridge = m_collisionEnterBrige.get())
        bridge->onCollisionEnter = nullptr;
    OnLand(map);
}

// An override takes over the whole landing: with WatchFall stopped, nothing else gives the node
// back or ends its physics.
void Bubble::OnLand(BubbleMap& map) {
    Common::StartHostRoutine(DoOnGround(shared_from_this(), map.weak_from_this()));
}

ge::Routine Bubble::DoOnGround(std::shared_ptr<Bubble> self, std::weak_ptr<BubbleMap> weakMap) {
    co_await ge::WaitForSeconds{0.35f};
    auto map = weakMap.lock();
    if (!map)
        co_return;
    const ge::Vector3 at = NodeWorldPosition();
    ReleaseNode(*map);
    PlayStaticEffect(*map, EffectType::Baokai, at);
    PlayStaticEffect(*map, EffectType::lizi0, at);
    EndFall();
    // The combo is read now rather than at the start of the fall: a count of 3 gives 15 + 15 x 3 =
    // 60.
    ShowScore(*map, GetDropScore(map->comboCount), at);
    (void)self;
}

}  // namespace RareDaros::Quillory::Game
