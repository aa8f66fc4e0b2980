#include "game/level/mask_view.h"

#include <utility>

namespace RareDaros::Quillory::Game {

void MaskView::BindWidget(PirnEngine::BaseWidget* widget) {
    HotFixedView::BindWidget(widget);
}

}  // namespace RareDaros::Quillory::Game
