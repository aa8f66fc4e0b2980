#pragma once
// The time-limited offer popup (widget "TimeLimitedProductView"): its buy
// button runs OnBuy, its close button closes it upwards.

#include "gameengine/core/delegate.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Hall {

class TimeLimitedProductView : public PirnEngine::HotFixedView {
public:
    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    void CloseUpwards();

    ge::Action<> OnBuy;
};

}  // namespace RareDaros::Quillory::Hall
