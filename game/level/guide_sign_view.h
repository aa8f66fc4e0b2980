#pragma once
// GuideSignView: the hint panel of level 2, child view "GuideSignView" of
// the level screen. Two ways to close it: a button on the panel's root
// (which also puts the module "Guide" to sleep) and "Content/BtnConfirm";
// either closes the panel and runs the callback given to Show once.
// Main thread only.

#include "gameengine/core/delegate.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Game {

class GuideSignView : public PirnEngine::HotFixedView {
public:
    GuideSignView() = default;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    // Shows the panel and keeps the callback.
    void Show(ge::Action<> guideCallback);

    using PirnEngine::HotFixedBaseView::Show;

private:
    void CloseAndCallBack();

    ge::Action<> m_guideCallback;
};

}  // namespace RareDaros::Quillory::Game
