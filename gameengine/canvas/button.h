#pragma once
// A clickable control: a left click released over it (or Return while it is
// selected) runs onClick, when the button is active and interactable.
//
//   button->onClick().AddListener(ge::Bind(this, &Shop::OnBuy));
//
// Main thread only.

#include "gameengine/canvas/selectable.h"
#include "gameengine/canvas/ui_event.h"

namespace ge {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    using ButtonClickedEvent = UIEvent<>;

    Button() = default;

    ButtonClickedEvent& onClick() { return onClick_; }

    void OnPointerClick(PointerEventData& eventData) override;
    // Clicks and shows Pressed for the fade duration.
    void OnSubmit(BaseEventData& eventData) override;

private:
    void Press();
    ButtonClickedEvent onClick_;
};

}  // namespace ge
