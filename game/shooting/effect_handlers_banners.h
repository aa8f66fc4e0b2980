#pragma once
// The tweened players of the board: the star flying to the star bar, the
// shots token flying from a plus or minus bubble to the launcher, the combo
// banner and the good, great and excellent banners.
//
// The star and the token call their end callback exactly once, also when
// their template is missing or their tween is killed. A banner asked for
// while it still shows first completes the running one, so it always starts
// from its rest scale and alpha.
//
// A banner's or token's alpha is that of every sprite renderer and world
// text in its node (a canvas group on the node, if it has one, instead), so
// the same template works drawn by renderers or inside a canvas.
//
// Positions are local to the root the caller passes. Main thread only.

#include <memory>

#include "framework/modules/hotfixed_object.h"
#include "game/board/object_pool.h"
#include "game/common/tf_object.h"
#include "gameengine/core/delegate.h"
#include "gameengine/core/math.h"
#include "gameengine/tween/tween.h"

namespace ge {
class SpriteRenderer;
class TextMesh;
class GameObject;
}  // namespace ge

namespace RareDaros::Quillory::Game {

// The alpha of a node's look: its canvas group, else its first sprite
// renderer or world text (1 without any).
float NodeAlpha(ge::GameObject* node);
// Sets it: the canvas group, else every sprite renderer and world text below.
void SetNodeAlpha(ge::GameObject* node, float alpha);
// A tween of NodeAlpha towards `to`, targeting the node's transform.
ge::Tween DONodeFade(ge::GameObject* node, float to, float duration);

class StarEffectHandler : public PirnEngine::HotfixedObject {
public:
    class Star : public Common::TfObject {
    public:
        void Init(ge::Transform* transform) override;
        ge::GameObject* look() const;

    private:
        ge::Handle<ge::GameObject> sprite_;
    };
    class StarBg : public Common::TfObject {};

    StarEffectHandler(ge::Transform* star, ge::Transform* starBg);
    ~StarEffectHandler();
    // The star pops up at `from`, swings out to from + (-300, -100) and
    // flies to `to`; then it goes back and endCallback runs (1.15 s). A
    // turning glow plays behind it for 0.8 s.
    void PlayEffect(ge::Vector3 fromLocalPosition, ge::Vector3 toLocalPosition,
                    ge::Action<> endCallback);

    const ObjectPool<std::shared_ptr<Star>>& starPool() const { return starPool_; }
    const ObjectPool<std::shared_ptr<StarBg>>& starBgPool() const { return starBgPool_; }

private:
    ge::Handle<ge::Transform> starSource_;
    ObjectPool<std::shared_ptr<Star>> starPool_;
    ge::Handle<ge::Transform> starBgSource_;
    ObjectPool<std::shared_ptr<StarBg>> starBgPool_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class AddOrDelEffectHandler : public PirnEngine::HotfixedObject {
public:
    explicit AddOrDelEffectHandler(ge::Transform* source);
    ~AddOrDelEffectHandler();
    // The token grows at `from`, swings out to the upper right and curves to
    // `to`; after 1.2 s it goes back and endCallback runs.
    void PlayEffect(ge::Vector3 fromLocalPosition, ge::Vector3 toLocalPosition,
                    ge::Action<> endCallback);

    const ObjectPool<ge::Handle<ge::Transform>>& pool() const { return addOrDelPool_; }

private:
    ge::Handle<ge::Transform> addOrDelSource_;
    ObjectPool<ge::Handle<ge::Transform>> addOrDelPool_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The scale, rise, grow and fade of a banner: from half its rest scale to
// it in 0.2 s, at 0.7 s up 100 units and to 1.35 times in 0.25 s, faded out
// from 0.85 s to 0.95 s. `fade` tweens its alpha to 0 over a duration.
ge::Sequence BannerSequence(ge::Transform* node, ge::Vector3 localPosition, ge::Vector3 restScale,
                            const std::function<ge::Tween(float)>& fade);

class ComboEffectHandler : public PirnEngine::HotfixedObject {
public:
    explicit ComboEffectHandler(ge::Transform* transform);
    ~ComboEffectHandler();
    // Plays "combe1" and shows `count` at `localPosition` under effectRoot.
    void PlayCombo(ge::Transform* effectRoot, ge::Vector3 localPosition, int count);

    bool running() const { return sequence_.IsActive(); }

private:
    ge::Handle<ge::Transform> tfCombo_;
    ge::Handle<ge::TextMesh> textCombo_;
    ge::Sequence sequence_;
};

class DropEffectHandler : public PirnEngine::HotfixedObject {
public:
    explicit DropEffectHandler(ge::Transform* transform);
    ~DropEffectHandler();
    // 16 or more: "excellent"; 10 or fewer: "good"; else "great".
    void PlayDropEffect(ge::Transform* effectRoot, int dropCount, ge::Vector3 localPosition);
    void PlayGood(ge::Transform* effectRoot, ge::Vector3 localPosition);
    void PlayGreat(ge::Transform* effectRoot, ge::Vector3 localPosition);
    void PlayExcellent(ge::Transform* effectRoot, ge::Vector3 localPosition);

private:
    void Play(ge::Sequence& sequence, ge::GameObject* target, ge::Transform* effectRoot,
              ge::Vector3 localPosition);

    ge::Sequence goodSequence_;
    ge::Handle<ge::GameObject> tfGood_;
    ge::Sequence greatSequence_;
    ge::Handle<ge::GameObject> tfGreat_;
    ge::Sequence excellentSequence_;
    ge::Handle<ge::GameObject> tfExcellent_;
};

}  // namespace RareDaros::Quillory::Game
