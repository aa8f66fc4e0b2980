/*
 * Plays board effects by handing each request to the handler registered for its code. The
 * constructor looks up the templates under the effect container and builds the handlers once; a
 * play call then finds its handler, picks the layer, turns world positions into that layer's local
 * space and passes them on. Combo, drop, star and shot-token effects have handlers outside the
 * code map, reached through their own methods. InitBubbleContainer has to come before effects on
 * the bubble layer.
 */
#include "game/shooting/bubble_effect_controller.h"

#include <string>
#include <utility>

#include "game/common/game_types.h"
#include "gameengine/core/log.h"
#include "gameengine/core/transform.h"

namespace RareDaros::Quillory::Game {

namespace {

// The animated effects of the board: code and template name.
struct AnimatedRow {
    int code;
    const char* name;
};
constexpr AnimatedRow kAnimated[] = {
    {EffectType::AddDesBubbleBurst, "Bao"},
    {EffectType::Baokai, "Baokai"},
    {EffectType::bkbk, "bkbk"},
    {EffectType::HPXXS, "HPXXS"},
    {EffectType::JTAnim, "JTAnim"},
    {EffectType::lizi0, "lizi0"},
    {EffectType::CWCX_texiao, "CWCX_texiao"},
    {EffectType::LXBZ, "LXBZ"},
    {EffectType::SLBZ_W, "SLBZ_W"},
    {EffectType::WHYW, "WHYW"},
    {EffectType::QBZ, "QBZ"},
    {EffectType::Qks, "Qks"},
    {EffectType::CQ_dh, "CQ_dh"},
    {EffectType::DL_yan, "DL_yan"},
    {EffectType::Fxbz, "Fxbz"},
    {EffectType::ZAQ_dh, "ZAQ_dh"},
};
constexpr int kInitialCopies = 10;

// Returns null both for a missing container and for a missing child. The warning names the
// template, so a lost one shows up in the log at construction and not at the first play.
ge::Transform* Template(ge::Transform* container, const char* name) {
    ge::Transform* found = container ? container->Find(name) : nullptr;
    if (!found)
        ge::Log::Warning(std::string("effect template \"") + name + "\" is missing");
    return found;
}

ge::Vector3 ToLocal(ge::Transform* layer, ge::Vector3 world) {
    return layer->InverseTransformPoint(world);
}

// Used for effects that are skipped: the caller's callback runs at once, and a std::exception from
// it is logged here rather than thrown back through the play call. An empty callback is ignored.
void RunCallback(const ge::Action<>& callback) {
    if (!callback)
        return;
    try {
        callback();
    } catch (const std::exception& e) {
        ge::Log::Error(std::string("effect end callback failed: ") + e.what());
    }
}

}  // namespace

BubbleEffectController::BubbleEffectController(ge::Transform* transform)
    : effectContainer_(transform) {
    if (!transform)
        ge::Log::Warning("effect controller: no effect container; effects play nothing");
    // A row whose template is missing still gets a handler, built with null, so Find succeeds for
    // its code and logs nothing more.
    for (const AnimatedRow& row : kAnimated) {
        effectHandlers_[row.code] =
            std::make_unique<AnimationEffectHandler>(Template(transform, row.name), kInitialCopies);
    }
    effectHandlers_[EffectType::DragonFly] =
        std::make_unique<SpineEffectHandler>(Template(transform, "Dragon"));
    effectHandlers_[EffectType::Cloud] =
        std::make_unique<ParticleEffectHandler>(Template(transform, "Cloud"));
    effectHandlers_[EffectType::Rebound] =
        std::make_unique<ReboundBubbleEffectHandler>(Template(transform, "Rebound"));
    comboEffectHandler_ = std::make_unique<ComboEffectHandler>(Template(transform, "Combo"));
    // Takes the whole container instead of one template.
    dropEffectHandler_ = std::make_unique<DropEffectHandler>(transform);
    starEffectHandler_ = std::make_unique<StarEffectHandler>(Template(transform, "Star"),
                                                             Template(transform, "StarBg"));
    addEffectHandler_ = std::make_unique<AddOrDelEffectHandler>(Template(transform, "Add2"));
    delEffectHandler_ = std::make_unique<AddOrDelEffectHandler>(Template(transform, "Del2"));
}

BubbleEffectController::~BubbleEffectController() = default;

void BubbleEffectController::InitBubbleContainer(ge::Transform* bubbleContainer) {
    bubbleContainer_ = bubbleContainer;
}

// Silent lookup; the play methods go through Find, which logs an unknown code.
BubbleEffectHandler* BubbleEffectController::handler(int effectType) const {
    auto it = effectHandlers_.find(effectType);
    return it == effectHandlers_.end() ? nullptr : it->second.get();
}

BubbleEffectHandler* BubbleEffectController::Find(int effectType) const {
    BubbleEffectHandler* found = handler(effectType);
    if (!found)
        ge::Log::Warning("unknown effect code " + std::to_string(effectType) + "; not played");
    return found;
}

// The handles are read anew at each call, so a bubble container set later is used from the next
// call on.
ge::Transform* BubbleEffectController::Layer(bool isStatic) const {
    ge::Transform* layer = isStatic ? effectContainer_.get() : bubbleContainer_.get();
    if (!layer) {
        ge::Log::Warning(std::string("effect layer missing: ") +
                         (isStatic ? "effect container" : "bubble container") + "; not played");
    }
    return layer;
}

void BubbleEffectController::PlayEffect(bool isStatic, int effectType, ge::Vector3 position,
                                        ge::Quaternion localRotation) {
    BubbleEffectHandler* player = Find(effectType);
    // The layer is asked for only when the handler exists, so an unknown code gives one warning,
    // not two, and the null test below covers both failures.
    ge::Transform* layer = player ? Layer(isStatic) : nullptr;
    if (!layer)
        return;
    ge::Vector3 local = ToLocal(layer, position);
    // This effect spans the layer's centre line wherever it is asked for.
    if (effectType == EffectType::HPXXS)
        local.x = 0;
    player->PlayEffect(layer, local, SafeRotation(localRotation));
}

// The caller's root takes the place of the two layers, so this works before the bubble container
// is set. The centring done for HPXXS above is not applied here.
void BubbleEffectController::PlayEffect(ge::Transform* effectRoot, int effectType,
                                        ge::Vector3 position, ge::Quaternion localRotation) {
    BubbleEffectHandler* player = Find(effectType);
    if (!player)
        return;
    if (!effectRoot) {
        ge::Log::Warning("effect " + std::to_string(effectType) + " without a root; not played");
        return;
    }
    player->PlayEffect(effectRoot, ToLocal(effectRoot, position), SafeRotation(localRotation));
}

void BubbleEffectController::PlayEffect(bool isStatic, int effectType, ge::Vector3 fromPosition,
                                        ge::Vector3 toPosition, ge::Action<> endCallback) {
    BubbleEffectHandler* player = Find(effectType);
    ge::Transform* layer = player ? Layer(isStatic) : nullptr;
    if (!layer) {
        RunCallback(endCallback);
        return;
    }
    player->PlayEffect(layer, ToLocal(layer, fromPosition), ToLocal(layer, toPosition),
                       std::move(endCallback));
}

// When the effect is skipped, midCallback is not run, unlike the end callback of the overload
// above.
void BubbleEffectController::PlayEffect(bool isStatic, int effectType, ge::Vector3 position,
                                        ge::Action<> midCallback) {
    BubbleEffectHandler* player = Find(effectType);
    ge::Transform* layer = player ? Layer(isStatic) : nullptr;
    if (!layer)
        return;
    player->PlayEffect(layer, ToLocal(layer, position), ge::Quaternion::identity(),
                       std::move(midCallback));
}

void BubbleEffectController::PlayCombo(bool isStatic, int count, ge::Vector3 position) {
    ge::Transform* layer = Layer(isStatic);
    if (!layer)
        return;
    // The shift is added after the conversion, so it counts in the layer's local units: a local
    // point (50, 300, 0) plays at (50, 100, 0).
    comboEffectHandler_->PlayCombo(layer, ToLocal(layer, position) + ge::Vector3{0, -200, 0},
                                   count);
}

void BubbleEffectController::PlayDropEffect(bool isStatic, int dropCount, ge::Vector3 position) {
    ge::Transform* layer = Layer(isStatic);
    if (!layer)
        return;
    dropEffectHandler_->PlayDropEffect(layer, dropCount, ToLocal(layer, position));
}

// The positions are already local, so this asks for no layer and converts nothing.
void BubbleEffectController::PlayStar(ge::Vector3 formLocalPosition, ge::Vector3 toLocalPosition,
                                      ge::Action<> endCallback) {
    starEffectHandler_->PlayEffect(formLocalPosition, toLocalPosition, std::move(endCallback));
}

void BubbleEffectController::PlayEmitBubbleAddOrDelEffect(int effectType,
                                                          ge::Vector3 formLocalPosition,
                                                          ge::Vector3 toLocalPosition,
                                                          ge::Action<> endCallback) {
    // Checked before the choice below, which would otherwise treat every code except Add2 as Del2.
    if (effectType != EffectType::Add2 && effectType != EffectType::Del2) {
        ge::Log::Warning("unknown shots token code " + std::to_string(effectType) + "; not played");
        RunCallback(endCallback);
        return;
    }
    AddOrDelEffectHandler& token =
        effectType == EffectType::Add2 ? *addEffectHandler_ : *delEffectHandler_;
    token.PlayEffect(formLocalPosition, toLocalPosition, std::move(endCallback));
}

}  // namespace RareDaros::Quillory::Game
