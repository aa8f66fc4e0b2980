/*
 * Keeps the interaction state of a UI control, shows it as a tint, a sprite or an animation
 * trigger, and finds the neighbour that a move event should select. Pointer and selection handlers
 * set flags and call EvaluateAndTransition, which reduces the flags to one state and hands it to
 * DoStateTransition. Enabled controls are listed in a service of the runtime, and FindSelectable
 * searches that list. Update watches for changes in the hierarchy or in canvas groups, since these
 * can allow or forbid interaction without a call to this class.
 */
#include "gameengine/canvas/selectable.h"

#include <algorithm>
#include <limits>

#include "gameengine/assets/properties.h"
#include "gameengine/canvas/canvas_group.h"
#include "gameengine/canvas/event_system.h"
#include "gameengine/canvas/graphic.h"
#include "gameengine/canvas/image.h"
#include "gameengine/canvas/rect_transform.h"
#include "gameengine/canvas/transition_target.h"
#include "gameengine/core/class_registry.h"
#include "gameengine/core/game_object.h"
#include "gameengine/core/runtime.h"
#include "gameengine/core/transform.h"
#include "gameengine/render/resource_fields.h"

namespace ge {
namespace {

// Holds raw pointers, in the order the controls were enabled. OnDisable must take a control out
// again, or the search would follow a stale pointer.
struct Selectables {
    std::vector<Selectable*> list;
};

// Alpha is scaled along with the colour channels, and nothing is clamped: alpha 0.5 with
// multiplier 2 becomes 1.
Color Scaled(Color c, float m) {
    return {c.r * m, c.g * m, c.b * m, c.a * m};
}

Vector3 PointOnRectEdge(const RectTransform* rect, Vector2 dir) {
    if (!rect)
        return Vector3::zero();
    Rect r = rect->rect();
    // Dividing by the larger component stretches the direction until it touches the rect's border.
    // For a 100 by 40 rect centred on the origin, (0.6, 0.8) becomes (0.75, 1) and the point is
    // (37.5, 20). A zero direction skips the division and gives the centre.
    if (dir.sqrMagnitude() > 0)
        dir = dir / std::max(std::fabs(dir.x), std::fabs(dir.y));
    return Vector3(r.center() + Vector2(r.width * dir.x * 0.5f, r.height * dir.y * 0.5f));
}

GE_REGISTER(ColorBlock, "ge.ColorBlock")
    .Field("normalColor", &ColorBlock::normalColor)
    .Field("highlightedColor", &ColorBlock::highlightedColor)
    .Field("pressedColor", &ColorBlock::pressedColor)
    .Field("selectedColor", &ColorBlock::selectedColor)
    .Field("disabledColor", &ColorBlock::disabledColor)
    .Field("colorMultiplier", &ColorBlock::colorMultiplier)
    .Field("fadeDuration", &ColorBlock::fadeDuration);

GE_REGISTER(Navigation, "ge.Navigation")
    .Field("mode", &Navigation::mode)
    .Field("wrapAround", &Navigation::wrapAround)
    .Field("selectOnUp", &Navigation::selectOnUp)
    .Field("selectOnDown", &Navigation::selectOnDown)
    .Field("selectOnLeft", &Navigation::selectOnLeft)
    .Field("selectOnRight", &Navigation::selectOnRight);

GE_REGISTER(AnimationTriggers, "ge.AnimationTriggers")
    .Field("normalTrigger", &AnimationTriggers::normalTrigger)
    .Field("highlightedTrigger", &AnimationTriggers::highlightedTrigger)
    .Field("pressedTrigger", &AnimationTriggers::pressedTrigger)
    .Field("selectedTrigger", &AnimationTriggers::selectedTrigger)
    .Field("disabledTrigger", &AnimationTriggers::disabledTrigger);

}  // namespace

struct SelectableFields {
    static const bool registered;
};
const bool SelectableFields::registered = [] {
    // Sprites are resource paths, which need the asset-field reader.
    auto sprite = [](const char* name, std::shared_ptr<Sprite> SpriteState::*member) {
        // Reaches through spriteState_, so the four sprites are fields of the control itself
        // instead of a nested block like colors. Writing one this way starts no transition.
        return AssetField<Selectable>(
            name, &ResolveSprite, [member](const Selectable& s) { return s.spriteState_.*member; },
            [member](Selectable& s, std::shared_ptr<Sprite> v) { s.spriteState_.*member = v; });
    };
    PropertyClass<Selectable>("ge.Selectable")
        .Field(MakeField<Selectable>("interactable", &Selectable::interactable_))
        .Field(MakeField<Selectable>("targetGraphic", &Selectable::targetGraphic_))
        .Field(MakeField<Selectable>("transition", &Selectable::transition_))
        .Field(MakeField<Selectable>("colors", &Selectable::colors_))
        .Field(MakeField<Selectable>("navigation", &Selectable::navigation_))
        .Field(MakeField<Selectable>("animationTriggers", &Selectable::triggers_))
        .Field(sprite("highlightedSprite", &SpriteState::highlightedSprite))
        .Field(sprite("pressedSprite", &SpriteState::pressedSprite))
        .Field(sprite("selectedSprite", &SpriteState::selectedSprite))
        .Field(sprite("disabledSprite", &SpriteState::disabledSprite));
    return true;
}();

// Returns the live list, not a copy: enabling or disabling a control during a loop over it changes
// the list and can invalidate the iterators.
const std::vector<Selectable*>& Selectable::AllSelectables(Runtime& rt) {
    return rt.Service<Selectables>().list;
}

void Selectable::SetInteractable(bool v) {
    if (interactable_ == v)
        return;
    interactable_ = v;
    if (!v) {
        EventSystem* es = EventSystem::current();
        // Gives up the selection only if this object holds it. Turning interactable back on does
        // not select it again.
        if (es && es->currentSelectedGameObject() == gameObject())
            es->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransition();
}

void Selectable::SetTargetGraphic(Graphic* g) {
    targetGraphic_ = g;
    // Instant, so the new graphic takes on the current state's look without a fade from its
    // earlier one.
    EvaluateAndTransition(true);
}

void Selectable::SetTransition(Transition t) {
    if (transition_ == t)
        return;
    transition_ = t;
    EvaluateAndTransition(true);
}

void Selectable::SetSpriteState(const SpriteState& s) {
    spriteState_ = s;
    EvaluateAndTransition(true);
}

// Null when the target graphic is missing or is another kind of graphic; sprite swapping then does
// nothing.
Image* Selectable::image() const {
    return dynamic_cast<Image*>(targetGraphic_.get());
}

void Selectable::SwapTo(const std::shared_ptr<Sprite>& s) {
    if (Image* img = image())
        img->SetOverrideSprite(s);
}

void Selectable::SetColors(const ColorBlock& c) {
    colors_ = c;
    EvaluateAndTransition(true);
}

bool Selectable::IsInteractable() const {
    // The control's own switch is not enough: the canvas groups must allow interaction too, so
    // this can be false while interactable_ is true.
    return interactable_ && gameObject() && CanvasGroup::AllowsInteraction(*gameObject());
}

// The order of the tests is the priority. A press that also selects the control shows Pressed, and
// after the release it shows Selected even with the pointer still inside. IsHighlighted follows
// the same order.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable())
        return SelectionState::Disabled;
    if (isPointerDown_)
        return SelectionState::Pressed;
    if (hasSelection_)
        return SelectionState::Selected;
    if (isPointerInside_)
        return SelectionState::Highlighted;
    return SelectionState::Normal;
}

bool Selectable::IsHighlighted() const {
    return IsActive() && IsInteractable() && isPointerInside_ && !isPointerDown_ && !hasSelection_;
}

bool Selectable::IsPressed() const {
    return IsActive() && IsInteractable() && isPointerDown_;
}

void Selectable::Awake() {
    // A graphic that is already assigned wins; the one on the same object is a fallback.
    if (!targetGraphic_)
        targetGraphic_ = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    auto& list = runtime().Service<Selectables>().list;
    // The flag keeps the control from being listed twice, which would leave one entry behind after
    // other code assumes it is gone.
    if (!registered_) {
        list.push_back(this);
        registered_ = true;
    }
    EventSystem* es = EventSystem::current();
    // OnDisable clears this flag and the selection may change in the meantime, so the event system
    // is asked afresh.
    hasSelection_ = es && es->currentSelectedGameObject() == gameObject();
    isPointerDown_ = false;
    // Gives Update a starting value to compare with, so it reacts to later changes only.
    groupsAllow_ = CanvasGroup::AllowsInteraction(*gameObject());
    DoStateTransition(currentSelectionState(), true);
}

void Selectable::OnDisable() {
    if (registered_) {
        std::erase(runtime().Service<Selectables>().list, this);
        registered_ = false;
    }
    InstantClearState();
}

void Selectable::Update() {
    // Two counters stand in for asking the groups on every frame: while neither has moved, the
    // earlier answer is kept. When one has, the groups are asked again, and a transition starts
    // only if the answer differs.
    const uint64_t now[2] = {HierarchyGeneration(), CanvasGroup::InteractionGeneration()};
    if (now[0] == groupsSeen_[0] && now[1] == groupsSeen_[1])
        return;
    groupsSeen_[0] = now[0];
    groupsSeen_[1] = now[1];
    bool allow = CanvasGroup::AllowsInteraction(*gameObject());
    if (allow != groupsAllow_) {
        groupsAllow_ = allow;
        EvaluateAndTransition();
    }
}

void Selectable::EvaluateAndTransition(bool instant) {
    // An inactive control changes no visuals here; its flags remain, and OnEnable applies the
    // state that holds then.
    if (!IsActive())
        return;
    DoStateTransition(currentSelectionState(), instant);
}

void Selectable::TintTo(Color c, bool instant) {
    if (Graphic* g = targetGraphic_.get())
        g->CrossFadeColor(c, instant ? 0.0f : colors_.fadeDuration, true, true);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (!gameObject()->activeInHierarchy())
        return;
    Color tint;
    // The first switch collects the tint, trigger and sprite of the state, and the second uses the
    // one the transition mode needs. A new state must fill in the trigger, because the Animation
    // case dereferences it. Normal leaves the sprite null, so a swap back to it passes a null
    // override.
    const std::string* trigger = nullptr;
    std::shared_ptr<Sprite> sprite;
    switch (state) {
        case SelectionState::Normal:
            tint = colors_.normalColor;
            trigger = &triggers_.normalTrigger;
            break;
        case SelectionState::Highlighted:
            tint = colors_.highlightedColor;
            trigger = &triggers_.highlightedTrigger;
            sprite = spriteState_.highlightedSprite;
            break;
        case SelectionState::Pressed:
            tint = colors_.pressedColor;
            trigger = &triggers_.pressedTrigger;
            sprite = spriteState_.pressedSprite;
            break;
        case SelectionState::Selected:
            tint = colors_.selectedColor;
            trigger = &triggers_.selectedTrigger;
            sprite = spriteState_.selectedSprite;
            break;
        case SelectionState::Disabled:
            tint = colors_.disabledColor;
            trigger = &triggers_.disabledTrigger;
            sprite = spriteState_.disabledSprite;
            break;
    }
    switch (transition_) {
        case Transition::ColorTint:
            TintTo(Scaled(tint, colors_.colorMultiplier), instant);
            break;
        case Transition::Animation:
            // The target is looked up on this object at each transition, so one added later is
            // found; without one the state change has no visible effect in this mode.
            if (ITransitionTarget* a = GetComponent<ITransitionTarget>())
                a->PlayTransitionState(*trigger);
            break;
        case Transition::SpriteSwap:
            SwapTo(sprite);
            break;
        case Transition::None:
            break;
    }
}

// Calls TintTo and SwapTo directly because DoStateTransition returns early when the object is
// inactive in the hierarchy, which can be the case while disabling. The tint goes to white without
// a fade.
void Selectable::InstantClearState() {
    isPointerInside_ = false;
    isPointerDown_ = false;
    hasSelection_ = false;
    if (transition_ == Transition::ColorTint)
        TintTo(Color::white(), true);
    else if (transition_ == Transition::SpriteSwap)
        SwapTo(nullptr);
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // A selection change already in progress is left to finish; a request made during it is
    // dropped, not queued.
    if (!es || es->alreadySelecting())
        return;
    es->SetSelectedGameObject(gameObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button() != PointerEventData::InputButton::Left)
        return;
    // The event's own event system comes first, with the current one as a fallback. With
    // navigation mode None the press still shows but does not select the control.
    EventSystem* es = e.eventSystem() ? e.eventSystem() : EventSystem::current();
    if (IsInteractable() && navigation_.mode != Navigation::Mode::None && es &&
        !es->alreadySelecting())
        es->SetSelectedGameObject(gameObject(), &e);
    // Set even when the control is not interactable; currentSelectionState tests that first and
    // still gives Disabled.
    isPointerDown_ = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    // Releasing another button does not end a left press.
    if (e.button() != PointerEventData::InputButton::Left)
        return;
    isPointerDown_ = false;
    EvaluateAndTransition();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    isPointerInside_ = true;
    EvaluateAndTransition();
}

void Selectable::OnPointerExit(PointerEventData&) {
    isPointerInside_ = false;
    EvaluateAndTransition();
}

void Selectable::OnSelect(BaseEventData&) {
    // Select does not set this flag itself: it asks the event system, and the flag follows when
    // this handler or OnEnable runs.
    hasSelection_ = true;
    EvaluateAndTransition();
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    EvaluateAndTransition();
}

Selectable* Selectable::FindSelectable(Vector3 dir) const {
    dir = dir.normalized();
    Transform* t = transform();
    // The direction is given in world space, but the edge point is computed along the rect's own
    // axes, so the rotation is undone first and TransformPoint applies it again.
    Vector3 localDir = Quaternion::Inverse(t->rotation()) * dir;
    Vector3 from = t->TransformPoint(
        PointOnRectEdge(dynamic_cast<const RectTransform*>(t), Vector2(localDir.x, localDir.y)));
    float best = -std::numeric_limits<float>::infinity();
    Selectable* pick = nullptr;
    for (Selectable* s : AllSelectables(gameObject()->runtime())) {
        if (s == this || !s->IsInteractable() || s->navigation_.mode == Navigation::Mode::None)
            continue;
        auto* rt = dynamic_cast<const RectTransform*>(s->transform());
        Vector3 centre = rt ? Vector3(rt->rect().center()) : Vector3::zero();
        Vector3 to = s->transform()->TransformPoint(centre) - from;
        float dot = Vector3::Dot(dir, to);
        // Skips what lies behind or exactly sideways. This also drops a candidate at the starting
        // point itself, where the score would divide by zero.
        if (dot <= 0)
            continue;
        // Equals the cosine of the angle divided by the distance, so near and well-aligned
        // controls win. One 100 straight ahead scores 0.01; one 80 ahead and 60 aside scores 0.008
        // and loses, but one 40 ahead and 30 aside scores 0.016 and wins. On a tie the control
        // enabled earlier stays.
        float score = dot / to.sqrMagnitude();
        if (score > best) {
            best = score;
            pick = s;
        }
    }
    return pick;
}

namespace {
// Left and right ask for bit 1, up and down for bit 2. Explicit is ruled out whatever bits its
// number has, because its neighbours are assigned, not searched for.
bool Allows(Navigation::Mode mode, int axisBit) {
    return (static_cast<int>(mode) & axisBit) != 0 && mode != Navigation::Mode::Explicit;
}
}  // namespace

Selectable* Selectable::FindSelectableOnLeft() const {
    // An assigned neighbour is returned without the interactable test that the search makes. An
    // empty one gives null and no search follows.
    if (navigation_.mode == Navigation::Mode::Explicit)
        return navigation_.selectOnLeft.get();
    // The direction turns with the control: for one rotated 90 degrees counter-clockwise, left
    // points down in the world.
    return Allows(navigation_.mode, 1) ? FindSelectable(transform()->rotation() * Vector3::left())
                                       : nullptr;
}

Selectable* Selectable::FindSelectableOnRight() const {
    if (navigation_.mode == Navigation::Mode::Explicit)
        return navigation_.selectOnRight.get();
    return Allows(navigation_.mode, 1) ? FindSelectable(transform()->rotation() * Vector3::right())
                                       : nullptr;
}

Selectable* Selectable::FindSelectableOnUp() const {
    if (navigation_.mode == Navigation::Mode::Explicit)
        return navigation_.selectOnUp.get();
    return Allows(navigation_.mode, 2) ? FindSelectable(transform()->rotation() * Vector3::up())
                                       : nullptr;
}

Selectable* Selectable::FindSelectableOnDown() const {
    if (navigation_.mode == Navigation::Mode::Explicit)
        return navigation_.selectOnDown.get();
    return Allows(navigation_.mode, 2) ? FindSelectable(transform()->rotation() * Vector3::down())
                                       : nullptr;
}

void Selectable::Navigate(AxisEventData& e, Selectable* to) {
    // With no target, or an inactive one such as an assigned neighbour that is disabled, the
    // selection stays where it is.
    if (to && to->IsActive())
        e.SetSelectedObject(to->gameObject());
}

// Scrollbar calls this for moves across its axis and for moves towards a neighbour it found, so a
// change here affects how the selection leaves a bar.
void Selectable::OnMove(AxisEventData& e) {
    switch (e.moveDir()) {
        case MoveDirection::Right:
            Navigate(e, FindSelectableOnRight());
            break;
        case MoveDirection::Up:
            Navigate(e, FindSelectableOnUp());
            break;
        case MoveDirection::Left:
            Navigate(e, FindSelectableOnLeft());
            break;
        case MoveDirection::Down:
            Navigate(e, FindSelectableOnDown());
            break;
        case MoveDirection::None:
            break;
    }
}

}  // namespace ge
