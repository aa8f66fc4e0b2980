#pragma once
// The base of the interactive controls: it follows the pointer and the
// selection through its visual states and shows them on a target graphic.
//
// State, first match wins: Disabled (not interactable, or a CanvasGroup
// above forbids interaction), Pressed (left button held on it), Selected
// (the event system's selected object), Highlighted (pointer inside),
// Normal. Each change runs DoStateTransition, which subclasses may extend
// (call the base first). The transitions:
// - ColorTint: the target graphic's renderer colour fades to the state's
//   colour times colorMultiplier over fadeDuration (unscaled time);
// - SpriteSwap: the target Image shows the state's sprite;
// - Animation: the Animator on the node plays the state named by the
//   trigger (when it has one);
// - None.
// A press on an interactable control selects it. Arrow keys move the
// selection to the nearest interactable selectable in that direction.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "gameengine/canvas/event_handlers.h"
#include "gameengine/core/component.h"
#include "gameengine/core/math.h"

namespace ge {

class Graphic;
class Image;
class Runtime;
class Selectable;
class Sprite;

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
    static ColorBlock defaultColorBlock() { return {}; }
    friend bool operator==(const ColorBlock&, const ColorBlock&) = default;
};

struct Navigation {
    enum class Mode { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
    Mode mode = Mode::Automatic;
    bool wrapAround = false;
    // Explicit mode: where each arrow goes.
    Handle<Selectable> selectOnUp;
    Handle<Selectable> selectOnDown;
    Handle<Selectable> selectOnLeft;
    Handle<Selectable> selectOnRight;
    static Navigation defaultNavigation() { return {}; }
};

// Sprites shown by the SpriteSwap transition on the target Image (none:
// the Image's own sprite).
struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite;
    std::shared_ptr<Sprite> pressedSprite;
    std::shared_ptr<Sprite> selectedSprite;
    std::shared_ptr<Sprite> disabledSprite;
};

// Animator state names played by the Animation transition.
struct AnimationTriggers {
    std::string normalTrigger = "Normal";
    std::string highlightedTrigger = "Highlighted";
    std::string pressedTrigger = "Pressed";
    std::string selectedTrigger = "Selected";
    std::string disabledTrigger = "Disabled";
};

class Selectable : public Behaviour,
                   public IMoveHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    Selectable() = default;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    Graphic* targetGraphic() const { return targetGraphic_.get(); }
    void SetTargetGraphic(Graphic* g);
    Transition transition() const { return transition_; }
    void SetTransition(Transition t);
    const ColorBlock& colors() const { return colors_; }
    void SetColors(const ColorBlock& c);
    const Navigation& navigation() const { return navigation_; }
    void SetNavigation(const Navigation& n) { navigation_ = n; }
    const SpriteState& spriteState() const { return spriteState_; }
    void SetSpriteState(const SpriteState& s);
    // The target graphic when it is an Image.
    Image* image() const;
    const AnimationTriggers& animationTriggers() const { return triggers_; }
    void SetAnimationTriggers(const AnimationTriggers& t) { triggers_ = t; }

    // Interactable, enabled, and allowed by every CanvasGroup above.
    virtual bool IsInteractable() const;
    bool IsActive() const { return isActiveAndEnabled(); }
    // Makes this the event system's selected object.
    virtual void Select();

    Selectable* FindSelectableOnLeft() const;
    Selectable* FindSelectableOnRight() const;
    Selectable* FindSelectableOnUp() const;
    Selectable* FindSelectableOnDown() const;
    // The best interactable selectable in `dir` (world space) from this one.
    Selectable* FindSelectable(Vector3 dir) const;
    // Active and enabled selectables of a runtime.
    static const std::vector<Selectable*>& AllSelectables(Runtime& rt);

    SelectionState currentSelectionState() const;

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnSelect(BaseEventData& eventData) override;
    void OnDeselect(BaseEventData& eventData) override;
    void OnMove(AxisEventData& eventData) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    virtual void DoStateTransition(SelectionState state, bool instant);
    // Forgets pointer and selection state and shows Normal at once.
    virtual void InstantClearState();
    bool IsHighlighted() const;
    bool IsPressed() const;
    void EvaluateAndTransition(bool instant = false);

    bool isPointerInside_ = false;
    bool isPointerDown_ = false;
    bool hasSelection_ = false;

private:
    friend struct SelectableFields;
    void Navigate(AxisEventData& eventData, Selectable* to);
    void TintTo(Color c, bool instant);
    void SwapTo(const std::shared_ptr<Sprite>& s);

    bool interactable_ = true;
    Handle<Graphic> targetGraphic_;
    Transition transition_ = Transition::ColorTint;
    ColorBlock colors_;
    Navigation navigation_;
    AnimationTriggers triggers_;
    SpriteState spriteState_;
    // What CanvasGroups allowed when last looked at; their changes are
    // noticed once a frame, looked at again only when a group or the
    // hierarchy changed since (a walk up every button's parents each frame
    // was a twentieth of an idle map's frame).
    bool groupsAllow_ = true;
    uint64_t groupsSeen_[2] = {0, 0};
    bool registered_ = false;
};

}  // namespace ge
