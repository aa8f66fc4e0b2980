/*
 * Binds the close button to OnClose, which is tested at each click and so may be set after
 * binding.
 */
#include "game/props/props_view.h"

namespace RareDaros::Quillory::Props {

void PropsView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    SetButtonListener("Content/Close", ge::Action<>([this] {
                          if (OnClose)
                              OnClose();
                      }));
}

}  // namespace RareDaros::Quillory::Props
