#pragma once
// The booster description panel (widget "PropsDescriptionView"): what the
// two pre-level boosters do. Its content is fixed in the widget; the close
// button "Content/Close" raises OnClose.

#include "gameengine/core/delegate.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Props {

class PropsView : public PirnEngine::HotFixedView {
public:
    ge::Action<> OnClose;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
};

}  // namespace RareDaros::Quillory::Props
