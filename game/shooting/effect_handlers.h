#pragma once
// The pooled effect players of the board: each keeps a pool of copies of
// one template node found under the level's effect container, so effects
// overlap and nothing is created during play once the pools are warm.
//
// - AnimationEffectHandler: a copy whose animator raises "mid" and "end";
//   "end" gives it back.
// - SpineEffectHandler: the rescued dragon's flight from one point to another.
// - ParticleEffectHandler: a particle burst; back once its systems stop.
// - ReboundBubbleEffectHandler: a mirror bubble breaking into pieces.
//
// No copy can be lost: a copy that has played longer than its clip (or its
// particles' longest life) plus kCopyMargin goes back to its pool even if
// "end" never came, and a copy whose node was destroyed under a caller's
// root is dropped and replaced. Every operation that takes an end callback
// calls it exactly once, also when the template is missing or the handler
// does not move (the level counts what arrives). A rotation of all zeros is
// the identity.
//
// Positions are local to the root the caller passes. Main thread only.

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "framework/core/bridges.h"
#include "game/board/object_pool.h"
#include "game/common/tf_object.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/core/math.h"
#include "gameengine/tween/tween.h"

namespace ge {
class ParticleSystem;
class Rigidbody2D;
class SpriteRenderer;
}  // namespace ge

namespace RareDaros::Quillory::Game {

// Seconds a copy may play past its clip before it is taken back.
inline constexpr float kCopyMargin = 0.5f;

// The identity for a rotation of zero length (an unset rotation), else the
// rotation made unit length.
ge::Quaternion SafeRotation(ge::Quaternion rotation);

// Runs an action once: later calls do nothing. The end callbacks of flights
// go through it, so a completed and then killed tween calls back only once.
ge::Action<> Once(ge::Action<> action);

// A pooled element whose node still exists: copies parented under a
// caller's root die with it, and are dropped from the pool here (a new copy
// takes their place).
template <class Ptr>
Ptr TakeAlive(ObjectPool<Ptr>& pool) {
    for (;;) {
        Ptr element = pool.Get();
        if (element->gameObject())
            return element;
        pool.SetCountAll(pool.countAll() - 1);
    }
}

// Logs a callback's failure instead of letting it stop an effect's own
// clean-up.
void RunEffectCallback(const ge::Action<>& callback, const char* what);
// A hidden copy of the template under the template's parent, with its scale.
ge::Transform* CopyEffectTemplate(ge::Transform* source);
// A played copy put away: hidden, back under the template's parent.
void PutEffectAway(Common::TfObject& effect, ge::Transform* source);
// A copy put under `root` at the local position, turned by SafeRotation.
void PlaceEffect(Common::TfObject& effect, ge::Transform* root, ge::Vector3 localPosition,
                 ge::Quaternion rotation);

// What every player keeps: the template (hidden), a pool of copies made as
// T, the copies out of it owned until they end, and a way back that does
// nothing once the player is gone.
template <class T>
class EffectPool {
public:
    using Ptr = std::shared_ptr<T>;

    // A null source is logged as `kind`'s missing template (when named) and
    // makes a pool that plays nothing.
    EffectPool(ge::Transform* source, int initCount, const char* kind)
        : source_(source),
          pool_([this] { return Common::TfObject::Make<T>(CopyEffectTemplate(source_.get())); },
                nullptr) {
        if (!source) {
            if (kind)
                ge::Log::Warning(std::string(kind) +
                                 ": the effect template is missing; it plays nothing");
            return;
        }
        source->gameObject()->SetActive(false);
        pool_.Prewarm(initCount);
    }
    ~EffectPool() { *alive_ = false; }
    EffectPool(const EffectPool&) = delete;
    EffectPool& operator=(const EffectPool&) = delete;

    bool HasTemplate() const { return static_cast<bool>(source_); }
    // A live copy placed under `root`, and the action that puts it away and
    // back in the pool (once it has run, later runs do nothing).
    std::pair<Ptr, ge::Action<>> Take(ge::Transform* root, ge::Vector3 localPosition,
                                      ge::Quaternion rotation) {
        Ptr effect = TakeAlive(pool_);
        playing_.insert(effect);
        PlaceEffect(*effect, root, localPosition, rotation);
        std::weak_ptr<T> weak = effect;
        ge::Action<> giveBack = [this, alive = alive_, weak] {
            auto self = weak.lock();
            if (!*alive || !self || !playing_.erase(self))
                return;
            PutEffectAway(*self, source_.get());
            pool_.Release(self);
        };
        return {std::move(effect), std::move(giveBack)};
    }
    const ObjectPool<Ptr>& pool() const { return pool_; }

private:
    ge::Handle<ge::Transform> source_;
    ObjectPool<Ptr> pool_;
    std::unordered_set<Ptr> playing_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class BubbleEffectHandler {
public:
    virtual ~BubbleEffectHandler() = default;
    // Plays in place; the base does nothing.
    virtual void PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                            ge::Quaternion rotation);
    // Plays while moving from one point to another, then calls endCallback.
    // The base does not move and calls endCallback at once.
    virtual void PlayEffect(ge::Transform* effectRoot, ge::Vector3 formLocalPosition,
                            ge::Vector3 toLocalPosition, ge::Action<> endCallback);
    // Plays in place and calls midCallback at the effect's midpoint.
    virtual void PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                            ge::Quaternion rotation, ge::Action<> midCallback) = 0;
};

class AnimationEffectHandler : public BubbleEffectHandler {
public:
    class AnimationEffect : public Common::TfObject {
    public:
        // Unbinds the node's events and stops the watch, since the node may
        // outlive its effect.
        ~AnimationEffect() override;
        void Init(ge::Transform* transform) override;
        void SetEndCallback(ge::Action<> callback) { endCallback_ = std::move(callback); }
        void SetMidCallback(ge::Action<> callback) { midCallback_ = std::move(callback); }
        // What the events "end" and "mid" run: the callback, once.
        void RaiseEnd();
        void RaiseMid();
        // How long a play may last before the copy is taken back.
        float playLimit() const { return playLimit_; }
        // Starts (or restarts) the time limit of a play.
        void StartWatch();

    private:
        ge::Handle<PirnEngine::AnimaionEventBrige> eventBrige_;
        ge::Action<> endCallback_;
        ge::Action<> midCallback_;
        float playLimit_ = kCopyMargin;
        ge::Sequence watch_;
    };
    using EffectPtr = std::shared_ptr<AnimationEffect>;

    // A null source gives a handler that plays nothing (logged once).
    explicit AnimationEffectHandler(ge::Transform* source, int initCount = 0);

    using BubbleEffectHandler::PlayEffect;
    void PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                    ge::Quaternion rotation) override;
    void PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition, ge::Quaternion rotation,
                    ge::Action<> midCallback) override;

    const ObjectPool<EffectPtr>& pool() const { return effects_.pool(); }

private:
    void Play(ge::Transform* effectRoot, ge::Vector3 localPosition, ge::Quaternion rotation,
              ge::Action<> midCallback);

    EffectPool<AnimationEffect> effects_;
};

class SpineEffectHandler : public AnimationEffectHandler {
public:
    class SpineEffect : public Common::TfObject {
    public:
        void SetEndCallback(ge::Action<> callback) { endCallback_ = std::move(callback); }
        void SetMidCallback(ge::Action<> callback) { midCallback_ = std::move(callback); }

    private:
        ge::Action<> endCallback_;
        ge::Action<> midCallback_;
    };
    using EffectPtr = std::shared_ptr<SpineEffect>;

    explicit SpineEffectHandler(ge::Transform* source);

    using AnimationEffectHandler::PlayEffect;
    // Shows the figure at `from`, waits 0.5 s, flies to `to` in 0.5 s, then
    // gives it back and calls endCallback.
    void PlayEffect(ge::Transform* effectRoot, ge::Vector3 formLocalPosition,
                    ge::Vector3 toLocalPosition, ge::Action<> endCallback) override;

    const ObjectPool<EffectPtr>& flightPool() const { return flights_.pool(); }

private:
    EffectPool<SpineEffect> flights_;
};

class ParticleEffectHandler : public BubbleEffectHandler {
public:
    class ParticleEffect : public Common::TfObject {
    public:
        ~ParticleEffect() override { watch_.Kill(); }
        void Init(ge::Transform* transform) override;
        // Hides and shows the node, so every system starts over, and starts
        // waiting for all of them to stop.
        void Restart(ge::Action<> finished);
        float playLimit() const { return playLimit_; }

    private:
        void Finish();
        std::vector<ge::Handle<ge::ParticleSystem>> systems_;
        std::vector<ge::Connection> stopped_;
        int running_ = 0;
        ge::Action<> finished_;
        float playLimit_ = kCopyMargin;
        ge::Sequence watch_;
    };
    using EffectPtr = std::shared_ptr<ParticleEffect>;

    explicit ParticleEffectHandler(ge::Transform* source, int initCount = 0);

    using BubbleEffectHandler::PlayEffect;
    void PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                    ge::Quaternion rotation) override;
    // Plays in place; a burst has no midpoint, so midCallback is not called.
    void PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition, ge::Quaternion rotation,
                    ge::Action<> midCallback) override;

    const ObjectPool<EffectPtr>& pool() const { return effects_.pool(); }

private:
    EffectPool<ParticleEffect> effects_;
};

class ReboundBubbleEffectHandler : public BubbleEffectHandler {
public:
    class ReboundBubbleEffect : public Common::TfObject {
    public:
        ~ReboundBubbleEffect() override { wait_.Kill(); }
        // Records each child with a 2D rigid body as a piece and hides it.
        void Init(ge::Transform* transform) override;
        // Throws the pieces outwards and up, fading them; after 2 s puts
        // them back, hides them and runs onComplete.
        void Play(ge::Action<> onComplete);
        const std::vector<ge::Vector3>& positions() const { return positions_; }
        const std::vector<ge::Handle<ge::Rigidbody2D>>& pieces() const { return pieces_; }

    private:
        void Reset();
        std::vector<ge::Vector3> positions_;
        std::vector<ge::Handle<ge::Rigidbody2D>> pieces_;
        std::vector<ge::Handle<ge::SpriteRenderer>> pieceRenderers_;
        ge::Sequence wait_;
    };
    using EffectPtr = std::shared_ptr<ReboundBubbleEffect>;

    explicit ReboundBubbleEffectHandler(ge::Transform* source, int initCount = 0);

    using BubbleEffectHandler::PlayEffect;
    void PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                    ge::Quaternion rotation) override;
    // Plays in place; the break has no midpoint, so midCallback is not called.
    void PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition, ge::Quaternion rotation,
                    ge::Action<> midCallback) override;

    const ObjectPool<EffectPtr>& pool() const { return effects_.pool(); }

private:
    EffectPool<ReboundBubbleEffect> effects_;
};

}  // namespace RareDaros::Quillory::Game
