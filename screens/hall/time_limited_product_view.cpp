/*
 * Wires the popup's two buttons: a buy tap is passed on to OnBuy, and a close tap starts the
 * upward closing animation.
 */
#include "screens/hall/time_limited_product_view.h"

#include "ui/manager/widget_animation.h"

namespace RareDaros::Quillory::Hall {

void TimeLimitedProductView::BindWidget(PirnEngine::BaseWidget* baseWidget) {
    HotFixedView::BindWidget(baseWidget);
    SetButtonListener("Content/BtnBuy", ge::Action<>([this] {
                          // OnBuy is read at the tap, so it may be assigned after binding; while
                          // it is empty the tap does nothing.
                          if (OnBuy)
                              OnBuy();
                      }));
    SetButtonListener("Content/Close", ge::Action<>([this] { CloseUpwards(); }));
}

void TimeLimitedProductView::CloseUpwards() {
    Close(PirnEngine::WidgetAnimationType::ANIMATION_CLOSE_MOVE_TO_UPPER, 0.4f, nullptr, 26, 0.0f);
}

}  // namespace RareDaros::Quillory::Hall
