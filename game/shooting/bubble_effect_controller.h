#pragma once
// BubbleEffectController: the board's visual effects by code (EffectType).
// The level creates one on its effect container, which holds every
// template, and gives it the bubble container; bubbles, chains and shot
// handlers call it through IBubbleEffectController.
//
// Two layers: the static layer (the effect container, which stays still)
// and the bubble layer (the bubble container, which scrolls with the
// board). World positions are turned into the chosen layer's local space
// when the call is made, so a caller may hand its node back to a pool right
// after the call.
//
// An unknown code, or the bubble layer before it is set, is logged and
// skipped; an end callback is then called at once, so whoever waits for the
// effect (a turn, a rescued dragon) still goes on. A rotation of all zeros
// leaves the effect unturned.
//
// Main thread only.

#include <map>
#include <memory>

#include "framework/modules/hotfixed_object.h"
#include "game/board/board_views.h"
#include "game/shooting/effect_handlers.h"
#include "game/shooting/effect_handlers_banners.h"
#include "gameengine/core/object.h"

namespace RareDaros::Quillory::Game {

class BubbleEffectController : public PirnEngine::HotfixedObject, public IBubbleEffectController {
public:
    // `transform` is the static layer and holds the templates by name.
    explicit BubbleEffectController(ge::Transform* transform);
    ~BubbleEffectController() override;

    void InitBubbleContainer(ge::Transform* bubbleContainer);

    void PlayEffect(bool isStatic, int effectType, ge::Vector3 position,
                    ge::Quaternion localRotation) override;
    void PlayEffect(ge::Transform* effectRoot, int effectType, ge::Vector3 position,
                    ge::Quaternion localRotation) override;
    void PlayEffect(bool isStatic, int effectType, ge::Vector3 fromPosition, ge::Vector3 toPosition,
                    ge::Action<> endCallback) override;
    // Plays in place and calls midCallback at the effect's midpoint.
    void PlayEffect(bool isStatic, int effectType, ge::Vector3 position,
                    ge::Action<> midCallback) override;
    void PlayCombo(bool isStatic, int count, ge::Vector3 position) override;
    void PlayDropEffect(bool isStatic, int dropCount, ge::Vector3 position) override;
    // Positions local to the static layer.
    void PlayStar(ge::Vector3 formLocalPosition, ge::Vector3 toLocalPosition,
                  ge::Action<> endCallback);
    // EffectType::Add2 plays the plus token, Del2 the minus token (another
    // code is logged and skipped); positions local to the static layer.
    void PlayEmitBubbleAddOrDelEffect(int effectType, ge::Vector3 formLocalPosition,
                                      ge::Vector3 toLocalPosition,
                                      ge::Action<> endCallback) override;

    // The handler of a code, or null.
    BubbleEffectHandler* handler(int effectType) const;
    ge::Transform* effectContainer() const { return effectContainer_.get(); }
    ge::Transform* bubbleContainer() const { return bubbleContainer_.get(); }
    StarEffectHandler& starEffectHandler() { return *starEffectHandler_; }
    AddOrDelEffectHandler& addEffectHandler() { return *addEffectHandler_; }
    AddOrDelEffectHandler& delEffectHandler() { return *delEffectHandler_; }
    ComboEffectHandler& comboEffectHandler() { return *comboEffectHandler_; }

private:
    // The layer for `isStatic`, or null (logged) when it is not there.
    ge::Transform* Layer(bool isStatic) const;
    // The handler of a code, or null with a logged line.
    BubbleEffectHandler* Find(int effectType) const;

    ge::Handle<ge::Transform> effectContainer_;
    ge::Handle<ge::Transform> bubbleContainer_;
    std::map<int, std::unique_ptr<BubbleEffectHandler>> effectHandlers_;
    std::unique_ptr<ComboEffectHandler> comboEffectHandler_;
    std::unique_ptr<DropEffectHandler> dropEffectHandler_;
    std::unique_ptr<StarEffectHandler> starEffectHandler_;
    std::unique_ptr<AddOrDelEffectHandler> addEffectHandler_;
    std::unique_ptr<AddOrDelEffectHandler> delEffectHandler_;
};

}  // namespace RareDaros::Quillory::Game
