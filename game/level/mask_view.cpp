#include "game/level/mask_view.h"

namespace RareDaros::Quillory::Game {

void MaskView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
    // The button on the mask's own node: an empty path.
    SetButtonListener("", [this] {
        if (OnClick)
            OnClick();
    });
}

}  // namespace RareDaros::Quillory::Game
