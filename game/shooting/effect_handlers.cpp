/*
 * Plays the board's visual effects on pooled copies of template nodes. A PlayEffect call takes a
 * copy from an EffectPool, already placed under the caller's root, gives it the action that
 * returns it to the pool, and shows it. That action runs when an animation event, a flight, the
 * particles or a timer ends the play. Two of these signals can arrive for one play, so an end
 * action is moved out of its holder before it runs, and the second signal finds nothing to do. The
 * timers capture the effect object, so its destructor must kill them.
 */
#include "game/shooting/effect_handlers.h"

#include <algorithm>
#include <cmath>

#include "gameengine/anim/animation_clip.h"
#include "gameengine/anim/animator.h"
#include "gameengine/anim/particle_system.h"
#include "gameengine/core/api.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/physics/rigidbody2d.h"
#include "gameengine/render/renderer.h"
#include "gameengine/tween/shortcuts.h"

namespace RareDaros::Quillory::Game {

ge::Quaternion SafeRotation(ge::Quaternion q) {
    const float lengthSq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // The negated comparison also catches NaN, which fails every comparison; an infinite length is
    // caught by the second test. Otherwise (0, 0, 0, 2) has a squared length of 4 and becomes (0,
    // 0, 0, 1).
    if (!(lengthSq > 1e-12f) || !std::isfinite(lengthSq))
        return ge::Quaternion::identity();
    const float inv = 1.0f / std::sqrt(lengthSq);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

ge::Action<> Once(ge::Action<> action) {
    // The action is held by shared pointer, so all copies of the returned function share the one
    // run.
    auto pending = std::make_shared<ge::Action<>>(std::move(action));
    return [pending] {
        // Emptied before the run, so a call made from inside the action does nothing.
        ge::Action<> run = std::exchange(*pending, nullptr);
        if (run)
            run();
    };
}

void RunEffectCallback(const ge::Action<>& callback, const char* what) {
    if (!callback)
        return;
    // Only exceptions derived from std::exception are logged here; others pass through to the
    // caller.
    try {
        callback();
    } catch (const std::exception& e) {
        ge::Log::Error(std::string(what) + " callback failed: " + e.what());
    }
}

ge::Transform* CopyEffectTemplate(ge::Transform* source) {
    ge::GameObject* copy = ge::Instantiate(source->gameObject(), source->parent(), false);
    // Kept hidden until a play has placed it and set its callbacks.
    copy->SetActive(false);
    copy->transform()->SetLocalScale(source->localScale());
    return copy->transform();
}

void PutEffectAway(Common::TfObject& effect, ge::Transform* source) {
    if (ge::GameObject* node = effect.gameObject()) {
        node->SetActive(false);
        // Moved out from under the caller's root, so that destroying the root does not take the
        // pooled copy with it.
        node->transform()->SetParent(source ? source->parent() : nullptr, false);
    }
}

void PlaceEffect(Common::TfObject& effect, ge::Transform* root, ge::Vector3 localPosition,
                 ge::Quaternion rotation) {
    ge::Transform* node = effect.transform();
    // The parent comes first, because the position and rotation that follow are relative to it.
    node->SetParent(root, false);
    node->SetLocalPosition(localPosition);
    node->SetLocalRotation(SafeRotation(rotation));
}

namespace {

// The longest clip that plays when the node is shown, by its root animator.
float LongestClip(ge::GameObject& node) {
    // It does not know which state will play, so it takes the longest non-looping clip of them
    // all, at its real speed: a clip of 1.5 s at animator speed 2 and state speed 1 lasts 0.75 s.
    // A speed of 0 or less counts as 1, which also keeps the division valid. Without such a clip
    // the result is 0 and the play limit is kCopyMargin alone.
    float longest = 0;
    if (auto* animator = node.GetComponent<ge::Animator>()) {
        if (const auto& controller = animator->controller()) {
            const float speed = animator->speed() > 0 ? animator->speed() : 1;
            for (const ge::AnimatorStateDef& state : controller->states()) {
                if (state.clip && !state.clip->loop()) {
                    const float stateSpeed = state.speed > 0 ? state.speed : 1;
                    longest = std::max(longest, state.clip->length() / (speed * stateSpeed));
                }
            }
        }
    }
    return longest;
}

ge::Sequence Watch(float seconds, std::function<void()> expire) {
    ge::Sequence watch = ge::Sequence::Create();
    watch.AppendInterval(seconds).AppendCallback(std::move(expire));
    return watch;
}

}  // namespace

// ---- BubbleEffectHandler

void BubbleEffectHandler::PlayEffect(ge::Transform*, ge::Vector3, ge::Quaternion) {}

void BubbleEffectHandler::PlayEffect(ge::Transform*, ge::Vector3, ge::Vector3,
                                     ge::Action<> endCallback) {
    RunEffectCallback(endCallback, "effect end");
}

// ---- AnimationEffectHandler

void AnimationEffectHandler::AnimationEffect::Init(ge::Transform* transform) {
    TfObject::Init(transform);
    ge::GameObject* node = gameObject();
    if (!node)
        return;
    // A bridge already on the node is used again; one is added only where the template has none.
    auto* bridge = node->GetComponent<PirnEngine::AnimaionEventBrige>();
    if (!bridge)
        bridge = node->AddComponent<PirnEngine::AnimaionEventBrige>();
    eventBrige_ = bridge;
    bridge->Add("end", [this] { RaiseEnd(); });
    bridge->Add("mid", [this] { RaiseMid(); });
    playLimit_ = LongestClip(*node) + kCopyMargin;
}

AnimationEffectHandler::AnimationEffect::~AnimationEffect() {
    watch_.Kill();
    if (PirnEngine::AnimaionEventBrige* bridge = eventBrige_.get()) {
        // The bound functions capture this effect, and the node may still raise events after it is
        // gone.
        bridge->Remove("end");
        bridge->Remove("mid");
    }
}

void AnimationEffectHandler::AnimationEffect::RaiseEnd() {
    watch_.Kill();
    watch_ = {};
    // The callback gives the copy back to the pool, so it is moved out first; an "end" that comes
    // after the time limit then finds it empty.
    ge::Action<> end = std::exchange(endCallback_, nullptr);
    RunEffectCallback(end, "animation end");
}

void AnimationEffectHandler::AnimationEffect::RaiseMid() {
    ge::Action<> mid = std::exchange(midCallback_, nullptr);
    RunEffectCallback(mid, "animation mid");
}

void AnimationEffectHandler::AnimationEffect::StartWatch() {
    watch_.Kill();
    watch_ = Watch(playLimit_, [this] {
        // Cleared first, so that RaiseEnd does not kill the sequence that is running this very
        // callback.
        watch_ = {};
        RaiseEnd();
    });
}

AnimationEffectHandler::AnimationEffectHandler(ge::Transform* source, int initCount)
    : effects_(source, initCount, "animation effect") {}

void AnimationEffectHandler::PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                                        ge::Quaternion rotation) {
    Play(effectRoot, localPosition, rotation, nullptr);
}

void AnimationEffectHandler::PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                                        ge::Quaternion rotation, ge::Action<> midCallback) {
    Play(effectRoot, localPosition, rotation, std::move(midCallback));
}

void AnimationEffectHandler::Play(ge::Transform* effectRoot, ge::Vector3 localPosition,
                                  ge::Quaternion rotation, ge::Action<> midCallback) {
    if (!effects_.HasTemplate())
        return;
    // Placed before it is shown, so its first drawn frame is where it plays.
    auto [effect, giveBack] = effects_.Take(effectRoot, localPosition, rotation);
    // Set even when it is null, which drops a callback left over from an earlier play whose "mid"
    // never came. Both callbacks are in place before the node is shown and its animator can raise
    // events.
    effect->SetMidCallback(std::move(midCallback));
    effect->SetEndCallback(std::move(giveBack));
    effect->gameObject()->SetActive(true);
    effect->StartWatch();
}

// ---- SpineEffectHandler

SpineEffectHandler::SpineEffectHandler(ge::Transform* source)
    : AnimationEffectHandler(source), flights_(source, 0, nullptr) {}

// Flights use their own pool, apart from the copies the base class plays in place, though both are
// made from the same template.
void SpineEffectHandler::PlayEffect(ge::Transform* effectRoot, ge::Vector3 formLocalPosition,
                                    ge::Vector3 toLocalPosition, ge::Action<> endCallback) {
    if (!flights_.HasTemplate()) {
        RunEffectCallback(endCallback, "flight end");
        return;
    }
    auto [effect, giveBack] =
        flights_.Take(effectRoot, formLocalPosition, ge::Quaternion::identity());
    ge::Transform* node = effect->transform();
    effect->gameObject()->SetActive(true);

    // Completion and a kill of the flight both end it, once.
    ge::Action<> finish = Once([giveBack = std::move(giveBack), endCallback] {
        giveBack();
        RunEffectCallback(endCallback, "flight end");
    });
    ge::Sequence flight = ge::Sequence::Create();
    // The move starts at 0.5 s and takes 0.5 s, so the flight ends 1 s after the call.
    flight.Insert(0.5f, ge::DOLocalMove(node, toLocalPosition, 0.5f));
    flight.OnComplete([finish] { finish(); }).OnKill([finish] { finish(); });
}

// ---- ParticleEffectHandler

void ParticleEffectHandler::ParticleEffect::Init(ge::Transform* transform) {
    TfObject::Init(transform);
    ge::GameObject* node = gameObject();
    if (!node)
        return;
    float longest = 0;
    // Inactive children are included, because the copy is hidden when this runs.
    for (ge::ParticleSystem* system : node->GetComponentsInChildren<ge::ParticleSystem>(true)) {
        systems_.emplace_back(system);
        const float speed = system->main.simulationSpeed > 0 ? system->main.simulationSpeed : 1;
        // The last particle can be born at the end of the duration and then live its full
        // lifetime: 1 s of duration and up to 2 s of life at speed 2 make 1.5 s, and a play limit
        // of 2 s.
        longest =
            std::max(longest, (system->main.duration + system->main.startLifetime.max) / speed);
        stopped_.push_back(system->onStopped().Connect([this] {
            // The test for a positive count ignores stops that arrive when no play is being waited
            // for, such as those after the time limit has ended it.
            if (running_ > 0 && --running_ == 0)
                Finish();
        }));
    }
    playLimit_ = longest + kCopyMargin;
}

void ParticleEffectHandler::ParticleEffect::Restart(ge::Action<> finished) {
    finished_ = std::move(finished);
    gameObject()->SetActive(false);
    gameObject()->SetActive(true);
    running_ = 0;
    for (const auto& system : systems_) {
        // Only systems that started with the node are counted; waiting for an idle one would hold
        // the copy until the time limit.
        if (system && system->isPlaying())
            ++running_;
    }
    watch_.Kill();
    watch_ = Watch(playLimit_, [this] {
        watch_ = {};
        Finish();
    });
    // With nothing playing, no stop will come, so the play ends at once. The watch is already set
    // by now, so Finish kills it instead of leaving it to run on a pooled copy.
    if (running_ == 0)
        Finish();
}

void ParticleEffectHandler::ParticleEffect::Finish() {
    running_ = 0;
    watch_.Kill();
    watch_ = {};
    // Moved out before it runs, because it returns the copy to the pool, where a new play may set
    // its own.
    ge::Action<> done = std::exchange(finished_, nullptr);
    RunEffectCallback(done, "particle end");
}

ParticleEffectHandler::ParticleEffectHandler(ge::Transform* source, int initCount)
    : effects_(source, initCount, "particle effect") {}

void ParticleEffectHandler::PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                                       ge::Quaternion rotation) {
    if (!effects_.HasTemplate())
        return;
    auto [effect, giveBack] = effects_.Take(effectRoot, localPosition, rotation);
    effect->Restart(std::move(giveBack));
}

void ParticleEffectHandler::PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                                       ge::Quaternion rotation, ge::Action<>) {
    PlayEffect(effectRoot, localPosition, rotation);
}

// ---- ReboundBubbleEffectHandler

void ReboundBubbleEffectHandler::ReboundBubbleEffect::Init(ge::Transform* transform) {
    TfObject::Init(transform);
    if (!transform)
        return;
    for (int i = 0; i < transform->childCount(); ++i) {
        ge::Transform* child = transform->GetChild(i);
        auto* body = child->gameObject()->GetComponent<ge::Rigidbody2D>();
        if (!body)
            continue;
        // Added even when the piece has no renderer, so that one index fits pieces, renderers and
        // positions alike.
        pieceRenderers_.emplace_back(child->gameObject()->GetComponent<ge::SpriteRenderer>());
        child->gameObject()->SetActive(false);
        body->SetSimulated(true);
        pieces_.emplace_back(body);
        positions_.push_back(child->localPosition());
    }
}

void ReboundBubbleEffectHandler::ReboundBubbleEffect::Play(ge::Action<> onComplete) {
    ge::Random& random = ge::GlobalRandom();
    for (size_t i = 0; i < pieces_.size(); ++i) {
        ge::Rigidbody2D* piece = pieces_[i].get();
        if (!piece)
            continue;
        if (ge::SpriteRenderer* renderer = pieceRenderers_[i].get()) {
            ge::Color c = renderer->color();
            // The last play faded the piece to 0, so it must be made opaque again. The new fade is
            // over after 1 s, well before the pieces are hidden at 2 s.
            c.a = 1;
            renderer->SetColor(c);
            ge::DOFade(renderer, 0.0f, 0.5f).SetDelay(0.5f);
        }
        piece->transform()->SetLocalPosition(positions_[i]);
        piece->transform()->SetLocalRotation(ge::Quaternion::identity());
        piece->gameObject()->SetActive(true);
        piece->SetSimulated(true);
        // A reused piece may still carry the speed of its last throw, which would add to the new
        // force.
        piece->SetVelocity({0, 0});
        // Pieces fly away from the centre: one at x = -30 gets a sideways force between -150 and
        // -20, and one at exactly 0 goes right.
        const float side = positions_[i].x >= 0 ? 1.0f : -1.0f;
        piece->AddForce({side * random.Range(20.0f, 150.0f), random.Range(10.0f, 350.0f)});
    }
    wait_.Kill();
    wait_ = Watch(2.0f, [this, onComplete] {
        wait_ = {};
        // The pieces are back and hidden before onComplete releases the copy, so the pool receives
        // it ready for the next play.
        Reset();
        RunEffectCallback(onComplete, "break end");
    });
}

void ReboundBubbleEffectHandler::ReboundBubbleEffect::Reset() {
    for (size_t i = 0; i < pieces_.size(); ++i) {
        ge::Rigidbody2D* piece = pieces_[i].get();
        if (!piece)
            continue;
        piece->transform()->SetLocalPosition(positions_[i]);
        piece->gameObject()->SetActive(false);
        piece->SetSimulated(false);
    }
}

ReboundBubbleEffectHandler::ReboundBubbleEffectHandler(ge::Transform* source, int initCount)
    : effects_(source, initCount, "break effect") {}

void ReboundBubbleEffectHandler::PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                                            ge::Quaternion rotation) {
    if (!effects_.HasTemplate())
        return;
    auto [effect, giveBack] = effects_.Take(effectRoot, localPosition, rotation);
    // The root is shown before the throw, since pieces under a hidden parent would stay inactive.
    effect->gameObject()->SetActive(true);
    effect->Play(std::move(giveBack));
}

void ReboundBubbleEffectHandler::PlayEffect(ge::Transform* effectRoot, ge::Vector3 localPosition,
                                            ge::Quaternion rotation, ge::Action<>) {
    PlayEffect(effectRoot, localPosition, rotation);
}

}  // namespace RareDaros::Quillory::Game
