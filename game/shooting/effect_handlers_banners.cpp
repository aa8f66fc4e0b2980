/*
 * Plays short tweened effects on template nodes: the star, its glow and the token fly as pooled
 * copies, while the combo and drop banners animate the template itself. Each play readies a node,
 * builds a ge::Sequence over it and leaves the clean-up to that sequence's callbacks. The star and
 * token handlers don't keep their sequences, so several can fly at once, and their callbacks check
 * a shared alive flag before touching a pool. The banner handlers keep the sequence in a member
 * instead, complete it before a replay and kill it on destruction.
 */
#include "game/shooting/effect_handlers_banners.h"

#include "game/shooting/effect_handlers.h"

#include <string>

#include "gameengine/canvas/canvas_group.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/log.h"
#include "gameengine/render/renderer.h"
#include "gameengine/render/text_mesh.h"
#include "gameengine/tween/shortcuts.h"

namespace RareDaros::Quillory::Game {

namespace {

// A sound must never keep an effect from playing or its node from its pool.
void PlaySound(const char* name) {
    try {
        PirnEngine::HotfixedObject::PlaySfx(name);
    } catch (const std::exception& e) {
        ge::Log::Warning(std::string("effect sound \"") + name + "\" not played: " + e.what());
    }
}

ge::Transform* FindChild(ge::Transform* parent, const char* name) {
    ge::Transform* child = parent ? parent->Find(name) : nullptr;
    if (!child)
        ge::Log::Warning(std::string("effect template \"") + name + "\" is missing");
    return child;
}

// Works for both sprite renderers and text meshes, and reads the colour back first so that only
// its alpha changes.
template <class R>
void SetAlphaOf(R* r, float alpha) {
    ge::Color c = r->color();
    c.a = alpha;
    r->SetColor(c);
}

}  // namespace

// Reads a single component although SetNodeAlpha writes them all, so a fade starts from the first
// sprite's alpha and then brings every part to that same value.
float NodeAlpha(ge::GameObject* node) {
    if (!node)
        return 1;
    if (auto* group = node->GetComponent<ge::CanvasGroup>())
        return group->alpha();
    if (auto* r = node->GetComponentInChildren<ge::SpriteRenderer>(true))
        return r->color().a;
    if (auto* t = node->GetComponentInChildren<ge::TextMesh>(true))
        return t->color().a;
    return 1;
}

void SetNodeAlpha(ge::GameObject* node, float alpha) {
    if (!node)
        return;
    if (auto* group = node->GetComponent<ge::CanvasGroup>()) {
        group->SetAlpha(alpha);
        // Stops here so that the renderers and texts below the group keep their own alpha.
        return;
    }
    for (auto* r : node->GetComponentsInChildren<ge::SpriteRenderer>(true))
        SetAlphaOf(r, alpha);
    for (auto* t : node->GetComponentsInChildren<ge::TextMesh>(true))
        SetAlphaOf(t, alpha);
}

// The node must not be null, as its transform is read at once for the target. Later the tween
// reaches it only through the handle: once that is empty, the getter answers 1 and the setter does
// nothing.
ge::Tween DONodeFade(ge::GameObject* node, float to, float duration) {
    ge::Handle<ge::GameObject> held(node);
    return ge::Tween::To([held] { return NodeAlpha(held.get()); },
                         [held](float a) { SetNodeAlpha(held.get(), a); }, to, duration)
        .SetTarget(node->transform());
}

// Halves the node's scale straight away, so a caller has to read the rest scale before this call.
// The rise ends at an absolute point, so the node should already stand at localPosition. `fade` is
// called once, while the sequence is being built.
ge::Sequence BannerSequence(ge::Transform* node, ge::Vector3 localPosition, ge::Vector3 restScale,
                            const std::function<ge::Tween(float)>& fade) {
    node->SetLocalScale(restScale * 0.5f);
    ge::Sequence s = ge::Sequence::Create();
    s.Insert(0, ge::DOScale(node, restScale, 0.2f));
    // The insert time and the delay add up: 0.2 + 0.5 starts the rise at 0.7 s, together with the
    // growth below, and both end at 0.95 s.
    s.Insert(0.2f,
             ge::DOLocalMove(node, localPosition + ge::Vector3{0, 100, 0}, 0.25f).SetDelay(0.5f));
    s.Insert(0.7f, ge::DOScale(node, restScale * 1.35f, 0.25f));
    // Starts at 0.35 + 0.5 = 0.85 s and lasts 0.1 s, so the banner vanishes just as the rise and
    // the growth end.
    s.Insert(0.35f, fade(0.1f).SetDelay(0.5f));
    return s;
}

// ---- StarEffectHandler

void StarEffectHandler::Star::Init(ge::Transform* transform) {
    TfObject::Init(transform);
    // Without a "Sprite" child the handle stays empty, and look() answers the whole node instead.
    if (ge::Transform* sprite = transform ? transform->Find("Sprite") : nullptr)
        sprite_ = sprite->gameObject();
}

ge::GameObject* StarEffectHandler::Star::look() const {
    return sprite_ ? sprite_.get() : gameObject();
}

// The pool factories read their templates through the handle members, which are declared ahead of
// the pools and so are initialised before them.
StarEffectHandler::StarEffectHandler(ge::Transform* star, ge::Transform* starBg)
    : starSource_(star),
      starPool_(
          [this] {
              ge::Transform* source = starSource_.get();
              ge::GameObject* copy = ge::Instantiate(source->gameObject(), source->parent(), false);
              copy->transform()->SetLocalScale({1, 1, 1});
              return Common::TfObject::Make<Star>(copy->transform());
          },
          nullptr),
      starBgSource_(starBg),
      starBgPool_(
          [this] {
              ge::Transform* source = starBgSource_.get();
              ge::GameObject* copy = ge::Instantiate(source->gameObject(), source->parent(), false);
              copy->transform()->SetLocalScale(source->localScale());
              return Common::TfObject::Make<StarBg>(copy->transform());
          },
          nullptr) {
    if (star)
        star->gameObject()->SetActive(false);
    else
        ge::Log::Warning("star effect: the template \"Star\" is missing; it plays nothing");
    // The glow is optional: without its template the star still plays, and no warning is logged.
    if (starBg)
        starBg->gameObject()->SetActive(false);
}

// Sequences in flight may outlast the handler. Their callbacks share this flag, and once it is
// false they leave the pools alone, though a star's end callback still runs.
StarEffectHandler::~StarEffectHandler() {
    *alive_ = false;
}

// Runs two independent sequences, one for the glow and one for the star. Only the star's sequence
// reports the end, so a missing glow changes nothing for the caller.
void StarEffectHandler::PlayEffect(ge::Vector3 from, ge::Vector3 to, ge::Action<> endCallback) {
    if (starBgSource_) {
        std::shared_ptr<StarBg> bg = TakeAlive(starBgPool_);
        ge::Transform* node = bg->transform();
        // A pooled node still carries the scale, place, turn and alpha of its last flight, so all
        // four are reset before the tweens start.
        node->SetLocalScale({0, 0, 0});
        node->SetLocalPosition(from);
        node->SetLocalRotation(ge::Quaternion::identity());
        bg->gameObject()->SetActive(true);
        SetNodeAlpha(bg->gameObject(), 0);
        ge::Sequence s = ge::Sequence::Create();
        // The glow grows and fades in until 0.4 s, holds until 0.6 s, then shrinks and fades out
        // by 0.8 s, while the half turn runs through the whole time.
        s.Insert(0, ge::DOScale(node, 100.0f, 0.4f).SetEase(ge::Ease::Linear));
        s.Insert(0, DONodeFade(bg->gameObject(), 1, 0.4f).SetEase(ge::Ease::Linear));
        s.Insert(0, ge::DOLocalRotate(node, {0, 0, 180}, 0.8f, ge::RotateMode::LocalAxisAdd)
                        .SetEase(ge::Ease::Linear));
        s.Insert(0.6f, DONodeFade(bg->gameObject(), 0, 0.2f).SetEase(ge::Ease::Linear));
        s.Insert(0.6f, ge::DOScale(node, 0.0f, 0.2f).SetEase(ge::Ease::Linear));
        // One shared wrapper serves both completion and kill, so the glow goes back to the pool a
        // single time whichever comes first, or if both do.
        auto putAway = Once([this, alive = alive_, bg] {
            if (!*alive)
                return;
            if (bg->gameObject())
                bg->gameObject()->SetActive(false);
            starBgPool_.Release(bg);
        });
        s.OnComplete([putAway] { putAway(); }).OnKill([putAway] { putAway(); });
    }

    // A glow started above keeps playing even when the star itself has no template.
    if (!starSource_) {
        RunEffectCallback(endCallback, "star end");
        return;
    }
    std::shared_ptr<Star> star = TakeAlive(starPool_);
    ge::Transform* node = star->transform();
    star->gameObject()->SetActive(true);
    node->SetLocalScale({0, 0, 0});
    node->SetLocalPosition(from);
    // Only the look is faded, while the scale and the path act on the root node.
    ge::GameObject* look = star->look();
    SetNodeAlpha(look, 0);
    ge::Sequence s = ge::Sequence::Create();
    // Pops in by 0.2 s and rests until 0.45 s. The flight then takes 0.5 s while the star shrinks
    // and fades to 0.7, and from 0.95 s it dwindles to 0.3 scale and 0.2 alpha, ending at 1.15 s.
    s.Insert(0, DONodeFade(look, 1, 0.2f));
    s.Insert(0, ge::DOScale(node, 1.0f, 0.2f));
    s.Insert(0.45f, ge::DOLocalPath(node, {from, from + ge::Vector3{-300, -100, 0}, to}, 0.5f,
                                    ge::PathType::CatmullRom, 10)
                        .SetEase(ge::Ease::OutQuad));
    s.Insert(0.45f, DONodeFade(look, 0.7f, 0.5f));
    s.Insert(0.45f, ge::DOScale(node, 0.7f, 0.5f));
    s.Insert(0.95f, ge::DOScale(node, 0.3f, 0.2f));
    s.Insert(0.95f, DONodeFade(look, 0.2f, 0.2f));
    // Captures the star by shared pointer, which keeps the wrapper alive during the flight. Its
    // node may be gone by then, hence the check before hiding it.
    auto finish = Once([this, alive = alive_, star, endCallback] {
        if (*alive) {
            if (star->gameObject())
                star->gameObject()->SetActive(false);
            starPool_.Release(star);
        }
        // Runs last and outside the alive check: the caller hears of the end even after the
        // handler is gone, and a callback that starts another star finds this one already
        // returned.
        RunEffectCallback(endCallback, "star end");
    });
    s.OnComplete([finish] { finish(); }).OnKill([finish] { finish(); });
}

// ---- AddOrDelEffectHandler

AddOrDelEffectHandler::AddOrDelEffectHandler(ge::Transform* source)
    : addOrDelSource_(source),
      addOrDelPool_(
          [this] {
              ge::Transform* s = addOrDelSource_.get();
              ge::GameObject* copy = ge::Instantiate(s->gameObject(), s->parent(), false);
              copy->transform()->SetLocalScale({1, 1, 1});
              return ge::Handle<ge::Transform>(copy->transform());
          },
          nullptr) {
    if (source)
        source->gameObject()->SetActive(false);
    else
        ge::Log::Warning("shots token: the effect template is missing; it plays nothing");
}

// Works as in StarEffectHandler: tokens still in flight then skip the pool but run their end
// callback.
AddOrDelEffectHandler::~AddOrDelEffectHandler() {
    *alive_ = false;
}

void AddOrDelEffectHandler::PlayEffect(ge::Vector3 from, ge::Vector3 to, ge::Action<> endCallback) {
    if (!addOrDelSource_) {
        RunEffectCallback(endCallback, "token end");
        return;
    }
    ge::Handle<ge::Transform> token;
    // A pooled handle whose node has been destroyed tests false. It is dropped here and the next
    // one is taken.
    do {
        token = addOrDelPool_.Get();
    } while (!token);
    token->gameObject()->SetActive(true);
    token->SetLocalScale({0, 0, 0});
    token->SetLocalPosition(from);
    ge::Sequence s = ge::Sequence::Create();
    s.Insert(0, ge::DOScale(token.get(), 1.5f, 0.2f));
    // The path sets the length, 0.45 + 0.75 = 1.2 s. The scale goes from 1.5 to 1.25 by 0.95 s and
    // reaches 1 at 1.15 s, shortly before the token lands.
    s.Insert(0.45f, ge::DOLocalPath(token.get(), {from, from + ge::Vector3{300, 100, 0}, to}, 0.75f,
                                    ge::PathType::CatmullRom, 10)
                        .SetEase(ge::Ease::InQuad));
    s.Insert(0.45f, ge::DOScale(token.get(), 1.25f, 0.5f));
    s.Insert(0.95f, ge::DOScale(token.get(), 1.0f, 0.2f));
    auto finish = Once([this, alive = alive_, token, endCallback] {
        // A token whose node was destroyed in flight is not returned to the pool.
        if (*alive && token) {
            addOrDelPool_.Release(token);
            token->gameObject()->SetActive(false);
        }
        RunEffectCallback(endCallback, "token end");
    });
    s.OnComplete([finish] { finish(); }).OnKill([finish] { finish(); });
}

// ---- ComboEffectHandler

ComboEffectHandler::ComboEffectHandler(ge::Transform* transform) : tfCombo_(transform) {
    if (!transform) {
        ge::Log::Warning("combo banner: the template \"Combo\" is missing; it plays nothing");
        return;
    }
    // A missing "Text" child only costs the number: the banner still plays, as PlayCombo checks
    // the handle.
    if (ge::Transform* text = FindChild(transform, "Text"))
        textCombo_ = text->gameObject()->GetComponent<ge::TextMesh>();
    transform->gameObject()->SetActive(false);
}

// The completion callback holds a plain `this` with no alive flag, so the sequence has to end
// before the members go.
ComboEffectHandler::~ComboEffectHandler() {
    sequence_.Kill();
}

void ComboEffectHandler::PlayCombo(ge::Transform* effectRoot, ge::Vector3 localPosition,
                                   int count) {
    // Completing runs the callback below, which restores the rest scale. Otherwise a replay would
    // read a scale in mid-tween as the rest scale, and the banner would drift in size from one
    // combo to the next.
    if (sequence_.IsActive())
        sequence_.Complete();
    // Comes before the template check, so the sound plays even when there is no banner to show.
    PlaySound("combe1");
    ge::Transform* node = tfCombo_.get();
    if (!node)
        return;
    if (ge::TextMesh* text = textCombo_.get())
        text->SetText(std::to_string(count));
    node->gameObject()->SetActive(true);
    SetNodeAlpha(node->gameObject(), 1);
    node->SetParent(effectRoot, false);
    node->SetLocalPosition(localPosition);
    // Must be read before BannerSequence halves the scale.
    const ge::Vector3 rest = node->localScale();
    ge::Handle<ge::GameObject> banner(node->gameObject());
    sequence_ = BannerSequence(node, localPosition, rest,
                               [banner](float d) { return DONodeFade(banner.get(), 0, d); });
    // The banner ends at 1.35 times its rest scale, so the scale is put back for the next play.
    // The alpha stays at 0 until PlayCombo sets it to 1.
    sequence_.OnComplete([this, banner, rest] {
        if (ge::GameObject* b = banner.get()) {
            b->SetActive(false);
            b->transform()->SetLocalScale(rest);
        }
        sequence_ = {};
    });
}

// ---- DropEffectHandler

DropEffectHandler::DropEffectHandler(ge::Transform* transform) {
    // Stores and hides one banner. A missing child leaves its handle empty, and Play then shows
    // nothing for that grade.
    auto bind = [transform](const char* name, ge::Handle<ge::GameObject>& field) {
        if (ge::Transform* child = FindChild(transform, name)) {
            field = child->gameObject();
            child->gameObject()->SetActive(false);
        }
    };
    bind("Good", tfGood_);
    bind("Great", tfGreat_);
    bind("Excellent", tfExcellent_);
}

DropEffectHandler::~DropEffectHandler() {
    goodSequence_.Kill();
    greatSequence_.Kill();
    excellentSequence_.Kill();
}

// The sound belongs to this choice: calling PlayGood, PlayGreat or PlayExcellent directly shows
// the banner silently. For example, a count of 11 to 15 gives "great".
void DropEffectHandler::PlayDropEffect(ge::Transform* effectRoot, int dropCount,
                                       ge::Vector3 localPosition) {
    if (dropCount >= 16) {
        PlaySound("excellent");
        PlayExcellent(effectRoot, localPosition);
    } else if (dropCount <= 10) {
        PlaySound("good");
        PlayGood(effectRoot, localPosition);
    } else {
        PlaySound("great");
        PlayGreat(effectRoot, localPosition);
    }
}

void DropEffectHandler::PlayGood(ge::Transform* effectRoot, ge::Vector3 localPosition) {
    Play(goodSequence_, tfGood_.get(), effectRoot, localPosition);
}

void DropEffectHandler::PlayGreat(ge::Transform* effectRoot, ge::Vector3 localPosition) {
    Play(greatSequence_, tfGreat_.get(), effectRoot, localPosition);
}

void DropEffectHandler::PlayExcellent(ge::Transform* effectRoot, ge::Vector3 localPosition) {
    Play(excellentSequence_, tfExcellent_.get(), effectRoot, localPosition);
}

// Each grade passes its own sequence, so different banners may overlap while a repeat of the same
// one completes the earlier run first.
void DropEffectHandler::Play(ge::Sequence& sequence, ge::GameObject* target,
                             ge::Transform* effectRoot, ge::Vector3 localPosition) {
    if (sequence.IsActive())
        sequence.Complete();
    if (!target)
        return;
    target->SetActive(true);
    SetNodeAlpha(target, 1);
    ge::Transform* node = target->transform();
    node->SetParent(effectRoot, false);
    node->SetLocalPosition(localPosition);
    const ge::Vector3 rest = node->localScale();
    ge::Handle<ge::GameObject> banner(target);
    sequence = BannerSequence(node, localPosition, rest,
                              [banner](float d) { return DONodeFade(banner.get(), 0, d); });
    // Captures the member that `sequence` refers to, which outlives this call. A reference to a
    // local sequence must not be passed in.
    sequence.OnComplete([&sequence, banner, rest] {
        if (ge::GameObject* b = banner.get()) {
            b->SetActive(false);
            b->transform()->SetLocalScale(rest);
        }
        sequence = {};
    });
}

}  // namespace RareDaros::Quillory::Game
