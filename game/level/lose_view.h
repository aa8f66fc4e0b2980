#pragma once
// LoseView: the loss popup's view, bound to the widget of one of the three
// loss modules ("LoseClearView", "LoseBossView", "LoseDragonView"). It shows
// the two booster slots for the next try (add 5 at "Content/Prop/Prop0",
// super emit at "Content/Prop/Prop1") and reports taps through its five
// callbacks, which run only when set: "Content/Close", "Content/BtnRetry",
// "Content/Prop/PropsDescription" and the two slots. A template that lacks
// one of these nodes throws ge::NullReferenceException when bound.
//
// Built with HotFixedBaseView::Create<LoseView>(widget); owned by its
// module. Main thread only.

#include <memory>

#include "game/common/prop.h"
#include "gameengine/core/delegate.h"
#include "ui/views/hotfixed_view.h"

namespace RareDaros::Quillory::Lose {

using Prop = Common::Prop;

class LoseView : public PirnEngine::HotFixedView {
public:
    LoseView() = default;

    ge::Action<> OnRetry;
    ge::Action<> OnClose;
    ge::Action<> OnPropsDescription;
    ge::Action<> OnChoicePropAdd5;
    ge::Action<> OnChoicePropSuperFire;

    // The slot locked with the localised "第{n}关" (the formatted text is the
    // language key); its button not interactable.
    void ShowAdd5Lock(int level);
    void ShowSuperFireLock(int level);
    // The slot for sale at `spend` coins; its button interactable.
    void ShowAdd5Prop(int spend);
    void ShowSuperFireProp(int spend);
    void SetPropAdd5ChoiceActive(bool isShow);
    void SetPropSuperFireChoiceActive(bool isShow);

    // Test doors: the two slots.
    Prop& propAdd5() { return *m_propsAdd5; }
    Prop& propSuperFire() { return *m_propsSuperFire; }

protected:
    void OnBindWidget() override;

private:
    std::unique_ptr<Prop> m_propsSuperFire;
    std::unique_ptr<Prop> m_propsAdd5;
};

}  // namespace RareDaros::Quillory::Lose
