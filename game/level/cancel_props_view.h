#pragma once
// CancelPropsView: the strip shown while an in-level booster (rainbow, fire
// or lightning) waits in the launcher, with a button "Content/BtnCancel"
// that raises OnCancel. Child view "CancelPropsView" of the level screen.
// Main thread only.

#include "gameengine/core/delegate.h"
#include "gameengine/core/object.h"
#include "ui/views/hotfixed_view.h"

namespace ge {
class GameObject;
}

namespace RareDaros::Quillory::Game {

class CancelPropsView : public PirnEngine::HotFixedView {
public:
    CancelPropsView() = default;

    void BindWidget(PirnEngine::BaseWidget* baseWidget) override;
    // Shows the strip; for bubble code 24 (rainbow), 25 (fire) or 13
    // (lightning) shows exactly "Content/Text0", "Text1" or "Text2"; any
    // other code leaves the texts as they were.
    void Show(int bubbleType);

    using PirnEngine::HotFixedBaseView::Show;

    ge::Action<> OnCancel;

private:
    ge::Handle<ge::GameObject> m_rainbow;
    ge::Handle<ge::GameObject> m_fire;
    ge::Handle<ge::GameObject> m_lightning;
};

}  // namespace RareDaros::Quillory::Game
